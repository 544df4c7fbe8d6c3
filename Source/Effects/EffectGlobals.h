// Process-wide values of the audio side that the effects read and higher subsystems set: the
// engine's reverse-playback flag and the number of effect slots of every chain. They are
// atomics because audio threads read them while the engine or the UI thread writes them. (The
// current sample rate is GetCurrentSampleRate, in the audio files' library.)
#pragma once

#include <atomic>

// True while the engine plays backwards; read by the plug-ins, the effect chains and the time
// stretch.
std::atomic<bool>& ReversePlayback();

// The number of slots of every effect chain, 6; the track view sets it when it is built.
std::atomic<int>& EffectSlotCount();

// The loudness target in LUFS that levelling and exports aim at, -23 until the station profile
// sets it.
std::atomic<float>& LoudnessTarget();

// The dynamics correction in dB taken off the reported loudness of dynamic material, 2.0 until
// the station profile sets it.
std::atomic<float>& DynamicsCorrection();

// "US Mode" of the station profiles: the loudness meter starts on its ITU scale instead of the
// EBU one (off).
std::atomic<bool>& USLoudnessScale();
