// The main window's toolbar: a PaneToolBar with labels shown and the ToolBarArt.
#pragma once

#include "Docking/ToolBar/PaneToolBar.h"

class ToolBar : public PaneToolBar {
public:
    ToolBar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize);
};
