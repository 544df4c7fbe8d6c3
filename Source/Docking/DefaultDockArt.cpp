#include "Docking/DefaultDockArt.h"

#include "Docking/ArtColours.h"
#include "Docking/ArtLines.h"
#include "Docking/PaneInfo.h"
#include "Foundation/Drawing/DrawingHelpers.h"

#include <wx/dc.h>
#include <wx/settings.h>

namespace {

// The system face colour, one step darker when it is nearly white so that sashes and borders
// stay visible.
wxColour GetBaseColour()
{
    wxColour base = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
    if ((255 - base.Red()) + (255 - base.Green()) + (255 - base.Blue()) < 60)
        base = StepColour(base, 92);
    return base;
}

// One face for the caption buttons' cross (U+2715); DejaVu Sans has it on every system we
// ship to.
wxFont MakeButtonFont()
{
    return wxFont(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "DejaVu Sans");
}

} // namespace

DefaultDockArt::DefaultDockArt() : m_scale(GetInterfaceScale())
{
    wxColour base = GetBaseColour();
    m_borderPen = wxPen(StepColour(base, 75), 1, wxPENSTYLE_SOLID);
    m_sashBrush = wxBrush(base, wxBRUSHSTYLE_SOLID);
    m_backgroundBrush = wxBrush(base, wxBRUSHSTYLE_SOLID);
    m_gripperBrush = wxBrush(base, wxBRUSHSTYLE_SOLID);
    m_captionFont = *wxNORMAL_FONT;
    m_buttonFont = MakeButtonFont();
    m_activeCaptionColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    m_activeCaptionGradientColour = LightContrastColour(m_activeCaptionColour);
    m_activeCaptionTextColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    m_inactiveCaptionColour = wxColour(0, 0, 0);
    m_inactiveCaptionGradientColour = wxColour(16, 16, 16);
    m_inactiveCaptionTextColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    m_captionSize = int(22 * m_scale);
    m_sashSize = int(3 * m_scale);
    m_buttonSize = int(14 * m_scale);
}

int DefaultDockArt::GetMetric(int id) const
{
    switch (id) {
    case PaneArtSashSize: return m_sashSize;
    case PaneArtCaptionSize: return m_captionSize;
    case PaneArtGripperSize: return m_gripperSize;
    case PaneArtBorderSize: return m_borderSize;
    case PaneArtButtonSize: return m_buttonSize;
    case PaneArtGradientType: return m_gradientType;
    default: return 0;
    }
}

void DefaultDockArt::SetFont(int id, const wxFont& font)
{
    if (id == PaneArtCaptionFont)
        m_captionFont = font;
}

wxFont DefaultDockArt::GetFont(int id) const
{
    return id == PaneArtCaptionFont ? m_captionFont : wxNullFont;
}

wxColour DefaultDockArt::GetColour(int id) const
{
    switch (id) {
    case PaneArtBackgroundColour: return m_backgroundBrush.GetColour();
    case PaneArtSashColour: return m_sashBrush.GetColour();
    case PaneArtActiveCaptionColour: return m_activeCaptionColour;
    case PaneArtActiveCaptionGradientColour: return m_activeCaptionGradientColour;
    case PaneArtInactiveCaptionColour: return m_inactiveCaptionColour;
    case PaneArtInactiveCaptionGradientColour: return m_inactiveCaptionGradientColour;
    case PaneArtActiveCaptionTextColour: return m_activeCaptionTextColour;
    case PaneArtInactiveCaptionTextColour: return m_inactiveCaptionTextColour;
    case PaneArtBorderColour: return m_borderPen.GetColour();
    case PaneArtGripperColour: return m_gripperBrush.GetColour();
    default: return wxColour();
    }
}

