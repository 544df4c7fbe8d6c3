// What the track view needs of the windows above it (the main window, its dialogs): the
// application fills the table at start-up, tests fill it with their own answers. A null entry
// opens nothing.
#pragma once

#include "Session/Tracks/Region.h"

class wxWindow;
namespace N {
class Collection;
}

struct TrackViewDialogHooks {
    // The modal region properties dialog over the regions, registered as the modal dialog while
    // it runs; the view is redrawn after live changes. Returns the dialog's end code; after OK
    // the changed regions (one reference each) and their copies from before their first change
    // (owned) are appended to the lists, the two at the same positions.
    int (*RunRegionProperties)(wxWindow* parent, wxWindow* view, const Region::List& regions, Region::List& changed,
        Region::List& copies) = nullptr;
    // Shows the main window's manuscript pane.
    void (*ShowManuscript)() = nullptr;
    // The main window's own modified flag (changes that no pane's history holds).
    bool (*IsFrameModified)() = nullptr;
    // The transcription dialog over the regions and the range (-1, -1: no range), run modally
    // with the modal-dialog marker set to it, then destroyed.
    void (*RunTranscription)(wxWindow* parent, N::Collection* regions, int rangeStart, int rangeEnd) = nullptr;
    // The level-matching dialog made for the view: when it could not be built it is destroyed
    // unshown and the answer is kMixWizardNotReady; otherwise it runs modally with the
    // modal-dialog marker set to it and the answer tells whether "Merge on close" was ticked.
    int (*RunMixWizard)(wxWindow* view) = nullptr;
};
enum : int { kMixWizardNotReady = -1, kMixWizardClosed = 0, kMixWizardMerge = 1 };
TrackViewDialogHooks& GetTrackViewDialogHooks();
