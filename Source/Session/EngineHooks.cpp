/*
 * Forwards calls from the session code to the engine through one process-wide table of function
 * pointers, giving a neutral result where an entry is empty.
 */
#include "Session/EngineHooks.h"

EngineHooks& GetEngineHooks()
{
    static EngineHooks hooks;
    return hooks;
}

bool LockAudioEngine(bool lock)
{
    auto call = GetEngineHooks().Lock;
    return call ? call(lock) : false;
}

int32_t GetTransportPosition()
{
    auto call = GetEngineHooks().GetPosition;
    return call ? call() : 0;
}

void ResetTransport(bool keepRecordState)
{
    if (auto call = GetEngineHooks().ResetTransport)
        call(keepRecordState);
}

AudioSource* MakeItemMixer(Object* item, int channels)
{
    auto call = GetEngineHooks().MakeItemMixer;
    // A null item gives null without reaching the hook.
    return call && item ? call(item, channels) : nullptr;
}
