// ToolView: the transport bar ("Transport"), a toolbar pane at the bottom of the main window. So
// far the bar's window itself; its buttons, clock and meters come with the transport views.
#pragma once

#include "Panes/SidePane.h"

class ToolView : public SidePane {
public:
    ToolView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
};
