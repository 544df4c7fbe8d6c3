// Clip placement, insert, split, duplicate and mute, called on a view in a frame: the rows of the
// tracks, the markers and the marks after each operation, and the session saved to a file before,
// after, after undo and after redo, which must read the same as before and after.
#include "TrackViewEditFixture.h"

#include "Session/Tracks/Clip.h"
#include "TrackView/Commands/TrackCommand.h"

#include <wx/filename.h>

using namespace TrackViewTest;

namespace {

// Holds what the placement tests share: loose regions and empty clips to place, and steps to hand
// to the view. Tests build tracks and regions first, then create the view, then save the session
// and run one operation. The row strings read start+length/fade-in/fade-out for each region in
// milliseconds, with an m after a muted one. ExpectUndoRedo takes the saved text and the step
// count from before the operation and leaves the history redone, which is why some tests undo once
// more afterwards to look at the marks or markers.
class TrackViewPlacement : public TrackViewEditFixture {
protected:
    void TearDown() override
    {
        // The references are dropped before the fixture goes down. As a member, the vector would
        // otherwise hold them until the test object is destroyed, which is after TearDown.
        clips.clear();
        TrackViewEditFixture::TearDown();
    }

    // A region that lies on no track (as the view clip holds one), on a pool file of the length.
    Region* Loose(int length, int fadeIn = 0, int fadeOut = 0)
    {
        // The number in the name comes from files.size(), so names differ only as long as each
        // written file makes that list longer.
        const std::string name = "c" + std::to_string(files.size()) + ".wav";
        AudioFile* file = WriteWav(name.c_str(), length);
        // One more reference is taken for the pool before the file is appended, as is done below
        // for the second pool of the guest file test.
        file->AddRef();
        AudioPool::Get()->AppendFile(file);
        N::Ref<Region> region(new Region(0, file, 0));
        region->SetFadeIn(fadeIn);
        region->SetFadeOut(fadeOut);
        // The vector keeps the region alive once the local reference ends, so the plain pointer
        // returned stays valid until TearDown.
        clips.push_back(region);
        return region.get();
    }

    // Makes a clip without regions, held like the loose regions. Clips are kept as references to
    // Region, and the cast back is valid because the object was created as a Clip two lines above.
    Clip* NewClip()
    {
        N::Ref<Region> clip(new Clip);
        clips.push_back(clip);
        return static_cast<Clip*>(clip.get());
    }

    // Makes a step the caller must hand on. PlaceClip and InsertClip take it over whether they
    // succeed or refuse; Split takes it only when it cut something, and otherwise the test deletes
    // it.
    TrackView::TrackCommand* Step(const char* name) { return new TrackView::TrackCommand(view, name); }

