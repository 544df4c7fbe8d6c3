// The drag edits and the span primitives: presses through the gestures fix the operation, the
// steps go through DragEdit as the motion handler calls it (or as real motion), and the regions,
// the history and the saved session are checked after.
#include "TrackViewGestureFixture.h"

#include "TrackView/Commands/TrackCommand.h"

#include <random>
#include <sstream>

using namespace TrackViewTest;

namespace {

// Puts regions on tracks, applies one edit and compares the rows, in milliseconds, with literal
// text. Drag is the usual path: FindOn picks a point, the press fixes the mode, DragEdit cuts the
// wanted delta to what is allowed, and the release ends the step. The span tests instead call
// EditSpan and ResolveOverlaps with a TrackCommand of their own and store it themselves, so that
// undo can be checked. All tests work on the one current session, so loops over cases empty it
// before each case. The last test makes random steps and checks rules that must hold after each.
class TrackViewDragEdits : public TrackViewGestureFixture {
protected:
    // The regions of a track by start: "start+length/fadeIn/fadeOut".
    static std::string Row(int track)
    {
        // Sorts a copy of the pointers, so reading a row does not depend on the track's own order
        // and does not change it.
        std::vector<const Region*> regions(Session::GetCurrent()->GetTracks()[size_t(track)]->begin(),
            Session::GetCurrent()->GetTracks()[size_t(track)]->end());
        std::sort(regions.begin(), regions.end(), [](const Region* a, const Region* b) {
            return a->GetStart() < b->GetStart();
        });
        std::ostringstream out;
        for (const Region* r : regions)
            out << (out.tellp() > 0 ? " " : "") << r->GetStart() << "+" << r->GetLength() << "/" << r->GetFadeIn()
                << "/" << r->GetFadeOut();
        return out.str();
    }

    static std::string Rows()
    {
        // A track without regions still gives a line, so an added or lost track changes the text
        // too.
        std::string text;
        for (size_t t = 0; t < Session::GetCurrent()->GetTracks().size(); ++t)
            text += Row(int(t)) + "\n";
        return text;
    }

    // The rows the session holds after saving it and reading it back.
    std::string SaveAndReopen() { return SaveAndOpen() ? Rows() : "<not saved or opened>"; }

    // A press on the zone of the region, one DragEdit step as the motion handler makes it, and
    // the end of the edit; the applied change.
    int Drag(int zone, Region* region, int delta, int modifiers = 0)
    {
        const wxPoint at = FindOn(zone, region);
        Press(at.x, at.y, modifiers);
        // A press on the region's body leaves the mode at 0, as a move only begins with motion.
        // The step is then made as a move.
        const int mode = view->GetDragMode() == 0 ? HitRegion : view->GetDragMode();
        view->DragEdit(mode, delta);
        // Released where it was pressed, so the pointer adds no distance of its own to the delta.
        Release(at.x, at.y, modifiers);
        // With the mode still at 0 the release may leave the command open, and only EndEdit then
        // closes the step.
        if (view->GetPendingCommand())
            view->EndEdit();
        // DragEdit takes the delta by reference and writes back what it applied, so this is no
        // longer the value passed in.
        return delta;
    }
};

} // namespace

