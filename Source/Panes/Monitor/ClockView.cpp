#include "Panes/Monitor/ClockView.h"

ClockView::ClockView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : SidePane(parent, id, position, size, style, "ClockView")
{
}