void DefaultDockArt::SetColour(int id, const wxColour& colour)
{
    switch (id) {
    case PaneArtBackgroundColour: m_backgroundBrush.SetColour(colour); break;
    case PaneArtSashColour: m_sashBrush.SetColour(colour); break;
    case PaneArtActiveCaptionColour: m_activeCaptionColour = colour; break;
    case PaneArtActiveCaptionGradientColour: m_activeCaptionGradientColour = colour; break;
    case PaneArtInactiveCaptionColour: m_inactiveCaptionColour = colour; break;
    case PaneArtInactiveCaptionGradientColour: m_inactiveCaptionGradientColour = colour; break;
    case PaneArtActiveCaptionTextColour: m_activeCaptionTextColour = colour; break;
    case PaneArtInactiveCaptionTextColour: m_inactiveCaptionTextColour = colour; break;
    case PaneArtBorderColour: m_borderPen.SetColour(colour); break;
    case PaneArtGripperColour: m_gripperBrush.SetColour(colour); break;
    default: break;
    }
}

void DefaultDockArt::DrawSash(wxDC& dc, wxWindow*, int, const wxRect& rect)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(m_sashBrush);
    dc.DrawRectangle(rect.x, rect.y, rect.width + 1, rect.height + 1);
}

void DefaultDockArt::DrawBackground(wxDC&, wxWindow*, int, const wxRect&) { }

void DefaultDockArt::DrawBorder(wxDC&, wxWindow*, const wxRect&, const PaneInfo&) { }

void DefaultDockArt::DrawPaneButton(wxDC& dc, wxWindow*, int, int state, const wxRect& rect, const PaneInfo& pane)
{
    // Every caption button shows the same cross; the pane manager tells them apart by place.
    static const wxString glyph(wxUniChar(0x2715));

    wxRect box = rect;
    box.y += rect.height / 2 - rect.width / 2;
    box.Deflate(1, int(-1 - m_scale));
    bool pressed = state == PaneButtonPressed;
    if (pressed)
        box.y += 1;
    bool strong = state == PaneButtonHover || pressed;
    wxColour colour;
    if (IsDarkTheme() || pane.HasFlag(PaneInfo::Active))
        colour = strong ? *wxWHITE : wxColour(252, 252, 252);
    else
        colour = strong ? *wxBLACK : wxColour(51, 51, 51);
    dc.SetTextForeground(colour);
    dc.SetFont(m_buttonFont);
    dc.DrawText(glyph, box.x, box.y);
}

void DefaultDockArt::DrawGradientRectangle(wxDC& dc, const wxRect& rect, const wxColour& first,
    const wxColour& last, int direction)
{
    const bool vertical = direction == PaneGradientVertical;
    const int n = vertical ? rect.height : rect.width;
    if (n < 1)
        return;
    // Each line runs across the other extent; as with DrawStraightLine, a negative extent runs
    // back from the start and an empty one draws nothing.
    int start = vertical ? rect.x : rect.y;
    int across = vertical ? rect.width : rect.height;
    if (across < 0) {
        start += across + 1;
        across = -across;
    }
    if (across == 0)
        return;
    const int r = first.Red(), g = first.Green(), b = first.Blue();
    const int dr = last.Red() - r, dg = last.Green() - g, db = last.Blue() - b;
    const int steps = n > 1 ? n - 1 : 1;
    const auto shade = [&](int i) {
        return (r + i * dr / steps) << 16 | (g + i * dg / steps) << 8 | (b + i * db / steps);
    };
    // Neighbouring lines of one colour are filled as one rectangle: a gentle gradient has few
    // colours, and on the cairo DCs every brush and every fill is a graphics object of its own.
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < n;) {
        const int colour = shade(i);
        int end = i + 1;
        while (end < n && shade(end) == colour)
            ++end;
        const wxColour line((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
        dc.SetBrush(wxBrush(line, wxBRUSHSTYLE_SOLID));
        if (vertical)
            dc.DrawRectangle(start, rect.y + i, across, end - i);
        else
            dc.DrawRectangle(rect.x + i, start, end - i, across);
        i = end;
    }
}