TEST_F(TrackViewDragEdits, EachOperationStopsAtItsLimits)
{
    // The fades take 1500 ms and a trim leaves at least 1501, so either end stops after 10000 -
    // 1501 = 8499. The start can go left by only 1000, where it reaches 0, although the offset
    // holds 5000. The end can go right until the source is used up: 30000 - 5000 = 25000, which is
    // 15000 more. The fade-in grows to 10000 - 1000 = 9000, a change of 8500.
    struct Case {
        const char* name;
        int zone;
        int delta;
        int applied;
        const char* row; // the region after the step
    };
    // A region at 1000 ms of 10 s of a 30 s file, fades 500 and 1000 ms, offset 5000.
    const Case cases[] = {
        { "move left past 0", HitRegion, -5000, -1000, "0+10000/500/1000" },
        { "trim start past the fades", HitTrimStart, 20000, 8499, "9499+1501/500/1000" },
        { "trim start past the file start", HitTrimStart, -20000, -1000, "0+11000/500/1000" },
        { "trim end past the source", HitTrimEnd, 40000, 15000, "1000+25000/500/1000" },
        { "trim end into the fades", HitTrimEnd, -20000, -8499, "1000+1501/500/1000" },
        { "fade-in into the fade-out", HitFadeInHandle, 20000, 8500, "1000+10000/9000/1000" },
        { "fade-out handle right", HitFadeOutHandle, 5000, 1000, "1000+10000/500/0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView();
        ClearSessionTracks();
        AddTrack("A");
        Region* region = Cut(0, 1000, 30000, 10000, 500, 1000);
        // Leaves 5000 ms of source before the region, so that a trim to the left has something to
        // uncover.
        region->SetOffset(5000, false);
        CreateView(wxSize(1000, 400));
        view->Zoom(false, true, false, 0);
        const std::string before = Rows();
        EXPECT_EQ(Drag(c.zone, region, c.delta), c.applied);
        EXPECT_EQ(Row(0), c.row);
        // Undo below needs exactly this step, so a wrong count ends the test.
        ASSERT_EQ(Steps(), 1u);
        EXPECT_TRUE(SendMenu(wxID_UNDO));
        EXPECT_EQ(Rows(), before);
        EXPECT_TRUE(SendMenu(wxID_REDO));
        EXPECT_EQ(Row(0), c.row);
    }
}

TEST_F(TrackViewDragEdits, ARegionBeingRecordedRefusesMoveTrimEndStretchAndFadeOut)
{
    AddTrack("A");
    Region* region = Cut(0, 1000, 30000, 10000, 500, 1000);
    CreateView(wxSize(1000, 400));
    const wxPoint body = Body(region);
    // DragEdit is called without a press below, so the region is selected here, before it is
    // marked as recording.
    Click(body.x, body.y);
    region->SetRecording(true);
    for (int op : { int(HitRegion), int(HitTrimEnd), 14, int(HitFadeOutHandle) }) {
        SCOPED_TRACE(op);
        // Set anew for each operation, since a refusal writes 0 into it.
        int delta = 700;
        EXPECT_FALSE(view->DragEdit(op, delta));
        EXPECT_EQ(delta, 0);
    }
    int delta = 200;
    EXPECT_TRUE(view->DragEdit(HitTrimStart, delta)) << "its start can still change";
    // No release follows the direct call, so the edit is closed here. The start went from 1000 to
    // 1200 and the length from 10000 to 9800, leaving the end where it was.
    view->EndEdit();
    region->SetRecording(false);
    EXPECT_EQ(Row(0), "1200+9800/500/1000");
}

TEST_F(TrackViewDragEdits, ARampOfMoreThan100MsKeeps100FromEitherEdgeAndAShortOneGoesToZero)
{
    // The ramp starts at 8000. One of 400 ms ends at 8400: its start stops at 8300 and its end at
    // 8100, 100 ms from the other side. One of 80 ms is already below that distance and may shrink
    // to nothing.
    struct Case { int length; int zone; int delta; int after; };
    const Case cases[] = {
        { 400, HitFadeStart, 1000, 100 },
        { 400, HitFadeEnd, -1000, 100 },
        { 80, HitFadeStart, 1000, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        DestroyView();
        ClearSessionTracks();
        AddTrack("A", 200);
        Region* region = Cut(0, 0, 30000, 20000);
        Fade* ramp = region->AddEnvelopePointWithGain(8000, c.length, -12.0);
        ASSERT_NE(ramp, nullptr);
        CreateView(wxSize(1000, 500));
        // Zooms in around the ramp until at most 4000 ms are visible, so that its two ends lie far
        // enough apart to be hit separately. The count keeps the loop finite.
        for (int i = 0; i < 8 && view->GetVisibleLength() > 4000; ++i)
            view->Zoom(true, false, false, view->TimeToX(8000));
        Click(Body(region).x, Body(region).y);
        const wxPoint at = FindOn(c.zone, region);
        Press(at.x, at.y);
        // Makes sure the press took the wanted end of the ramp and not a zone next to it.
        ASSERT_EQ(view->GetDragMode(), c.zone);
        int delta = c.delta;
        view->DragEdit(c.zone, delta);
        Release(at.x, at.y);
        EXPECT_EQ(ramp->GetLength(), c.after);
        // The end that is not dragged must stay: 8400 for the longer ramp when its start moves,
        // 8000 when its end moves.
        EXPECT_EQ(c.zone == HitFadeStart ? ramp->GetEnd() : ramp->GetStart(), c.zone == HitFadeStart ? 8000 + c.length : 8000);
    }
}

TEST_F(TrackViewDragEdits, WithCtrlATrimEndMovesTheNextStartAndARippleTrimShiftsLaterRegionsOnce)
{
    AddTrack("A");
    Region* a = Cut(0, 0, 30000, 10000);
    Region* b = Cut(0, 10000, 30000, 10000, 200, 300);
    CreateView(wxSize(1000, 400));
    // The second region gives way until 510 ms are left, 10 more than its fades of 200 and 300, so
    // only 9490 of the 20000 are applied. Its end stays at 20000, and its offset grows by the same
    // 9490, which keeps its sound in place.
    EXPECT_EQ(Drag(HitTrimEnd, a, 20000, wxMOD_CONTROL), 9490);
    EXPECT_EQ(Row(0), "0+19490/0/0 19490+510/200/300");
    EXPECT_EQ(b->GetOffset(), 9490);
    ASSERT_EQ(Steps(), 1u);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(Row(0), "0+10000/0/0 10000+10000/200/300");

    // Ripple: Ctrl and Shift. The later regions move once; the trimmed region's start stays.
    DestroyView();
    ClearSessionTracks();
    AddTrack("A");
    AddTrack("B");
    Region* c = Cut(0, 0, 30000, 10000, 0, 400);
    Cut(0, 15000, 30000, 5000);
    Cut(0, 25000, 30000, 5000);
    // A region on the other track at the same time as one that moves. It must stay at 15000, since
    // the ripple covers just the trimmed track.
    Cut(1, 15000, 30000, 5000);
    CreateView(wxSize(1000, 400));
    EXPECT_EQ(Drag(HitTrimEnd, c, 2000, wxMOD_CONTROL | wxMOD_SHIFT), 2000);
    // The later regions go from 15000 to 17000 and from 25000 to 27000. A shift applied twice
    // would show as 19000 and 29000.
    EXPECT_EQ(Row(0), "0+12000/0/400 17000+5000/0/0 27000+5000/0/0");
    EXPECT_EQ(Row(1), "15000+5000/0/0");
    EXPECT_EQ(Steps(), 1u);
}

TEST_F(TrackViewDragEdits, AnEndDraggedSlowlyAcrossTheNextFadeInEndStopsThereAndBreaksAway)
{
    AddTrack("A");
    Region* a = Cut(0, 0, 60000, 10000);
    // The fade-in ends at 12000 + 1000 = 13000, the point where the dragged end is to be held.
    Cut(0, 12000, 60000, 8000, 1000, 0);
    CreateView(wxSize(1000, 400));
    for (int i = 0; i < 10 && view->GetVisibleLength() > 40000; ++i)
        view->Zoom(true, false, false, view->TimeToX(0));
    const wxPoint at = FindOn(HitTrimEnd, a);
    Press(at.x, at.y);
    ASSERT_EQ(view->GetDragMode(), HitTrimEnd);
    int x = at.x;
    // Goes one pixel at a time, because the pointer speed decides how firmly the end is held. The
    // limit of 400 pixels stops the loop if the end never gets there.
    while (a->GetEnd() < 13000 && x < at.x + 400)
        Move(++x, at.y);
    EXPECT_EQ(a->GetEnd(), 13000) << "held at the fade-in end";
    // While the end is held, the press point is the pixel where the hold began, and the distance
    // to break away is counted from it.
    const int held = view->GetPressPoint().x;
    Move(++x, at.y);
    EXPECT_EQ(a->GetEnd(), 13000);
    // Pushed on by 5 times the pointer speed (1 pixel a step) from where it holds: it breaks away.
    while (x < held + 4)
        Move(++x, at.y);
    EXPECT_EQ(a->GetEnd(), 13000);
    // Four pixels past the hold the end still stands at 13000, and this fifth one frees it.
    Move(++x, at.y);
    EXPECT_GT(a->GetEnd(), 13000);
    Release(x, at.y);
    EXPECT_EQ(Steps(), 1u);
}

TEST_F(TrackViewDragEdits, AMovedRegionIsDrawnAtItsNewPlaceAndTheLaneShowsWhereItWas)
{
    AddTrack("A");
    AddTrack("B");
    Region* region = AddSpan(0, 2000, 8000);
    AddSpan(1, 30000, 5000);
    CreateView(wxSize(1000, 400));
    view->Zoom(false, true, false, 0);
    const wxPoint body = Body(region);
    Click(body.x, body.y);
    const int top = view->GetTrackY(0), bottom = view->GetTrackY(1);
    const int y = top + (bottom - top) * 2 / 3;
    // Points off the grid lines: 5 s into the session, in the body, and 11 s, in the lane.
    const int oldX = view->TimeToX(5000);
    const int laneX = view->TimeToX(11000);
    const wxImage before = DrawView();
    const wxColour bodyColour = At(before, oldX, y), laneColour = At(before, laneX, y);
    // With equal colours the comparisons after the move would prove nothing.
    ASSERT_NE(bodyColour, laneColour);
    // The region's own width and 40 pixels more, so that the new place does not overlap the old
    // one.
    const int dx = view->TimeToX(region->GetEnd()) - view->TimeToX(region->GetStart()) + 40;
    Press(body.x, body.y);
    // A first short motion starts the move before the long one.
    Move(body.x + 20, body.y);
    Move(body.x + dx, body.y);
    Release(body.x + dx, body.y);
    // The shift is read from the region and not worked out from the pixels, as rounding to whole
    // pixels can change it a little.
    const int moved = region->GetStart() - 2000;
    // More than the region's length of 8000, so the point at 5000 really lies in empty lane
    // afterwards.
    ASSERT_GT(moved, 8000);
    const wxImage after = DrawView();
    EXPECT_EQ(At(after, oldX, y), laneColour);
    EXPECT_EQ(At(after, view->TimeToX(5000 + moved), y), bodyColour);
    EXPECT_EQ(Steps(), 1u);
}

TEST_F(TrackViewDragEdits, ADragThatChangesNothingLeavesTheHistoryAsItWas)
{
    AddTrack("A");
    Region* region = Cut(0, 0, 30000, 10000);
    CreateView(wxSize(1000, 400));
    // The region already starts at 0, so the whole 500 to the left is cut away and no step may
    // remain.
    EXPECT_EQ(Drag(HitRegion, region, -500), 0);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(view->GetPendingCommand(), nullptr);
}

TEST_F(TrackViewDragEdits, EditSpanClearsAndOpensSpansOfOneTrack)
{
    // A cleared span cuts whatever reaches into it, and a cut edge loses its fade while the other
    // edge keeps its own. In "split", clearing 1000 to 3000 leaves 0+1000 with the fade-in and
    // 3000+1000 with the fade-out. In "tail", clearing 7500 to 8500 moves the start from 8000 to
    // 8500, leaves 3500 and drops the fade-in.
    struct Case {
        const char* name;
        int time, length, delta;
        bool openGap;
        const char* row;
    };
    // Regions 0+4000 (fades 500/500), 5000+2000 and 8000+4000 (fade-in 1000).
    const Case cases[] = {
        { "covered", 4500, 3000, 0, false, "0+4000/500/500 8000+4000/1000/0" },
        { "head", 3000, 1500, 0, false, "0+3000/500/0 5000+2000/0/0 8000+4000/1000/0" },
        { "tail", 7500, 1000, 0, false, "0+4000/500/500 5000+2000/0/0 8500+3500/0/0" },
        { "split", 1000, 2000, 0, false, "0+1000/500/0 3000+1000/0/500 5000+2000/0/0 8000+4000/1000/0" },
        { "gap", 6000, 0, 1500, true, "0+4000/500/500 5000+1000/0/0 6000+1000/0/0 9500+4000/1000/0" },
        { "gap before all", 0, 0, 700, true, "700+4000/500/500 5700+2000/0/0 8700+4000/1000/0" },
    };
    AddTrack("A");
    CreateView(wxSize(1000, 400));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        Cut(0, 0, 30000, 4000, 500, 500);
        Cut(0, 5000, 30000, 2000);
        Cut(0, 8000, 30000, 4000, 1000, 0);
        const std::string before = Rows();
        auto* step = new TrackView::TrackCommand(view, "Span");
        view->EditSpan(step, 0, c.time, c.length, c.delta, c.openGap, false);
        EXPECT_EQ(Row(0), c.row);
        // EditSpan has already changed the regions, so the step is stored without being run. From
        // here on the command processor owns it.
        view->GetCommandProcessor()->Store(step);
        EXPECT_TRUE(SendMenu(wxID_UNDO));
        EXPECT_EQ(Rows(), before);
        EXPECT_TRUE(SendMenu(wxID_REDO));
        EXPECT_EQ(Row(0), c.row);
    }
}

TEST_F(TrackViewDragEdits, ResolveOverlapsFitsTheTrackAroundARegionWithCrossfades)
{
    struct Case {
        const char* name;
        int start, length, fadeIn, fadeOut; // the placed region R
        int otherStart, otherLength, otherIn, otherOut;
        int operation;
        const char* row;
    };
    // The other region gives way but reaches under the placed one's fades. In "split around" the
    // placed region covers 3000 to 5000 with fades of 200 and 300: the head ends at 3200 with a
    // fade-out of 200, and the tail starts at 4700 with a fade-in of 300. Under a trim the lengths
    // come out the same way, but the neighbour's own fades are left as they are.
    const Case cases[] = {
        { "covered", 2000, 6000, 0, 0, 3000, 2000, 0, 0, 0, "2000+6000/0/0" },
        { "head gets a fade-out", 5000, 5000, 0, 0, 0, 7000, 0, 0, 0, "0+5000/0/0 5000+5000/0/0" },
        { "head crossfades under the fade-in", 5000, 5000, 400, 0, 0, 7000, 0, 0, 0, "0+5400/0/400 5000+5000/400/0" },
        { "tail crossfades under the fade-out", 0, 5000, 0, 600, 3000, 7000, 0, 0, 0, "0+5000/0/600 4400+5600/600/0" },
        { "a long tail fade-in stays", 0, 5000, 0, 600, 4500, 7000, 500, 0, 0, "0+5000/0/600 4500+7000/500/0" },
        { "split around", 3000, 2000, 200, 300, 0, 10000, 0, 0, 0, "0+3200/0/200 3000+2000/200/300 4700+5300/300/0" },
        { "only its fade-out reaches out", 2000, 5000, 0, 0, 3000, 5000, 0, 4500, 0, "2000+5000/0/0" },
        { "trim start keeps the tail's fade-in", 0, 5000, 0, 600, 3000, 7000, 0, 0, HitTrimStart,
            "0+5000/0/600 4400+5600/0/0" },
        { "trim end keeps the head's fade-out", 5000, 5000, 400, 0, 0, 7000, 0, 0, HitTrimEnd,
            "0+5400/0/0 5000+5000/400/0" },
    };
    AddTrack("A");
    CreateView(wxSize(1000, 400));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        // The placed region is the one handed to ResolveOverlaps and keeps its place. The other
        // one is fitted around it, whichever starts first.
        Region* placed = Cut(0, c.start, 30000, c.length, c.fadeIn, c.fadeOut);
        Cut(0, c.otherStart, 30000, c.otherLength, c.otherIn, c.otherOut);
        const std::string before = Rows();
        // The operation is not a parameter: ResolveOverlaps takes it from the view's drag mode,
        // which is set back to 0 before the undo below.
        view->SetDragMode(c.operation, wxPoint(), wxPoint());
        auto* step = new TrackView::TrackCommand(view, "Place");
        view->ResolveOverlaps(step, placed, false);
        view->SetDragMode(0, wxPoint(), wxPoint());
        EXPECT_EQ(Row(0), c.row);
        view->GetCommandProcessor()->Store(step);
        EXPECT_TRUE(SendMenu(wxID_UNDO));
        EXPECT_EQ(Rows(), before);
    }
}

