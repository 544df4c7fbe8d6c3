// The wheel, the scroll bars and the keys that zoom, scroll and size the tracks.
#include "TrackViewKeyFixture.h"

#include <wx/scrolbar.h>

using namespace TrackViewTest;

namespace {

// Drives a real track view with synthetic wheel, scroll bar and key events and checks the zoom,
// scroll origin and track height that result. Each test first builds its view through Tracks,
// whose count decides whether the plain wheel zooms or scrolls. Events then go in through Wheel,
// Scroll or the inherited Down, and expectations are mostly relative to values read beforehand.
// Wheel rotation adds up in state that outlives a single view, so it has to be cleared before a
// test relies on it.
class TrackViewWheel : public TrackViewKeyFixture {
protected:
    void SetUp() override
    {
        TrackViewKeyFixture::SetUp();
        // A remainder left by an earlier test could otherwise push the 5-unit turn in the first
        // test over the threshold.
        TrackView::ResetWheel();
        ::CursorZoom() = true;
    }

    void Tracks(int count)
    {
        for (int n = 0; n < count; ++n)
            AddTrack(("T" + std::to_string(n)).c_str());
        CreateKeyView(wxSize(1000, 500));
        // The long span on the first track gives the session a length to scroll through; the tests
        // go to 60000 and centre on 300000.
        AddSpan(0, 0, 600000);
        view->UpdateSessionLength();
    }

    bool Wheel(int rotation, int modifiers = 0, wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL, int x = 500)
    {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_x = x;
        event.m_y = 200;
        event.m_wheelRotation = rotation;
        // With a delta of 120, a rotation of 120 is one notch and 5 is a twenty-fourth of one.
        event.m_wheelDelta = 120;
        event.m_wheelAxis = axis;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        return Send(event);
    }

    // Passing a handler in from makes the event enter at a child window and travel up to the view,
    // as command events do.
    void Scroll(wxEventType type, int id, int position = 0, wxEvtHandler* from = nullptr)
    {
        wxScrollEvent event(type, id, position);
        event.SetEventObject(view);
        (from ? from : view->GetEventHandler())->ProcessEvent(event);
    }
};

} // namespace

TEST_F(TrackViewWheel, TheWheelZoomsWhenAllTracksFit)
{
    Tracks(2);
    const double zoom = view->GetZoom();
    // A fraction of a notch below the threshold does nothing yet.
    Wheel(5);
    EXPECT_EQ(view->GetZoom(), zoom);
    Wheel(120);
    EXPECT_GT(view->GetZoom(), zoom);
    const double in = view->GetZoom();
    Wheel(-120);
    EXPECT_LT(view->GetZoom(), in);
}

TEST_F(TrackViewWheel, TheWheelScrollsTenPixelsPerNotchSmoothlyWhenTracksDoNotFit)
{
    Tracks(12);
    ASSERT_GT(view->GetTotalTrackHeight(), view->GetUsableHeight());
    const int start = std::max(0, view->GetScrollY());
    const double zoom = view->GetZoom();
    Wheel(-120);
    Wheel(-120);
    // The second notch adds to the pending target, not to the position reached so far, so the sum
    // is 10 + 10 even before the view has moved.
    EXPECT_EQ(view->GetSmoothTarget(), start + 20);
    EXPECT_TRUE(WaitFor([&] { return view->GetScrollY() == start + 20; }));
    EXPECT_EQ(view->GetZoom(), zoom);
    Wheel(120);
    EXPECT_TRUE(WaitFor([&] { return view->GetScrollY() == start + 10; }));

    // With Ctrl it zooms instead (scrolling leaves its rotation in the sum: start afresh).
    TrackView::ResetWheel();
    Wheel(120, wxMOD_CONTROL);
    EXPECT_GT(view->GetZoom(), zoom);
}

