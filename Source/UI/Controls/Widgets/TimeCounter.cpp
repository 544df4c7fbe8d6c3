/*
 * Paints a time display with an editable digit row and a panel of three marks, and connects it to
 * the transport. The digits object holds the positions, glyph codes, cursor and marks; the code
 * here measures the fonts for it, draws what it reports and passes clicks to it. The first paint
 * does the layout, because measuring text needs a DC. When an entry opens the parent window gets
 * the focus, and when it is committed the transport is moved to the new time.
 */
#include "UI/Controls/Widgets/TimeCounter.h"

#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/Resources.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/pen.h>
#include <wx/window.h>

namespace {

// "Arial" is what the counter asks for; fontconfig answers with a metric-compatible face.
wxFont CounterFont(int points) { return wxFont(wxFontInfo(points).FaceName("Arial")); }

// Dim paints the leading part of a time and Bright the part from its first significant character
// on; the digits and the mark panel share the pair.
wxColour Dim(bool dark) { return dark ? wxColour(51, 51, 54) : wxColour(221, 221, 221); }
wxColour Bright(bool dark) { return dark ? wxColour(255, 255, 255) : wxColour(83, 83, 83); }

} // namespace

// The base constructor runs first and sets the rectangle from the loaded picture, so GetRect is
// already valid when m_digits receives it.
TimeCounter::TimeCounter(wxWindow* parent, int x, int y, int imageType)
    : SimpleButton(parent, x, y, imageType, 0, 2, 300, -1),
      m_digits(*this, GetRect(), GetInterfaceScale()),
      m_digitFont(CounterFont(34)),
      m_msFont(CounterFont(20)),
      m_valueFont(Resources::GetFont(8, &m_valueOffset)),
      m_labelFont(Resources::GetFont(9))
{
}

TimeCounter::~TimeCounter() = default;

void TimeCounter::Layout(wxDC& dc)
{
    dc.SetFont(m_digitFont);
    m_digits.Layout([&](const wxString& text, bool small) {
        dc.SetFont(small ? m_msFont : m_digitFont);
        wxCoord width = 0, height = 0;
        dc.GetTextExtent(text, &width, &height);
        return wxSize(width, height);
    });
}

void TimeCounter::Paint(wxDC& dc, const wxRect& update)
{
    if (!GetRect().Intersects(update))
        return;
    // The frame is chosen by theme on each paint and m_bitmap is not used, so a theme change needs
    // only a repaint.
    const int frame = IsDarkTheme() ? 0 : 1;
    if (frame < m_frameCount && m_frames[size_t(frame)].IsOk())
        dc.DrawBitmap(m_frames[size_t(frame)], m_x, m_y, false);
    if (!m_digits.IsLaidOut()) {
        Layout(dc);
        m_digits.SetTime(0);
    }
    DrawDigits(dc, m_digits.GetShownCodes(), update);
    DrawMarkPanel(dc, update);
}

void TimeCounter::DrawDigits(wxDC& dc, const std::array<uint8_t, TimeCounterDigits::kGlyphCount>& codes,
    const wxRect& update)
{
    const bool dark = IsDarkTheme();
    const auto& pos = m_digits.GetPositions();
    const int cursor = m_digits.GetCursor();
    const int bigHeight = m_digits.GetBigHeight(), smallHeight = m_digits.GetSmallHeight();
    dc.SetFont(m_digitFont);
    dc.SetTextForeground(Dim(dark));
    int y = m_digits.GetDigitsY();
    bool seen = false;
    for (int i = TimeCounterDigits::kFirstPosition; i < TimeCounterDigits::kGlyphCount; ++i) {
        // Positions from 9 on are the milliseconds: smaller font, grey text and a shifted
        // baseline. The grey replaces the bright colour if that was already reached.
        if (i == 9) {
            dc.SetFont(m_msFont);
            dc.SetTextForeground(wxColour(119, 119, 119));
            y += m_digits.GetMsShift();
        }
        // The first glyph with a code up to kCodeZero switches to the bright colour, once; the
        // glyphs before it stay dim.
        if (!seen && codes[size_t(i)] <= TimeCounterDigits::kCodeZero) {
            dc.SetTextForeground(Bright(dark));
            seen = true;
        }
        // Clipping comes after the font, shift and colour steps, because a glyph outside the
        // update still decides how the later ones look. For an update from 100 to 119, a glyph
        // spanning 80 to 100 is drawn and one starting at 120 is not.
        if (pos[size_t(i + 1)] < update.x || pos[size_t(i)] >= update.x + update.width)
            continue;
        // The cursor block goes down before the glyph, which would otherwise be covered.
        if (i == cursor && m_digits.GetBlink() != 0) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            if (i < 9) {
                dc.SetBrush(wxBrush(dark ? wxColour(37, 106, 170) : wxColour(230, 230, 230)));
                dc.DrawRectangle(pos[size_t(i)] - 1, y + 3, pos[size_t(i + 1)] - pos[size_t(i)] + 3, bigHeight - 7);
            } else {
                dc.SetBrush(wxBrush(dark ? wxColour(32, 69, 130) : wxColour(230, 230, 230)));
                dc.DrawRectangle(pos[size_t(i)] - 1, y + 3, pos[size_t(i + 1)] - pos[size_t(i)] + 2,
                    smallHeight - int(5 * m_digits.GetScale()));
            }
        }
        dc.DrawText(wxString(TimeCounterDigits::kGlyphString[codes[size_t(i)]]), pos[size_t(i)], y);
    }
}

