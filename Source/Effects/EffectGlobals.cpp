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
