// MarkerList: the marker list pane ("Markers"), docked on the main window's right and hidden
// until the View menu shows it. So far the pane's window itself; the list of the session's
// markers comes with the marker views.
#pragma once

#include "Panes/SidePane.h"

class MarkerList : public SidePane {
public:
    MarkerList(wxWindow* parent, wxWindowID id, const wxSize& size);
};
