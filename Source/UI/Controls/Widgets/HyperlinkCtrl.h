// The program's hyperlink controls. Every link is a wxGenericHyperlinkCtrl made by
// CreateHyperlink, which starts it in the link colours of the appearance: dark ones when the
// button face it sits on is dark (red below 80), else the toolkit's blue.
#pragma once

#include <wx/colour.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/settings.h>

wxGenericHyperlinkCtrl* CreateHyperlink(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& url,
    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
    long style = wxHL_DEFAULT_STYLE);

// Sets the link's states (not visited) and its normal, hover and visited colours for the button
// face colour.
void InitHyperlinkColours(wxGenericHyperlinkCtrl* link,
    const wxColour& buttonFace = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
