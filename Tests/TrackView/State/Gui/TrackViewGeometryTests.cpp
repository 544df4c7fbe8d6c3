// The track view's geometry: conversions, zoom, fit, zoom to the selection, the grid, the pinch
// accumulator and gestures, track heights, vertical scrolling and very long sessions.
#include "TrackViewFixture.h"

#include <wx/scrolbar.h>

#include <climits>
#include <cmath>

using namespace TrackViewTest;

namespace {
// The factor of one zoom step, so two steps double or halve the scale. Repeated steps gather
// rounding errors, which is why most zoom values are compared with a small tolerance.
const double kRoot2 = std::sqrt(2.0);
}

using TrackViewGeometry = TrackViewFixture;

// Zoom is in pixels per millisecond and the grid steps are in milliseconds. At 0.005 a minor step
// of 5000 is 25 pixels wide and a major step of 30000 is 150.
TEST_F(TrackViewGeometry, ZoomBySquareRootOfTwoAndBackAndTheGridPairs)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(800, 400));
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.005);
    EXPECT_EQ(view->GetMinorStep(), 5000);
    EXPECT_EQ(view->GetMajorStep(), 30000);

    // Zooming in from 0.005, step by step: the zoom and the grid pair after each step.
    const struct { double zoom; int minor, major; } in[] = {
        { 0.005 * kRoot2, 5000, 30000 }, { 0.01, 5000, 30000 }, { 0.01 * kRoot2, 2000, 10000 },
        { 0.02, 2000, 10000 }, { 0.02 * kRoot2, 1000, 5000 }, { 0.04, 1000, 5000 },
    };
    for (const auto& c : in) {
        view->Zoom(true, false, false, -1);
        EXPECT_NEAR(view->GetZoom(), c.zoom, 1e-12);
        EXPECT_EQ(view->GetMinorStep(), c.minor) << c.zoom;
        EXPECT_EQ(view->GetMajorStep(), c.major) << c.zoom;
    }
    // Six steps out cancel the six steps in, a factor of 8 each way, so the second table starts
    // from 0.005 again.
    for (int i = 0; i < 6; ++i)
        view->Zoom(false, false, false, -1);
    EXPECT_NEAR(view->GetZoom(), 0.005, 1e-12);

    const struct { double zoom; int minor, major; } out[] = {
        { 0.005 / kRoot2, 5000, 30000 }, { 0.0025, 5000, 30000 }, { 0.0025 / kRoot2, 10000, 60000 },
    };
    for (const auto& c : out) {
        view->Zoom(false, false, false, -1);
        EXPECT_NEAR(view->GetZoom(), c.zoom, 1e-12);
        EXPECT_EQ(view->GetMinorStep(), c.minor) << c.zoom;
        EXPECT_EQ(view->GetMajorStep(), c.major) << c.zoom;
    }
    // The hub follows the view's resolution.
    EXPECT_EQ(hub->GetCueStep(), int(1.0 / view->GetZoom() + 0.5));
    EXPECT_FLOAT_EQ(hub->GetGrid(), 25.0f);
}

TEST_F(TrackViewGeometry, ZoomAtThePointerKeepsTheTimeUnderIt)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(800, 400));
    view->SetScrollOrigin(100000);
    // 300 pixels right of the header at 0.005 are 60000 ms, so the time under the pointer is
    // 100000 + 60000 = 160000.
    const int x = 134 + 300;
    const int before = view->XToTime(x);
    view->Zoom(true, false, false, x);
    // Within the pixel that the scroll position is rounded to.
    EXPECT_NEAR(view->XToTime(x), before, 1.0 / view->GetZoom());
    // Past the session's end the anchor is the play position.
    view->LocateTo(150000, false);
    const int cursor = view->TimeToX(150000);
    // An x this far right lies long after the 600000 ms session, so it cannot serve as anchor. The
    // cursor's pixel must then stay put, give or take one for rounding.
    view->Zoom(true, false, false, 2000000);
    EXPECT_NEAR(view->TimeToX(150000), cursor, 1);
}

