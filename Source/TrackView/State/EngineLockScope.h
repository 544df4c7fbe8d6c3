// Holds the audio engine's lock for a scope: the mixer and the disk threads read the tracks'
// region lists and the session's region groups, so every change of them is made inside one.
// Without an engine nothing is locked.
#pragma once

#include "Session/EngineHooks.h"

class EngineLockScope {
public:
    EngineLockScope()
        : m_locked(LockAudioEngine(true))
    {
    }
    ~EngineLockScope()
    {
        if (m_locked)
            LockAudioEngine(false);
    }
    EngineLockScope(const EngineLockScope&) = delete;
    EngineLockScope& operator=(const EngineLockScope&) = delete;

private:
    bool m_locked;
};
