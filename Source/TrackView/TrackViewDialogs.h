// The dialogs the track view opens, which live above it: the application fills the table at
// start-up, tests fill it with their own answers. A null entry opens nothing.
#pragma once

#include "Session/Tracks/Region.h"

class wxWindow;

struct TrackViewDialogHooks {
    // The modal region properties dialog over the regions, registered as the modal dialog while
    // it runs; the view is redrawn after live changes. Returns the dialog's end code; after OK
    // the changed regions (one reference each) and their copies from before their first change
    // (owned) are appended to the lists, the two at the same positions.
    int (*RunRegionProperties)(wxWindow* parent, wxWindow* view, const Region::List& regions, Region::List& changed,
        Region::List& copies) = nullptr;
};
TrackViewDialogHooks& GetTrackViewDialogHooks();
