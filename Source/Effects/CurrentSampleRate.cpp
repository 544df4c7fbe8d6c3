/*
 * Keeps the rate in a function-local static, initialised on first use.
 */
#include "Effects/CurrentSampleRate.h"

std::atomic<uint64_t>& CurrentSampleRate()
{
    static std::atomic<uint64_t> rate{44100};
    return rate;
}
