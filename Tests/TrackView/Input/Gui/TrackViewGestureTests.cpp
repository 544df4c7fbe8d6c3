// The track view's mouse state machine, driven by synthesised wx mouse events through the view's
// handlers, with the session model, the marks, the transport and the history checked after.
#include "TrackViewGestureFixture.h"

#include "AudioFiles/PeakTestSupport.h"
#include "AudioFiles/WavTestSupport.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Analysis/AudioMiner.h"
#include "Session/Pool/AudioPool.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Input/TrackViewHitZones.h"

#include <wx/cmdproc.h>

#include <cmath>

using namespace TrackViewTest;

namespace {

// Each test fills the session with tracks and regions, creates the view, and only then asks it for
// pixel positions, since those depend on its zoom and scroll. A gesture is a press, some moves and
// a release. The modifiers and the spot under the press decide which drag mode it takes, and the
// release returns that mode to 0 and leaves it readable as the last drag mode. The checks then
// read the marks, the selection, the regions and the number of stored undo steps. The view, the
// hub and the event clock come from the fixture.
class TrackViewGestures : public TrackViewGestureFixture { };

} // namespace

// The pointer drifts 10 by 5 pixels between press and release, yet the region stays at 2000 and
// the drag mode stays 0. The next test moves 100 pixels just as quickly and does shift the region,
// so small drift has to be told apart from a real drag.
TEST_F(TrackViewGestures, AQuickClickOnABodySelectsAndStoresNoStep)
{
    AddTrack("A");
    Region* region = Add(0, 2000, 20000);
    CreateView(wxSize(900, 400));
    const wxPoint body = Body(region);
    Press(body.x, body.y);
    Move(body.x + 10, body.y + 5);
    Release(body.x + 10, body.y + 5);
    EXPECT_TRUE(Selected(region));
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(view->GetDragMode(), 0);
    EXPECT_EQ(view->GetLastDragMode(), 0);
    EXPECT_EQ(region->GetStart(), 2000);
    EXPECT_EQ(view->GetLastPressedRegion(), region);
    EXPECT_FALSE(view->HasCapture());
}

// A busy machine's toolkit can report the release of a quick drag without the moves before it:
// the region ends where the button went up all the same, as one step.
TEST_F(TrackViewGestures, ADragWhoseMovesWereNotDeliveredEndsWhereTheButtonWentUp)
{
    // Builds the same session and view from nothing on each call, so the runs with and without
    // moves differ only in the events sent. Both are expected to report one step, which also needs
    // the history to start empty after the rebuild.
    const auto drag = [&](bool moves) {
        DestroyView();
        ClearSessionTracks();
        AddTrack("A");
        Region* region = Add(0, 2000, 20000);
        CreateView(wxSize(900, 400));
        const wxPoint body = Body(region);
        Press(body.x, body.y);
        if (moves)
            Move(body.x + 100, body.y);
        Release(body.x + 100, body.y);
        EXPECT_FALSE(view->HasCapture());
        return std::make_pair(region->GetStart(), Steps());
    };
    const auto moved = drag(true);
    EXPECT_GT(moved.first, 2000);
    EXPECT_EQ(moved.second, 1u);
    // Compares start and step count together: the release alone must give the very position that
    // the delivered move gave, not just some later one.
    EXPECT_EQ(drag(false), moved);
}

