/*
 * Both lookups compare the device context's font with the remembered one before they search,
 * because a stored width or cut text holds only for the font it was made in.
 */
#include "TrackView/Drawing/TrackViewText.h"

namespace TrackViewText {

int Widths::Get(wxDC& dc, const wxString& text)
{
    if (m_font.Changed(dc.GetFont()))
        m_widths.clear();
    std::wstring key = text.ToStdWstring();
    auto found = m_widths.find(key);
    if (found != m_widths.end())
        return found->second;
    // Tested only on a miss, so a text already kept is still answered when the map is full; the
    // next new text empties it and is then stored.
    if (m_widths.size() >= kBound)
        m_widths.clear();
    const int width = dc.GetTextExtent(text).x;
    m_widths.emplace(std::move(key), width);
    return width;
}

const wxString& Ellipsized::Get(wxDC& dc, const wxString& text, int width)
{
    if (m_font.Changed(dc.GetFont()))
        m_texts.Clear();
    return m_texts.Get(text, width, [&] { return EllipsizeToWidth(dc, text, width); });
}

} // namespace TrackViewText
