#include "Foundation/Audio/MeterMode.h"

namespace {
std::atomic<int> s_mode { 0 };
}

MeterModeFlags& GetMeterModeFlags()
{
    static MeterModeFlags flags;
    return flags;
}

void ApplyMeterMode(int mode)
{
    MeterModeFlags& flags = GetMeterModeFlags();
    flags.ballistic.store(mode == 0 || mode == 1, std::memory_order_relaxed);
    flags.vu.store(mode == 3, std::memory_order_relaxed);
    flags.loudness.store(mode == 4, std::memory_order_relaxed);
    s_mode.store(mode, std::memory_order_relaxed);
}

int GetMeterMode()
{
    return s_mode.load(std::memory_order_relaxed);
}
