// The pointer's bookkeeping for the set-cursor handler: the inside flag from enter and leave,
// and the last point and modifiers of a motion.
#include "TrackViewFixture.h"

#include "TrackView/Input/TrackViewHitZones.h"

#include <gdk/gdk.h>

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
    // A motion with the left button belongs to the gesture: the modifiers stay those of the
    // gesture's start.
    SendMouse(wxEVT_MOTION, 310, 70);
    EXPECT_EQ(view->GetLastPointer(), wxPoint(310, 70));
    EXPECT_EQ(view->GetModifiers(), 3);
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    Send(leave);
    EXPECT_FALSE(view->IsPointerInside());
}

namespace {

GdkCursorType TypeOf(const wxCursor& cursor)
{
    GdkCursor* gdk = cursor.IsOk() ? cursor.GetCursor() : nullptr;
    return gdk ? gdk_cursor_get_cursor_type(gdk) : GDK_CURSOR_IS_PIXMAP;
}

} // namespace

TEST_F(TrackViewCursor, ShapesFollowTheZoneUnderThePointerAndTheGesture)
{
    AddTrack("A");
    AddTrack("B");
    AddRegion(0, 0, 60000);
    CreateView(wxSize(900, 400));
    const int top = view->GetTrackY(0);
    const int height = view->GetTrackY(1) - top;
    const int left = view->TimeToX(0), right = view->TimeToX(60000);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    Send(enter);

    // Points found by the view's own hit test, so that the shapes are checked zone by zone.
    const auto find = [&](int zone, int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (view->HitTest(x, y, false, nullptr) == zone)
                    return wxPoint(x, y);
        return wxPoint(-1, -1);
    };
    const wxPoint body = find(HitRegion, (left + right) / 2, (left + right) / 2 + 1, top, top + height);
    const wxPoint edge = find(HitTrimEnd, right - 8, right + 8, top + height / 3, top + height / 3 + 1);
    const wxPoint border = find(HitTrackBorder, 40, 41, view->GetTrackY(1) - 6, view->GetTrackY(1) + 6);
    const wxPoint header(60, top + height / 2);
    const wxPoint ruler(500, 5);
    for (const wxPoint& p : { body, edge, border })
        ASSERT_GE(p.x, 0);
    ASSERT_EQ(view->HitTest(header.x, header.y, false, nullptr), HitHeader);
    ASSERT_EQ(view->HitTest(ruler.x, ruler.y, false, nullptr), HitRuler);

    const auto cursorAt = [&](const wxPoint& p, int modifiers) {
        Hover(p.x, p.y, modifiers);
        wxSetCursorEvent event(p.x, p.y);
        Send(event);
        return event.GetCursor();
    };
    EXPECT_EQ(TypeOf(cursorAt(body, 0)), GDK_LEFT_PTR);
    EXPECT_EQ(view->GetHoverZone(), HitRegion);
    EXPECT_EQ(TypeOf(cursorAt(edge, 0)), GDK_SB_H_DOUBLE_ARROW);
    EXPECT_TRUE(cursorAt(edge, wxMOD_ALT | wxMOD_CONTROL).IsSameAs(view->GetStretchCursor()));
    EXPECT_EQ(TypeOf(cursorAt(edge, wxMOD_ALT)), GDK_SB_H_DOUBLE_ARROW); // not exactly both
    EXPECT_EQ(TypeOf(cursorAt(border, 0)), GDK_SB_V_DOUBLE_ARROW);
    EXPECT_EQ(TypeOf(cursorAt(header, 0)), GDK_LEFT_PTR);
    EXPECT_TRUE(cursorAt(ruler, 0).IsSameAs(view->GetIBeamCursor()));

    // Once a move runs, the region shows the closed hand.
    view->SetDragMode(HitRegion, body, body);
    EXPECT_TRUE(cursorAt(body, 0).IsSameAs(view->GetClosedHandCursor()));
    view->SetDragMode(0, body, body);

    // Inside an open effects panel, always the arrow.
    view->ShowEffects(0);
    const wxRect panel = view->GetEffectsRect();
    EXPECT_EQ(TypeOf(cursorAt(wxPoint(panel.x + 10, panel.y + 10), 0)), GDK_LEFT_PTR);
    view->ShowEffects(-1);

    // Outside the view the event is left alone.
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    Send(leave);
    wxSetCursorEvent outside(body.x, body.y);
    Send(outside);
    EXPECT_FALSE(outside.GetCursor().IsOk());
}