TEST_F(TrackViewWheel, ShiftWheelScrollsInTimeAndCtrlShiftWheelSizesTheTracks)
{
    Tracks(2);
    view->SetScrollOrigin(60000);
    // A notch is a fifth of a minor step: with a step of 5000 the origin goes from 60000 to 61000.
    const int step = view->GetMinorStep() / 5;
    Wheel(-120, wxMOD_SHIFT);
    EXPECT_EQ(view->GetScrollOrigin(), 60000 + step);
    Wheel(120, 0, wxMOUSE_WHEEL_HORIZONTAL);
    EXPECT_EQ(view->GetScrollOrigin(), 60000);

    const int height = view->GetDefaultTrackHeight();
    Wheel(120, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(view->GetDefaultTrackHeight(), height + 2);
}

TEST_F(TrackViewWheel, TheHorizontalBarStepsByTheGridAndOtherBarsAreIgnored)
{
    Tracks(2);
    // The literal origins below hold only for this grid: 0 + 5000 + 30000 = 35000.
    ASSERT_EQ(view->GetMinorStep(), 5000);
    ASSERT_EQ(view->GetMajorStep(), 30000);
    Scroll(wxEVT_SCROLL_LINEDOWN, TrackView::kHorizontalScrollId);
    EXPECT_EQ(view->GetScrollOrigin(), 5000);
    Scroll(wxEVT_SCROLL_PAGEDOWN, TrackView::kHorizontalScrollId);
    EXPECT_EQ(view->GetScrollOrigin(), 35000);
    EXPECT_EQ(view->GetScrollX(), int(std::lround(35000 * view->GetZoom())));
    Scroll(wxEVT_SCROLL_PAGEUP, TrackView::kHorizontalScrollId);
    Scroll(wxEVT_SCROLL_LINEUP, TrackView::kHorizontalScrollId);
    // The page and the first line up already bring 35000 back to 0, so this one checks that the
    // origin stops there.
    Scroll(wxEVT_SCROLL_LINEUP, TrackView::kHorizontalScrollId);
    EXPECT_EQ(view->GetScrollOrigin(), 0);
    // The thumb position is in pixels, so it is divided by the zoom to get a time.
    Scroll(wxEVT_SCROLL_THUMBTRACK, TrackView::kHorizontalScrollId, 100);
    EXPECT_EQ(view->GetScrollOrigin(), int(std::lround(100 / view->GetZoom())));

    // A scroll bar of another window inside the view.
    const int origin = view->GetScrollOrigin();
    auto* other = new wxScrollBar(view, 99, wxPoint(300, 300), wxSize(100, 16));
    Scroll(wxEVT_SCROLL_LINEDOWN, 99, 0, other->GetEventHandler());
    Scroll(wxEVT_SCROLL_PAGEDOWN, 99, 0, other->GetEventHandler());
    EXPECT_EQ(view->GetScrollOrigin(), origin);
    other->Destroy();
}

TEST_F(TrackViewWheel, TheVerticalBarStepsAnEighthOfItsThumb)
{
    Tracks(12);
    view->SetScrollY(0, true);
    const int thumb = view->GetVerticalBar()->GetThumbSize();
    // A thumb of 8 or less would make the eighth at most 1 pixel, too small to tell much.
    ASSERT_GT(thumb, 8);
    Scroll(wxEVT_SCROLL_LINEDOWN, TrackView::kVerticalScrollId);
    EXPECT_EQ(view->GetScrollY(), thumb / 8);
    Scroll(wxEVT_SCROLL_THUMBTRACK, TrackView::kVerticalScrollId, 40);
    EXPECT_EQ(view->GetScrollY(), 40);
    const int origin = view->GetScrollOrigin();
    EXPECT_EQ(origin, 0);
}

TEST_F(TrackViewWheel, KeysZoomScrollAndSizeTheTracks)
{
    Tracks(2);
    const double zoom = view->GetZoom();
    Down('=', wxMOD_CONTROL);
    EXPECT_GT(view->GetZoom(), zoom);
    Down('-', wxMOD_CONTROL);
    // Zooming in and out again may differ in the last bits, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    Down(WXK_F5);
    EXPECT_GT(view->GetZoom(), zoom);
    Down(WXK_F4);
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);

    Down('+', wxMOD_SHIFT);
    EXPECT_EQ(view->GetScrollOrigin(), view->GetMinorStep());
    Down('-', wxMOD_SHIFT);
    EXPECT_EQ(view->GetScrollOrigin(), 0);

    const int height = view->GetDefaultTrackHeight();
    Down('+', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(view->GetDefaultTrackHeight(), height + 10);
    Down(WXK_F4, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(view->GetDefaultTrackHeight(), height);

    // Centring puts the play position mid-view on a minor grid line.
    view->LocateTo(300000, false);
    Down(WXK_F6);
    const int target = 300000 - view->GetVisibleLength() / 2;
    // The remainder rounds down to the grid: a target of 249500 with a step of 5000 loses 4500 and
    // gives 245000.
    EXPECT_EQ(view->GetScrollOrigin(), target - target % view->GetMinorStep());
}