TEST_F(TrackViewGeometry, FitShowsTheWholeSession)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(800, 400));
    const int w = view->GetUsableWidth() - 134;
    ASSERT_EQ(w, 666);
    // A scroll position other than 0 shows that fitting also returns to the start.
    view->SetScrollOrigin(50000);
    view->Zoom(false, true, false, -1);
    // 600000 ms: 0.005 / 2^(5/2) gives 530 pixels, the step before 750.
    EXPECT_NEAR(view->GetZoom(), 0.005 / std::pow(kRoot2, 5), 1e-12);
    EXPECT_EQ(view->GetScrollOrigin(), 0);
    // From a narrow view it grows again while the next step still fits.
    for (int i = 0; i < 4; ++i)
        view->Zoom(false, false, false, -1);
    view->Zoom(false, true, false, -1);
    EXPECT_NEAR(view->GetZoom(), 0.005 / std::pow(kRoot2, 5), 1e-12);

    // At the largest zoom the fit leaves the zoom and lays out.
    DestroyView();
    // A session of 10 ms still does not fill the width at the top zoom, so fitting would want to
    // go further in but has no step left.
    ClearSessionTracks();
    AddTrack("B");
    AddSpan(0, 0, 10);
    CreateView(wxSize(800, 400));
    for (int i = 0; i < 40; ++i)
        view->Zoom(true, false, false, -1);
    const double top = view->GetZoom();
    // A step is taken while the zoom is still below the maximum, so the last one may pass it, but
    // by less than one factor of sqrt(2). The 40 calls are more than enough to get there.
    EXPECT_GE(top, view->GetMaxZoom());
    EXPECT_LT(top, view->GetMaxZoom() * kRoot2);
    view->Zoom(false, true, false, -1);
    EXPECT_DOUBLE_EQ(view->GetZoom(), top);
    EXPECT_EQ(view->GetVisibleLength(), int(666 / top + 0.5));
}

// The first call saves the zoom and scroll position and goes to the selection; the second restores
// both. A saved zoom of 0.0 means that nothing is stored, so the next call zooms in again.
TEST_F(TrackViewGeometry, ZoomToTheSelectionTwiceReturns)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(800, 400));
    view->SetMarkIn(100000);
    view->SetMarkOut(160000);
    // 60 s at 0.005 are 300 pixels, target 0.95 x 666 = 632.7: two steps in, to 0.01 (600 px).
    view->Zoom(false, false, true, -1);
    EXPECT_NEAR(view->GetZoom(), 0.01, 1e-12);
    EXPECT_DOUBLE_EQ(view->GetSavedZoom(), 0.005);
    // The view shows 666 / 0.01 = 66600 ms and the selection takes 60000 of them. Half of the 6600
    // left over goes before it, giving an origin of 96700.
    EXPECT_EQ(view->GetScrollOrigin(), 100000 - (66600 - 60000) / 2);
    view->Zoom(false, false, true, -1);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.005);
    EXPECT_EQ(view->GetScrollOrigin(), 0);
    EXPECT_DOUBLE_EQ(view->GetSavedZoom(), 0.0);

    // Selected regions give the span when there is no time selection.
    view->SetMarkIn(-1);
    view->SetMarkOut(-1);
    Region* a = AddSpan(0, 300000, 20000);
    Region* b = AddSpan(0, 310000, 20000);
    // The two regions overlap, 300000 to 320000 and 310000 to 330000. Their common span of 30000
    // ms counts, not the 40000 of their summed lengths, and the long unselected region plays no
    // part.
    view->AddToSelection(a);
    view->AddToSelection(b);
    view->Zoom(false, false, true, -1);
    // 30 s: 150 px at 0.005; 0.005 x 2^(4/2) = 0.02 gives 600 px.
    EXPECT_NEAR(view->GetZoom(), 0.02, 1e-12);
    view->Zoom(false, false, true, -1);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.005);
}

