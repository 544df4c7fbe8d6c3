// ManuscriptHooks: what the manuscript pane needs of the application above it. The application
// fills the table once at start-up; tests fill it with fakes. An empty entry answers as a
// program without that window or value would: no handler, an empty path.
#pragma once

#include <wx/string.h>

class wxEvtHandler;

struct ManuscriptHooks {
    // The track view's event handler, where the pane's edit commands go on; null without one.
    wxEvtHandler* (*GetTrackViewHandler)() = nullptr;
    // The main window's event handler, which gets the transport keys the pane does not use.
    wxEvtHandler* (*GetMainWindowHandler)() = nullptr;
    // The remembered export folder, validated.
    wxString (*GetExportPath)() = nullptr;
};
ManuscriptHooks& GetManuscriptHooks();