    std::vector<N::Ref<Region>> clips;
};

// The pasted clip runs from 8000 to 12000. The first region loses its last 2000 ms, while the next
// one, starting at 11900, keeps its start because the overlap of 100 ms is exactly the pasted
// fade-out. Its fade-in grows from 15 to 100, but one of 25, above a fifth of the overlap, is left
// alone.
TEST_F(TrackViewPlacement, APastedRegionCutsItsNeighboursAndCrossfadesWithTheOneItsFadeOverlaps)
{
    struct Case {
        const char* name;
        int nextFadeIn;
        const char* row;
    };
    // The pasted 4 s ends in a 100 ms fade-out over the first 100 ms of the next region.
    const Case cases[] = {
        { "short fade-in gets the overlap", 15, "0+8000/0/0 8000+4000/0/100 11900+8000/100/0" },
        { "a fade-in of a fifth stays", 25, "0+8000/0/0 8000+4000/0/100 11900+8000/25/0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView();
        ClearSessionTracks();
        AddTrack("A");
        Cut(0, 0, 30000, 10000);
        Cut(0, 11900, 30000, 8000, c.nextFadeIn, 0);
        CreateView(wxSize(1000, 400));
        view->LocateTo(8000, false);
        const std::string before = Saved();
        const size_t steps = Steps();
        // The step is passed straight in, and the region returned is the one now on the track,
        // which the checks below compare by pointer.
        Region* placed = view->PlaceClip(Step("Paste"), 0, view->GetPlayPosition(), Loose(4000, 0, 100), false, false);
        ASSERT_TRUE(placed);
        EXPECT_EQ(Row(0), c.row);
        ASSERT_EQ(view->GetSelectedRegions().size(), 1u);
        EXPECT_EQ(view->GetSelectedRegions().front(), placed);
        // A placed region goes to the front of the track's list although it starts at 8000, after
        // the first region. The list is therefore not in time order, while Row prints it by start.
        EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->front(), placed);
        ExpectUndoRedo(before, steps);
    }
}

// With marks at 5000 and 9000 the range decides the place: the clip lands at 5000 although the
// call says 5050, and its 6000 ms are cut to the 4000 of the range. Only the selected track is
// cleared, so track B stays whole.
TEST_F(TrackViewPlacement, PasteIntoAnActiveRangeClearsItCutsTheClipAtMarkOutAndClearsTheMarks)
{
    AddTrack("A");
    AddTrack("B");
    Cut(0, 0, 30000, 20000);
    Cut(1, 0, 30000, 20000);
    CreateView(wxSize(1000, 400));
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetMarkIn(5000);
    view->SetMarkOut(9000);
    view->LocateTo(5000, false);
    const std::string before = Saved();
    // The old region of 20000 ms is opened from 5000 to 9000, which leaves 5000 ms before the clip
    // and 11000 after it.
    ASSERT_TRUE(view->PlaceClip(Step("Paste"), 0, 5050, Loose(6000), false, false));
    EXPECT_EQ(Row(0), "0+5000/0/0 5000+4000/0/0 9000+11000/0/0");
    EXPECT_EQ(Row(1), "0+20000/0/0");
    EXPECT_EQ(view->GetMarkIn(), -1);
    EXPECT_EQ(view->GetMarkOut(), -1);
    ExpectUndoRedo(before, 0);
    // ExpectUndoRedo ended with a redo, so this undo goes back to the time before the paste. The
    // step restores the marks too, which the saved session text alone is not relied on to show.
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_EQ(view->GetMarkIn(), 5000);
    EXPECT_EQ(view->GetMarkOut(), 9000);
}

// The selected region spans 5000 to 8000. A clip of 5000 ms is 2000 longer, so the region at 10000
// moves to 12000; one of 1000 ms is 2000 shorter, so it moves to 8000. The other track and the
// markers follow only when all tracks are selected.
TEST_F(TrackViewPlacement, ReplaceTakesTheSelectedRegionsSpanAndMovesLaterMaterialByTheDifference)
{
    struct Case {
        const char* name;
        int clipLength;
        bool allTracks;
        const char* row0;
        const char* row1;
        const char* markers;
    };
    const Case cases[] = {
        { "longer", 5000, false, "0+4000/0/0 5000+5000/0/0 12000+2000/0/0", "11000+1000/0/0", "7000 11000" },
        { "shorter moves left", 1000, false, "0+4000/0/0 5000+1000/0/0 8000+2000/0/0", "11000+1000/0/0", "7000 11000" },
        { "all tracks: markers follow", 5000, true, "0+4000/0/0 5000+5000/0/0 12000+2000/0/0", "13000+1000/0/0",
            "7000 13000" },
        { "all tracks, shorter: a marker of the gone part is held", 1000, true,
            "0+4000/0/0 5000+1000/0/0 8000+2000/0/0", "9000+1000/0/0", "9000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView();
        ClearSessionTracks();
        // Markers come from one shared object, not from the tracks, so each case has to empty it
        // or it would start with the markers of the case before.
        Markers::Get()->Clear();
        AddTrack("A");
        AddTrack("B");
        Cut(0, 0, 30000, 4000);
        Region* selected = Cut(0, 5000, 30000, 3000);
        Cut(0, 10000, 30000, 2000);
        Cut(1, 11000, 30000, 1000);
        // This marker lies inside the replaced span. With the 1000 ms clip on all tracks the new
        // span ends at 6000, so 7000 falls into the removed part and the marker disappears, while
        // the one at 11000 moves to 9000.
        Markers::Get()->Add(7000, -1, "inside", false);
        Markers::Get()->Add(11000, -1, "after", false);
        CreateView(wxSize(1000, 400));
        view->SelectTrack(0, 0, false, false, false, false);
        if (c.allTracks) {
            // Shift extends the selection from track 0 to track 1. The assertion matters because
            // the cases for all tracks would otherwise test the same path as the first two.
            view->SelectTrack(1, wxMOD_SHIFT, false, false, true, false);
            ASSERT_TRUE(view->AreAllTracksSelected());
        }
        view->SelectRegion(selected, false, false, false);
        // The play position is 50 ms before the selected region, near enough for Replace to take
        // that region's span. The clip then starts at 5000, not at 4950.
        view->LocateTo(4950, false);
        const std::string before = Saved();
        ASSERT_TRUE(view->PlaceClip(Step("Replace"), 0, view->GetPlayPosition(), Loose(c.clipLength), false, true));
        EXPECT_EQ(Row(0), c.row0);
        EXPECT_EQ(Row(1), c.row1);
        EXPECT_EQ(MarkerTimes(), c.markers);
        ExpectUndoRedo(before, 0);
        EXPECT_TRUE(SendMenu(wxID_UNDO));
        // After this undo both markers are back at their old times, the removed one included, so
        // the step must keep what it took away.
        EXPECT_EQ(MarkerTimes(), "7000 11000");
    }
}

// The time of 2000 is 3000 ms before the selected region, so its span is not used. The clip cuts
// the first region into 0 to 2000 and 3000 to 4000, and nothing later moves.
TEST_F(TrackViewPlacement, ReplaceWithoutARangeOrASelectedRegionNearByPlacesTheClipAsPasteDoes)
{
    AddTrack("A");
    Cut(0, 0, 30000, 4000);
    Region* far = Cut(0, 5000, 30000, 3000);
    Cut(0, 10000, 30000, 2000);
    CreateView(wxSize(1000, 400));
    // The selected region lies more than 100 ms away from the time.
    view->SelectRegion(far, false, false, false);
    ASSERT_TRUE(view->PlaceClip(Step("Replace"), 0, 2000, Loose(1000), false, true));
    EXPECT_EQ(Row(0), "0+2000/0/0 2000+1000/0/0 3000+1000/0/0 5000+3000/0/0 10000+2000/0/0");
}

// Inserting 2000 ms at 3000 splits the track's region there and moves its second half to 5000. On
// track 0 the marker at 5000 also moves, to 7000, and the one at 1000, before the insert, stays.
// On track 1 no marker moves, linked or not.
TEST_F(TrackViewPlacement, InsertMovesTheMarkersOnlyFromTrackZeroAndOpensTheGapOnLinkedTracks)
{
    struct Case {
        const char* name;
        int track;
        bool linked;
        const char* rows;
        const char* markers;
    };
    const Case cases[] = {
        { "track 0", 0, false, "0+3000/0/0 3000+2000/0/0 5000+3000/0/0|0+6000/0/0|0+6000/0/0", "1000 7000" },
        { "track 1", 1, false, "0+6000/0/0|0+3000/0/0 3000+2000/0/0 5000+3000/0/0|0+6000/0/0", "1000 5000" },
        { "linked", 1, true, "0+6000/0/0|0+3000/0/0 3000+2000/0/0 5000+3000/0/0|0+3000/0/0 5000+3000/0/0",
            "1000 5000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView();
        ClearSessionTracks();
        Markers::Get()->Clear();
        // Links are kept in the session beside the tracks and refer to the tracks of one case, so
        // the list is emptied before new tracks are made.
        Session::GetCurrent()->GetTrackLinks().clear();
        Track* a = AddTrack("A");
        Track* b = AddTrack("B");
        Track* d = AddTrack("C");
        (void)a;
        for (int t = 0; t < 3; ++t)
            Cut(t, 0, 30000, 6000);
        // Tracks 1 and 2 are linked and the clip goes to track 1. Track 2 gets only the gap from
        // 3000 to 5000, no copy of the clip, and track 0 is left as it was.
        if (c.linked)
            Session::GetCurrent()->GetTrackLinks().push_back(std::make_unique<Track::List>(Track::List { b, d }));
        Markers::Get()->Add(1000, -1, "before", false);
        Markers::Get()->Add(5000, -1, "after", false);
        CreateView(wxSize(1000, 400));
        const std::string before = Saved();
        ASSERT_TRUE(view->InsertClip(Step("Insert"), c.track, 3000, Loose(2000), false));
        // The three rows are joined with bars so that one string per case also shows which tracks
        // were left alone.
        EXPECT_EQ(Row(0) + "|" + Row(1) + "|" + Row(2), c.rows);
        EXPECT_EQ(MarkerTimes(), c.markers);
        ExpectUndoRedo(before, 0);
    }
}

// A refusal must return false, leave the history empty and leave the saved session the same.
// Covered are a clip without regions, track numbers on both sides of the valid range, and the
// master track, for placing and for inserting.
TEST_F(TrackViewPlacement, RefusedPlacementsDeleteTheirStepAndChangeNothing)
{
    AddTrack("A");
    Session::GetCurrent()->GetTracks().push_back(new Track(UString("Master"), 1, Track::kMaster));
    Cut(0, 0, 30000, 5000);
    CreateView(wxSize(1000, 400));
    const std::string before = Saved();
    // The sanitizer tells a step that was kept or deleted twice.
    EXPECT_FALSE(view->PlaceClip(Step("Paste"), 0, 0, NewClip(), false, false));
    // There are two tracks, so number 2 is just past the end.
    EXPECT_FALSE(view->PlaceClip(Step("Paste"), 2, 0, Loose(1000), false, false));
    // Track 1 exists but is the master track, which takes no clip.
    EXPECT_FALSE(view->PlaceClip(Step("Paste"), 1, 0, Loose(1000), false, false));
    EXPECT_FALSE(view->InsertClip(Step("Insert"), -1, 0, Loose(1000), false));
    EXPECT_FALSE(view->InsertClip(Step("Insert"), 1, 0, Loose(1000), false));
    // The pending drag step stays the view's.
    TrackView::TrackCommand* pending = view->BeginCommand("Drop");
    // A step that is already the view's pending one is treated differently from a fresh one: the
    // refusal leaves it alone, because the view still refers to it and ends it itself.
    EXPECT_FALSE(view->PlaceClip(pending, 1, 0, Loose(1000), false, false));
    EXPECT_EQ(view->GetPendingCommand(), pending);
    // Ending the edit with nothing changed stores no step, as the count of 0 below shows.
    view->EndEdit();
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Saved(), before);
}

// Split cuts a region only where the time lies strictly between its start and its end. It uses the
// two marks if they are set, otherwise the play position, and returns whether anything was cut.
TEST_F(TrackViewPlacement, SplitCutsStrictlyInsideAtThePlayPositionOrAtBothMarks)
{
    AddTrack("A");
    AddTrack("B");
    Region* a = Cut(0, 1000, 30000, 9000, 200, 300);
    Region* recording = Cut(1, 0, 30000, 10000);
    CreateView(wxSize(1000, 400));
    view->SelectTrack(0, 0, false, false, false, false);

    // On an edge: nothing split, no step.
    for (int at : { 1000, 10000 }) {
        // The region runs from 1000 to 10000, so both times are its edges. A cut there would leave
        // a piece of length 0.
        view->LocateTo(at, false);
        EXPECT_FALSE(view->Split(false, false, nullptr));
    }
    EXPECT_EQ(Steps(), 0u);

    // A region being recorded is never split.
    recording->SetRecording(true);
    // At 500 only the recording region on track B is there, since the one on track A starts at
    // 1000. Nothing else could be cut and hide the refusal.
    view->LocateTo(500, false);
    EXPECT_FALSE(view->Split(true, false, nullptr));
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Row(1), "0+10000/0/0");
    recording->SetRecording(false);
    // The length is set again once recording ends, so that the rows below can count on 10000.
    recording->SetLength(10000);

    // With a range: both marks, and the piece at mark in selected.
    view->SetMarkIn(3000);
    view->SetMarkOut(6000);
    const std::string before = Saved();
    // Cutting 1000 to 10000 at 3000 and 6000 gives pieces of 2000, 3000 and 4000 ms. The fade-in
    // of 200 stays with the first piece and the fade-out of 300 with the last; the cut edges get
    // no fades.
    EXPECT_TRUE(view->Split(false, false, nullptr));
    EXPECT_EQ(Row(0), "1000+2000/200/0 3000+3000/0/0 6000+4000/0/300");
    EXPECT_EQ(Row(1), "0+10000/0/0");
    ASSERT_EQ(view->GetSelectedRegions().size(), 1u);
    EXPECT_EQ(view->GetSelectedRegions().front()->GetStart(), 3000);
    // The middle piece starts 2000 ms later than the original did, so its offset must grow by the
    // same amount for the audio to stay in place.
    EXPECT_EQ(view->GetSelectedRegions().front()->GetOffset(), a->GetOffset() + 2000);
    ExpectUndoRedo(before, 0);

    // A caller's step that changed something is stored by Split; one that did not stays the
    // caller's.
    view->SetMarkIn(-1);
    view->SetMarkOut(-1);
    // The redo has left three pieces, and 8000 lies inside the last one, from 6000 to 10000.
    view->LocateTo(8000, false);
    const size_t steps = Steps();
    EXPECT_TRUE(view->Split(false, false, Step("Top")));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(view->GetSelectedRegions().front()->GetStart(), 6000) << "select-right off: the left piece";
    auto* unused = Step("Tail");
    // Nothing lies at 20000, so Split returns false and the step remains the test's to delete.
    view->LocateTo(20000, false);
    EXPECT_FALSE(view->Split(false, true, unused));
    EXPECT_EQ(Steps(), steps + 1);
    delete unused;
}

// The fades are 500 and 1000, so the copy overlaps the end at 10000 by the shorter one and starts
// at 9500. Its own end is 19500, and its fade-out begins at 18500.
TEST_F(TrackViewPlacement, DuplicateOfOneRegionStartsAtItsEndMinusTheShorterFade)
{
    AddTrack("A");
    Region* a = Cut(0, 0, 30000, 10000, 500, 1000);
    Cut(0, 12000, 30000, 20000);
    Region* other = Cut(0, 40000, 30000, 1000);
    CreateView(wxSize(1000, 400));
    view->SelectRegion(other, false, false, false);
    view->SelectRegion(a, false, false, false);
    // Two regions are selected here, and Duplicate does nothing rather than choosing one.
    view->Duplicate();
    EXPECT_EQ(Steps(), 0u) << "only one selected region duplicates";
    view->ClearRegionSelection(false);
    view->SelectRegion(a, false, false, false);
    const std::string before = Saved();
    const size_t steps = Steps();
    // The later region ran from 12000 to 32000. It now starts at 18500, where the copy's fade-out
    // begins, and keeps its end: 18500 + 13500 = 32000.
    view->Duplicate();
    // The copy from 9500, its fades overlapping; what lay from 10000 for 8500 ms is gone.
    EXPECT_EQ(Row(0), "0+10000/500/1000 9500+10000/500/1000 18500+13500/0/0 40000+1000/0/0");
    ASSERT_EQ(view->GetSelectedRegions().size(), 1u);
    EXPECT_EQ(view->GetSelectedRegions().front()->GetStart(), 9500);
    ExpectUndoRedo(before, steps);
}

// The range from 2000 to 5000 holds the last 1000 ms of the first region and the first 1000 of the
// second. The copies go to 5000 and 7000, with the gap between them kept.
TEST_F(TrackViewPlacement, DuplicateOfARangeCopiesItAfterItselfAndTheRangeCoversTheCopy)
{
    AddTrack("A");
    AddTrack("B");
    Cut(0, 0, 30000, 3000);
    Cut(0, 4000, 30000, 6000, 100, 100);
    Cut(1, 0, 30000, 10000);
    CreateView(wxSize(1000, 400));
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetMarkIn(2000);
    view->SetMarkOut(5000);
    view->LocateTo(2000, false);
    const std::string before = Saved();
    // The target, 5000 to 8000, is cleared before the copy fills it. The second region therefore
    // keeps 4000 to 5000 with its fade-in and 8000 to 10000 with its fade-out.
    view->Duplicate();
    EXPECT_EQ(Row(0), "0+3000/0/0 4000+1000/100/0 5000+1000/0/0 7000+1000/100/0 8000+2000/0/100");
    EXPECT_EQ(Row(1), "0+10000/0/0");
    EXPECT_EQ(view->GetMarkIn(), 5000);
    EXPECT_EQ(view->GetMarkOut(), 8000);
    EXPECT_EQ(view->GetSelectedRegions().size(), 2u);
    ExpectUndoRedo(before, 0);
    // The redo must also set the marks to the copied range again, so these two checks repeat the
    // ones made after the command.
    EXPECT_EQ(view->GetMarkIn(), 5000);
    EXPECT_EQ(view->GetMarkOut(), 8000);
}

// The new state is the opposite of the first selected region's and goes to all selected ones, so a
// mixed selection ends up uniform. With a range, the regions are first split at the marks so that
// only the parts inside it change.
TEST_F(TrackViewPlacement, MuteFollowsTheFirstSelectedRegionAndARangeSplitsFirst)
{
    AddTrack("A");
    Region* a = Cut(0, 0, 30000, 1000);
    Region* b = Cut(0, 2000, 30000, 1000);
    Region* c = Cut(0, 4000, 30000, 1000);
    a->SetMuted(true);
    c->SetMuted(true);
    CreateView(wxSize(1000, 400));
    for (Region* r : { a, b, c })
        view->SelectRegion(r, false, false, false);
    const std::string before = Saved();
    // The first region is muted, so all three are unmuted. Flipping each one by itself would have
    // muted the middle region.
    view->ToggleMute();
    EXPECT_EQ(Row(0), "0+1000/0/0 2000+1000/0/0 4000+1000/0/0");
    ExpectUndoRedo(before, 0);

    // A range: the split, then the regions of the range muted, two steps.
    view->ClearRegionSelection(false);
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetMarkIn(500);
    view->SetMarkOut(2500);
    const std::string ranged = Saved();
    const size_t steps = Steps();
    // The marks at 500 and 2500 cut the first two regions in half, and only the halves between the
    // marks are muted. The split and the mute are separate steps, hence the count of 2 passed
    // below.
    view->ToggleMute();
    EXPECT_EQ(Row(0), "0+500/0/0 500+500/0/0m 2000+500/0/0m 2500+500/0/0 4000+1000/0/0");
    ExpectUndoRedo(ranged, steps, 2);
}

// Checks two things about clips with parts on several tracks: each paste of a grouped clip forms a
// group of its own, and track flags are shifted by the distance from the clip's home track to the
// target track.
TEST_F(TrackViewPlacement, AGroupedClipMakesANewGroupEachTimeAndTrackFlagsMapFromTheHomeTrack)
{
    for (int t = 0; t < 4; ++t)
        AddTrack(("T" + std::to_string(t)).c_str());
    CreateView(wxSize(1000, 600));

    Clip* grouped = NewClip();
    grouped->SetSpan(-1, -1, 0, 0);
    for (int t = 0; t < 3; ++t) {
        Region* part = Loose(1000);
        part->SetTrack(t);
        // The parts start at 100, 600 and 1100. Placed at 10000, the earliest lands there and the
        // others keep their distance, so the part on track 2 starts at 11000.
        part->SetStart(100 + 500 * t);
        // The clip gets a copy, because the loose region still belongs to the list that TearDown
        // empties.
        grouped->AddRegion(part->Clone(false));
    }
    grouped->SetGrouped(true);
    const std::string before = Saved();
    view->PlaceClip(Step("Paste"), 0, 10000, grouped, false, false);
    view->PlaceClip(Step("Paste"), 0, 20000, grouped, false, false);
    EXPECT_EQ(Row(0), "10000+1000/0/0 20000+1000/0/0");
    EXPECT_EQ(Row(2), "11000+1000/0/0 21000+1000/0/0");
    const RegionGroup::List& groups = Session::GetCurrent()->GetRegionGroups();
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& group : groups)
        EXPECT_EQ(group->GetRegions().size(), 3u);
    // The same clip was pasted twice, so different first regions show that each paste made new
    // regions and did not share them between the groups.
    EXPECT_NE(groups[0]->GetRegions().front(), groups[1]->GetRegions().front());
    EXPECT_EQ(Steps(), 2u);
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_TRUE(Session::GetCurrent()->GetRegionGroups().empty());
    EXPECT_EQ(Saved(), before);
    // One of the two undone pastes is redone, which brings back exactly one group.
    EXPECT_TRUE(SendMenu(wxID_REDO));
    EXPECT_EQ(Session::GetCurrent()->GetRegionGroups().size(), 1u);

