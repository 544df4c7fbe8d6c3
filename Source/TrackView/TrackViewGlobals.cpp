#include "TrackView/TrackViewGlobals.h"

bool& AutoTrackHeight()
{
    static bool on = false;
    return on;
}


bool& ClipGain()
{
    static bool on = false;
    return on;
}

bool& DisplayTranscription()
{
    static bool on = true;
    return on;
}