TEST_F(TrackViewDragEdits, AMoveOverANeighbourIsResolvedAtTheReleaseInTheSameStep)
{
    AddTrack("A");
    Region* a = Cut(0, 0, 30000, 4000, 0, 0);
    Cut(0, 6000, 30000, 6000);
    CreateView(wxSize(1000, 400));
    // The region now covers 5000 to 9000, so the neighbour of 6000 to 12000 keeps only 9000 to
    // 12000.
    EXPECT_EQ(Drag(HitRegion, a, 5000), 5000);
    EXPECT_EQ(Row(0), "5000+4000/0/0 9000+3000/0/0");
    ASSERT_EQ(Steps(), 1u);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(Row(0), "0+4000/0/0 6000+6000/0/0");
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(SaveAndReopen(), "5000+4000/0/0 9000+3000/0/0\n");
}

TEST_F(TrackViewDragEdits, AStretchFollowsTheRatioRuleAndEndsExactly)
{
    AddTrack("A");
    Region* region = Cut(0, 1000, 60000, 10000);
    CreateView(wxSize(1000, 400));
    const wxPoint at = FindOn(HitTrimEnd, region);
    // Alt and Ctrl turn the press on the end into a stretch, mode 14, instead of a trim.
    Press(at.x, at.y, wxMOD_ALT | wxMOD_CONTROL);
    ASSERT_EQ(view->GetDragMode(), 14);
    // The anchor is the pointer's time: a step of the anchor's distance doubles the span, which
    // the upper bound keeps at 1.8 times it.
    const int distance = view->XToTime(at.x) - 1000;
    int delta = distance;
    EXPECT_TRUE(view->DragEdit(14, delta));
    EXPECT_EQ(delta, 8000 - 1) << "1000 + 10000 x 1.8 - 1 is the bound of the moving end";
    Release(at.x, at.y, wxMOD_ALT | wxMOD_CONTROL);
    // The expected ratio comes from the applied 7999, not from the round 1.8: 17999 / 10000 =
    // 1.7999.
    const double f = (10000.0 + 8000 - 1) / 10000.0;
    EXPECT_DOUBLE_EQ(region->GetRatio(), f);
    EXPECT_EQ(region->GetStart(), 1000);
    // The length is in whole milliseconds, so it may differ from the exact product by up to one.
    EXPECT_NEAR(region->GetLength(), 10000 * f, 1.0);
    ASSERT_EQ(Steps(), 1u);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(region->GetRatio(), 1.0);
    EXPECT_EQ(region->GetLength(), 10000);
    // More than a plain upper and lower bound: 2.5 falls back to 1.8, while 4.0 passes unchanged.
    for (const auto& pair : std::vector<std::pair<double, double>> { { 2.5, 1.8 }, { 25, 20 }, { 0.4, 0.56 }, { 4.0, 4.0 } })
        EXPECT_DOUBLE_EQ(TrackView::LimitStretchRatio(pair.first), pair.second);
}

