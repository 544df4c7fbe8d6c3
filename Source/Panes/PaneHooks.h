// PaneHooks: what the side panes need of the main window, which lies above them. The
// application fills the table once at start-up; tests fill it with fakes. An empty entry
// answers as a main window without that value would.
#pragma once

#include <wx/string.h>

struct PaneHooks {
    // The remembered session folder, where the panes' import and export choosers open; empty
    // when the hook is not set.
    wxString (*GetSessionPath)() = nullptr;
};
PaneHooks& GetPaneHooks();
