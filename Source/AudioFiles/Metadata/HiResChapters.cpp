/*
 * Holds one relaxed atomic flag, off at start, that threads read and set without a lock.
 */
#include "AudioFiles/Metadata/HiResChapters.h"

#include <atomic>

namespace {
std::atomic<bool> s_hiResChapters { false };
}

bool IsHiResChapters() { return s_hiResChapters.load(std::memory_order_relaxed); }

void SetHiResChapters(bool on) { s_hiResChapters.store(on, std::memory_order_relaxed); }
