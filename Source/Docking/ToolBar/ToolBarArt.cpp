#include "Docking/ToolBar/ToolBarArt.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"

#include <wx/dc.h>

#include <algorithm>

ToolBarArt::ToolBarArt() { m_font = Resources::GetFont(17); }

ToolBarArt::~ToolBarArt() = default;

const wxColour& ToolBarArt::GetBrightLabelColour()
{
    static const wxColour colour(205, 204, 204);
    return colour;
}

const wxColour& ToolBarArt::GetDimLabelColour()
{
    static const wxColour colour(102, 102, 102);
    return colour;
}

wxSize ToolBarArt::GetToolSize(wxDC& dc, wxWindow* wnd, const PaneToolBarItem& item)
{
    wxSize size = PaneDefaultToolBarArt::GetToolSize(dc, wnd, item);
    size.y = int(40 * GetInterfaceScale());
    return size;
}

void ToolBarArt::DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect)
{
    const wxBitmap& tile = GetBackgroundTile();
    const int w = tile.IsOk() ? tile.GetWidth() : 0;
    if (w <= 0) {
        PaneDefaultToolBarArt::DrawBackground(dc, wnd, rect);
        return;
    }
    // Tiles start at a multiple of their width, so they line up with the dock's own tiling.
    for (int x = rect.x - rect.x % w; x < rect.x + rect.width; x += w)
        dc.DrawBitmap(tile, x, 0, false);
}

const wxBitmap& ToolBarArt::Greyed(const wxBitmap& icon)
{
    if (!icon.IsOk())
        return icon;
    for (const auto& [source, greyed] : m_greyed)
        if (source.IsSameAs(icon))
            return greyed;
    // Icons change with the theme and with their tools' variants: a few dozen at most are kept.
    if (m_greyed.size() >= 64)
        m_greyed.clear();
    wxImage image = icon.ConvertToImage();
    if (!image.IsOk())
        return icon;
    m_greyed.emplace_back(icon, wxBitmap(image.ConvertToGreyscale(), -1, icon.GetScaleFactor()));
    return m_greyed.back().second;
}

void ToolBarArt::DrawButtonBackground(wxDC& dc, const wxBitmap& background, int x, int y, int width)
{
    const int bw = background.GetWidth(), bh = background.GetHeight();
    const int half = width / 2;
    if (bw >= width) {
        dc.DrawBitmap(background, x, y, true);
    } else if (bw >= half + 2) {
        dc.DrawBitmap(background.GetSubBitmap(wxRect(0, 0, half, bh)), x, y, true);
        dc.DrawBitmap(background.GetSubBitmap(wxRect(bw - half, 0, half, bh)), x + half, y, true);
    } else if (bw > 10) {
        // Two caps of half the picture each, the middle filled with pieces cut from its inside.
        const int cap = bw / 2, from = bw / 4;
        dc.DrawBitmap(background.GetSubBitmap(wxRect(0, 0, cap, bh)), x, y, true);
        int p = cap;
        while (p + cap < width) {
            const int n = std::min(cap, width - (p + cap));
            dc.DrawBitmap(background.GetSubBitmap(wxRect(from, 0, n, bh)), x + p, y, true);
            p += n;
        }
        dc.DrawBitmap(background.GetSubBitmap(wxRect(bw - cap, 0, cap, bh)), x + p, y, true);
    }
}

void ToolBarArt::DrawButton(wxDC& dc, wxWindow*, const PaneToolBarItem& item, const wxRect& rect)
{
    int tw = 0, th = 0;
    if (m_flags & TB_TEXT) {
        dc.SetFont(m_font);
        int ignored = 0;
        dc.GetTextExtent("ABCDHgj", &ignored, &th);
        if (!item.label.empty())
            dc.GetTextExtent(item.label, &tw, &ignored);
    }
    const int area = rect.width - (item.dropDown ? 6 : 0);
    const bool enabled = item.IsEnabled();
    const bool dark = IsDarkTheme();
    // The artwork's icons are light: they stand on the dark theme as they are, and their grey
    // twin stands on the light theme; a disabled tool takes the other one, in the light theme
    // with its colours greyed too, so that no accent is left on a tool that cannot be used.
    const wxBitmap& icon
        = enabled == dark ? (enabled ? item.bitmap : Greyed(item.bitmap)) : item.disabledBitmap;
    if (!icon.IsOk())
        return;
    const int bw = int(icon.GetScaledWidth()), bh = int(icon.GetScaledHeight());
    wxPoint iconAt(0, 0), labelAt(0, 0);
    if (m_textOrientation == 1) {
        iconAt = wxPoint(rect.x + 3, rect.y + rect.height / 2 - bh / 2 - 1);
        labelAt = wxPoint(rect.x + bw + 6, rect.y + (rect.height - th) / 2);
    } else if (m_textOrientation == 3) {
        iconAt = wxPoint(rect.x + area / 2 - bw / 2, rect.y + (rect.height - th) / 2 - bh / 2 - 1);
        labelAt = wxPoint(rect.x + rect.width / 2 - tw / 2 + 1, rect.y + rect.height - th - 4);
    }
    if (enabled) {
        const bool pressed = (item.state & STATE_PRESSED) != 0;
        const bool hover = (item.state & (STATE_HOVER | STATE_CHECKED)) != 0 || item.sticky;
        if (pressed || hover) {
            m_hoverBackground = Resources::GetBitmap(29, dark ? 0 : 2, -1, 39);
            m_pressedBackground = Resources::GetBitmap(29, dark ? 1 : 3, -1, 39);
            DrawButtonBackground(
                dc, pressed ? m_pressedBackground : m_hoverBackground, rect.x, rect.y + 2, rect.width);
        }
    }
    if (item.dropDown)
        dc.DrawBitmap(m_dropDownBitmap, rect.x + rect.width - 9, rect.y + 15, true);
    dc.DrawBitmap(icon, iconAt.x, iconAt.y, true);
    dc.SetTextForeground(enabled == dark ? GetBrightLabelColour() : GetDimLabelColour());
    if ((m_flags & TB_TEXT) && !item.label.empty())
        dc.DrawText(item.label, labelAt.x, labelAt.y);
}
