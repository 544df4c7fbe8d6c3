// Process-wide values of the engine that other subsystems read: the session and device rates,
// the preferences the engine follows ("RunAudioAlways", "LoopPlay"; the application sets them at
// start-up), the time of the last input callback and the buffer loads. Atomics: the device and
// disk threads read them while the UI thread writes them. The recording flag and the punch-in
// frame are in Mixer/EngineFlags.h, the reverse flag is ReversePlayback() of the effects.
#pragma once

#include <atomic>
#include <cstdint>

std::atomic<int64_t>& EngineSessionRate();
std::atomic<int64_t>& EngineDeviceRate();
// "RunAudioAlways": keep the device stream running while idle (off by default).
std::atomic<bool>& RunAudioAlways();
// "LoopPlay": playback of a range wraps at its end (on by default).
std::atomic<bool>& LoopPlay();
// The transport's punch-in time in milliseconds (0 = none); the transport sets it.
std::atomic<int32_t>& TransportPunchInMs();
// Wall-clock milliseconds of the last input callback.
std::atomic<uint32_t>& LastInputTime();
// Smoothed emptiness of the playback ring (0 full .. 1 empty) and of the record ring.
std::atomic<double>& PlaybackBufferLoad();
std::atomic<double>& RecordBufferLoad();
