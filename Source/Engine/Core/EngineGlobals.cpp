/*
 * Holds each shared value as a function-local static atomic, built on the first call with the
 * default shown here. Other static initialisers can therefore call these accessors in any order,
 * and callers share one object through the returned reference.
 */
#include "Engine/Core/EngineGlobals.h"

std::atomic<int64_t>& EngineSessionRate()
{
    static std::atomic<int64_t> rate{44100};
    return rate;
}

std::atomic<int64_t>& EngineDeviceRate()
{
    static std::atomic<int64_t> rate{44100};
    return rate;
}

std::atomic<bool>& RunAudioAlways()
{
    static std::atomic<bool> on{false};
    return on;
}

std::atomic<bool>& LoopPlay()
{
    static std::atomic<bool> on{true};
    return on;
}

std::atomic<uint32_t>& LastInputTime()
{
    static std::atomic<uint32_t> time{0};
    return time;
}

std::atomic<double>& PlaybackBufferLoad()
{
    static std::atomic<double> load{0.0};
    return load;
}

std::atomic<double>& RecordBufferLoad()
{
    static std::atomic<double> load{0.0};
    return load;
}

std::atomic<int32_t>& TransportPunchInMs()
{
    static std::atomic<int32_t> ms{0};
    return ms;
}
