// TimeCounterDigits: what the time counter shows and how the user types a time into it, without
// any drawing, so that it runs without a display. It keeps the 13 glyph codes of the display
// "000:00:00.000" (position 0, the hundreds of hours, is kept but never drawn), the positions
// of the laid-out characters, the transport time, origin and marks, and the entry with its
// cursor. What it asks of the window around it (refreshes, focus, moving the transport) goes
// through Host.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>

class TimeCounterDigits {
public:
    static constexpr int kGlyphCount = 13;
    static constexpr int kFirstPosition = 1;
    // Glyph code k draws as kGlyphString[k]: 0-8 the digits 1-9, 9 a zero, 10 a leading zero,
    // 11 a colon, 12 the point, 13 the hours colon while the hours are all leading zeros.
    static constexpr const char* kGlyphString = "12345678900:.:";
    static constexpr const char* kTemplate = "000:00:00.000";
    static constexpr int kCodeZero = 9;
    static constexpr int kCodeLeadingZero = 10;

    struct Host {
        virtual ~Host() = default;
        // Repaints a part of the parent window, without erasing it.
        virtual void RefreshArea(const wxRect& rect) = 0;
        virtual void RefreshControl() = 0;
        // A new entry opened: the blink ticks must come and the keys must reach the parent.
        virtual void EntryOpened() = 0;
        // The entry was committed as the absolute time (origin included).
        virtual void EntryCommitted(int ms) = 0;
    };

    // The width and height of the first count characters of the template, in the big digit
    // font or, with small, in the milliseconds font.
    using Measure = std::function<wxSize(const wxString& text, bool small)>;

    // The control's rectangle and the interface scale factor; the label column and the row
    // height are taken from the scale of the first counter made.
    TimeCounterDigits(Host& host, const wxRect& control, double scale);

    // Places the characters, measuring with the fonts of the paint DC; the first paint does it.
    void Layout(const Measure& measure);
    bool IsLaidOut() const { return m_pos[0] >= 0; }

    void SetTime(int ms);
    void SetOrigin(int ms);
    // which 0: the in point, else the out point; -1 clears it.
    void SetMarkPoint(int ms, int which);
    // "  -" for -1, else hours:minutes:seconds.
    static wxString FormatHms(int ms);

    // Whether the point (inside the control) lies left of the digits' end; a click (bit 0 of
    // flags) opens the entry at the digit under it.
    bool HitTest(wxPoint point, int flags);
    void OnKey(int key);
    void Blink();
    // The entry's time (the shown digits when no entry is open), at most the largest 32-bit time.
    int GetEditTime();
    void EndEdit(bool commit);

    // The codes the display draws: the entry while it is open, else the shown time.
    const std::array<uint8_t, kGlyphCount>& GetShownCodes() const { return m_cursor >= 0 ? m_entry : m_glyphs; }
    const std::array<uint8_t, kGlyphCount>& GetGlyphs() const { return m_glyphs; }
    // The characters from the first visible position on.
    wxString GetVisibleText() const;
    static int DigitValue(int code) { return code < kCodeZero ? code + 1 : 0; }

    int GetCursor() const { return m_cursor; }
    int GetBlink() const { return m_blink; }
    int GetShownTime() const { return m_shownTime; }
    int GetOrigin() const { return m_origin; }
    int GetMark(int row) const { return m_marks[size_t(row)]; }
    const std::array<int, kGlyphCount + 1>& GetPositions() const { return m_pos; }
    int GetDigitsY() const { return m_digitsY; }
    int GetBigHeight() const { return m_bigHeight; }
    int GetSmallHeight() const { return m_smallHeight; }
    int GetMsShift() const { return m_msShift; }
    int GetValuesX() const { return m_valuesX; }
    const wxRect& GetPanelRect() const { return m_panelRect; }
    static int GetLabelColumn();
    static int GetRowHeight();
    double GetScale() const { return m_scale; }

private:
    void BeginEdit(int p);
    void RefreshDigit(int p);
    int NextDigit(int p);
    int PrevDigit(int p);
    // Stores a new code at the cursor and refreshes what it changes.
    void SetEntryCode(int p, int code);

    Host& m_host;
    double m_scale;
    int m_shownTime = -1;
    int m_origin = 0;
    std::array<int, 3> m_marks { -1, -1, -1 };
    std::array<int, kGlyphCount + 1> m_pos;
    std::array<uint8_t, kGlyphCount> m_glyphs {};
    std::array<uint8_t, kGlyphCount> m_entry {};
    int m_digitsY = 0;
    int m_bigHeight = 0;
    int m_smallHeight = 0;
    int m_msShift = 0;
    int m_valuesX = 0;
    wxRect m_panelRect;
    wxRect m_control;
    int m_cursor = -1;
    int m_blink = 1;
};
