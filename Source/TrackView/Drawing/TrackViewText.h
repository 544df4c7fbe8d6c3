// Text of the track view's rows and ruler drawn and measured at the cost of the text alone: a
// text drawn again is not shaped again, a width asked again is not measured again.
#pragma once

#include "Foundation/Drawing/DrawingHelpers.h"
#include "UI/Visuals/Graphics/KeptText.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/string.h>

#include <string>
#include <unordered_map>

namespace TrackViewText {

// A single line at (x, y) from its kept layout (DrawKeptLine).
inline void DrawLine(wxDC& dc, const wxString& text, int x, int y) { DrawKeptLine(dc, text, x, y); }

using ::FontKey;

// Widths of texts in one font, measured once each: the cache is emptied when the font changes
// or it grows past its bound.
class Widths {
public:
    static constexpr size_t kBound = 4096;
    // The width of text in the device context's font.
    int Get(wxDC& dc, const wxString& text);

private:
    FontKey m_font; // the font measured in
    std::unordered_map<std::wstring, int> m_widths;
};

// Texts cut to widths, each text and width cut once by the caller's cut(); emptied when it grows
// past its bound. The caller empties it when what the cut depends on (the font) changes.
class CutTexts {
public:
    explicit CutTexts(size_t bound) : m_bound(bound) { }
    template <class Cut> const wxString& Get(const wxString& text, int width, Cut&& cut)
    {
        std::wstring key = text.ToStdWstring();
        key += L'\n';
        key += std::to_wstring(width);
        auto found = m_texts.find(key);
        if (found != m_texts.end())
            return found->second;
        if (m_texts.size() >= m_bound)
            m_texts.clear();
        return m_texts.emplace(std::move(key), cut()).first->second;
    }
    void Clear() { m_texts.clear(); }

private:
    size_t m_bound;
    std::unordered_map<std::wstring, wxString> m_texts;
};

// Texts cut to widths (EllipsizeToWidth) in one font, each text and width cut once: the cache is
// emptied when the font changes or it grows past its bound.
class Ellipsized {
public:
    static constexpr size_t kBound = 4096;
    // EllipsizeToWidth of the text and width in the device context's font.
    const wxString& Get(wxDC& dc, const wxString& text, int width);

private:
    FontKey m_font; // the font measured in
    CutTexts m_texts { kBound };
};

} // namespace TrackViewText
