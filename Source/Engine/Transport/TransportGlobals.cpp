/*
 * Hands out function-local statics by reference, so start values hold until a caller writes
 * through them.
 */
#include "Engine/Transport/TransportGlobals.h"

int32_t& PreRollTime()
{
    static int32_t ms = 3000;
    return ms;
}

int32_t ValidPreRollTime(int64_t ms)
{
    return ms >= 500 && ms <= 20000 ? int32_t(ms) : 3000;
}

bool& RecPreroll()
{
    static bool on = false;
    return on;
}

bool& RewindOnStop()
{
    static bool on = false;
    return on;
}
