// Edit points of the track view: the region at a time, the next region edge or ruler item with
// the keyboard hover it leaves, the next marker time, the transport jump and renaming.
#include "TrackViewFixture.h"

#include <climits>

using namespace TrackViewTest;

namespace {

// Compares channel by channel and ignores alpha; the tolerance is inclusive, so with 40 a green of
// 176 matches from 136 to 216.
bool Near(const wxColour& a, const wxColour& b, int tolerance)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance
        && std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Every test builds its own tracks and view. Those that need A and B must call TwoRegions first.
class TrackViewNavigation : public TrackViewFixture {
protected:
    // Track 0: A over 1000..4000 ms; track 1: B over 2500..6000 ms.
    void TwoRegions()
    {
        AddTrack("One");
        AddTrack("Two");
        CreateView(wxSize(1000, 500));
        // The last argument is a length, not an end: 1000 + 3000 puts A's end at 4000 and 2500 +
        // 3500 puts B's at 6000. The two share 2500..4000 on different tracks, which the searches
        // over all tracks below rely on.
        a = AddSpan(0, 1000, 3000);
        b = AddSpan(1, 2500, 3500);
    }

    // Null until TwoRegions has run.
    Region* a = nullptr;
    Region* b = nullptr;
};

} // namespace

TEST_F(TrackViewNavigation, FindRegionAtTakesTheFirstAndLastMillisecondAndSkipsTheOneGiven)
{
    TwoRegions();
    // Covers 3000..5000 on A's track, so 3000..4000 belongs to both regions and 4001 to this one
    // alone.
    Region* overlap = AddSpan(0, 3000, 2000);
    // Both ends count as inside, and the tolerance widens them: 995 with 5 reaches A's start at
    // 1000, 994 does not. At 3500 A wins over the later region unless it is the one to skip. Track
    // -1 finds nothing here, whereas FindNextEdge takes it as all tracks.
    const struct { int track, ms, tolerance; const Region* skip; Region* found; } cases[] = {
        { 0, 1000, 0, nullptr, a },
        { 0, 4000, 0, nullptr, a },
        { 0, 999, 0, nullptr, nullptr },
        { 0, 995, 5, nullptr, a },
        { 0, 994, 5, nullptr, nullptr },
        { 0, 4001, 0, nullptr, overlap },
        { 0, 3500, 0, nullptr, a },
        { 0, 3500, 0, a, overlap },
        { 1, 2500, 0, nullptr, b },
        { 2, 2500, 0, nullptr, nullptr },
        { -1, 2500, 0, nullptr, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->FindRegionAt(c.track, c.ms, c.tolerance, c.skip), c.found)
            << c.track << " " << c.ms << " " << c.tolerance;
}

TEST_F(TrackViewNavigation, FindNextEdgeWalksRegionEdgesAndMarkersStrictlyNearer)
{
    TwoRegions();
    // From a start to its end (or a nearer edge), never the same start again.
    EXPECT_EQ(view->FindNextEdge(0, 1000, false), 4000);
    EXPECT_EQ(view->FindNextEdge(1, 2500, false), 6000);
    // With -1 the edges of all tracks compete: B's own start at 2500 is passed over, and A's end
    // at 4000 is nearer than B's at 6000.
    EXPECT_EQ(view->FindNextEdge(-1, 2500, false), 4000);

    // Added only after the checks above, since a marker at 3000 would be the nearer answer to all
    // three.
    Markers::Get()->Add(3000, -1, "between", false);
    Markers::Get()->Add(6000, -1, "on B's end", false);
    // A search that finds nothing gives INT_MAX forwards and -1 backwards, so callers must test
    // for both. The start time itself never counts: from 6000 forwards, neither B's end nor the
    // marker there is returned.
    const struct { int track, ms; bool backwards; int found; } cases[] = {
        { -1, 1000, false, 2500 },
        { -1, 0, false, 1000 },
        { -1, 2500, false, 3000 }, // the marker lies nearer than A's end
        { 0, 2500, false, 3000 },  // markers count for a single track too
        { -1, 4000, false, 6000 },
        { -1, 6000, false, INT_MAX },
        { -1, 6000, true, 4000 },
        { -1, 4000, true, 3000 },
        { 1, 4000, true, 3000 },
        { -1, 1000, true, -1 },
        { 1, 2400, true, -1 },
        { 5, 100, false, 3000 },   // a track that does not exist has no edges
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->FindNextEdge(c.track, c.ms, c.backwards), c.found)
            << c.track << " " << c.ms << (c.backwards ? " backwards" : " forwards");
}

TEST_F(TrackViewNavigation, TheEdgeFoundBecomesTheKeyboardHoverAMarkerOnlyWhenStrictlyNearer)
{
    TwoRegions();
    Marker* marker = Markers::Get()->Add(6000, -1, "on B's end", false);
    // Switched on first, so that the check for false below shows that the search itself turns it
    // off.
    view->SetHoverActive(true);

    // B's end and the marker tie at 6000, and the region keeps the hover. Zone 0 goes with a
    // region, 1 with a marker and -1 with no hover.
    EXPECT_EQ(view->FindNextEdge(-1, 5000, false), 6000);
    EXPECT_EQ(view->GetHoverZone(), 0);
    EXPECT_EQ(view->GetHoveredRegion(), b);
    EXPECT_EQ(view->GetHoverTime(), 6000);
    EXPECT_FALSE(view->IsHoverActive());

    // At 5500 the marker is strictly nearer than B's end, so the same search now hovers the
    // marker.
    marker->SetTime(5500);
    EXPECT_EQ(view->FindNextEdge(-1, 5000, false), 5500);
    EXPECT_EQ(view->GetHoverZone(), 1);
    EXPECT_EQ(view->GetHoveredMarker(), marker);
    EXPECT_EQ(view->GetHoverTime(), 5500);

    // Nothing lies before 1000. A search that fails leaves the previous hover as it was.
    EXPECT_EQ(view->FindNextEdge(-1, 1000, true), -1);
    EXPECT_EQ(view->GetHoverZone(), 1);
    EXPECT_EQ(view->GetHoverTime(), 5500);
}

TEST_F(TrackViewNavigation, AHoveredMarkerThatIsRemovedIsForgottenBeforeItGoes)
{
    TwoRegions();
    Marker* marker = Markers::Get()->Add(5500, -1, "gone", false);
    ASSERT_EQ(view->FindNextEdge(-1, 5000, false), 5500);
    ASSERT_EQ(view->GetHoveredMarker(), marker);
    // The view must let go of its pointer here, because the draw that follows would otherwise work
    // with a marker that has left the list.
    Markers::Get()->Remove(marker);
    DrawView();
    EXPECT_EQ(view->GetHoverZone(), -1);
    EXPECT_EQ(view->GetHoveredMarker(), nullptr);
    EXPECT_EQ(view->FindNextEdge(-1, 5000, false), 6000);
    EXPECT_EQ(view->GetHoveredRegion(), b);
}

TEST_F(TrackViewNavigation, TheResetForANewSessionForgetsTheHoverOfTheOldOne)
{
    TwoRegions();
    Markers::Get()->Add(5500, -1, "old", false);
    ASSERT_EQ(view->FindNextEdge(-1, 0, false), 1000);
    ASSERT_EQ(view->GetHoveredRegion(), a);
    ClearSessionTracks();
    view->ResetView(false);
    EXPECT_EQ(view->GetHoverZone(), -1);
    EXPECT_EQ(view->GetHoveredRegion(), nullptr);
    DrawView();

    AddSpan(0, 1000, 3000);
    // The marker at 5500 outlived both the clearing of the tracks and the reset, so it is found
    // again and gives the second reset a hovered marker to forget.
    ASSERT_EQ(view->FindNextEdge(-1, 5000, false), 5500);
    Markers::Get()->Clear();
    view->ResetView(true);
    EXPECT_EQ(view->GetHoveredMarker(), nullptr);
    DrawView();
}

TEST_F(TrackViewNavigation, TheKeyboardHoverIsDrawnInItsOwnColour)
{
    TwoRegions();
    view->SetHoverActive(true);
    // The search leaves the hover inactive, and that state selects the keyboard colour when
    // drawing.
    ASSERT_EQ(view->FindNextEdge(0, 0, false), 1000);
    const wxRect hover = view->GetHoverRect();
    ASSERT_GT(hover.width, 0);
    const wxImage image = DrawView();
    int keyboard = 0, pointer = 0;
    // Samples only the top pixel row of the hover rectangle; each match adds 1. More than a
    // quarter of the width must show the keyboard colour, while a single pixel near the other
    // colour fails the test.
    for (int x = hover.x; x < hover.x + hover.width; ++x) {
        keyboard += Near(At(image, x, hover.y), wxColour(255, 176, 128), 40);
        pointer += Near(At(image, x, hover.y), wxColour(255, 240, 64), 40);
    }
    EXPECT_GT(keyboard, hover.width / 4);
    EXPECT_EQ(pointer, 0);
}

TEST_F(TrackViewNavigation, TheInAndOutMarksCountOnlyWhileSet)
{
    TwoRegions();
    view->SetMarkIn(500);
    // 5000 falls between A's end at 4000 and B's end at 6000, and 500 before A's start, so each
    // mark is the nearest stop in its direction.
    view->SetMarkOut(5000);
    EXPECT_EQ(view->FindNextEdge(-1, 4500, false), 5000);
    EXPECT_EQ(view->FindNextEdge(-1, 900, true), 500);
    // -1 unsets a mark. The same two searches then fall through to B's end and to nothing found.
    view->SetMarkOut(-1);
    view->SetMarkIn(-1);
    EXPECT_EQ(view->FindNextEdge(-1, 4500, false), 6000);
    EXPECT_EQ(view->FindNextEdge(-1, 900, true), -1);
}

TEST_F(TrackViewNavigation, FindNextMarkerTimeTakesThePlayPositionAndRulerItems)
{
    TwoRegions();
    Markers::Get()->Add(3000, -1, "m1", false);
    Markers::Get()->Add(8000, -1, "m2", false);
    // Puts the play position between the two markers, where it acts as a stop of its own.
    view->LocateTo(5000, false);
    // Region edges do not count in this search: from 0 the answer is 3000, not A's start at 1000.
    const struct { int ms; bool backwards; int found; } cases[] = {
        { 0, false, 3000 },
        { 3000, false, 5000 },
        { 5000, false, 8000 },
        { 8000, false, INT_MAX },
        { 8000, true, 5000 },
        { 5000, true, 3000 },
        { 3000, true, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->FindNextMarkerTime(c.ms, c.backwards), c.found) << c.ms;
}

TEST_F(TrackViewNavigation, LocateToEdgeWithNothingToFindGoesToTheStartOrStays)
{
    AddTrack("Empty");
    CreateView(wxSize(1000, 500));
    view->LocateTo(20000, false);
    ASSERT_EQ(hub->GetPosition(), 20000);
    const int origin = view->GetScrollOrigin();

    // Forwards with neither an edge nor a limit, the position stays and the result is false.
    EXPECT_FALSE(view->LocateToEdge(20000, false, INT_MAX));
    EXPECT_EQ(hub->GetPosition(), 20000);
    // Backwards with nothing to find, the start of the session is the target, and the jump counts
    // as done.
    EXPECT_TRUE(view->LocateToEdge(20000, true, -1));
    EXPECT_EQ(hub->GetPosition(), 0);
    EXPECT_EQ(view->GetScrollOrigin(), origin);
}

TEST_F(TrackViewNavigation, LocateToEdgeIsBoundedByTheLimitAndCentresAFarTarget)
{
    TwoRegions();
    AddSpan(0, 900000, 1000);
    view->UpdateSessionLength();

    // The limit of 700 comes before A's start at 1000, so the jump stops there.
    EXPECT_TRUE(view->LocateToEdge(0, false, 700));
    EXPECT_EQ(hub->GetPosition(), 700);
    // A limit of 200 lies behind the starting point of a forward jump and does not bound it, so
    // A's start is reached.
    EXPECT_TRUE(view->LocateToEdge(700, false, 200));
    EXPECT_EQ(hub->GetPosition(), 1000);
    // Going back from 2500 the next edge is A's start at 1000, but the limit of 2000 comes first.
    EXPECT_TRUE(view->LocateToEdge(2500, true, 2000));
    EXPECT_EQ(hub->GetPosition(), 2000);
    EXPECT_EQ(view->GetScrollOrigin(), 0);

    // The region far to the right is brought to the middle of the view.
    EXPECT_TRUE(view->LocateToEdge(6000, false, INT_MAX));
    EXPECT_EQ(hub->GetPosition(), 900000);
    const int origin = view->GetScrollOrigin();
    EXPECT_LT(origin, 900000);
    EXPECT_GT(origin + view->GetVisibleLength(), 900000);
    // Centring is only exact to within one minor step of the ruler.
    EXPECT_NEAR(origin + view->GetVisibleLength() / 2, 900000, view->GetMinorStep());
}

TEST_F(TrackViewNavigation, SetObjectNameDropsTrailingBlanksAndTellsWhetherItChanged)
{
    TwoRegions();
    Marker* marker = Markers::Get()->Add(3000, -1, "Intro", false);
    // The rows run in order and build on each other: the second reports no change because the
    // first already stored "Take 1". Blanks are dropped before comparing, so "Intro " equals the
    // marker's present name, while leading blanks are kept.
    const struct { N::Element* element; const char* name; const char* stored; bool changed; } cases[] = {
        { a, "Take 1  \t", "Take 1", true },
        { a, "Take 1", "Take 1", false },
        { a, "  Take 2 ", "  Take 2", true },
        { marker, "Intro ", "Intro", false },
        { marker, "Opening", "Opening", true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view->SetObjectName(c.element, UString(c.name)), c.changed) << c.name;
        EXPECT_EQ(N::Property::ToString(c.element->GetValue(N::Names::Name())), UString(c.stored)) << c.name;
    }
    EXPECT_EQ(a->GetName(), UString("  Take 2"));
    // A null element is accepted and reported as unchanged.
    EXPECT_FALSE(view->SetObjectName(nullptr, UString("x")));
}
