#include "TrackView/TrackViewGlobals.h"

bool& AutoTrackHeight()
{
    static bool on = false;
    return on;
}


bool& ShowClipGain()
{
    static bool on = false;
    return on;
}

bool& OneKeyEdit()
{
    static bool on = true;
    return on;
}

bool& CursorZoom()
{
    static bool on = true;
    return on;
}

bool& AutomaticLeveling()
{
    static bool on = true;
    return on;
}

bool& DisplayTranscription()
{
    static bool on = true;
    return on;
}

bool& RedrawOnNextTick()
{
    static bool on = false;
    return on;
}
