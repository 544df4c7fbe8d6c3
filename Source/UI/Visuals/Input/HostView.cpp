/*
 * Wraps the wx calls a host window needs to set its background style, paint and repaint; a null
 * window is ignored or gives an empty rectangle.
 */
#include "UI/Visuals/Input/HostView.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/window.h>

int HostView::ToWxBackgroundStyle(int style)
{
    switch (style) {
    case 1:
    case 2:
    case 4:
        return wxBG_STYLE_PAINT;
    case 3:
        return wxBG_STYLE_TRANSPARENT;
    default:
        return wxBG_STYLE_ERASE;
    }
}

void HostView::SetBackgroundStyle(wxWindow* window, int style)
{
    if (window)
        window->SetBackgroundStyle(wxBackgroundStyle(ToWxBackgroundStyle(style)));
}

wxGraphicsContext* HostView::CreatePaintContext(wxPaintDC& dc) { return wxGraphicsContext::Create(dc); }

wxRect HostView::GetUpdateBox(const wxWindow* window)
{
    if (!window)
        return wxRect();
    wxRect box = window->GetUpdateRegion().GetBox();
    // An empty update region means the whole client area is drawn.
    if (box.IsEmpty())
        box = wxRect(window->GetClientSize());
    return box;
}

void HostView::Invalidate(wxWindow* window, const wxRect* rect)
{
    if (!window)
        return;
    // Passing false leaves the background unerased, so the old pixels stay until the paint covers
    // them.
    if (rect)
        window->RefreshRect(*rect, false);
    else
        window->Refresh(false);
}
