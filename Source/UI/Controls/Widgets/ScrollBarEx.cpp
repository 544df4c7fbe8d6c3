#include "UI/Controls/Widgets/ScrollBarEx.h"

ScrollBarEx::ScrollBarEx(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxScrollBar(parent, id, position, size, style, wxDefaultValidator, "scrollBar")
{
}

bool ScrollBarEx::AcceptsFocus() const
{
    // wx asks hidden windows too (IsFocusable asks before it looks at the visibility): only a bar
    // on screen hands the focus on, or a hidden one would take it from other top-level windows.
    // Another child of the view that holds the focus (its in-place editor) keeps it: wx asks
    // again while such a child takes the focus.
    if (wxWindow* parent = GetParent(); parent && IsShownOnScreen()) {
        wxWindow* focus = FindFocus();
        if (!focus || focus == this || focus->GetParent() != parent)
            parent->SetFocus();
    }
    return false;
}
