// SidePane: what the side views share until each is built in full: a window of the pane
// manager's that fills its area with the theme's window colour and keeps the size it was made
// with as its best size, so that the layout gives it room.
#pragma once

#include <wx/window.h>

class SidePane : public wxWindow {
public:
    SidePane(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
        const wxString& name);

private:
    void OnPaint(wxPaintEvent& event);
};
