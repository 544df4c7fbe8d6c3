/*
 * Paints an analogue clock and keeps it moving with two one-shot timers that take turns. A settled
 * paint starts the 995 ms tick; when that ends, m_bounce is set and the second hand is painted one
 * degree ahead; 50 ms later the flag is cleared, and the paint that follows starts the next tick.
 * The cycle therefore depends on being painted. Each completed paint reads the time anew, so timer
 * delays do not add up in the time shown.
 */
#include "Panes/Monitor/ClockView.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>

#include <cmath>
#include <ctime>
#include <memory>

bool& ClockDisplayMode()
{
    static bool plain = true;
    return plain;
}

namespace {

// Face coordinates: the graphics context is scaled by one half with (0, 0) at the client
// centre, so the face's radius is S (the smaller side in pixels) and u = S / 40 is one unit.
struct Bar {
    double left, top, right, bottom;
};

// Turns the bar about the origin, so the context must already be translated to the face's centre.
// Saving and restoring the state keeps one bar's rotation from adding to the next.
void FillBar(wxGraphicsContext& gc, double u, const Bar& bar, double degrees)
{
    wxGraphicsPath path = gc.CreatePath();
    path.AddRectangle(bar.left * u, bar.top * u, (bar.right - bar.left) * u, (bar.bottom - bar.top) * u);
    gc.PushState();
    gc.Rotate(degrees * M_PI / 180.0);
    gc.DrawPath(path, wxODDEVEN_RULE);
    gc.PopState();
}

void FillBars(wxGraphicsContext& gc, double u, const Bar* bars, size_t count, double degrees)
{
    for (size_t i = 0; i < count; ++i)
        FillBar(gc, u, bars[i], degrees);
}

} // namespace

wxBEGIN_EVENT_TABLE(ClockView, PaneView)
    EVT_PAINT(ClockView::OnPaint)
    EVT_ERASE_BACKGROUND(ClockView::OnEraseBackground)
    EVT_SIZE(ClockView::OnSize)
    EVT_TIMER(ClockView::kTickTimerId, ClockView::OnTimer)
    EVT_TIMER(ClockView::kBounceTimerId, ClockView::OnTimer)
    EVT_LEFT_DOWN(ClockView::OnLeftDown)
wxEND_EVENT_TABLE()

ClockView::ClockView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : PaneView(parent, id, position, size, style | wxBORDER_NONE)
    , m_tickTimer(this, kTickTimerId)
    , m_bounceTimer(this, kBounceTimerId)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(size);
}

ClockView::~ClockView()
{
    m_tickTimer.Stop();
    m_bounceTimer.Stop();
}

std::function<time_t()>& ClockView::TimeSource()
{
    static std::function<time_t()> source;
    return source;
}

// At 15:30:20 without the bounce the second hand stands at 120 degrees, the minute hand at 180 +
// 120 / 60 = 182 and the hour hand at 90 + 182 / 12, about 105.2. The bounce's extra degree moves
// the minute hand by only 1/60 degree.
ClockView::Angles ClockView::HandAngles(int hour, int minute, int second, bool bounce)
{
    Angles angles;
    angles.second = 6.0 * second + (bounce ? 1.0 : 0.0);
    angles.minute = 6.0 * minute + angles.second / 60.0;
    angles.hour = 30.0 * (hour % 12) + angles.minute / 12.0;
    return angles;
}

void ClockView::OnEraseBackground(wxEraseEvent&) { }

void ClockView::OnSize(wxSizeEvent& event)
{
    Refresh(false);
    event.Skip();
}

