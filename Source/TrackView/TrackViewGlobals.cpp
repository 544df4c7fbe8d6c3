#include "TrackView/TrackViewGlobals.h"

bool& AutoTrackHeight()
{
    static bool on = false;
    return on;
}


bool& RedrawOnNextTick()
{
    static bool on = false;
    return on;
}
