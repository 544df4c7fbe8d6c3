// The process-wide current sample rate in Hz: 44100 until the audio engine or the session
// publishes another. Filters and effects take it when they are set up.
#pragma once

#include <atomic>
#include <cstdint>

std::atomic<uint64_t>& CurrentSampleRate();