void ClockView::OnPaint(wxPaintEvent&)
{
    // wxWidgets requires a wxPaintDC in every paint handler, so it is made before any early
    // return.
    wxPaintDC dc(this);
    if (GetUpdateRegion().IsEmpty())
        return;
    const wxSize client = GetClientSize();
    const int w = client.x, h = client.y;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc || w <= 0 || h <= 0)
        return;
    const bool plain = ClockDisplayMode();

    gc->SetPen(*wxTRANSPARENT_PEN);
    if (plain) {
        gc->SetBrush(*wxBLACK_BRUSH);
        gc->DrawRectangle(0, 0, w, h);
    } else {
        // Both gradients have grey 32 where they meet, so no seam shows.
        const double quarter = h / 4.0;
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, quarter, wxColour(48, 48, 48), wxColour(32, 32, 32)));
        gc->DrawRectangle(0, 0, w, quarter);
        gc->SetBrush(gc->CreateLinearGradientBrush(0, quarter, 0, h, wxColour(32, 32, 32), wxColour(9, 9, 9)));
        gc->DrawRectangle(0, quarter, w, h - quarter);
    }

    // The background above is in client pixels, so the transform comes after it. Translating first
    // keeps the offset in pixels; after the scale it would be halved.
    gc->Translate(w / 2.0, h / 2.0);
    gc->Scale(0.5, 0.5);
    // With a smaller side of 200 pixels u is 5, and a mark from -37 to -31 lies 92.5 to 77.5
    // pixels from the centre.
    const double u = std::min(w, h) / 40.0;
    // A pen of one pixel is two units wide in the half-scaled face.
    const double onePixel = 2.0;

    if (plain) {
        gc->SetBrush(wxBrush(wxColour(130, 130, 130)));
        gc->SetPen(*wxTRANSPARENT_PEN);
    } else {
        gc->SetBrush(*wxWHITE_BRUSH);
        gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(*wxWHITE).Width(onePixel)));
    }
    const Bar plainQuarter[] = { { -1.7, -37, -0.7, -31.2 }, { 0.7, -37, 1.7, -31.2 } };
    const Bar gradedQuarter[] = { { -0.5, -37, 0.5, -31 } };
    const Bar hourMark = plain ? Bar { -0.5, -37, 0.5, -31.7 } : Bar { -0.5, -37, 0.5, -33 };
    for (int k = 0; k < 4; ++k)
        if (plain)
            FillBars(*gc, u, plainQuarter, 2, 90.0 * k);
        else
            FillBars(*gc, u, gradedQuarter, 1, 90.0 * k);
    for (int k = 1; k < 12; ++k)
        if (k % 3 != 0)
            FillBar(*gc, u, hourMark, 30.0 * k);
    if (!plain) {
        gc->SetBrush(wxBrush(wxColour(160, 160, 160, 128)));
        gc->SetPen(*wxTRANSPARENT_PEN);
        for (int k = 1; k < 60; ++k)
            if (k % 5 != 0)
                FillBar(*gc, u, { -0.15, -36.7, 0.15, -33.7 }, 6.0 * k);
    }

    const time_t now = TimeSource() ? TimeSource()() : time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    const Angles angles = HandAngles(local.tm_hour, local.tm_min, local.tm_sec, m_bounce);

    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(*wxWHITE_BRUSH);
    // Plain hands stop 4 units from the centre, clear of the cap's 2.5-unit radius; graded ones
    // run in under it, so the cap has to be drawn last.
    FillBar(*gc, u, plain ? Bar { -0.5, -36, 0.5, -4 } : Bar { -0.5, -36, 0.5, 1 }, angles.minute);
    FillBar(*gc, u, plain ? Bar { -0.5, -24, 0.5, -4 } : Bar { -0.5, -24, 0.5, 0 }, angles.hour);
    gc->SetBrush(wxBrush(wxColour(255, 0, 0)));
    if (plain) {
        FillBar(*gc, u, { -0.3, -36, 0.3, -4 }, angles.second);
    } else {
        // This hand widens towards a tail 8 units beyond the centre, which a Bar cannot describe.
        wxGraphicsPath hand = gc->CreatePath();
        hand.MoveToPoint(-0.2 * u, -36 * u);
        hand.AddLineToPoint(0.2 * u, -36 * u);
        hand.AddLineToPoint(0.5 * u, 8 * u);
        hand.AddLineToPoint(-0.5 * u, 8 * u);
        hand.CloseSubpath();
        gc->PushState();
        gc->Rotate(angles.second * M_PI / 180.0);
        gc->DrawPath(hand, wxODDEVEN_RULE);
        gc->PopState();
    }

    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(wxColour(64, 64, 64)).Width(onePixel)));
    if (plain)
        gc->SetBrush(*wxWHITE_BRUSH);
    else
        gc->SetBrush(gc->CreateRadialGradientBrush(-u, -2 * u, -u, -u, 4 * u, wxColour(112, 112, 112), *wxBLACK));
    wxGraphicsPath cap = gc->CreatePath();
    cap.AddCircle(0, 0, 2.5 * u);
    gc->DrawPath(cap, wxODDEVEN_RULE);

    // Skipped during the bounce, whose own timer brings the settled paint that gets here. A
    // repaint before the tick is due restarts the wait.
    if (!m_bounce)
        m_tickTimer.StartOnce(995);
}

void ClockView::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == kTickTimerId) {
        m_bounce = true;
        m_bounceTimer.StartOnce(50);
    } else {
        m_bounce = false;
    }
    Refresh(false);
}

void ClockView::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    const wxSize client = GetClientSize();
    wxRect centre(client);
    // Leaves about 20 by 20 pixels in the middle: a client of 200 by 100 shrinks by 90 and 40 on
    // each side, to a square at (90, 40).
    centre.Inflate(10 - client.x / 2, 10 - client.y / 2);
    if (centre.Contains(event.GetPosition())) {
        // Only this pane repaints at once; other clock panes take the new face at their next
        // paint.
        ClockDisplayMode() = !ClockDisplayMode();
        Refresh(false);
    }
}