TEST_F(TrackViewGeometry, PinchAccumulatesAndSynthesisedGesturesAgree)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(800, 400));
    const wxPoint at(400, 100);
    EXPECT_TRUE(view->OnZoomGesture(at, 1.5));
    // The factors multiply up: 1.0 x 1.5 = 1.5, and the step in takes off 0.41 to leave 1.09. The
    // next call brings that to 0.70, and the step out adds 0.29, giving 0.99.
    EXPECT_NEAR(TrackView::PinchFactor(), 1.09, 1e-12);
    EXPECT_NEAR(view->GetZoom(), 0.005 * kRoot2, 1e-12);
    view->OnZoomGesture(at, 0.70 / 1.09);
    EXPECT_NEAR(TrackView::PinchFactor(), 0.99, 1e-12);
    EXPECT_NEAR(view->GetZoom(), 0.005, 1e-12);

    // The toolkit's events carry the factor since the gesture began.
    TrackView::PinchFactor() = 1.0;
    wxZoomGestureEvent begin(view->GetId());
    begin.SetGestureStart();
    begin.SetPosition(at);
    begin.SetZoomFactor(1.5);
    Send(begin);
    EXPECT_NEAR(TrackView::PinchFactor(), 1.09, 1e-12);
    EXPECT_NEAR(view->GetZoom(), 0.005 * kRoot2, 1e-12);
    wxZoomGestureEvent next(view->GetId());
    next.SetPosition(at);
    // The event holds the total since the start. Divided by the earlier 1.5 it leaves 0.70 / 1.09,
    // the factor passed directly above. The extra division is a reason for the wider 1e-9
    // tolerance.
    next.SetZoomFactor(1.5 * 0.70 / 1.09);
    next.SetGestureEnd();
    Send(next);
    EXPECT_NEAR(TrackView::PinchFactor(), 0.99, 1e-9);
    EXPECT_NEAR(view->GetZoom(), 0.005, 1e-12);

    // A pan moves the origin by the pointer's travel in time.
    view->SetScrollOrigin(100000);
    wxPanGestureEvent pan(view->GetId());
    pan.SetGestureStart();
    pan.SetPosition(wxPoint(300, 100));
    // A delta of 50 pixels to the left is 50 / 0.005 = 10000 ms, so the origin grows from 100000
    // to 110000.
    pan.SetDelta(wxPoint(-50, 0));
    Send(pan);
    EXPECT_EQ(view->GetScrollOrigin(), 110000);
    // The pan now stands at x = 250, the event's position plus its delta. Moving 100 pixels right
    // from there takes off 20000 ms.
    EXPECT_TRUE(view->OnPanGesture(wxPoint(250 + 100, 100)));
    EXPECT_EQ(view->GetScrollOrigin(), 90000);
    EXPECT_FALSE(view->OnGestureEnd());
}

TEST_F(TrackViewGeometry, AutomaticHeightNeverDropsBelowItsMinimum)
{
    for (int i = 0; i < 8; ++i)
        AddTrack("T");
    ::AutoTrackHeight() = true;
    // The track area is 400 pixels high below the 29-pixel ruler.
    CreateView(wxSize(800, 429));
    // An even share would be 400 / 8 - 1 = 49, so the minimum of 54 applies and the eight tracks
    // are taller than the area.
    EXPECT_EQ(view->GetDefaultTrackHeight(), 54);
    EXPECT_EQ(view->GetTrackY(1) - view->GetTrackY(0), 54);
    EXPECT_EQ(view->AutoTrackHeight(false, false), 54);

    DestroyView();
    ClearSessionTracks();
    AddTrack("A");
    AddTrack("B");
    // The height is worked out when the view is created, so the changed track count needs a new
    // view.
    CreateView(wxSize(800, 429));
    // 400 / 2 - 1.
    EXPECT_EQ(view->GetDefaultTrackHeight(), 199);
    ::AutoTrackHeight() = false;
}

