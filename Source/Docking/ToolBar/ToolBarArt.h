// The main toolbar's art: the shared background tile across the toolbar, icon buttons whose
// icon and label colour follow the theme (enabled tools show their icon in the dark theme and
// its grey twin in the light one, disabled tools the other way round and grey in every part),
// and stretchable button backgrounds for hovered, checked and pressed tools, read from the
// resource package (type 29) at every drawing so that they follow theme changes.
#pragma once

#include "Docking/ToolBar/PaneToolBarArt.h"

#include <wx/bitmap.h>

#include <utility>
#include <vector>

class ToolBarArt : public PaneDefaultToolBarArt {
public:
    ToolBarArt();
    ~ToolBarArt() override;

    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawButton(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item, const wxRect& rect) override;
    wxSize GetToolSize(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item) override;

    // The label colours: for tools shown with their icon in the dark theme or with the grey twin
    // in the light theme, and for the others.
    static const wxColour& GetBrightLabelColour();
    static const wxColour& GetDimLabelColour();

private:
    // Draws the background across the button's width: whole, as two halves, or as two caps with
    // a repeated middle piece; nothing when it is 10 pixels wide or less.
    static void DrawButtonBackground(wxDC& dc, const wxBitmap& background, int x, int y, int width);

    // The icon with every part grey, its lightness kept: a disabled tool's in the light theme.
    // Made once per icon.
    const wxBitmap& Greyed(const wxBitmap& icon);

    wxBitmap m_hoverBackground;
    wxBitmap m_pressedBackground;
    std::vector<std::pair<wxBitmap, wxBitmap>> m_greyed;
};