TEST_F(TrackViewGestures, HoldingStillOnABodyTurnsThePressIntoAMoveUnlessRecordingOrModified)
{
    AddTrack("A");
    Region* region = Add(0, 2000, 20000);
    CreateView(wxSize(900, 400));
    const wxPoint body = Body(region);

    Press(body.x, body.y);
    EXPECT_EQ(view->GetDragMode(), 0);
    // No move is sent here. Holding the button is enough, so the test has to poll until the mode
    // changes by itself.
    EXPECT_TRUE(WaitFor([&] { return view->GetDragMode() == HitRegion; }, 3000));
    EXPECT_TRUE(view->GetCursor().IsSameAs(view->GetOpenHandCursor()));
    EXPECT_TRUE(Selected(region));
    Release(body.x, body.y);
    EXPECT_EQ(view->GetLastDragMode(), HitRegion);
    // The press did become a move, but the button went up where it went down, so there is no
    // change to store.
    EXPECT_EQ(Steps(), 0u);

    // Exactly one of Ctrl and Shift, or a region being recorded: the press never becomes a move.
    struct Case { const char* name; int modifiers; bool recording; };
    const Case cases[] = {
        { "ctrl", wxMOD_CONTROL, false },
        { "shift", wxMOD_SHIFT, false },
        { "recording", 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        region->SetRecording(c.recording);
        Press(body.x, body.y, c.modifiers);
        // The absence of a change can only be shown by waiting longer than the hold time that
        // started the move above; a shorter wait would pass without proving anything. The
        // condition ends the wait after 1100 ms, and the 2000 ms limit is just a backstop.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
        WaitFor([&] { return std::chrono::steady_clock::now() > until; }, 2000);
        EXPECT_EQ(view->GetDragMode(), 0);
        Release(body.x, body.y, c.modifiers);
        EXPECT_EQ(view->GetLastDragMode(), 0);
        // Cleared again so that the flag does not outlive its case.
        region->SetRecording(false);
    }
}

TEST_F(TrackViewGestures, CtrlClickTogglesAtTheReleaseAndAltClickZoomsToTheOnlySelectedRegionAndBack)
{
    AddTrack("A");
    Region* a = Add(0, 2000, 20000);
    Region* b = Add(0, 40000, 20000);
    CreateView(wxSize(900, 400));
    const wxPoint pa = Body(a), pb = Body(b);
    Click(pa.x, pa.y);
    ASSERT_TRUE(Selected(a));

    Press(pb.x, pb.y, wxMOD_CONTROL);
    EXPECT_FALSE(Selected(b)) << "the selection changes at the release";
    Release(pb.x, pb.y, wxMOD_CONTROL);
    EXPECT_TRUE(Selected(a));
    EXPECT_TRUE(Selected(b));
    // Takes b out again, which leaves a as the only selected region. The zoom part below depends
    // on that.
    Click(pb.x, pb.y, wxMOD_CONTROL);
    EXPECT_TRUE(Selected(a));
    EXPECT_FALSE(Selected(b));

    // Alt-click on the only selected region zooms to it; again, and the zoom is back.
    const double zoom = view->GetZoom();
    const int origin = view->GetScrollOrigin();
    Click(pa.x, pa.y, wxMOD_ALT);
    EXPECT_GT(view->GetZoom(), zoom * 1.5);
    EXPECT_EQ(view->GetSelectedRegions().size(), 1u);
    // The zoom has moved the region on screen, so the point taken before it can't be reused for
    // the second click.
    const wxPoint again = Body(a);
    Click(again.x, again.y, wxMOD_ALT);
    // Zoom and scroll origin must both come back to their earlier values, not merely to a view
    // that shows about the same range.
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    EXPECT_EQ(view->GetScrollOrigin(), origin);
    // Selecting and zooming change the view and not the session, so none of these clicks may leave
    // an undo step.
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(TrackViewGestures, ARulerDragSelectsTimeOnAllTracksAndOneThatStaysWithinSixPixelsSelectsNone)
{
    AddTrack("A");
    AddTrack("B");
    AddTrack("C");
    Add(0, 0, 60000);
    CreateView(wxSize(900, 400));
    const int x1 = view->TimeToX(10000), x2 = view->TimeToX(30000);
    const int y = RulerY();
    ASSERT_EQ(view->HitTest(x1, y, false, nullptr), HitRuler);
    Press(x1, y);
    EXPECT_EQ(view->GetDragMode(), 10);
    Move(x1 + 20, y);
    Move(x2, y);
    Release(x2, y);
    // The marks are compared with the times of the pixels pressed and released, not with 10000 and
    // 30000, because turning a time into a whole pixel and back can shift it a little.
    EXPECT_EQ(view->GetMarkIn(), view->XToTime(x1));
    EXPECT_EQ(view->GetMarkOut(), view->XToTime(x2));
    EXPECT_TRUE(view->AreAllTracksSelected());
    for (int t = 0; t < 3; ++t)
        EXPECT_TRUE(view->IsTrackSelected(t)) << t;
    EXPECT_EQ(view->GetSelectionAnchor(), -1);

    // A second drag on the visible selection that comes back within 6 pixels: no new range.
    view->SetMarkIn(-1);
    // With both marks back at -1, a range left by the first drag can't be mistaken for one made by
    // the second.
    view->SetMarkOut(-1);
    Press(x1, y);
    // The offsets are 4, 5 and then -3 pixels, so the pointer strays to both sides of the press
    // but never reaches 6.
    Move(x1 + 4, y);
    Move(x1 + 5, y);
    Move(x1 - 3, y);
    Release(x1 - 3, y);
    EXPECT_FALSE(view->HasTimeSelection());
}

TEST_F(TrackViewGestures, AShiftDragRubberBandSelectsTheRegionsItCovers)
{
    AddTrack("A");
    AddTrack("B");
    AddTrack("C");
    Region* a = Add(0, 10000, 10000);
    Region* b = Add(1, 15000, 10000);
    Region* c = Add(2, 15000, 10000);
    Region* far = Add(0, 60000, 10000);
    CreateView(wxSize(900, 500));
    const wxPoint from = Lane(0, 5000);
    // The band spans 5000 to 30000 on the first two tracks. Region a (10000 to 20000) and b (15000
    // to 25000) lie inside it. Region c has the same times as b but sits on the third track, and
    // far starts at 60000, so each of those two misses the band in one direction.
    const wxPoint to = Lane(1, 30000);
    Press(from.x, from.y, wxMOD_SHIFT);
    Move(from.x + 2, from.y, wxMOD_SHIFT);
    EXPECT_EQ(view->GetDragMode(), 29);
    EXPECT_FALSE(view->HasTimeSelection());
    Move(to.x, to.y, wxMOD_SHIFT);
    Release(to.x, to.y, wxMOD_SHIFT);
    EXPECT_TRUE(Selected(a));
    EXPECT_TRUE(Selected(b));
    EXPECT_FALSE(Selected(c));
    EXPECT_FALSE(Selected(far));

    // Released on its press point: the band selects nothing.
    Press(from.x, from.y, wxMOD_SHIFT);
    Move(from.x + 2, from.y, wxMOD_SHIFT);
    // The band first grows over a and b and then shrinks back, so what counts is where it ends and
    // not what it touched on the way. The selection left by the first band has to go too.
    Move(to.x, to.y, wxMOD_SHIFT);
    Move(from.x + 2, from.y, wxMOD_SHIFT);
    Release(from.x + 2, from.y, wxMOD_SHIFT);
    EXPECT_TRUE(view->GetSelectedRegions().empty());
    EXPECT_EQ(view->GetLastDragMode(), 29);
}

TEST_F(TrackViewGestures, ATripleClickInAnEmptyLaneMarksTheSpanBetweenTheEdgesAroundThePlayPosition)
{
    AddTrack("A");
    Add(0, 1000, 2000);
    Add(0, 6000, 3000);
    CreateView(wxSize(900, 400));
    view->Zoom(false, true, false, 0);
    const wxPoint lane = Lane(0, 4500);
    ASSERT_EQ(view->HitTest(lane.x, lane.y, false, nullptr), HitNone);
    DoubleClick(lane.x, lane.y);
    EXPECT_FALSE(view->HasTimeSelection());
    EXPECT_EQ(view->GetClickCount(), 2);
    // The third press is sent as a bare button-down after advancing the clock by 100, so that it
    // continues the double click and the count goes from 2 to 3.
    clock += 100;
    Mouse(wxEVT_LEFT_DOWN, lane.x, lane.y);
    Release(lane.x, lane.y);
    EXPECT_EQ(view->GetClickCount(), 3);
    // The first region runs from 1000 for 2000, so it ends at 3000, and the second starts at 6000.
    // The marks enclose the gap between them.
    EXPECT_EQ(view->GetMarkIn(), 3000);
    EXPECT_EQ(view->GetMarkOut(), 6000);
}

namespace {

// A 48 kHz stereo WAV of a loud tone with silent stretches [from, to) in ms.
std::string WriteSpeech(const std::string& path, int lengthMs, const std::vector<std::pair<int, int>>& pauses)
{
    // Two interleaved channels at 48 frames per ms: 20000 ms gives 960000 frames and 1920000
    // samples. The cast comes first so that the product is computed in size_t and not in int.
    std::vector<int16_t> samples(static_cast<size_t>(lengthMs) * 48 * 2);
    for (size_t f = 0; f < samples.size() / 2; ++f) {
        // Whole milliseconds, 48 frames to each. A pause of 4000 to 5000 therefore silences frames
        // 192000 to 239999, and the tone is back at frame 240000.
        const int ms = int(f / 48);
        bool silent = false;
        for (const auto& pause : pauses)
            silent = silent || (ms >= pause.first && ms < pause.second);
        // Both channels get the same value. The peak of 12000 stays well inside the 16-bit range,
        // and 0.13 radians a frame is a tone of about 993 Hz at 48 kHz.
        samples[2 * f] = samples[2 * f + 1] = silent ? 0 : int16_t(std::lround(12000 * std::sin(double(f) * 0.13)));
    }
    PeakTest::WriteWav16(path, samples, 2, 48000);
    return path;
}

} // namespace

TEST_F(TrackViewGestures, ADoubleClickInALaneOverSpeechMarksThePhraseThePauseFinderGives)
{
    WavTest::RateScope rate(48000);
    AddTrack("A");
    const std::string path = WriteSpeech(dir.File("speech.wav"), 20000, { { 4000, 5000 }, { 11000, 12000 } });
    auto* file = new AudioFile(UString(path.c_str()), 0, 2);
    files.push_back(file);
    auto* region = new Region(0, file, 0);
    Session::GetCurrent()->GetTracks()[0]->push_back(region);
    CreateView(wxSize(900, 400));
    // The finder reads the peaks the cache holds; it computes them for a later call.
    int32_t start = -1, end = -1;
    AudioMiner::FindPhrase(region, 8000, start, end);
    ASSERT_TRUE(PeakTest::WaitUntilIdle(WaveCache::Get()));
    // Reset so that the values checked later come from the second call, made once the peaks are
    // ready, and not from the first.
    start = end = -1;
    ASSERT_TRUE(AudioMiner::FindPhrase(region, 8000, start, end));

    // Three pixels above the lower edge of the only track's row. The hit test that follows
    // confirms that this point is on empty lane and not on the region, whose body would take the
    // double click differently.
    const wxPoint lane(view->TimeToX(8000), view->GetTrackY(1) - 3);
    ASSERT_EQ(view->HitTest(lane.x, lane.y, false, nullptr), HitNone);
    DoubleClick(lane.x, lane.y);
    EXPECT_EQ(view->GetMarkIn(), start);
    EXPECT_EQ(view->GetMarkOut(), end);
    // The time 8000 lies in the tone from 5000 to 11000. Agreeing with the finder is not enough,
    // so these bounds tie the marks to the audio: each edge may fall inside its neighbouring pause
    // or cut at most 100 ms off the phrase.
    EXPECT_GE(start, 4000);
    EXPECT_LE(start, 5100);
    EXPECT_GE(end, 10900);
    EXPECT_LE(end, 12000);
}

TEST_F(TrackViewGestures, ACtrlShiftVerticalDragChangesTheClipGainAsOneUndoStep)
{
    AddTrack("A");
    Region* region = Add(0, 2000, 20000);
    CreateView(wxSize(900, 400));
    const wxPoint body = Body(region);

    struct Case { double before; int up; double after; };
    const Case cases[] = {
        { 0.0, 20, 2.0 },     // 0.1 dB a pixel
        { -1.75, 17, 0.0 },   // -0.05 is within 0.1 dB of 0
        { 3.0, -25, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Emptied for each case so that a count of 1 means this drag alone.
        History()->ClearCommands();
        region->SetClipGain(c.before);
        Press(body.x, body.y, wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_TRUE(view->IsRippleMode());
        // Screen y grows downwards, so a positive count of pixels is subtracted to move up and
        // raise the gain; -25 moves down and takes 3.0 to 0.5. The single pixel sideways must not
        // turn the gesture into another kind of drag.
        Move(body.x + 1, body.y - c.up, wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_EQ(view->GetDragMode(), 31);
        Release(body.x + 1, body.y - c.up, wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_NEAR(region->GetClipGain(), c.after, 1e-9);
        // An assertion that stops the test, because the next line dereferences the current
        // command.
        ASSERT_EQ(Steps(), 1u);
        EXPECT_EQ(History()->GetCurrentCommand()->GetName().BeforeFirst(' '), "Change");
        EXPECT_TRUE(SendMenu(wxID_UNDO));
        // Undo has to bring back the stored value itself, while the value after the drag is a sum
        // of tenths and is compared with a small tolerance.
        EXPECT_DOUBLE_EQ(region->GetClipGain(), c.before);
        EXPECT_TRUE(SendMenu(wxID_REDO));
        EXPECT_NEAR(region->GetClipGain(), c.after, 1e-9);
    }
}

TEST_F(TrackViewGestures, ADoubleClickOnTheGainLineResetsItAsOneStepThatSavesAsTheHistoryShows)
{
    AddTrack("A");
    Region* region = Add(0, 2000, 20000);
    region->SetGain(false, -6.0);
    CreateView(wxSize(900, 400));
    const wxPoint gain = FindOn(HitGain, region);
    DoubleClick(gain.x, gain.y);
    EXPECT_EQ(region->GetGain(), 0.0);
    ASSERT_EQ(Steps(), 1u);
    auto* step = dynamic_cast<TrackView::TrackCommand*>(History()->GetCurrentCommand());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetStepName(), "Change gain");
    EXPECT_FALSE(view->GetGainTip()) << "the release closes the tip";

    // Saves and reopens the session, then reads the gain through the current session rather than
    // through the region pointer held from before. An empty track gives 99.0, which can't match
    // the expected gain, so a lost region fails the check.
    const auto reopenedGain = [&] {
        EXPECT_TRUE(SaveAndOpen());
        const Track* track = Session::GetCurrent()->GetTracks()[0];
        return track->empty() ? 99.0 : track->front()->GetGain();
    };
    // Undo and redo run before the save, so the file is written from a state the history has
    // restored and not straight from the gesture.
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(region->GetGain(), -6.0);
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(region->GetGain(), 0.0);
    EXPECT_EQ(reopenedGain(), 0.0);
}

TEST_F(TrackViewGestures, ACtrlDragInAnEmptyLaneScrubsFromTheFirstHorizontalStep)
{
    AddTrack("A");
    Add(0, 0, 60000);
    CreateView(wxSize(900, 400));
    const wxPoint lane = Lane(0, 20000);
    Press(lane.x, lane.y, wxMOD_CONTROL);
    EXPECT_EQ(view->GetDragMode(), 4);
    EXPECT_FALSE(view->IsScrubbing());
    // The drag mode is already 4 from the press, but scrubbing is a separate state that a purely
    // vertical move must not start.
    Move(lane.x, lane.y + 3, wxMOD_CONTROL);
    EXPECT_FALSE(view->IsScrubbing()) << "only a horizontal step starts it";
    Move(lane.x + 20, lane.y, wxMOD_CONTROL);
    EXPECT_TRUE(view->IsScrubbing());
    Release(lane.x + 20, lane.y, wxMOD_CONTROL);
    EXPECT_FALSE(view->IsScrubbing());
    // The transport has to leave the scrub state as well; clearing the view's own flag would not
    // be enough.
    EXPECT_NE(hub->GetState(), CommandCenter::kScrub);
    EXPECT_EQ(view->GetLastDragMode(), 4);
}

TEST_F(TrackViewGestures, NearTheRightEdgeTheViewScrollsOnItsOwnAndTheSelectionFollows)
{
    AddTrack("A");
    Add(0, 0, 600000);
    CreateView(wxSize(900, 400));
    const int y = RulerY();
    const int x1 = view->TimeToX(10000);
    const int edge = view->GetUsableWidth() - 20;
    // Taken before the view scrolls. Afterwards the same pixel stands for a later time, so the
    // expected In mark could no longer be worked out from x1.
    const int anchor = view->XToTime(x1);
    Press(x1, y);
    Move(x1 + 50, y);
    Move(edge, y);
    EXPECT_GT(view->GetAutoScrollStep(), 0);
    const int out = view->GetMarkOut();
    // The pointer rests at the edge and no more moves are sent, so any progress comes from the
    // view itself. Asking for more than two steps beyond the first Out mark shows that scrolling
    // repeats and that the selection grows with it.
    EXPECT_TRUE(WaitFor([&] { return view->GetScrollOrigin() > 0 && view->GetMarkOut() > out + 2 * view->GetAutoScrollStep(); }));
    Release(edge, y);
    const int origin = view->GetScrollOrigin();
    const int finalOut = view->GetMarkOut();
    EXPECT_EQ(view->GetMarkIn(), anchor);
    // The condition is never true, so this is a plain wait of 200 ms in which a scroll still
    // running would show up in the checks below.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(view->GetScrollOrigin(), origin) << "the release stops the scrolling";
    EXPECT_EQ(view->GetMarkOut(), finalOut);
}

TEST_F(TrackViewGestures, ADraggedRadMarkerIsRenamedWithItsNewPercentage)
{
    AddTrack("A");
    // Long sessions too: the percentage of a time past 6 hours is computed in 64 bits.
    struct Case { int length; int at; int by; };
    // The second case drags from 7 hours to about 7.5 hours, or 27000000 ms. Times 100 that is
    // 2700000000, above the 32-bit limit of 2147483647, so 32-bit arithmetic would give a wrong
    // name.
    const Case cases[] = { { 100000, 10000, 40000 }, { 8 * 3600000, 7 * 3600000, 1800000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        DestroyView();
        ClearSessionTracks();
        AddTrack("A");
        AddSpan(0, 0, c.length);
        Markers::Get()->Clear();
        Marker* marker = Markers::Get()->Add(c.at, -1, "RAD 10%", false);
        marker->SetFlags(Marker::kRAD);
        CreateView(wxSize(900, 400));
        view->Zoom(false, true, false, 0);
        // The session length is the divisor of the percentage, so it has to be exactly the length
        // of the case.
        ASSERT_EQ(view->GetSessionLength(), c.length);
        const int x = view->TimeToX(c.at);
        const int y = TrackView::GetMetrics().labelStrip + TrackView::GetMetrics().markerStrip / 2;
        N::Element* object = nullptr;
        ASSERT_EQ(view->HitTest(x, y, false, &object), HitMarker);
        ASSERT_EQ(object, marker);
        Press(x, y);
        const int dx = view->LengthToPixels(c.by);
        Move(x + dx / 2, y);
        Move(x + dx, y);
        Release(x + dx, y);
        const int64_t time = marker->GetTime();
        EXPECT_GT(time, c.at);
        // Built from the time the marker really reached, since whole pixels may keep it from
        // landing exactly on the target. The division drops the fraction: 27000000 of 28800000 is
        // 93.75 and reads 93%.
        const std::string expected = "RAD " + std::to_string(time * 100 / c.length) + "%";
        EXPECT_EQ(marker->GetName().ToWxString().ToStdString(), expected);
        EXPECT_EQ(view->GetSelectedMarker(), marker);
    }
}

TEST_F(TrackViewGestures, LosingTheCaptureEndsTheGestureAsAReleaseDoes)
{
    AddTrack("A");
    Region* region = Add(0, 2000, 20000);
    CreateView(wxSize(900, 400));
    const wxPoint body = Body(region);
    Press(body.x, body.y, wxMOD_CONTROL | wxMOD_SHIFT);
    Move(body.x, body.y - 20, wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_EQ(view->GetDragMode(), 31);
    wxMouseCaptureLostEvent lost(view->GetId());
    // Sent in place of a release. The 20 pixels moved so far must be kept as a finished step, and
    // ripple mode, which the Ctrl+Shift press switched on, must end with the gesture.
    Send(lost);
    EXPECT_EQ(view->GetDragMode(), 0);
    EXPECT_EQ(view->GetLastDragMode(), 31);
    EXPECT_EQ(Steps(), 1u) << "the clip-gain step is stored";
    EXPECT_FALSE(view->IsRippleMode());
}

// Ctrl+Shift+click on the In or Out mark in the ruler clears that mark and no other, whether or
// not the other mark is set.
TEST_F(TrackViewGestures, CtrlShiftClickOnAMarkClearsThatMark)
{
    AddTrack("A");
    AddSpan(0, 0, 60000);
    CreateView(wxSize(900, 400));
    view->Zoom(false, true, false, 0);
    struct Case {
        int in, out;
        bool clickOut;
        int inAfter, outAfter;
    };
    const Case cases[] = {
        { 10000, 30000, false, -1, 30000 },
        { 10000, 30000, true, 10000, -1 },
        { -1, 30000, true, -1, -1 },
        { 10000, -1, false, -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " " + std::to_string(c.out) + (c.clickOut ? " out" : " in"));
        view->SetMarkIn(-1);
        // Both marks are cleared before the new ones are set, so a case does not start from what
        // the previous one left behind.
        view->SetMarkOut(-1);
        view->SetMarkIn(c.in);
        view->SetMarkOut(c.out);
        const int x = view->TimeToX(c.clickOut ? c.out : c.in);
        const int y = TrackView::GetMetrics().labelStrip + TrackView::GetMetrics().markerStrip / 2;
        // The In and Out marks answer the hit test as markers, in the same strip as the others, so
        // the modifiers are what make this click clear one.
        ASSERT_EQ(view->HitTest(x, y, false, nullptr), HitMarker);
        Click(x, y, wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_EQ(view->GetMarkIn(), c.inAfter);
        EXPECT_EQ(view->GetMarkOut(), c.outAfter);
        // The In mark is also kept in the marker list under id 1 and the Out mark under id 2. The
        // entry must vanish together with the mark, and the entry of a mark that is still set must
        // stay.
        EXPECT_EQ(Markers::Get()->FindById(1) != nullptr, c.inAfter >= 0);
        EXPECT_EQ(Markers::Get()->FindById(2) != nullptr, c.outAfter >= 0);
    }
}