void TimeCounter::DrawMarkPanel(wxDC& dc, const wxRect& update)
{
    const bool dark = IsDarkTheme();
    const int valuesX = m_digits.GetValuesX();
    const int labelColumn = TimeCounterDigits::GetLabelColumn(), rowHeight = TimeCounterDigits::GetRowHeight();
    const int right = update.x + update.width;
    dc.SetTextForeground(dark ? wxColour(68, 199, 253) : wxColour(112, 112, 112));
    if (valuesX - labelColumn < right) {
        // Translated at the first paint and kept from then on.
        if (m_labels[0].empty()) {
            m_labels[0] = _("In:");
            m_labels[1] = _("Out:");
            m_labels[2] = _("Time:");
        }
        dc.SetFont(m_labelFont);
        for (int row = 0; row < 3; ++row)
            dc.DrawText(m_labels[size_t(row)], valuesX - labelColumn, m_y + 2 + row * rowHeight);
    }
    if (valuesX >= right)
        return;
    dc.SetFont(m_valueFont);
    // Ten hours (36,000,000 ms) serves as the sample text for the column width; it is measured
    // once, as the font doesn't change here.
    if (m_valueWidth == -1)
        m_valueWidth = dc.GetTextExtent(FormatHms(36000000)).x;
    const int end = valuesX + m_valueWidth;
    for (int row = 0; row < 3; ++row) {
        const int value = m_digits.GetMark(row);
        const int y = m_y + 2 + m_valueOffset + row * rowHeight;
        if (value == -1) {
            dc.DrawText("  -", valuesX, y);
            continue;
        }
        const wxString text = FormatHms(value);
        size_t k = 0;
        // Splits off the dim head: up to four characters before the first digit from 1 to 9, plus
        // a colon that follows directly. A text 00:01:05 splits into 00:0 and 1:05, and 0:00:05
        // into 0:00: and 05.
        while (k < 4 && k < text.length() && !(text[k] >= '1' && text[k] <= '9'))
            ++k;
        if (k < text.length() && text[k] == ':')
            ++k;
        const wxString head = text.Left(k), tail = text.Mid(k);
        // Tail and head are both placed from the right, so the rows line up at end, where the
        // milliseconds begin.
        const int tailX = end - dc.GetTextExtent(tail).x;
        dc.SetTextForeground(Dim(dark));
        dc.DrawText(head, tailX - dc.GetTextExtent(head).x, y);
        dc.SetTextForeground(Bright(dark));
        dc.DrawText(tail, tailX, y);
    }
    dc.SetTextForeground(wxColour(136, 136, 136));
    // A value of 61234 adds .234; an unset mark (-1) gets no milliseconds.
    for (int row = 0; row < 3; ++row)
        if (const int value = m_digits.GetMark(row); value != -1)
            dc.DrawText(wxString::Format(".%03d", value % 1000), end, m_y + 2 + m_valueOffset + row * rowHeight);
}

wxString TimeCounter::GetRowText(int row) const
{
    const int value = m_digits.GetMark(row);
    if (value == -1)
        return FormatHms(value);
    return FormatHms(value) + wxString::Format(".%03d", value % 1000);
}

// Replaces the base class's click handling, which would toggle the frame because the key code is
// 0.
bool TimeCounter::HitTest(wxPoint point, int flags) { return m_digits.HitTest(point, flags); }

void TimeCounter::RefreshArea(const wxRect& rect)
{
    // No background erase is requested, since Paint covers the area with the frame picture first.
    if (m_parent)
        m_parent->RefreshRect(rect, false);
}

void TimeCounter::RefreshControl() { RefreshArea(GetRect()); }

void TimeCounter::EntryOpened()
{
    if (CommandCenter* hub = CommandCenter::Get())
        hub->StartTimer();
    // The counter has no window of its own, so the keys for the entry arrive through the parent.
    if (m_parent)
        m_parent->SetFocus();
}

void TimeCounter::EntryCommitted(int ms)
{
    if (CommandCenter* hub = CommandCenter::Get())
        hub->Locate(ms);
    if (m_parent) {
        wxKeyEvent escape(wxEVT_KEY_DOWN);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(m_parent);
        // The queue takes ownership of the heap copy and delivers the Escape later, after the
        // current handler has returned; the local event is gone by then.
        m_parent->GetEventHandler()->QueueEvent(escape.Clone());
    }
}
