#include "Panes/SidePane.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

SidePane::SidePane(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
    const wxString& name)
    : wxWindow(parent, id, position, size, style | wxFULL_REPAINT_ON_RESIZE, name)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &SidePane::OnPaint, this);
}

void SidePane::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
}