    // Flags of tracks 0 and 2 of a clip copied at home track 0 with regions on both; placed
    // on track 2, they land on 2 and 4, and 4 does not exist.
    ClearSessionTracks();
    // The redo above left a group behind, and its regions belonged to the tracks just cleared.
    Session::GetCurrent()->GetRegionGroups().clear();
    for (int t = 0; t < 4; ++t)
        AddTrack(("T" + std::to_string(t)).c_str());
    Cut(1, 0, 30000, 9000);
    Cut(2, 0, 30000, 9000);
    Cut(3, 0, 30000, 9000);
    // The view stays open while the tracks beneath it are replaced, so it is reset before the next
    // command uses it.
    view->ResetView(false);
    Clip* flagged = NewClip();
    flagged->SetSpan(1000, 3000, 0, 0);
    for (int t : { 0, 2 }) {
        Region* part = Loose(2000);
        part->SetTrack(t);
        part->SetStart(1000);
        flagged->AddRegion(part->Clone(false));
    }
    flagged->GetTrackFlags() = { 1, 0, 1, 0 };
    const std::string plain = Saved();
    // The shift is 2, so the part from track 0 goes to track 2 and cuts its region at 5000 and
    // 7000. The part from track 2 would go to track 4 and is dropped without refusing the whole
    // paste.
    view->PlaceClip(Step("Paste"), 2, 5000, flagged, false, false);
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "0+9000/0/0");
    EXPECT_EQ(Row(2), "0+5000/0/0 5000+2000/0/0 7000+2000/0/0");
    EXPECT_EQ(Row(3), "0+9000/0/0");
    // The history still holds earlier steps, and Steps() is read here after the paste, so one is
    // taken off to get the count from before it.
    ExpectUndoRedo(plain, Steps() - 1);
}

