#include "UI/Controls/Widgets/ScrollBarEx.h"

ScrollBarEx::ScrollBarEx(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxScrollBar(parent, id, position, size, style, wxDefaultValidator, "scrollBar")
{
}

bool ScrollBarEx::AcceptsFocus() const
{
    if (wxWindow* parent = GetParent())
        parent->SetFocus();
    return false;
}
