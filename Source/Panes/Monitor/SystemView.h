// SystemView: the system monitor pane ("System"), floating when first shown, which shows the
// audio processing's load and dropouts. So far the pane's window itself; the meters come with
// the system monitor.
#pragma once

#include "Panes/SidePane.h"

class SystemView : public SidePane {
public:
    SystemView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);
};
