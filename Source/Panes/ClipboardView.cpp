#include "Panes/ClipboardView.h"

ClipboardView::ClipboardView(
    wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style, void*, void*)
    : SidePane(parent, id, position, size, style, "ClipboardView")
{
}
