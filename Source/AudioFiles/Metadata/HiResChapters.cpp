#include "AudioFiles/Metadata/HiResChapters.h"

#include <atomic>

namespace {
std::atomic<bool> g_hiResChapters { false };
}

bool GetHiResChapters()
{
    return g_hiResChapters.load(std::memory_order_relaxed);
}

void SetHiResChapters(bool on)
{
    g_hiResChapters.store(on, std::memory_order_relaxed);
}
