#include "Panes/Colour/ColourView.h"

ColourView::ColourView(wxWindow* parent, const wxSize& size)
    : SidePane(parent, wxID_ANY, wxDefaultPosition, size, 0, "ColourView")
{
}
