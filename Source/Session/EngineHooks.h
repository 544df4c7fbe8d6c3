// What the session model needs of the audio engine and the transport, which sit above it: the
// engine's lock (taken around changes that audio threads read), the transport position stored
// in session files and the transport reset after a session was emptied or refilled. The engine
// and the transport hub install their entries when they are made and clear them when they go;
// tests fill them with fakes. Without an engine the lock is not taken (false), the position is
// 0 and there is nothing to reset. The item mixer needs no running engine: the engine library
// fills it when it is linked, and without it no mixer is made.
#pragma once

#include <cstdint>

class AudioSource;
class Object;

struct EngineHooks {
    // Locks (true) or unlocks (false) the engine's render mutex with both disk buffers; returns
    // whether the engine did.
    bool (*Lock)(bool lock) = nullptr;
    // The transport position in milliseconds.
    int32_t (*GetPosition)() = nullptr;
    // Returns the transport to stop; keepRecordState keeps a running recording's state.
    void (*ResetTransport)(bool keepRecordState) = nullptr;
    // A mixer that plays one library item (a region, a clip or a virtual region) alone at its
    // timeline positions with the channel count; the caller deletes it through AudioSource.
    AudioSource* (*MakeItemMixer)(Object* item, int channels) = nullptr;
};
EngineHooks& GetEngineHooks();

bool LockAudioEngine(bool lock);
int32_t GetTransportPosition();
void ResetTransport(bool keepRecordState);
// Null when no engine library filled the entry.
AudioSource* MakeItemMixer(Object* item, int channels);
