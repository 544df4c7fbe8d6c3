// What the track view needs of the windows above it (the main window, its dialogs): the
// application fills the table at start-up, tests fill it with their own answers. A null entry
// opens nothing.
#pragma once

#include "Session/Tracks/Region.h"

#include <wx/arrstr.h>
#include <wx/string.h>

class wxWindow;
struct WaveFormat;

// What the export chooser gave: the path (empty when cancelled), the chosen format's default
// preset (null: 16-bit WAV) and its loudness target (LUFS, 0: none).
struct TrackViewExportChoice {
    wxString path;
    WaveFormat* encoder = nullptr;
    double loudness = 0;
};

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
    // The Import chooser (several audio files or a session file) starting in the folder: wxID_OK
    // with the chosen paths.
    int (*RunImportChooser)(wxWindow* parent, const wxString& folder, wxArrayString& paths) = nullptr;
    // The "Input Media ID" dialog under the title: wxID_OK with the path of the file found.
    int (*RunMediaItem)(wxWindow* parent, const wxString& title, wxString& path) = nullptr;
    // The export chooser with the default name, the length (ms), the remembered export folder
    // (where it starts; the chosen folder is written back) and the mode (1 a selection, 4 the
    // tracks over the session, 5 the tracks over the time selection).
    int (*RunExport)(wxWindow* parent, const wxString& name, int length, wxString* folder, int mode,
        TrackViewExportChoice& choice) = nullptr;
    // The main window's remembered import and export folders.
    wxString& (*ImportFolder)() = nullptr;
    wxString& (*ExportFolder)() = nullptr;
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
