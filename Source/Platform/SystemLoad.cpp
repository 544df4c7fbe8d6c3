#include "Platform/SystemLoad.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ParseProcessStatTicks(const std::string& line, uint64_t& ticks)
{
    // Fields after the command name: 3 state, 4 ppid, ... 14 utime, 15 stime.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    const char* p = line.c_str() + close + 1;
    uint64_t values[2] = { 0, 0 };
    for (int field = 3; field <= 15; ++field) {
        while (*p == ' ')
            ++p;
        if (!*p)
            return false;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        if (field >= 14) {
            char* end = nullptr;
            const unsigned long long value = strtoull(start, &end, 10);
            if (end != p || start == p)
                return false;
            values[field - 14] = value;
        }
    }
    ticks = values[0] + values[1];
    return true;
}

bool ReadProcessCpuSeconds(double& seconds)
{
    FILE* file = fopen("/proc/self/stat", "r");
    if (!file)
        return false;
    char buffer[1024];
    const size_t length = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    buffer[length] = 0;
    uint64_t ticks = 0;
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (length == 0 || perSecond <= 0 || !ParseProcessStatTicks(std::string(buffer, length), ticks))
        return false;
    seconds = double(ticks) / double(perSecond);
    return true;
}

bool VolumeFillFromCounts(uint64_t blocks, uint64_t freeBlocks, uint64_t availableBlocks, double& fill)
{
    const uint64_t used = blocks > freeBlocks ? blocks - freeBlocks : 0;
    const uint64_t total = used + availableBlocks;
    if (total == 0)
        return false;
    fill = double(used) / double(total);
    return true;
}

bool ReadVolumeFill(const std::string& path, double& fill)
{
    struct statvfs volume;
    if (path.empty() || statvfs(path.c_str(), &volume) != 0)
        return false;
    return VolumeFillFromCounts(volume.f_blocks, volume.f_bfree, volume.f_bavail, fill);
}

bool ProcessorLoadMeter::Sample(double& load)
{
    double cpu = 0;
    if (!ReadProcessCpuSeconds(cpu))
        return false;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (m_lastCpu < 0) {
        load = 0;
    } else if (wall > m_lastWall) {
        long processors = sysconf(_SC_NPROCESSORS_ONLN);
        if (processors < 1)
            processors = 1;
        load = (cpu - m_lastCpu) / (wall - m_lastWall) / double(processors);
        if (load < 0)
            load = 0;
    }
    m_lastCpu = cpu;
    m_lastWall = wall;
    return true;
}
