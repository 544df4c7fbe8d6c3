// What HitTest finds under points of the track view: the parts of a faded region with two
// envelope ramps, the ruler's markers, the header column's borders, a narrow region and a
// region whose fade-out fills it.
#include "TrackViewFixture.h"

#include "AudioFiles/Markers/CuePoints.h"

#include <climits>
#include <set>

using namespace TrackViewTest;

namespace {

// The header column takes x 0 to 133, so 134 is the first pixel of the lanes and, unscrolled, the
// place of time 0. At 0.16 px/ms, 1000 ms lies at 134 + 160 = 294.
constexpr int kHeader = 134;

// Builds the tracks and the region the tests share. Every pixel position relies on the zoom and
// scroll origin that TwoTracks checks, so a test calls it before it turns a time into an x.
class TrackViewHitTest : public TrackViewFixture {
protected:
    // Track 0 is 200 pixels high, track 1 of the default height, in a 1000 x 600 view zoomed to
    // 0.16 px/ms, so that 500 ms are 80 pixels.
    void TwoTracks()
    {
        AddTrack("Tall", 200);
        AddTrack("Plain");
        CreateView(wxSize(1000, 600));
        for (int i = 0; i < 10; ++i)
            view->Zoom(true, false, false, -1);
        // The zoom is reached by ten steps from the starting one, so it is checked here. A changed
        // step would otherwise show up as many unrelated misses further on.
        ASSERT_NEAR(view->GetZoom(), 0.16, 1e-9);
        ASSERT_EQ(view->GetScrollOrigin(), 0);
    }

    // The height of a gain's line above the bottom line of track 0's regions.
    int Level(double gain) { return view->GainToY(200 - 20 - 2, gain); }

    // Takes y as an offset from the track's top, so the cases don't depend on the ruler's height.
    // x stays a view coordinate, as TimeToX gives it.
    int Hit(int x, int dy, N::Element** object = nullptr, int track = 0)
    {
        return view->HitTest(x, view->GetTrackY(track) + dy, false, object);
    }

    // 1000 ms to 4000 ms on track 0: fade-in 500 ms, fade-out 1000 ms, a ramp to -6 dB at
    // 700..1000 ms and one back to 0 dB at 1300..1600 ms (region times).
    Region* FadedRegion()
    {
        Region* region = AddSpan(0, 1000, 3000);
        region->SetFadeIn(500);
        region->SetFadeOut(1000);
        // The arguments are the ramp's start and length within the region and the gain it ends at.
        // In session time this ramp runs from 1700 to 2000 ms.
        down = region->AddEnvelopePointWithGain(700, 300, -6.0);
        up = region->AddEnvelopePointWithGain(1300, 300, 0.0);
        return region;
    }

    // Both are null until FadedRegion runs. Afterwards they serve as the expected values for the
    // view's current and previous ramp.
    Fade* down = nullptr;
    Fade* up = nullptr;
};

} // namespace

