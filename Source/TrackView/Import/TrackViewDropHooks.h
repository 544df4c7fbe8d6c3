// What tests put in place of the desktop's drag for the track view's drop target: the format
// offered while hovering, and the fetch of a drop's data.
#pragma once

#include <wx/dataobj.h>

#include <functional>

struct TrackViewDropTargetHooks {
    std::function<wxDataFormat()> offeredFormat;
    std::function<bool(wxDataObject& data)> fetchData;
};
