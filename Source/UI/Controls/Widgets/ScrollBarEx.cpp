#include "UI/Controls/Widgets/ScrollBarEx.h"

ScrollBarEx::ScrollBarEx(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxScrollBar(parent, id, position, size, style, wxDefaultValidator, "scrollBar")
{
}

bool ScrollBarEx::AcceptsFocus() const
{
    // wx asks hidden windows too (IsFocusable asks before it looks at the visibility): only a bar
    // on screen hands the focus on, or a hidden one would take it from other top-level windows.
    if (wxWindow* parent = GetParent(); parent && IsShownOnScreen())
        parent->SetFocus();
    return false;
}
