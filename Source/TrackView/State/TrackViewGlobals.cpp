/*
 * Gives shared access to the track view's settings: each function returns a reference to its own
 * static local, so an assignment through one call is seen by the next.
 */
#include "TrackView/State/TrackViewGlobals.h"

#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Values/Property.h"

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

wxString& MediaItemFolder()
{
    // The lambda runs only on the first call; later configuration changes don't reach the folder
    // unless assigned through the reference.
    static wxString folder = [] {
        N::Config* config = N::Config::Get(true);
        N::Element* defaults = config ? config->FindElement(UString("Audio"), UString("Defaults")) : nullptr;
        return N::Property::ToString(N::Element::GetValue(defaults, UString("MediaItemFolder"))).ToWxString();
    }();
    return folder;
}