// Each case asks for the zone, the hit object, both ramps and both bounds, since one HitTest call
// leaves all of these behind in the view.
TEST_F(TrackViewHitTest, AFadedRegionWithTwoRampsGivesEachZoneAtItsPlace)
{
    TwoTracks();
    Region* region = FadedRegion();
    ASSERT_TRUE(down && up);
    ASSERT_EQ(region->GetEnvelope()->size(), 2u);

    // Region times become session times by adding the start of 1000 ms. The fade-out of 1000 ms
    // begins at 4000 - 1000 = 3000 ms.
    const int rx = view->TimeToX(1000), rEnd = view->TimeToX(4000);
    const int fiX = view->TimeToX(1500), foX = view->TimeToX(3000);
    const int px1 = view->TimeToX(1700), end1 = view->TimeToX(2000);
    const int px2 = view->TimeToX(2300), end2 = view->TimeToX(2600);
    // The bottom line of the region: 2 pixels above the lower edge of the 200 pixel track. Level's
    // 178 pixels are what remains of it below the top 20.
    const int B = 198;
    const int L0 = B - Level(0), L6 = B - Level(-6);
    // Halfway along the first ramp the line lies halfway between the two levels.
    const int midRamp = B - (Level(0) + Level(-6)) / 2;
    ASSERT_EQ(rx, 294);
    ASSERT_EQ(rEnd, 774);
    // The two gain lines must lie well apart, or the handles on one level could also cover points
    // meant for the other.
    ASSERT_GT(L6 - L0, 20);

    const struct {
        const char* place;
        int x, dy, zone;
        Fade* ramp;
        Fade* previous;
        // For the start handle and the slide the bounds limit the ramp's start: from the fade-in's
        // end at 500 to 1300 - 300 = 1000, where the ramp would touch the next one. For the end
        // handle they limit its length: 1300 - 700 = 600. Zones without limits give 0 and INT_MAX.
        int lower, upper; // the hit record's bounds, asked with the hit object
    } cases[] = {
        { "name bar", rx + 200, 10, HitRegion, nullptr, nullptr, 0, INT_MAX },
        { "fade-in handle", fiX, L0 + 2, HitFadeInHandle, nullptr, nullptr, 0, INT_MAX },
        { "left edge", rx + 2, 120, HitTrimStart, nullptr, nullptr, 0, INT_MAX },
        { "left edge, one pixel out", rx - 1, 120, HitTrimStart, nullptr, nullptr, 0, INT_MAX },
        { "fade-in ramp, lower end", rx + 6, 196, HitFadeInCorner, nullptr, nullptr, 0, INT_MAX },
        { "bottom-left corner", rx + 6, 192, HitFadeInCorner, nullptr, nullptr, 0, INT_MAX },
        { "gain line before the first ramp", (fiX + px1) / 2, L0 + 1, HitGain, nullptr, nullptr, 0, INT_MAX },
        { "ramp start handle", px1 - 2, L0 + 2, HitFadeStart, down, nullptr, 500, 1000 },
        { "ramp", (px1 + end1) / 2, midRamp, HitFadeSlide, down, nullptr, 500, 1000 },
        { "ramp end handle", end1, L6 + 2, HitFadeEnd, down, nullptr, 0, 600 },
        { "held level after the first ramp", (end1 + px2) / 2, L6, HitFadeLevel, down, nullptr, 0, INT_MAX },
        { "held level after the last ramp", (end2 + foX) / 2, L0, HitFadeLevel, up, nullptr, 0, INT_MAX },
        { "fade-out handle", foX - 6, L0, HitFadeOutHandle, nullptr, nullptr, 0, INT_MAX },
        { "fade-out ramp, upper end", foX + 2, L0 + 2, HitFadeOutHandle, nullptr, nullptr, 0, INT_MAX },
        { "fade-out ramp, lower end", rEnd - 10, 196, HitFadeOutCorner, nullptr, nullptr, 0, INT_MAX },
        { "bottom-right corner", rEnd - 2, 196, HitFadeOutCorner, nullptr, nullptr, 0, INT_MAX },
        { "right edge", rEnd - 2, 120, HitTrimEnd, nullptr, nullptr, 0, INT_MAX },
        { "upper body", (end2 + foX) / 2, 30, HitRegion, nullptr, nullptr, 0, INT_MAX },
        { "lower body", (end2 + foX) / 2, 120, HitNone, nullptr, nullptr, 0, INT_MAX },
        { "fade-in ramp, middle", rx + 40, 123, HitNone, nullptr, nullptr, 0, INT_MAX },
    };
    for (const auto& c : cases) {
        // Starts as null for each case, so a call that leaves it unset can't pass with the region
        // found by the case before.
        N::Element* object = nullptr;
        EXPECT_EQ(Hit(c.x, c.dy, &object), c.zone) << c.place << " at " << c.x << "," << c.dy;
        // The region is reported even where the zone is HitNone, as in the lower body: the zone
        // alone doesn't tell whether a region lies under the point.
        EXPECT_EQ(object, region) << c.place;
        EXPECT_EQ(view->GetCurrentRamp(), c.ramp) << c.place;
        EXPECT_EQ(view->GetPreviousRamp(), c.previous) << c.place;
        EXPECT_EQ(view->GetRampLowerBound(), c.lower) << c.place;
        EXPECT_EQ(view->GetRampUpperBound(), c.upper) << c.place;
    }

    // Without the hit object the handles leave the bounds reset; the ramp always fills them.
    EXPECT_EQ(Hit(px1 - 2, L0 + 2), HitFadeStart);
    EXPECT_EQ(view->GetCurrentRamp(), down);
    EXPECT_EQ(view->GetRampLowerBound(), 0);
    EXPECT_EQ(view->GetRampUpperBound(), INT_MAX);
    EXPECT_EQ(Hit(end1, L6 + 2), HitFadeEnd);
    EXPECT_EQ(view->GetRampUpperBound(), INT_MAX);
    EXPECT_EQ(Hit((px1 + end1) / 2, midRamp), HitFadeSlide);
    EXPECT_EQ(view->GetRampLowerBound(), 500);
    EXPECT_EQ(view->GetRampUpperBound(), 1000);

    // The Shift flag turns the slide into the ramp's level; the next call resets the record.
    view->SetShiftFlag(true);
    EXPECT_EQ(Hit((px1 + end1) / 2, midRamp), HitFadeRampLevel);
    view->SetShiftFlag(false);
    EXPECT_EQ(Hit((px1 + end1) / 2, midRamp), HitFadeSlide);
    // The name bar belongs to no ramp, so this call has to wipe the ramp and the bounds that the
    // slide above left behind.
    EXPECT_EQ(Hit(rx + 200, 10), HitRegion);
    EXPECT_EQ(view->GetCurrentRamp(), nullptr);
    EXPECT_EQ(view->GetRampUpperBound(), INT_MAX);

    // A ramp with no room to slide (its start cannot move between the fade-in's end and the
    // next ramp) is its level, Shift or not.
    region->SetFadeIn(1000);
    // The fade-in now ends at 1000, beyond the ramp's start at 700. The lower bound becomes 1000
    // and meets the upper one of 1300 - 300, which leaves a range of zero.
    EXPECT_EQ(Hit((px1 + end1) / 2, midRamp), HitFadeRampLevel);
    EXPECT_EQ(view->GetCurrentRamp(), down);
    EXPECT_EQ(view->GetRampLowerBound(), 1000);
    EXPECT_EQ(view->GetRampUpperBound(), 1000);
}

