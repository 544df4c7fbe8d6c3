#include "TrackView/TrackViewText.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>

namespace TrackViewText {

void DrawLine(wxDC& dc, const wxString& text, int x, int y)
{
    auto* gcdc = dynamic_cast<wxGCDC*>(&dc);
    wxGraphicsContext* gc = gcdc ? gcdc->GetGraphicsContext() : nullptr;
    // What DrawText does besides drawing the line: multiple lines, an opaque text background
    // or another composition mode take its way.
    if (!gc || text.empty() || text.find('\n') != wxString::npos || dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT
        || gc->GetCompositionMode() != wxCOMPOSITION_OVER || !dc.GetFont().IsOk()) {
        dc.DrawText(text, x, y);
        return;
    }
    gc->DrawText(text, x, y);
}

int Widths::Get(wxDC& dc, const wxString& text)
{
    // The same font object is the common case; another one is compared by its description.
    const wxFont& font = dc.GetFont();
    if (font.GetRefData() != m_font.GetRefData()) {
        const wxString description = font.IsOk() ? font.GetNativeFontInfoDesc() : wxString();
        if (description != m_description)
            m_widths.clear();
        m_font = font;
        m_description = description;
    }
    std::wstring key = text.ToStdWstring();
    auto found = m_widths.find(key);
    if (found != m_widths.end())
        return found->second;
    if (m_widths.size() >= kBound)
        m_widths.clear();
    const int width = dc.GetTextExtent(text).x;
    m_widths.emplace(std::move(key), width);
    return width;
}

} // namespace TrackViewText
