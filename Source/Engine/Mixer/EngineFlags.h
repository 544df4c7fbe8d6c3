// Process-wide values of the engine that the voices read on every block: whether the engine
// records, and the punch-in frame of the recording (0 = none). The engine sets them; the
// reverse-playback flag is ReversePlayback() of the effects.
#pragma once

#include <atomic>
#include <cstdint>

std::atomic<bool>& EngineRecording();
std::atomic<int64_t>& EnginePunchInFrame();
