// SystemLoad: the processor time the program uses and how full a volume is, for the system
// monitor. Backed by /proc/self/stat, sysconf and statvfs. File and volume calls block: never
// call these on the device thread.
#pragma once

#include <cstdint>
#include <string>

// The process's processor time in seconds (user + system time of /proc/self/stat, all
// threads); false when the file does not read or parse.
bool ReadProcessCpuSeconds(double& seconds);
// The user + system clock ticks of one /proc/<pid>/stat line (the command name in parentheses
// may hold spaces and parentheses); false for a malformed line.
bool ParseProcessStatTicks(const std::string& line, uint64_t& ticks);

// The fill of the volume that holds the path as df shows it: used / (used + available to
// users), used = blocks - free blocks. False when statvfs fails or the volume has no blocks.
bool ReadVolumeFill(const std::string& path, double& fill);
// The same ratio from the statvfs counts; false when used + available is 0.
bool VolumeFillFromCounts(uint64_t blocks, uint64_t freeBlocks, uint64_t availableBlocks, double& fill);

// The program's processor load between readings: processor time over wall time since the
// previous reading, divided by the online processors (0..1 for a fully busy machine). The
// first reading gives 0.
class ProcessorLoadMeter {
public:
    // False when the process's times do not read; the load is then left unchanged.
    bool Sample(double& load);

private:
    double m_lastCpu = -1;
    double m_lastWall = 0;
};
