// ClockView: the studio clock pane ("Clock"): the local time as an analogue clock whose second
// hand steps once a second with a small overshoot. Two faces, plain and graded, shared by every
// clock pane of the process; a click on the centre switches between them.
#pragma once

#include "Docking/PaneView.h"

#include <wx/timer.h>

#include <ctime>
#include <functional>

// The face of every clock pane: true for the plain face (as at start), false for the graded
// one. "UK Mode" of the station profiles sets it; it is not stored.
bool& ClockDisplayMode();

class ClockView : public PaneView {
public:
    static constexpr int kTickTimerId = 777;
    static constexpr int kBounceTimerId = 778;

    ClockView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    ~ClockView() override;

    // The hands' angles in degrees, clockwise from 12 o'clock: second, minute and hour.
    struct Angles {
        double second, minute, hour;
    };
    static Angles HandAngles(int hour, int minute, int second, bool bounce);
    // Where the clock reads its time: the system clock unless set (tests fix the time, so that
    // the hands stand where the test expects).
    static std::function<time_t()>& TimeSource();

    bool IsBouncing() const { return m_bounce; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    wxTimer m_tickTimer;
    wxTimer m_bounceTimer;
    bool m_bounce = false;

    wxDECLARE_EVENT_TABLE();
};
