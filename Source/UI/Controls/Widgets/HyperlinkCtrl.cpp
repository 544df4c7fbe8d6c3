#include "UI/Controls/Widgets/HyperlinkCtrl.h"

wxGenericHyperlinkCtrl* CreateHyperlink(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& url,
    const wxPoint& position, const wxSize& size, long style)
{
    auto* link = new wxGenericHyperlinkCtrl(parent, id, label, url, position, size, style);
    InitHyperlinkColours(link);
    return link;
}

void InitHyperlinkColours(wxGenericHyperlinkCtrl* link, const wxColour& buttonFace)
{
    // Hover and click states need no setting: a new control is neither hovered nor clicked.
    link->SetVisited(false);
    wxColour normal = *wxBLUE, hover("#5F99FF"), visited("#551aFF");
    if (buttonFace.Red() < 80) {
        normal = wxColour("#3F89FF");
        visited = wxColour("#5F76FF");
    }
    link->SetNormalColour(normal);
    link->SetHoverColour(hover);
    link->SetVisitedColour(visited);
}
