// The pointer's bookkeeping for the set-cursor handler: the inside flag from enter and leave,
// and the last point and modifiers of a motion without a button.
#include "TrackViewFixture.h"

using namespace TrackViewTest;

namespace {

class TrackViewCursor : public TrackViewFixture {
protected:
    // A motion without a button (the fixture's SendMouse holds the left button for motions).
    void Hover(int x, int y, int modifiers)
    {
        wxMouseEvent event(wxEVT_MOTION);
        event.m_x = x;
        event.m_y = y;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        Send(event);
    }
};

} // namespace

TEST_F(TrackViewCursor, EnterLeaveAndMotionKeepThePointerState)
{
    AddTrack("A");
    CreateView(wxSize(800, 400));
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    Send(enter);
    EXPECT_TRUE(view->IsPointerInside());
    Hover(300, 60, wxMOD_ALT | wxMOD_CONTROL);
    EXPECT_EQ(view->GetLastPointer(), wxPoint(300, 60));
    EXPECT_EQ(view->GetModifiers(), 3);
    // A motion with the left button belongs to the gesture: the hover state stays.
    SendMouse(wxEVT_MOTION, 310, 70);
    EXPECT_EQ(view->GetLastPointer(), wxPoint(300, 60));
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    Send(leave);
    EXPECT_FALSE(view->IsPointerInside());
}
