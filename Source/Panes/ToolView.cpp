#include "Panes/ToolView.h"

ToolView::ToolView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : SidePane(parent, id, position, size, style, "ToolView")
{
}
