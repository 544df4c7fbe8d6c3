// The floating value label of the track view's value drags: placement, the fade in and out,
// and the text and colour of the value.
#include "TrackView/Input/TrackViewGainTip.h"

#include "Foundation/Files/Resources.h"
#include "Foundation/Text/TimeText.h"
#include "TrackView/Drawing/TrackViewColours.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include <cmath>

// Draws a small frame whose look follows from its public value fields at paint time, so an owner
// changes a field and calls Refresh. One timer drives both fades: the constructor starts it for
// the way in, and FadeOut turns it round until OnTimer destroys the window.
wxBEGIN_EVENT_TABLE(TrackView::GainTip, wxMiniFrame)
    EVT_PAINT(TrackView::GainTip::OnPaint)
    EVT_ERASE_BACKGROUND(TrackView::GainTip::OnEraseBackground)
    EVT_TIMER(wxID_ANY, TrackView::GainTip::OnTimer)
wxEND_EVENT_TABLE()

namespace {

int Scaled(double value) { return int(std::trunc(value * TrackView::GetMetrics().scale)); }

} // namespace

TrackView::GainTip::GainTip(TrackView* parent, int x, int y)
    : wxMiniFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(Scaled(60), Scaled(18)),
          wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, "frame")
    , m_font(Resources::GetFont(12))
    , m_fadeTimer(this, wxID_ANY)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(m_font);
    SetSize(Scaled(60), Scaled(18));
    const Metrics& m = TrackView::GetMetrics();
    // At scale 1 with a header 100 wide, x = 300 puts the tip at 195, while x = 180 would give 75,
    // under the header, so it goes to 195 on the right of the point.
    int left = x - Scaled(105);
    if (left < m.headerWidth + 2)
        left = int(std::trunc(x + 15 * m.scale));
    const int top = int(std::trunc(y + 3 * m.scale));
    Move(parent->ClientToScreen(wxPoint(left, top)));
    // Without a compositor this may fail; the fade runs regardless.
    SetTransparent(wxByte(m_alpha));
    m_fadeTimer.Start(50);
}

void TrackView::GainTip::SetValue(double value, double reference)
{
    startGain = value;
    gain = value;
    referenceGain = reference;
    if (value != 0.0)
        SetSize(Scaled(100), Scaled(18));
}

void TrackView::GainTip::FadeOut()
{
    m_closing = true;
    if (!m_fadeTimer.IsRunning())
        m_fadeTimer.Start(100);
}

void TrackView::GainTip::OnTimer(wxTimerEvent&)
{
    if (m_closing) {
        m_alpha -= 20;
    } else {
        const int before = m_alpha;
        m_alpha += 60;
        // The way in runs 50, 110, 170, 230 and then stops the timer. From 230 the way out takes
        // twelve ticks of 20 to fall below zero.
        if (before >= 140)
            m_fadeTimer.Stop();
    }
    if (m_alpha < 0) {
        m_fadeTimer.Stop();
        Destroy();
        // Without this return the negative value would wrap round in wxByte and show the tip
        // almost opaque again.
        return;
    }
    SetTransparent(wxByte(std::min(m_alpha, 255)));
}

wxColour TrackView::GainTip::GetBackColour() const
{
    using namespace TrackViewColours;
    // A tip that keeps its default gain of 1.0 and reference of 0.0 has a difference of 1.0, so it
    // passes both gain tests and reaches the time test.
    const double difference = std::fabs(gain - referenceGain);
    if (difference < 0.1)
        return TrackViewColours::Get(GainTipBackUp);
    if (difference < 1.0)
        return TrackViewColours::Get(GainTipBackUpDim);
    if (timeEnd - timeStart > 5400000.0)
        return TrackViewColours::Get(GainTipBackDown);
    return TrackViewColours::Get(GainTipBackZero);
}

wxString TrackView::GainTip::GetText() const
{
    // The first field set away from its default decides the text. A ratio of 1.25 reads +25.0 %,
    // and a pan of -0.5 reads 25 / 75.
    if (stretchRatio > 0)
        return wxString::Format("%+2.1f %%", (stretchRatio - 1) * 100);
    if (pan >= -1) {
        const int p = int(std::trunc(pan * 50));
        return wxString::Format("  %3d / %3d  ", 50 + p, 50 - p);
    }
    if (timeStart < 0) {
        wxString text;
        if (gain == -96.0)
            text = " -------- ";
        else if (startGain != 0.0 && startGain != -96.0)
            text = wxString::Format("%+5.1f dB (%+5.1f)", gain, gain - startGain);
        else
            text = wxString::Format("%+5.1f dB", gain);
        text.Replace(" ", "  ");
        return text;
    }
    return FormatMilliseconds(int(std::trunc(timeEnd - timeStart)));
}

void TrackView::GainTip::OnPaint(wxPaintEvent&)
{
    // This buffered context needs the paint background style set in the constructor.
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(GetBackColour()));
    dc.Clear();
    dc.SetFont(m_font);
    dc.SetTextForeground(wxColour(255, 255, 255));
    const wxString text = GetText();
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
}

void TrackView::GainTip::OnEraseBackground(wxEraseEvent&) { }
