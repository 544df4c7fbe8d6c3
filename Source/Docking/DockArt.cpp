#include "Docking/DockArt.h"

#include "Docking/ArtLines.h"
#include "Docking/PaneInfo.h"
#include "Foundation/Drawing/DrawingHelpers.h"

#include <wx/bitmap.h>
#include <wx/dc.h>

namespace {

struct ThemeColours {
    wxColour background, sash, activeCaption, activeGradient, inactiveCaption, inactiveGradient, activeText,
        inactiveText, border, gripper;
};

const ThemeColours& GetThemeColours(bool dark)
{
    static const ThemeColours light = {*wxBLACK, wxColour(206, 206, 206), wxColour(105, 141, 191),
        wxColour(121, 157, 207), wxColour(220, 220, 220), wxColour(216, 216, 216), *wxWHITE, wxColour(33, 33, 33),
        wxColour(206, 206, 206), *wxWHITE};
    static const ThemeColours darkTheme = {*wxBLACK, wxColour(64, 64, 64), wxColour(32, 101, 182),
        wxColour(48, 114, 178), wxColour(1, 1, 1), wxColour(16, 16, 16), *wxWHITE, wxColour(205, 221, 221),
        wxColour(70, 70, 70), *wxWHITE};
    return dark ? darkTheme : light;
}

} // namespace

DockArt::DockArt()
{
    const ThemeColours& theme = GetThemeColours(IsDarkTheme());
    SetColour(PaneArtBackgroundColour, theme.background);
    SetColour(PaneArtSashColour, theme.sash);
    SetColour(PaneArtActiveCaptionColour, theme.activeCaption);
    SetColour(PaneArtActiveCaptionGradientColour, theme.activeGradient);
    SetColour(PaneArtInactiveCaptionColour, theme.inactiveCaption);
    SetColour(PaneArtInactiveCaptionGradientColour, theme.inactiveGradient);
    SetColour(PaneArtActiveCaptionTextColour, theme.activeText);
    SetColour(PaneArtInactiveCaptionTextColour, theme.inactiveText);
    SetColour(PaneArtBorderColour, theme.border);
    SetColour(PaneArtGripperColour, theme.gripper);
    SetFont(PaneArtCaptionFont,
        wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString));
}

DockArt::~DockArt() = default;

void DockArt::DrawBackground(wxDC& dc, wxWindow*, int, const wxRect& rect)
{
    // Only toolbar docks are this thin; everything else keeps the window's own background.
    if (rect.height < 21 || rect.height >= 50 * m_scale)
        return;
    dc.SetClippingRegion(rect);
    const wxBitmap& tile = GetBackgroundTile();
    int w = tile.IsOk() ? tile.GetWidth() : 0;
    if (w > 0) {
        // Tiles line up across neighbouring docks: they start at a multiple of the tile width.
        for (int x = rect.x - rect.x % w; x < rect.x + rect.width; x += w)
            dc.DrawBitmap(tile, x, rect.y, false);
    }
    dc.DestroyClippingRegion();
}

void DockArt::DrawCaption(wxDC& dc, wxWindow*, const wxString& text, const wxRect& rect, const PaneInfo& pane)
{
    bool active = pane.HasFlag(PaneInfo::Active);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetFont(m_captionFont);
    if (m_gradientType == PaneGradientNone) {
        dc.SetBrush(wxBrush(active ? m_activeCaptionColour : m_inactiveCaptionColour));
        dc.DrawRectangle(rect);
    } else if (active) {
        DrawGradientRectangle(dc, rect, m_activeCaptionGradientColour, m_activeCaptionColour, m_gradientType);
    } else {
        DrawGradientRectangle(dc, rect, m_inactiveCaptionColour, m_inactiveCaptionGradientColour, m_gradientType);
    }
    const wxColour& border = m_borderPen.GetColour();
    DrawStraightLine(dc, border, rect.x, rect.y, rect.x + rect.width, rect.y);
    DrawStraightLine(dc, border, rect.x, rect.y + rect.height, rect.x + rect.width, rect.y + rect.height);

    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(text, &tw, &th);
    wxColour colour = *wxWHITE;
    if (!active)
        colour = IsDarkTheme() ? wxColour(205, 204, 204) : wxColour(33, 33, 33);
    dc.SetTextForeground(colour);
    dc.DrawText(text, rect.x + (rect.width - tw) / 2 + 3, rect.y + rect.height / 2 - th / 2 - 1);
}

void DockArt::DrawGripper(wxDC& dc, wxWindow*, const wxRect& rect, const PaneInfo& pane)
{
    const wxBitmap& tile = GetBackgroundTile();
    if (tile.IsOk() && tile.GetWidth() > 0)
        dc.DrawBitmap(tile, rect.x, rect.y, false);
    if (pane.HasFlag(PaneInfo::GripperTop))
        return;
    // One brush per shade and the dots as filled one-pixel squares: on the cairo DCs every pen
    // or brush change makes a graphics object, and a point is a stroked line. No dot covers
    // another, so the order of the shades does not matter.
    const int x = rect.x, y = rect.y;
    const auto forEachGroup = [&](const wxColour& shade, const auto& draw) {
        dc.SetBrush(wxBrush(shade, wxBRUSHSTYLE_SOLID));
        for (int i = 5;; i += 4) {
            draw(y + i);
            if (i + 4 >= rect.height - 6)
                break;
        }
    };
    dc.SetPen(*wxTRANSPARENT_PEN);
    forEachGroup(wxColour(140, 140, 140), [&](int top) { dc.DrawRectangle(x + 3, top, 1, 1); });
    forEachGroup(wxColour(180, 180, 180), [&](int top) {
        dc.DrawRectangle(x + 3, top + 1, 1, 1);
        dc.DrawRectangle(x + 4, top, 1, 1);
    });
    forEachGroup(wxColour(100, 100, 100), [&](int top) {
        dc.DrawRectangle(x + 5, top + 1, 1, 2);
        dc.DrawRectangle(x + 4, top + 2, 1, 1);
    });
}
