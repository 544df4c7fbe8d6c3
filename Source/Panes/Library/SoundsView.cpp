#include "Panes/Library/SoundsView.h"

SoundsView::SoundsView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : ClipboardView(parent, size)
{
}
