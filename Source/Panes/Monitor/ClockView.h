// ClockView: the studio clock pane ("Clock"), floating at 160 x 160 pixels when first shown. So
// far the pane's window itself; the clock face comes with the clock view.
#pragma once

#include "Panes/SidePane.h"

class ClockView : public SidePane {
public:
    ClockView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
};