TEST_F(TrackViewHitTest, TheSecondRampsPreviousPointIsTheFirst)
{
    TwoTracks();
    FadedRegion();
    const int px2 = view->TimeToX(2300), end2 = view->TimeToX(2600);
    // The second ramp climbs back between the same two levels, so its middle has the same height
    // as the first one's.
    const int midRamp = 198 - (Level(0) + Level(-6)) / 2;
    N::Element* object = nullptr;
    EXPECT_EQ(Hit((px2 + end2) / 2, midRamp, &object), HitFadeSlide);
    EXPECT_EQ(view->GetCurrentRamp(), up);
    EXPECT_EQ(view->GetPreviousRamp(), down);
    // The first ramp's end, 700 + 300.
    EXPECT_EQ(view->GetRampLowerBound(), 1000);
    // With no ramp after it, the fade-out sets the limit: the start may go up to 1700, so that the
    // 300 ms ramp ends where the fade-out begins at 2000.
    EXPECT_EQ(view->GetRampUpperBound(), 3000 - 1000 - 300);
}

TEST_F(TrackViewHitTest, RulerMarkersAreHitWithinHalfTheirWidthTheLatestWinning)
{
    TwoTracks();
    Region* region = AddSpan(1, 10000, 4000);
    auto* cues = new CuePoints();
    cues->Add(UString("cue"), 500);
    region->SetCuePoints(cues, true);
    ASSERT_EQ(region->GetCuePoints()->GetList().size(), 1u);
    // Read back from the region's list and not assumed to be 500, so the cue point case follows
    // whatever time the region keeps.
    const int cueTime = region->GetCuePoints()->GetList()[0]->GetTime();
    // A marker change makes the ruler take the regions' cue points in again.
    Marker* first = Markers::Get()->Add(5000, -1, "first", false);
    // 10 ms are 1.6 pixels, so this marker and the first overlap almost completely. The checks on
    // the hit object below depend on that.
    Marker* second = Markers::Get()->Add(5010, -1, "second", false);
    Markers::Get()->Add(9000, -1, "alone", false);
    view->SetMarkIn(2000);
    view->SetMarkOut(3000);

    const int y = 20; // the marker strip
    const int alone = view->TimeToX(9000);
    // A marker reaches 6 pixels to either side of its time, and the seventh is plain ruler. The
    // marks count as markers, while a cue point has a zone of its own.
    const struct { const char* place; int x, zone; } cases[] = {
        { "on the marker", alone, HitMarker },
        { "6 pixels right", alone + 6, HitMarker },
        { "7 pixels right", alone + 7, HitRuler },
        { "7 pixels left", alone - 7, HitRuler },
        { "cue point", view->TimeToX(cueTime), HitCuePoint },
        { "In", view->TimeToX(2000), HitMarker },
        { "Out", view->TimeToX(3000), HitMarker },
        { "header width in the ruler rows", kHeader, HitNone },
        { "header column in the ruler rows", 40, HitHeader },
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->HitTest(c.x, y, false, nullptr), c.zone) << c.place;

    N::Element* object = nullptr;
    // 5005 ms is less than a pixel from both markers, and the one added later wins.
    EXPECT_EQ(view->HitTest(view->TimeToX(5005), y, false, &object), HitMarker);
    EXPECT_EQ(object, second);
    object = nullptr;
    // Six pixels left of the first marker is still within its reach but more than six from the
    // second, so here the earlier marker is found.
    EXPECT_EQ(view->HitTest(view->TimeToX(5000) - 6, y, false, &object), HitMarker);
    EXPECT_EQ(object, first);

    // With the marks gone their markers can no longer be hit, even from a list not yet rebuilt.
    view->SetMarkIn(-1);
    view->SetMarkOut(-1);
    EXPECT_EQ(view->HitTest(view->TimeToX(2000), y, false, nullptr), HitRuler);
    EXPECT_EQ(view->HitTest(view->TimeToX(3000), y, false, nullptr), HitRuler);
}