TEST_F(TrackViewDragEdits, RandomDragStepsKeepEveryRegionValidAndTheSessionReadsBack)
{
    AddTrack("A");
    AddTrack("B");
    std::vector<Region*> regions;
    for (int i = 0; i < 6; ++i) {
        // The regions alternate between the tracks, so starts on one track are 14000 apart and
        // 8000 ms lie free between them. Steps of up to 8000 and their sum make them meet.
        Region* r = Cut(i % 2, 1000 + i * 7000, 20000, 6000, 300, 400);
        r->AddEnvelopePointWithGain(2000, 500, -6.0);
        regions.push_back(r);
    }
    CreateView(wxSize(1000, 400));
    // A fixed seed repeats the same steps in each run, so a failure at a given step number can be
    // reproduced. The plain remainders below give the same values with any standard library.
    std::mt19937 random(20251229);
    const int operations[] = { HitRegion, HitTrimStart, HitTrimEnd, 14, HitFadeInCorner, HitFadeInHandle,
        HitFadeOutHandle, HitFadeOutCorner };
    // Says in why which rule is broken; why has to be empty on entry. Sums are made in 64 bits so
    // that they cannot overflow, and the source length has 1 ms of slack for the rounding of
    // stretched regions.
    const auto valid = [](const Region* r, std::string& why) {
        Region* m = const_cast<Region*>(r);
        if (r->GetStart() < 0 || r->GetOffset() < 0 || r->GetFadeIn() < 0 || r->GetFadeOut() < 0)
            why = "negative";
        else if (int64_t(r->GetFadeIn()) + r->GetFadeOut() > r->GetLength())
            why = "fades longer than the region";
        else if (int64_t(r->GetOffset()) + r->GetLength() > m->GetStretchedLength() + 1)
            why = "beyond the source";
        return why.empty();
    };
    for (int n = 0; n < 300; ++n) {
        Track* track = Session::GetCurrent()->GetTracks()[size_t(random() % 2)];
        // Overlaps can remove regions until a track has none, and the remainder by its size would
        // then divide by zero.
        if (track->empty())
            continue;
        Region* r = (*track)[random() % track->size()];
        const int op = operations[random() % 8];
        // Selection, hovered region, mode and press point are set by hand in place of a press, so
        // any operation can be tried at any zoom.
        view->ClearRegionSelection(false);
        view->SelectRegion(r, false, false, false);
        view->SetHover(-1, r, nullptr);
        view->SetDragMode(op, wxPoint(view->TimeToX(r->GetStart()) + 30, 50), wxPoint());
        // Drops any hold left from the step before, so that each step starts fresh.
        view->ResetSnap();
        int delta = int(random() % 16001) - 8000;
        view->DragEdit(op, delta);
        view->EndEdit();
        view->SetDragMode(0, wxPoint(), wxPoint());
        // Checks the regions of both tracks and not just the edited one, as ending an edit also
        // cuts its neighbours.
        for (Track* t : Session::GetCurrent()->GetTracks())
            for (const Region* region : *t) {
                std::string why;
                ASSERT_TRUE(valid(region, why)) << "step " << n << " op " << op << ": " << why;
            }
    }
    // Taken before saving, because SaveAndReopen replaces the rows with those read from the file.
    const std::string rows = Rows();
    EXPECT_EQ(SaveAndReopen(), rows);
}
