// TimeCounter: the transport view's large play-position display, hours, minutes, seconds and
// milliseconds in big digits, and beside it the in point, the out point and the length between
// them. The user can type a time into the digits (a click on them, or "G"); committing it moves
// the transport there. The digits and the entry live in TimeCounterDigits; this class draws them
// on the background frame of the theme (frame 0 dark, frame 1 light) and connects them to the
// parent window and the transport hub.
#pragma once

#include "UI/Controls/Widgets/SimpleButton.h"
#include "UI/Controls/Widgets/TimeCounterDigits.h"

#include <wx/font.h>

#include <array>

class TimeCounter : public SimpleButton, private TimeCounterDigits::Host {
public:
    // The transport view passes y 4 and image type 6.
    TimeCounter(wxWindow* parent, int x, int y, int imageType);
    ~TimeCounter() override;

    void SetTime(int ms) { m_digits.SetTime(ms); }
    void SetOrigin(int ms) { m_digits.SetOrigin(ms); }
    void SetMarkPoint(int ms, int which) { m_digits.SetMarkPoint(ms, which); }
    // A character typed while the parent has the focus.
    void OnKey(int key) { m_digits.OnKey(key); }
    void EndEdit(bool commit) { m_digits.EndEdit(commit); }
    void Blink() { m_digits.Blink(); }
    int GetEditTime() { return m_digits.GetEditTime(); }
    static wxString FormatHms(int ms) { return TimeCounterDigits::FormatHms(ms); }

    void Paint(wxDC& dc, const wxRect& update) override;
    bool HitTest(wxPoint point, int flags) override;

    TimeCounterDigits& GetDigits() { return m_digits; }
    const TimeCounterDigits& GetDigits() const { return m_digits; }
    // What a row of the mark panel shows ("  -", or the time and ".mmm").
    wxString GetRowText(int row) const;

private:
    void Layout(wxDC& dc);
    void DrawDigits(wxDC& dc, const std::array<uint8_t, TimeCounterDigits::kGlyphCount>& codes, const wxRect& update);
    void DrawMarkPanel(wxDC& dc, const wxRect& update);

    void RefreshArea(const wxRect& rect) override;
    void RefreshControl() override;
    void EntryOpened() override;
    void EntryCommitted(int ms) override;

    TimeCounterDigits m_digits;
    wxFont m_digitFont;
    wxFont m_msFont;
    int m_valueOffset = 0; // before the value font, whose lookup writes it
    wxFont m_valueFont;
    wxFont m_labelFont;
    std::array<wxString, 3> m_labels;
    int m_valueWidth = -1;
};
