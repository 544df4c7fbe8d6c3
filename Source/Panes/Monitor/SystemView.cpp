#include "Panes/Monitor/SystemView.h"

SystemView::SystemView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : SidePane(parent, id, position, size, 0, "SystemView")
{
}