TEST_F(TrackViewHitTest, TheHeaderColumnHasBordersExceptAtTheFirstTracksTop)
{
    TwoTracks();
    // Index 2 is one past the last track, and GetTrackY gives the lower edge of track 1 for it.
    const int top0 = view->GetTrackY(0), top1 = view->GetTrackY(1), bottom = view->GetTrackY(2);
    ASSERT_EQ(top1 - top0, 200);
    // A border covers three pixels to either side of the line between two tracks. The first
    // track's top has none, and the last track's bottom has one although no track follows.
    const struct { const char* place; int x, y, zone; } cases[] = {
        { "first track's top", 40, top0, HitHeader },
        { "first track's top + 3", 40, top0 + 3, HitHeader },
        { "inside the first track", 40, top0 + 100, HitHeader },
        { "4 pixels above the first track's bottom", 40, top1 - 4, HitHeader },
        { "3 pixels above the first track's bottom", 40, top1 - 3, HitTrackBorder },
        { "second track's top", 40, top1, HitTrackBorder },
        { "second track's top + 3", 40, top1 + 3, HitTrackBorder },
        { "second track's top + 4", 40, top1 + 4, HitHeader },
        { "last track's bottom", 40, bottom - 1, HitTrackBorder },
        { "below the last track, header", 40, bottom + 10, HitHeader },
        { "below the last track, lane", 400, bottom + 10, HitNone },
        { "empty lane", 400, top0 + 100, HitNone },
        { "header width belongs to the lane", kHeader, top0 + 100, HitNone },
        { "outside the usable area", view->GetUsableWidth() + 1, top0 + 100, HitRegion },
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->HitTest(c.x, c.y, false, nullptr), c.zone) << c.place;

    // Without any track the header column still answers as header and the lanes as nothing.
    ClearSessionTracks();
    view->SetScrollY(0, true);
    EXPECT_EQ(view->HitTest(400, 100, false, nullptr), HitNone);
    EXPECT_EQ(view->HitTest(40, 100, false, nullptr), HitHeader);
}

