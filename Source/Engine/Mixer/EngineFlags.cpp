/*
 * Holds each value in a function-local static, so it is initialised before any caller reaches it.
 */
#include "Engine/Mixer/EngineFlags.h"

std::atomic<bool>& EngineRecording()
{
    static std::atomic<bool> recording { false };
    return recording;
}

std::atomic<int64_t>& EnginePunchInFrame()
{
    static std::atomic<int64_t> frame { 0 };
    return frame;
}
