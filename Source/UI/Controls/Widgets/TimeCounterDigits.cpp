/*
 * Turns a transport time into 13 glyph codes and lets the user overtype them, asking the host to
 * repaint just what changed where it can. SetTime writes m_glyphs, while a click or a key edits
 * m_entry, a copy taken when the entry opens; m_cursor at 0 or above is what marks the entry as
 * open. Until Layout has run there are no positions, so times are only remembered and clicks are
 * refused. EndEdit closes the entry and goes back through SetTime, so both paths end in the same
 * formatting code.
 */
#include "UI/Controls/Widgets/TimeCounterDigits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int s_labelColumn = -1;
int s_rowHeight = -1;

bool IsSeparator(int p) { return p == 3 || p == 6 || p == 9; }

// Tens of minutes and of seconds hold 0 to 5.
bool IsSixBase(int p) { return p == 4 || p == 7; }

// The inverse of DigitValue for plain digits: 5 gives code 4, and 0 gives kCodeZero, never the
// leading zero.
int CodeOfValue(int value) { return value == 0 ? TimeCounterDigits::kCodeZero : value - 1; }

} // namespace

TimeCounterDigits::TimeCounterDigits(Host& host, const wxRect& control, double scale)
    : m_host(host), m_scale(scale), m_control(control)
{
    // Shared by all counters: the first one constructed fixes both values, and a later counter
    // with another scale leaves them alone.
    if (s_labelColumn < 0) {
        s_labelColumn = int(32 * scale);
        s_rowHeight = int(11 * scale);
    }
    // IsLaidOut tests for this -1.
    m_pos.fill(-1);
    // What the layout starts from, so that the codes read as zero before the first paint.
    m_glyphs = { 10, 10, 10, 11, 9, 9, 11, 9, 9, 12, 9, 9, 9 };
    m_entry = m_glyphs;
    m_panelRect = wxRect(0, control.y + 2, int(80 * scale), int(35 * scale));
}

int TimeCounterDigits::GetLabelColumn() { return s_labelColumn; }
int TimeCounterDigits::GetRowHeight() { return s_rowHeight; }

// Each position is the base plus the width of the whole text before it, not a sum of single
// character widths. The base changes twice: after the hidden digit and at the decimal point. All
// codes are reset to zero on the way.
void TimeCounterDigits::Layout(const Measure& measure)
{
    const wxString text(kTemplate);
    const int x0 = m_control.x + 12;
    m_pos[0] = x0;
    m_glyphs[0] = kCodeLeadingZero;
    int base = x0;
    bool small = false;
    for (int i = kFirstPosition; i < kGlyphCount; ++i) {
        m_glyphs[size_t(i)] = i == 3 || i == 6 ? 11 : i == 9 ? 12 : i < 3 ? kCodeLeadingZero : kCodeZero;
        const wxSize extent = measure(text.Left(size_t(i)), small);
        m_pos[size_t(i)] = base + extent.x;
        if (i == kFirstPosition) {
            // The hidden hundreds digit takes no room: the visible digits start at x0.
            m_bigHeight = extent.y;
            m_pos[size_t(i)] = x0;
            // Takes the hidden digit's width out of all later prefixes: with digits 20 wide,
            // position 2 lands at x0 - 20 + 40, one digit right of x0.
            base = x0 - extent.x;
        } else if (i == 9) {
            // From the point on the characters continue in the smaller font.
            small = true;
            const wxSize smallExtent = measure(text.Left(9), true);
            // Chosen so that position 10 falls exactly one small-font point to the right of
            // position 9.
            base = m_pos[9] - smallExtent.x;
            m_smallHeight = smallExtent.y;
        }
    }
    // There is no 14th character to measure, so the end is the last digit's start plus the width
    // of the digit before it. HitTest and the repaint of the last digit use it.
    m_pos[13] = 2 * m_pos[12] - m_pos[11];
    m_msShift = m_bigHeight - m_smallHeight - 3;
    m_digitsY = m_control.y + 1 + (m_control.height - m_bigHeight) / 2;
    m_entry = m_glyphs;
    m_valuesX = m_pos[13] + s_labelColumn + int(6 * m_scale);
    m_panelRect.x = m_valuesX;
}