TEST_F(TrackViewHitTest, ANarrowRegionOffersOnlyHandlesEdgesAndCorners)
{
    TwoTracks();
    // 40 ms are 6 pixels: no more than twice the handle size.
    Region* region = AddSpan(0, 2000, 40);
    region->SetFadeIn(10);
    region->SetFadeOut(10);
    region->AddEnvelopePointWithGain(10, 10, -6.0);
    // 2000 ms lies at 454 and 2040 ms at about 460.
    const int rx = view->TimeToX(2000), rEnd = view->TimeToX(2040);
    ASSERT_LE(rEnd - rx, 8);
    std::set<int> zones;
    // Sweeps every pixel from one left of the region to its right edge, leaving out the name bar's
    // 20 rows.
    for (int x = rx - 1; x <= rEnd; ++x)
        for (int dy = 20; dy < 200; ++dy)
            zones.insert(Hit(x, dy));
    // The gain line and the ramp zones are missing on purpose: the region does have an envelope
    // point, yet none of its pixels may offer it.
    const std::set<int> allowed = { HitFadeInHandle, HitTrimStart, HitFadeOutHandle, HitFadeInCorner,
        HitFadeOutCorner, HitTrimEnd, HitRegion, HitNone };
    for (int zone : zones)
        EXPECT_TRUE(allowed.count(zone)) << "zone " << zone;
    // Without these two checks a region that answered HitNone everywhere would pass as well.
    EXPECT_TRUE(zones.count(HitTrimStart));
    EXPECT_TRUE(zones.count(HitFadeInCorner));
}

TEST_F(TrackViewHitTest, AFadeOutFillingTheRegionLeavesNoFadeInHandleBox)
{
    TwoTracks();
    Region* region = AddSpan(0, 1000, 3000);
    region->SetFadeIn(500);
    region->SetFadeOut(1000);
    const int fiX = view->TimeToX(1500);
    const int L0 = 198 - Level(0);
    // Right of the fade-in zone but inside the handle's box.
    EXPECT_EQ(Hit(fiX + 5, L0 + 2), HitFadeInHandle);
    // 3000 - 2950 leaves 50 ms before the fade-out, which is 8 pixels, and the handle's box is
    // gone. One millisecond more, as in the next call, brings it back.
    region->SetFadeOut(2950);
    EXPECT_EQ(Hit(fiX + 5, L0 + 2), HitRegion);
    region->SetFadeOut(2949);
    EXPECT_EQ(Hit(fiX + 5, L0 + 2), HitFadeInHandle);
}

// Looks for no particular zone: it only asks that extreme starts, lengths, fades and gains still
// give one of the listed values at each sampled point.
TEST_F(TrackViewHitTest, StoredValuesOfAnySizeGiveKnownZones)
{
    TwoTracks();
    // Start plus length goes far beyond INT_MAX here, while the early region below starts at
    // INT_MIN.
    Region* late = AddSpan(0, INT_MAX - 10, INT_MAX);
    late->SetFadeIn(INT_MAX);
    late->SetFadeOut(-5);
    Region* early = AddSpan(0, INT_MIN, INT_MAX);
    early->SetFadeOut(INT_MAX);
    early->AddEnvelopePointWithGain(10, 5, 1e300);
    Region* odd = AddSpan(1, 1000, 500);
    odd->SetGain(false, -1e308);
    odd->SetFadeIn(-100);
    // Two points at the same place, the first without any length and the second as long as an int
    // allows.
    odd->AddEnvelopePointWithGain(0, 0, 0.0);
    odd->AddEnvelopePointWithGain(0, INT_MAX, 6.0);
    const std::set<int> known = { HitNone, HitRuler, HitMarker, HitCuePoint, HitHeader, HitRegion, HitTrimStart,
        HitTrimEnd, HitGain, HitFadeInCorner, HitFadeInHandle, HitFadeOutHandle, HitFadeOutCorner, HitFadeSlide,
        HitFadeStart, HitFadeEnd, HitFadeLevel, HitFadeRampLevel, HitTrackBorder };
    // The first pass runs at the zoom of TwoTracks, the second after the Zoom call at the end of
    // the loop.
    for (int zoomOut = 0; zoomOut < 2; ++zoomOut) {
        for (int y = 0; y < 600; y += 3)
            for (int x = 0; x < 1000; x += 3) {
                N::Element* object = nullptr;
                // The third argument alternates from one sampled row to the next, as y goes 0, 3,
                // 6, so both of its values meet each kind of place.
                const int zone = view->HitTest(x, y, y % 2 == 0, &object);
                EXPECT_TRUE(known.count(zone)) << x << "," << y << ": " << zone;
            }
        // The results are not compared; the calls only have to return for times at both ends of
        // the int range.
        for (int time : { INT_MIN, -1, 0, 1200, INT_MAX - 5, INT_MAX }) {
            view->FindNextEdge(-1, time, false);
            view->FindNextEdge(-1, time, true);
        }
        view->Zoom(false, true, false, 0);
    }
}