TEST_F(TrackViewGeometry, TrackHeightsAndTrackLookUp)
{
    AddTrack("default", 0);
    AddTrack("low", 5);
    AddTrack("own", 120);
    AddTrack("huge", 100000);
    CreateView(wxSize(800, 900));
    // A height of 0 means the default of 90. Other values are limited to 28 to 448 for display, so
    // 5 becomes 28 and 100000 becomes 448.
    const struct { int track, height; } cases[] = { { 0, 90 }, { 1, 28 }, { 2, 120 }, { 3, 448 } };
    for (const auto& c : cases)
        EXPECT_EQ(view->GetTrackY(c.track + 1) - view->GetTrackY(c.track), c.height) << c.track;
    // The limit applies to the layout alone; the value stored in the track is left as it was.
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[3]->GetHeight(), 100000);
    EXPECT_EQ(view->GetTrackY(0), 29);
    // Indexes outside the list are allowed. Before the first track the result is 0, the top of the
    // ruler, and past the last it is the bottom edge of the tracks, 715.
    EXPECT_EQ(view->GetTrackY(-1), 0);
    EXPECT_EQ(view->GetTrackY(9), 29 + 90 + 28 + 120 + 448);

    EXPECT_EQ(view->YToTrack(0), -1);
    EXPECT_EQ(view->YToTrack(28), -1);
    EXPECT_EQ(view->YToTrack(29), 0);
    EXPECT_EQ(view->YToTrack(29 + 90), 1);
    // Each track owns its top pixel but not its bottom edge. From y = 715 on, the result is 4,
    // which is the number of tracks and not a valid index, so it has to be checked before use.
    EXPECT_EQ(view->YToTrack(29 + 90 + 28 + 120 + 448), 4);
    EXPECT_EQ(view->YToTrack(5000), 4);

    // A new default height goes into the session, within the limits.
    view->SetTrackHeight(1000, false);
    EXPECT_EQ(view->GetDefaultTrackHeight(), 448);
    EXPECT_EQ(N::Property::ToInt(Session::GetCurrent()->GetValue(UString("TrackHeight"))), 448);
    view->SetTrackHeight(10, false);
    EXPECT_EQ(view->GetDefaultTrackHeight(), 28);
    view->ApplyTrackHeight(true);
    EXPECT_EQ(view->GetDefaultTrackHeight(), 28);
}

TEST_F(TrackViewGeometry, TimeAndPixelConversionsRoundAsDefined)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(800, 400));
    view->SetScrollOrigin(1000);
    EXPECT_EQ(view->GetScrollX(), 5);
    // Positions round to the nearest pixel before the scroll offset of 5 is taken off. 1100 ms are
    // 5.5 pixels and become 6, so x = 135, while 1099 ms are 5.495 and stay at 134.
    const struct { int ms, x; } times[] = { { 1000, 134 }, { 1100, 135 }, { 1099, 134 }, { 1300, 136 }, { 0, 129 } };
    for (const auto& c : times)
        EXPECT_EQ(view->TimeToX(c.ms), c.x) << c.ms;
    // Adding 0.5 and cutting off the fraction is not symmetrical below zero: x = 128 stands for
    // -200 ms, and -200 + 0.5 is cut to -199.
    const struct { int x, ms; } xs[] = { { 134, 1000 }, { 135, 1200 }, { 129, 0 }, { 128, -199 } };
    for (const auto& c : xs)
        EXPECT_EQ(view->XToTime(c.x), c.ms) << c.x;
    EXPECT_EQ(view->LengthToPixels(300), 2);
    // Lengths do round evenly on both sides of zero: 1.5 pixels become 2 and -1.5 become -2.
    EXPECT_EQ(view->LengthToPixels(-300), -2);
}

TEST_F(TrackViewGeometry, GainLineAndPanSlider)
{
    AddTrack("A");
    CreateView();
    // 56 pixels: k = 1 / 2^0.8 dB per pixel; 0 dB lies at y0 - 1.
    const double k = 1.0 / std::pow(2.0, 0.8);
    const int y0 = int(56 - (6 / k + 0.05));
    // y grows with the gain. 12 dB gives the same position as 6 dB, the upper limit, and -200 dB
    // stops at 5.
    const struct { double gain; int y; } cases[] = {
        { 0.0, y0 - 1 }, { 6.0, y0 - 1 - int(6.0 / -k) }, { 12.0, y0 - 1 - int(6.0 / -k) }, { -200.0, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->GainToY(56, c.gain), c.y) << c.gain;
    // (40 + 24 + 7 - x - 2) / 40, limited to [-1, 1].
    const struct { int x; double pan; } pans[] = { { 0, 1.0 }, { 29, 1.0 }, { 49, 0.5 }, { 69, 0.0 }, { 109, -1.0 },
        { 300, -1.0 } };
    for (const auto& c : pans)
        EXPECT_DOUBLE_EQ(view->XToPan(c.x), c.pan) << c.x;
}

TEST_F(TrackViewGeometry, PlaybackPagesForwardByOneMajorStep)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(800, 400));
    // 666 px show 133200 ms; the right 4 % start beyond 127872 ms.
    EXPECT_EQ(view->GetVisibleLength(), 133200);
    EXPECT_FALSE(view->ScrollToTime(120000, false, false));
    EXPECT_TRUE(view->ScrollToTime(130000, false, false));
    // The page begins one major step of 30000 ms before the requested time, so 130000 gives
    // 100000. The rule also holds going back: 50000 lies left of the view and gives 20000.
    EXPECT_EQ(view->GetScrollOrigin(), 100000);
    EXPECT_TRUE(view->ScrollToTime(50000, false, false));
    EXPECT_EQ(view->GetScrollOrigin(), 20000);
    // With the last argument true the time lands near the middle instead: 500000 - 430000 = 70000
    // ms into a view of 133200.
    EXPECT_TRUE(view->ScrollToTime(500000, false, true));
    EXPECT_EQ(view->GetScrollOrigin(), 430000);
}

