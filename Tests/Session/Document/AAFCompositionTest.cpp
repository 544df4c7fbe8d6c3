#include "Session/Document/AAFComposition.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>

#include <functional>

namespace {

// One source of 2 s at 48 kHz (counted as the export counts frames: up to the start of its last
// millisecond), one that is not usable, and a track with a clip of each.
AAFComposition Base()
{
    AAFComposition composition(1000);
    composition.AddSource(true, 4, "/audio/a.wav", "a.wav", 95952, 48000, {});
    composition.AddSource(false, 5, "/audio/lost.wav", "lost.wav", 0, 48000, {});
    const int track = composition.AddTrack("One", 5000, 1, 2);
    composition.AddClip(track, 0, 1000, 0, 0, 0, 0, 1, 1);
    composition.AddClip(track, 4000, 800, 0, 0, 0, 1, 1, 1);
    return composition;
}

} // namespace

TEST(AAFComposition, TheSanityCheckRefusesEachBrokenRule)
{
    const struct {
        const char* what;
        std::function<void(AAFComposition&)> change;
        bool passes;
    } cases[] = {
        { "the base", [](AAFComposition&) {}, true },
        { "an unknown source", [](AAFComposition& c) { c.AddClip(0, 2000, 100, 0, 0, 0, 2, 1, 1); }, false },
        { "a negative source", [](AAFComposition& c) { c.AddClip(0, 2000, 100, 0, 0, 0, -1, 1, 1); }, false },
        { "a clip of no length", [](AAFComposition& c) { c.AddClip(0, 2000, 0, 0, 0, 0, 0, 1, 1); }, false },
        { "a clip of negative length", [](AAFComposition& c) { c.AddClip(0, 2000, -5, 0, 0, 0, 0, 1, 1); }, false },
        { "a usable source of no length", [](AAFComposition& c) { c.AddSource(true, 6, "/b.wav", "b.wav", 0, 48000, {}); }, false },
        { "a clip ending at its source's end",
            [](AAFComposition& c) { c.AddClip(0, 2000, 1000, 1000, 0, 0, 0, 1, 1); }, true },
        { "a clip past its source's end",
            [](AAFComposition& c) { c.AddClip(0, 2000, 1000, 1001, 0, 0, 0, 1, 1); }, false },
        { "a long clip of an unusable source",
            [](AAFComposition& c) { c.AddClip(0, 2000, 1000, 99000, 0, 0, 1, 1, 1); }, true },
        { "an overlap with the neighbour", [](AAFComposition& c) { c.AddClip(0, 800, 1000, 0, 0, 0, 0, 1, 1); }, true },
        { "a clip inside its neighbour", [](AAFComposition& c) { c.AddClip(0, 200, 500, 0, 0, 0, 0, 1, 1); }, false },
        { "two clips at one start", [](AAFComposition& c) { c.AddClip(0, 0, 1500, 0, 0, 0, 0, 1, 1); }, false },
        { "an overlap reaching past the neighbour",
            [](AAFComposition& c) {
                c.AddClip(0, 800, 1000, 0, 0, 0, 0, 1, 1);
                c.AddClip(0, 950, 1000, 0, 0, 0, 0, 1, 1);
            },
            false },
        { "overlaps on both sides of a clip",
            [](AAFComposition& c) {
                c.AddClip(0, 800, 1000, 0, 0, 0, 0, 1, 1);
                c.AddClip(0, 1700, 1000, 0, 0, 0, 0, 1, 1);
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AAFComposition composition = Base();
        c.change(composition);
        std::string why;
        EXPECT_EQ(composition.Check(&why), c.passes) << why;
        EXPECT_EQ(why.empty(), c.passes);
    }
}

TEST(AAFComposition, SourcesAreFoundByPoolIdAndClipsSortedByStart)
{
    AAFComposition composition = Base();
    EXPECT_EQ(composition.FindSource(4), 0);
    EXPECT_EQ(composition.FindSource(5), 1);
    EXPECT_LT(composition.FindSource(6), 0);
    composition.AddClip(0, 2000, 100, 0, 0, 0, 0, 1, 1);
    composition.AddClip(7, 2000, 100, 0, 0, 0, 0, 1, 1); // no such track: ignored
    const auto clips = composition.SortedClips(0);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].start, 0);
    EXPECT_EQ(clips[1].start, 2000);
    EXPECT_EQ(clips[2].start, 4000);
    composition.Release();
    EXPECT_TRUE(composition.GetTracks().empty());
    EXPECT_TRUE(composition.GetSources().empty());
    EXPECT_LT(composition.FindSource(4), 0);
}

TEST(AAFComposition, TheTimestampIsTheUtcTimeInHundredths)
{
    wxDateTime time(31, wxDateTime::Dec, 2026, 23, 59, 58, 994);
    time.MakeFromTimezone(wxDateTime::UTC);
    const AAFComposition::Timestamp stamp = AAFComposition::TimestampOf(time);
    EXPECT_EQ(stamp.year, 2026);
    EXPECT_EQ(stamp.month, 12);
    EXPECT_EQ(stamp.day, 31);
    EXPECT_EQ(stamp.hour, 23);
    EXPECT_EQ(stamp.minute, 59);
    EXPECT_EQ(stamp.second, 58);
    EXPECT_EQ(stamp.fraction, 99);
    EXPECT_EQ(AAFComposition::TimestampOf(wxDateTime()).year, 0);
}
