/*
 * Each accessor returns a reference to its own function-local static, which is built with the
 * default on the first call, so callers need no set-up order.
 */
#include "Effects/EffectGlobals.h"

std::atomic<bool>& ReversePlayback()
{
    static std::atomic<bool> reverse { false };
    return reverse;
}

std::atomic<int>& EffectSlotCount()
{
    static std::atomic<int> count { 6 };
    return count;
}

std::atomic<float>& LoudnessTarget()
{
    static std::atomic<float> target { -23.0f };
    return target;
}

std::atomic<float>& DynamicsCorrection()
{
    static std::atomic<float> correction { 2.0f };
    return correction;
}

std::atomic<bool>& USLoudnessScale()
{
    static std::atomic<bool> on { false };
    return on;
}