TEST_F(TrackViewGeometry, SmoothScrollReachesItsTargetAndEffectsPanelStaysInView)
{
    // Twelve tracks of 90 pixels need 1080, far more than the window has, so there is room to
    // scroll.
    for (int i = 0; i < 12; ++i)
        AddTrack("T");
    CreateView(wxSize(800, 400));
    ASSERT_TRUE(view->GetVerticalBar()->IsShown());
    EXPECT_TRUE(view->ScrollToY(300));
    // The scroll moves in steps while events run, and a target of -1 marks its end. Reading the
    // position before that could give a value in between.
    EXPECT_TRUE(WaitFor([&] { return view->GetSmoothTarget() == -1; }));
    EXPECT_EQ(view->GetScrollY(), 300);
    EXPECT_EQ(view->GetVerticalBar()->GetThumbPosition(), 300);
    EXPECT_EQ(view->GetTrackY(0), 29 - 300);
    // Past the end the target is the lowest position.
    const int lowest = 12 * 90 - view->GetUsableHeight() + 29;
    view->ScrollToY(100000);
    EXPECT_TRUE(WaitFor([&] { return view->GetSmoothTarget() == -1; }));
    EXPECT_EQ(view->GetScrollY(), lowest);

    // Track 0 is scrolled out above the view at this point. Showing its effects starts a smooth
    // scroll that brings it back to just below the ruler.
    view->ShowEffects(0);
    EXPECT_EQ(view->GetEffectsTrack(), 0);
    EXPECT_EQ(view->GetEffectsRect(), wxRect(134, view->GetTrackY(0) - 1, 125, 160));
    EXPECT_TRUE(WaitFor([&] { return view->GetSmoothTarget() == -1; }));
    EXPECT_EQ(view->GetTrackY(0), 29);
    view->ShowEffects(-1);
    EXPECT_EQ(view->GetEffectsTrack(), -1);
}

// A day has 86400000 ms, which at 40 pixels per ms makes 3456000000 pixels, more than a 32-bit int
// can hold. Positions therefore have to be limited instead of wrapping round.
TEST_F(TrackViewGeometry, ADayLongSessionAtTheLargestZoomLaysOutWithoutOverflow)
{
    AddTrack("A");
    AddSpan(0, 0, Session::kMaxLength);
    CreateView(wxSize(800, 400));
    for (int i = 0; i < 40; ++i)
        view->Zoom(true, false, false, -1);
    EXPECT_GE(view->GetZoom(), 40.0);
    view->SetScrollOrigin(Session::kMaxLength - 10);
    wxScrollBar* bar = view->GetHorizontalBar();
    EXPECT_TRUE(bar->IsShown());
    // A wrapped value would show up as a negative range or thumb position.
    EXPECT_GT(bar->GetRange(), 0);
    EXPECT_GE(bar->GetThumbPosition(), 0);
    EXPECT_GT(view->GetScrollX(), 0);
    // Time 0 lies too far left for an int, so the result stays at the lowest value. Near the
    // origin the conversion is still exact to the pixel, as the next check shows.
    EXPECT_EQ(view->TimeToX(0), INT_MIN);
    EXPECT_EQ(view->TimeToX(Session::kMaxLength - 10), 134);
    // Fitting has to find its way back from the largest zoom to one at which the whole day takes
    // at most 666 pixels.
    view->Zoom(false, true, false, -1);
    EXPECT_EQ(view->GetScrollOrigin(), 0);
    EXPECT_LE(view->LengthToPixels(Session::kMaxLength), 666);
}
