// The main window's event of a control-surface command: a queued wxCommandEvent whose id is a
// transport menu id and whose integer is 0 on press and 1 on release. The main window hands it
// to CommandCenter::OnMenu.
#pragma once

#include <wx/event.h>

inline const wxEventTypeTag<wxCommandEvent> kControlSurfaceCommandEvent(0x10000996);