// Placing a region whose file is unknown to the current pool must give the placed region another
// file object that the pool does contain. The source clip may not be changed on the way, since it
// belongs to the other session.
TEST_F(TrackViewPlacement, AClipOfAnotherPoolIsPlacedWithFilesOfTheCurrentPoolAndReopensWithThem)
{
    AddTrack("A");
    CreateView(wxSize(1000, 400));
    // The other session's pool holds the file; its clip library item is a clip of one region.
    AudioFile* guest = WriteWav("guest.wav", 3000);
    AudioPool other;
    guest->AddRef();
    other.AppendFile(guest);
    Clip* clip = NewClip();
    clip->SetSpan(-1, -1, 0, 0);
    clip->AddRegion(new Region(0, guest, 0));
    // If the current pool already held the file, the placement would have no reason to bring in
    // another one and the test would prove nothing.
    ASSERT_FALSE(AudioPool::Get()->Contains(guest));

    view->PlaceClip(Step("Paste"), 0, 1000, clip, false, false);
    ASSERT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 1u);
    Region* placed = Session::GetCurrent()->GetTracks()[0]->front();
    ASSERT_TRUE(placed->GetFile());
    EXPECT_NE(placed->GetFile(), guest);
    EXPECT_TRUE(AudioPool::Get()->Contains(placed->GetFile()));
    EXPECT_EQ(clip->GetFirstRegion()->GetFile(), guest) << "the other session's clip stays as it was";

    // Saving gathers the current pool's file into the session's folder, under its own name.
    AudioFile* adopted = placed->GetFile();
    // The name is read only after the session was saved and opened again, which may let go of the
    // old files, so a reference keeps this one alive until then.
    adopted->AddRef();
    ASSERT_TRUE(SaveAndOpen());
    // The name is copied into a string before the reference is released, because it is compared
    // again further down.
    const std::string name = adopted->GetName().c_str();
    adopted->Release();
    EXPECT_EQ(wxFileName(wxString::FromUTF8(name.c_str())).GetFullName(), "guest.wav");
    ASSERT_EQ(Session::GetCurrent()->GetTracks().size(), 1u);
    ASSERT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 1u);
    // The region is fetched anew: after reopening, the pointer from the first placement must no
    // longer be used.
    Region* reopened = Session::GetCurrent()->GetTracks()[0]->front();
    ASSERT_TRUE(reopened->GetFile());
    EXPECT_EQ(std::string(reopened->GetFile()->GetName().c_str()), name);
    EXPECT_NE(reopened->GetFile(), guest);
    EXPECT_TRUE(AudioPool::Get()->Contains(reopened->GetFile()));
    EXPECT_EQ(Row(0), "1000+3000/0/0");
    other.ReleaseFiles();
}

// The result has one byte per track whatever the sizes of the two lists were. With three tracks, a
// fourth flag in the source is neither copied nor counted, which gives 2 and not 3.
TEST_F(TrackViewPlacement, CopyTrackFlagsCopiesOneBytePerTrackAndCountsTheFlagged)
{
    for (int t = 0; t < 3; ++t)
        AddTrack("T");
    CreateView(wxSize(800, 400));
    std::vector<uint8_t> destination { 1, 1, 1, 1, 1 };
    EXPECT_EQ(view->CopyTrackFlags(destination, { 1, 0, 1, 1 }), 2);
    EXPECT_EQ(destination, (std::vector<uint8_t> { 1, 0, 1 }));
    // A source that is too short is filled up with zeros, so the old third value of 1 does not
    // survive.
    EXPECT_EQ(view->CopyTrackFlags(destination, { 0, 1 }), 1);
    EXPECT_EQ(destination, (std::vector<uint8_t> { 0, 1, 0 }));
    // An empty source empties the destination instead of filling it with three zeros.
    EXPECT_EQ(view->CopyTrackFlags(destination, {}), 0);
    EXPECT_TRUE(destination.empty());
}

} // namespace