void TimeCounterDigits::SetTime(int ms)
{
    if (ms == m_shownTime)
        return;
    // Stored even while an entry is open, so that cancelling the entry returns to the latest
    // transport time and not to the one at its opening.
    m_shownTime = ms;
    if (m_cursor >= 0)
        return;
    if (m_digitsY == 0) {
        m_host.RefreshControl();
        return;
    }
    // No sign is shown; a difference beyond what the 13 places hold shows their largest time.
    int64_t v = std::llabs(int64_t(ms) - int64_t(m_origin));
    // Two 32-bit times can lie about 1193 hours apart, which would need a fourth hours digit and
    // shift every later position; the limit is 999:59:59.999.
    v = std::min<int64_t>(v, 999 * 3600000LL + 3599999);
    char text[32];
    std::snprintf(text, sizeof text, "%3d:%02d:%02d.%03d", int(v / 3600000), int(v / 60000 % 60),
        int(v / 1000 % 60), int(v % 1000));
    // Set by the first nonzero digit; until then zeros in the hours are leading zeros. 3725040 ms
    // formats as "  1:02:05.040" and gives the codes 10 10 0 11 9 1 for positions 0 to 5.
    bool seen = false;
    int first = -1, last = -1;
    for (int p = 0; p < kGlyphCount; ++p) {
        if (p == 6 || p == 9)
            continue;
        const char c = text[p];
        int code;
        if (p == 3)
            code = seen ? 11 : 13;
        else if (c == ' ')
            code = kCodeLeadingZero;
        else if (c == '0')
            code = p >= 4 || seen ? kCodeZero : kCodeLeadingZero;
        else {
            code = c - '1';
            seen = true;
        }
        if (m_glyphs[size_t(p)] != code) {
            m_glyphs[size_t(p)] = uint8_t(code);
            if (first < 0)
                first = p;
            last = p;
        }
    }
    if (first >= 0)
        m_host.RefreshArea(wxRect(m_pos[size_t(first)], m_digitsY,
            m_pos[size_t(last + 1)] + 14 - m_pos[size_t(first)], m_bigHeight));
}

void TimeCounterDigits::SetOrigin(int ms)
{
    m_origin = ms;
    const int time = m_shownTime;
    // Makes the stored time differ from the one passed next; otherwise SetTime would return at
    // once and the digits would keep the old origin.
    m_shownTime = -1;
    SetTime(time);
    m_host.RefreshArea(m_panelRect);
}

void TimeCounterDigits::SetMarkPoint(int ms, int which)
{
    // A time before the origin is kept unchanged, which also lets the clearing -1 through when the
    // origin is 0 or more. With origin 1000, an in point of 3000 and an out point of 8000 are
    // stored as 2000 and 7000, length 5000.
    const int relative = m_origin > ms ? ms : ms - m_origin;
    m_marks[which != 0 ? 1 : 0] = relative;
    m_marks[2] = m_marks[0] != -1 && m_marks[1] != -1 ? m_marks[1] - m_marks[0] : -1;
    m_host.RefreshArea(m_panelRect);
}

wxString TimeCounterDigits::FormatHms(int ms)
{
    if (ms == -1)
        return "  -";
    return wxString::Format("%2d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
}

wxString TimeCounterDigits::GetVisibleText() const
{
    wxString text;
    for (int i = kFirstPosition; i < kGlyphCount; ++i)
        text += kGlyphString[GetShownCodes()[size_t(i)]];
    return text;
}

// The entry

bool TimeCounterDigits::HitTest(wxPoint point, int flags)
{
    if (!IsLaidOut() || !m_control.Contains(point) || point.x >= m_pos[13])
        return false;
    if (!(flags & 1))
        return true;
    if (m_cursor < 0)
        m_entry = m_glyphs;
    else
        RefreshDigit(m_cursor);
    // Finds the last character starting at or before the click; a click on a separator then counts
    // for the digit before it.
    int p = 0;
    while (p < kGlyphCount - 1 && m_pos[size_t(p + 1)] <= point.x)
        ++p;
    if (IsSeparator(p))
        --p;
    // Left of the first visible digit lies the hidden hundreds of hours: the entry opens at the
    // first digit the user sees.
    BeginEdit(std::max(p, kFirstPosition));
    return true;
}

// Callers fill m_entry first, because the shown codes switch to it as soon as m_cursor is set.
// That happens before EntryOpened, so whatever the host does there already finds the entry open.
void TimeCounterDigits::BeginEdit(int p)
{
    if (m_cursor < 0) {
        m_cursor = p;
        m_host.EntryOpened();
    }
    m_cursor = p;
    RefreshDigit(p);
    m_blink = 2;
}

void TimeCounterDigits::RefreshDigit(int p)
{
    if (m_cursor < 0 || p < 0 || p >= kGlyphCount)
        return;
    m_host.RefreshArea(wxRect(m_pos[size_t(p)] - 1, m_digitsY, m_pos[size_t(p + 1)] - m_pos[size_t(p)] + 3, m_bigHeight));
}

int TimeCounterDigits::NextDigit(int p)
{
    m_blink = 2;
    RefreshDigit(p);
    // Steps over the separators, 2 to 4, 5 to 7 and 8 to 10, and stays on 12 at the end, so
    // further typing overwrites the last digit. The caller has to store the result in m_cursor.
    const int next = std::min(p == 2 || p == 5 || p == 8 ? p + 2 : p + 1, kGlyphCount - 1);
    RefreshDigit(next);
    return next;
}

int TimeCounterDigits::PrevDigit(int p)
{
    m_blink = 2;
    RefreshDigit(p);
    const int previous = std::max(p == 4 || p == 7 || p == 10 ? p - 2 : p - 1, kFirstPosition);
    RefreshDigit(previous);
    return previous;
}

void TimeCounterDigits::Blink()
{
    if (m_cursor < 0)
        return;
    // Alternates between 1 and 0. Cursor moves set 2, which delays the next 0 by one tick.
    m_blink = m_blink > 0 ? m_blink - 1 : 1;
    RefreshDigit(m_cursor);
}

// A change from one nonzero digit to another repaints nothing here; the callers refresh that cell
// themselves.
void TimeCounterDigits::SetEntryCode(int p, int code)
{
    const int old = m_entry[size_t(p)];
    if (old == code)
        return;
    m_entry[size_t(p)] = uint8_t(code);
    // A zero becoming a digit or back can move where the bright part begins.
    if (old >= kCodeZero || code >= kCodeZero)
        m_host.RefreshControl();
}

void TimeCounterDigits::OnKey(int key)
{
    if (m_cursor < 0) {
        if (key != 'G')
            return;
        m_entry = m_glyphs;
        // Opens at the first nonzero hours digit, or at the tens of minutes (position 4) when the
        // hours are all zero: 12 hours opens at position 1, 7 hours at position 2.
        int p = -1;
        do
            p = NextDigit(p);
        while (p < 4 && m_entry[size_t(p)] >= kCodeZero);
        BeginEdit(p);
        return;
    }
    const int p = m_cursor;
    if (key >= '0' && key <= '9') {
        if (IsSixBase(p) && key > '5')
            return;
        SetEntryCode(p, key == '0' ? kCodeZero : key - '1');
        m_cursor = NextDigit(p);
    } else if (key == WXK_LEFT) {
        m_cursor = PrevDigit(p);
    } else if (key == WXK_RIGHT) {
        m_cursor = NextDigit(p);
    } else if (key == WXK_UP || key == WXK_DOWN) {
        int value = DigitValue(m_entry[size_t(p)]);
        if (key == WXK_UP) {
            value = (value + 1) % 10;
            if (IsSixBase(p) && value > 5)
                value = 0;
        } else {
            // Adding 9 modulo 10 steps down by one. In a place limited to 5, a 9 can only come
            // from 0, so it wraps to 5.
            value = (value + 9) % 10;
            if (IsSixBase(p) && value == 9)
                value = 5;
        }
        SetEntryCode(p, CodeOfValue(value));
        m_blink = 2;
        RefreshDigit(p);
    } else if (key == WXK_RETURN) {
        EndEdit(true);
    } else if (key == WXK_BACK) {
        for (int i = 0; i < kGlyphCount; ++i)
            if (!IsSeparator(i) && m_entry[size_t(i)] < kCodeZero)
                SetEntryCode(i, kCodeZero);
    }
}

int TimeCounterDigits::GetEditTime()
{
    if (m_cursor < 0)
        m_entry = m_glyphs;
    auto d = [&](int i) { return int64_t(DigitValue(m_entry[size_t(i)])); };
    const int64_t ms = (100 * d(0) + 10 * d(1) + d(2)) * 3600000 + (10 * d(4) + d(5)) * 60000
        + (10 * d(7) + d(8)) * 1000 + 100 * d(10) + 10 * d(11) + d(12);
    // The 13 places can hold 999 hours, but a 32-bit millisecond count ends near 596.
    return int(std::min<int64_t>(ms, INT32_MAX));
}

void TimeCounterDigits::EndEdit(bool commit)
{
    if (m_cursor < 0)
        return;
    int time;
    if (commit) {
        // Typed digits are relative to the origin: 5000 typed with origin 10000 commits 15000. The
        // host is told while the entry is still open, so a SetTime it makes in response leaves the
        // digits alone.
        time = int(std::clamp<int64_t>(int64_t(GetEditTime()) + m_origin, 0, INT32_MAX));
        m_host.EntryCommitted(time);
    } else {
        time = m_shownTime;
    }
    // Both resets must come before SetTime: an open cursor would stop it before formatting, and an
    // equal stored time would make it return at once.
    m_cursor = -1;
    m_shownTime = -1;
    SetTime(time);
    m_host.RefreshControl();
}
