// Regions: time mapping, names, the XML form, gains, the gain envelope, copies, flags, cue
// points, transcripts and effect chains.
#include "RegionTestSupport.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Session/Tracks/Region.h"

#include <climits>
#include <cmath>
#include <limits>

using namespace RegionTest;

namespace {

using RegionXml = PoolFixture;

// Writes the region into a fresh element and returns the dumped text, so tests can compare the XML
// exactly. Track appears in the text just when writeTrack is true. A failing Save is reported but
// does not stop the helper, and the dump then shows what was written up to there.
std::string Saved(Region& region, bool writeTrack = false)
{
    auto element = NewElement("Region");
    EXPECT_TRUE(region.Save(element.get(), writeTrack, nullptr));
    return Dump(element.get());
}

// The region reads itself from the root element in its constructor. The track argument is the
// fallback: a Track attribute in the markup wins over it.
N::Ref<Region> Loaded(const std::string& markup, int track = 0)
{
    auto document = Parse(markup);
    return N::Ref<Region>(new Region(track, document->GetRoot()));
}

// Prints each point as start/length@gain, so a whole envelope compares as one string. A missing
// envelope gives "none", while a list that is there but empty would give an empty string; the
// tests rely on that to see that the list itself is gone.
std::string Envelope(const Region& region)
{
    if (!region.GetEnvelope())
        return "none";
    std::string out;
    for (const auto& point : *region.GetEnvelope()) {
        if (!out.empty())
            out += " ";
        // Two 32-bit numbers take at most 11 characters each and %g at most 13, so with the
        // separators 64 is ample. %g keeps six significant digits, which hides the tiny rounding
        // errors of shifted gains: 4.05 prints as 4.05.
        char text[64];
        snprintf(text, sizeof text, "%d/%d@%g", point->GetStart(), point->GetLength(), point->GetGain());
        out += text;
    }
    return out;
}

} // namespace

// The file time is (time - start + offset) / ratio. The offset is counted in stretched time, so it
// is divided along with the rest: (10250 - 10000 + 3000) / 0.5 = 6500.
TEST(Region, MapsTimelineTimesToFileTimes)
{
    const struct {
        int start;
        int offset;
        double ratio;
        int64_t time;
        double fileTime;
    } cases[] = {
        { 0, 0, 1.0, 500, 500 },
        { 10000, 2000, 1.0, 10500, 2500 },
        { 10000, 2000, 2.0, 11000, 1500 }, // stretched twice as long: half the file time
        { 10000, 3000, 0.5, 10250, 6500 },
        { 10000, 0, 1.25, 10000, 0 },
        // Beyond the 32-bit range of a timeline time: the arithmetic is 64 bits wide.
        { 2147000000, 2000000, 1.25, int64_t(INT32_MAX) + 1000, 1987717.6 },
        { -5000, 1000, 1.0, 0, 6000 },
    };
    for (const auto& c : cases) {
        Region region(0, UString("r"), 100000, c.start);
        region.SetOffset(c.offset, false);
        // With false the ratio is set alone. With true it would scale the offset just set, and the
        // expected times would no longer hold.
        region.SetRatio(false, c.ratio);
        EXPECT_DOUBLE_EQ(region.GetFileTime(c.time), c.fileTime)
            << c.start << " " << c.offset << " " << c.ratio;
    }
}

// The product is cut to a whole millisecond, not rounded: 999 * 1.5 = 1498.5 gives 1498. INT32_MAX
// doubled does not fit an int and is held at INT32_MAX.
TEST(Region, StretchedLengthIsTheSourceLengthTimesTheRatio)
{
    const struct {
        int source;
        double ratio;
        int stretched;
    } cases[] = {
        { 1000, 1.0, 1000 }, { 1000, 1.5, 1500 }, { 999, 1.5, 1498 }, // truncated toward zero
        { INT32_MAX, 2.0, INT32_MAX }, // kept inside the 32-bit range
    };
    for (const auto& c : cases) {
        Region region(0, UString("r"), c.source, 0);
        region.SetRatio(false, c.ratio);
        EXPECT_EQ(region.GetStretchedLength(), c.stretched) << c.source << " " << c.ratio;
    }
}

// The name is the last part of the path without its extension. A caret is dropped at the end of
// the name but kept in the middle, as in "a^b".
TEST_F(RegionXml, RegionOnAFileTakesItsLengthAndBaseName)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        { "/audio/Interview.wav", "Interview" },
        { "/audio/Take 1 ^.wav", "Take 1" }, // the caret goes, and the blank before it
        { "/audio/Clip^", "Clip" },
        { "/audio/a^b.wav", "a^b" },
    };
    int id = 1;
    for (const auto& c : cases) {
        AudioFile* file = AddFile(id++, c.path, 42000);
        Region region(2, file, 1000);
        EXPECT_EQ(region.GetName(), c.name) << c.path;
        // The name can be read through its getter and as a property; both must agree.
        EXPECT_EQ(N::Property::ToString(region.GetValue(N::Names::Name())), c.name);
        // A region made on a file starts out spanning all of it, so length and source length are
        // equal until the region is trimmed.
        EXPECT_EQ(region.GetLength(), 42000);
        EXPECT_EQ(region.GetSourceLength(), 42000);
        EXPECT_EQ(region.GetTrack(), 2);
        EXPECT_EQ(region.GetStart(), 1000);
        EXPECT_EQ(region.GetFile(), file);
    }
}

// Attributes that hold their default are left out, so a region with no name, start, length or file
// is an empty element.
TEST_F(RegionXml, DefaultsWriteOnlyTheFileAndTrack)
{
    AudioFile* file = AddFile(7, "/audio/a.wav", 1000);
    Region region(3, UString(), 0, 0);
    // SetFile attaches the file without taking its base name, unlike the constructor that is given
    // a file. Otherwise Name="a" would turn up in the text below.
    region.SetFile(file);
    EXPECT_EQ(Saved(region, true), "<Region Ref=\"7\" Track=\"3\"/>");
    EXPECT_EQ(Saved(region, false), "<Region Ref=\"7\"/>");
    Region bare(0, UString(), 0, 0);
    EXPECT_EQ(Saved(bare), "<Region/>");
}

// Each attribute gets a value other than its default, since a default would be left out and prove
// nothing. The written text is compared first, then the region read from it, then the text that
// region writes in turn.
TEST_F(RegionXml, EveryFieldRoundTrips)
{
    AudioFile* file = AddFile(5, "/audio/Take.wav", 60000);
    Region region(2, file, 1000);
    region.SetId(12);
    region.SetLength(30000);
    region.SetOffset(5000, false);
    region.SetFadeIn(100);
    region.SetFadeOut(200);
    region.SetGain(false, -3.0);
    region.SetClipGain(1.5);
    region.SetRatio(false, 1.25);
    region.SetMuted(true);
    region.SetColour(0xFF8800);
    region.SetLoudness(-23.5f);
    region.SetDynamics(7.25f);
    region.SetFlags(kRegionReverse | kRegionTape);
    region.SetValue(RegionNames::IsMusic(), N::GetTrue());
    region.SetValue(RegionNames::UseTranscription(), N::GetFalse());
    ASSERT_TRUE(region.AddEnvelopePointWithGain(2000, 500, -6));
    ASSERT_TRUE(region.AddEnvelopePointWithGain(10000, 1000, -3));

    // Times are written as seconds with three decimals, the colour as a decimal number (0xFF8800
    // is 16746496) and the flags by name. The region's gain keeps its decimal, "-3.0", while a
    // point's whole gain drops it, "-3".
    const std::string expected
        = "<Region Ref=\"5\" Id=\"12\" Track=\"2\" Name=\"Take\" Start=\"01.000\" "
          "Length=\"30.000\" Offset=\"05.000\" FadeIn=\"00.100\" FadeOut=\"00.200\" "
          "Gain=\"-3.0\" ClipGain=\"1.5\" Ratio=\"1.25\" Muted=\"True\" Colour=\"16746496\" "
          "Leq=\"-23.5\" Dyn=\"7.25\" Flags=\"Reverse, Tape\" IsMusic=\"True\" "
          "UseTranscription=\"False\"><Fade Start=\"02.000\" Length=\"00.500\" Gain=\"-6\"/>"
          "<Fade Start=\"10.000\" Length=\"01.000\" Gain=\"-3\"/></Region>";
    const std::string written = Saved(region, true);
    EXPECT_EQ(written, expected);

    N::Ref<Region> read = Loaded(written);
    EXPECT_TRUE(read->IsEqual(region));
    EXPECT_EQ(read->GetId(), 12);
    // The source length is not in the XML: it comes from the file that Ref finds in the pool.
    // Length holds just the trimmed 30 seconds.
    EXPECT_EQ(read->GetSourceLength(), 60000);
    EXPECT_EQ(read->GetClipGain(), 1.5);
    EXPECT_EQ(read->GetRatio(), 1.25);
    EXPECT_EQ(read->GetFlags(), uint32_t(kRegionReverse | kRegionTape));
    EXPECT_EQ(read->GetColour(), 0xFF8800);
    EXPECT_EQ(read->GetLoudness(), -23.5f);
    EXPECT_EQ(read->GetDynamics(), 7.25f);
    EXPECT_EQ(Envelope(*read), "2000/500@-6 10000/1000@-3");
    EXPECT_EQ(Saved(*read, true), expected);
}

// A gain closer to 0 than 0.1 is stored as 0, while 0.1 and -0.1 themselves stay. The clip gain is
// stored exactly as given, even 0.04.
TEST_F(RegionXml, GainsSnapToZeroAndClipGainIsKept)
{
    const struct {
        double gain;
        double stored;
    } cases[] = { { 0.04, 0 }, { -0.09, 0 }, { 0.1, 0.1 }, { -0.1, -0.1 }, { -12.3, -12.3 } };
    for (const auto& c : cases) {
        Region region(0, UString(), 0, 0);
        region.SetGain(false, c.gain);
        EXPECT_EQ(region.GetGain(), c.stored) << c.gain;
        region.SetClipGain(c.gain);
        EXPECT_EQ(region.GetClipGain(), c.gain);
    }

    // Loading snaps the gain as the setter does. Gain 0 and ratio 1 are both defaults, so nothing
    // is left to write.
    N::Ref<Region> read = Loaded("<Region Gain=\"0.04\" Ratio=\"1\"/>");
    EXPECT_EQ(read->GetGain(), 0.0);
    EXPECT_EQ(Saved(*read), "<Region/>");
    read = Loaded("<Region Gain=\"-0,5\"/>"); // a comma reads as the decimal point
    EXPECT_EQ(read->GetGain(), -0.5);
}

// Halves round away from zero: 2.25 becomes 2.3 and -2.25 becomes -2.3. Since 2.25 is exact in
// binary, a plain "%.1f" would usually round it to the even digit and give 2.2. The zero start and
// length are left out.
TEST_F(RegionXml, EnvelopeGainsAreWrittenWithOneDecimal)
{
    const struct {
        double gain;
        const char* text;
    } cases[] = { { -3.04, "-3" }, { 2.25, "2.3" }, { -2.25, "-2.3" }, { 0.05, "0.1" }, { -40, "-40" } };
    for (const auto& c : cases) {
        Fade point(0, 0, c.gain);
        auto element = NewElement("Fade");
        point.Save(element.get());
        EXPECT_EQ(Dump(element.get()), std::string("<Fade Gain=\"") + c.text + "\"/>") << c.gain;
    }
    // The point starts with 1 in each field, so the zeros below show that Load resets what the
    // element does not name and does not leave the old values standing.
    Fade read(1, 1, 1);
    read.Load(Parse("<Fade Gain=\"0.04\"/>")->GetRoot());
    EXPECT_EQ(read.GetStart(), 0);
    EXPECT_EQ(read.GetLength(), 0);
    EXPECT_EQ(read.GetGain(), 0.0);
}

// Dynamics count just when there is a loudness. With Leq "-" or an empty Leq, Dyn="3" is dropped
// and reads as 0. With a measured Leq and no Dyn the value is 0.05.
TEST_F(RegionXml, LoudnessAndDynamics)
{
    const struct {
        const char* attributes;
        float loudness;
        float dynamics;
        const char* written;
    } cases[] = {
        { "Leq=\"-\" Dyn=\"3\"", Region::kLoudnessUnmeasured, 0, "<Region Leq=\"-\"/>" },
        { "Leq=\"-23.0\"", -23, 0.05f, "<Region Leq=\"-23.0\"/>" },
        { "Leq=\"-16.5\" Dyn=\"0.10\"", -16.5f, 0.1f, "<Region Leq=\"-16.5\"/>" },
        { "Leq=\"-16.5\" Dyn=\"3.5\"", -16.5f, 3.5f, "<Region Leq=\"-16.5\" Dyn=\"3.50\"/>" },
        { "Leq=\"\" Dyn=\"3\"", 0, 0, "<Region/>" },
    };
    for (const auto& c : cases) {
        N::Ref<Region> read = Loaded(std::string("<Region ") + c.attributes + "/>");
        EXPECT_EQ(read->GetLoudness(), c.loudness) << c.attributes;
        EXPECT_EQ(read->GetDynamics(), c.dynamics) << c.attributes;
        // Dynamics of 0.05 and 0.1 are not written, so a region read with 0.10 comes back as 0.05
        // after saving and loading. Larger values are written with two decimals: 3.5 becomes
        // "3.50".
        EXPECT_EQ(Saved(*read), c.written);
    }
}

// 596:31:23.647 and 2147483.647 both stand for INT32_MAX milliseconds, the largest time an int
// holds, so adding or stretching such values goes past 32 bits. Infinite, huge and too small
// ratios must all end up finite and above 0.1, and a negative offset must not survive loading.
TEST_F(RegionXml, HostileNumbersStayInRange)
{
    const char* cases[] = {
        "<Region Length=\"99999999:99:99.999\" Ratio=\"1e300\" Offset=\"-5.000\"/>",
        "<Region Length=\"-1\" Start=\"2147483.647\" Ratio=\"inf\" Gain=\"nan\"/>",
        "<Region Length=\"596:31:23.647\" Ratio=\"0.05\"><Fade Start=\"596:31:23.647\" "
        "Length=\"596:31:23.647\"/></Region>",
    };
    for (const char* markup : cases) {
        N::Ref<Region> read = Loaded(markup);
        EXPECT_GE(read->GetOffset(), 0) << markup;
        EXPECT_GT(read->GetRatio(), 0.1) << markup;
        EXPECT_TRUE(std::isfinite(read->GetRatio())) << markup;
        // From here on no results are compared. The calls drive the arithmetic to its limits one
        // after another, each on what the last one left, and the test passes if they all come
        // through and the region can still be saved.
        read->GetStretchedLength();
        read->GetFileTime(int64_t(INT32_MAX) * 4);
        read->SetRatio(true, 1e9);
        read->ScaleTimes(1e12);
        read->SetOffset(INT32_MAX, true);
        read->AddEnvelopePoint(INT32_MAX, INT32_MAX, INT32_MAX);
        Saved(*read, true);
    }
}

// A point stays if its ramp ends by length - fade-out. At 10000 that limit is 9000, so the ramp
// from 8800 to 9300 goes although it starts earlier; at 9000 the limit is 8000 and the ramp from
// 8000 to 8500 goes too. Loading does not cut: the late point is still there when the length is
// set to 20000.
TEST(Region, ShorterLengthDropsLatePointsAndClampsFades)
{
    const struct {
        int length;
        const char* envelope;
        int fadeOut;
    } cases[] = {
        { 20000, "1000/500@-6 8000/500@-3 8800/500@-1", 1000 }, // longer: nothing goes
        { 10000, "1000/500@-6 8000/500@-3", 1000 }, // equal: the point past length - fade-out goes
        { 9000, "1000/500@-6", 1000 },
        { 500, "none", 500 }, // the envelope goes once empty, the fade-out is clamped
    };
    for (const auto& c : cases) {
        N::Ref<Region> region = Loaded("<Region Length=\"10.000\" FadeIn=\"00.100\" FadeOut=\"01.000\">"
                                       "<Fade Start=\"01.000\" Length=\"00.500\" Gain=\"-6\"/>"
                                       "<Fade Start=\"08.000\" Length=\"00.500\" Gain=\"-3\"/>"
                                       "<Fade Start=\"08.800\" Length=\"00.500\" Gain=\"-1\"/></Region>");
        // The cut is made even when the length does not change, as the 10000 case shows.
        region->SetLength(c.length);
        EXPECT_EQ(Envelope(*region), c.envelope) << c.length;
        EXPECT_EQ(region->GetFadeOut(), c.fadeOut);
        EXPECT_EQ(region->GetFadeIn(), 100);
        // The length property must carry the time type and not be a plain integer, because the
        // type decides how the value is turned into text.
        EXPECT_EQ(Time(0).GetType(), region->GetValue(RegionNames::Length())->GetType());
        EXPECT_EQ(N::Property::ToInt(region->GetValue(RegionNames::Length())), c.length);
    }
}

// Raising the offset skips more of the source at the front, so with true the points move earlier
// by the difference to the old offset and stay on the same sound.
TEST(Region, OffsetMovesTheEnvelopeAndFoldsPointsBeforeTheFadeIn)
{
    N::Ref<Region> region = Loaded("<Region Length=\"10.000\" FadeIn=\"01.000\">"
                                   "<Fade Start=\"01.500\" Length=\"00.200\" Gain=\"-6\"/>"
                                   "<Fade Start=\"05.000\" Length=\"01.000\" Gain=\"-3\"/></Region>");
    // The first ramp straddles the fade-in's end afterwards: it is cut to start there.
    region->SetOffset(600, true);
    // The points moved by 600. The first ramp would run from 900 to 1100, but the fade-in ends at
    // 1000, so the part before that is cut off and 100 ms remain. The second ramp is clear of the
    // fade-in and just moves.
    EXPECT_EQ(Envelope(*region), "1000/100@-6 4400/1000@-3");
    // Later by more than its distance from the fade-in: it folds into the region gain.
    region->SetOffset(1600, true);
    // The move is 1000 this time, from offset 600 to 1600. The first ramp would end at 100, wholly
    // inside the fade-in.
    EXPECT_EQ(Envelope(*region), "3400/1000@-3");
    // The folded point's gain becomes the region's gain, so the level after the fade-in is still
    // -6.
    EXPECT_EQ(region->GetGain(), -6);
    // Without moving, the points stay; a negative offset becomes 0.
    region->SetOffset(-50, false);
    EXPECT_EQ(region->GetOffset(), 0);
}

// With true the points are shifted by the same difference as the region gain, which keeps the
// shape of the envelope. With false the region gain changes alone.
TEST(Region, GainShiftMovesTheEnvelope)
{
    N::Ref<Region> region = Loaded("<Region Length=\"10.000\" Gain=\"-2\">"
                                   "<Fade Start=\"01.000\" Length=\"00.500\" Gain=\"-6\"/>"
                                   "<Fade Start=\"03.000\" Length=\"00.500\" Gain=\"2.05\"/></Region>");
    // From -2 to 0 is a shift of +2, so -6 becomes -4 and 2.05 becomes 4.05.
    region->SetGain(true, 0);
    EXPECT_EQ(region->GetGain(), 0);
    EXPECT_EQ(Envelope(*region), "1000/500@-4 3000/500@4.05");
    // This sets up the next shift: the region gain moves away while both points stay put. Going
    // back to 0 then adds 4.05, which takes -4 to 0.05, below the snapping limit.
    region->SetGain(false, -4.05);
    EXPECT_EQ(Envelope(*region), "1000/500@-4 3000/500@4.05");
    region->SetGain(true, 0); // +4.05: the second point lands near 0 and snaps
    EXPECT_EQ(Envelope(*region), "1000/500@0 3000/500@8.1");
}

// The region's own times round half up: 1001 * 1.5 = 1501.5 gives 1502 and 3 * 1.5 = 4.5 gives 5.
// The points are truncated: 333 * 1.5 = 499.5 gives 499 and 1.5 gives 1.
TEST(Region, ScalingRoundsTimesButTruncatesThePoints)
{
    N::Ref<Region> region = Loaded("<Region Length=\"01.001\" Offset=\"00.300\" FadeIn=\"00.003\">"
                                   "<Fade Start=\"00.333\" Length=\"00.001\"/></Region>");
    region->ScaleTimes(1.5);
    EXPECT_EQ(region->GetLength(), 1502);
    EXPECT_EQ(region->GetOffset(), 450);
    EXPECT_EQ(region->GetFadeIn(), 5);
    EXPECT_EQ(Envelope(*region), "499/1@0");
    EXPECT_EQ(region->GetStart(), 0);

    region = Loaded("<Region Start=\"07.000\" Length=\"01.001\" Offset=\"00.300\">"
                    "<Fade Start=\"00.333\" Length=\"00.001\"/></Region>");
    // With true the times are scaled by new ratio / old ratio, here 2. The start is a place on the
    // timeline, not part of the material, and stays at 7000.
    region->SetRatio(true, 2.0);
    EXPECT_EQ(region->GetRatio(), 2.0);
    EXPECT_EQ(region->GetLength(), 2002);
    EXPECT_EQ(region->GetOffset(), 600);
    EXPECT_EQ(region->GetStart(), 7000);
    EXPECT_EQ(Envelope(*region), "666/2@0");
    region->SetRatio(true, 1.0); // back: 1/2 then 1
    EXPECT_EQ(region->GetLength(), 1001);

    // A ratio must be finite and above 0.1; 0.1 itself is refused. A refused ratio must leave the
    // length alone as well, or ratio and times would no longer match.
    for (double ignored : { 0.1, 0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity() }) {
        region->SetRatio(true, ignored);
        EXPECT_EQ(region->GetRatio(), 1.0) << ignored;
        EXPECT_EQ(region->GetLength(), 1001);
    }
    // With false the length stays as it is even though the ratio is halved.
    region->SetRatio(false, 0.5);
    EXPECT_EQ(region->GetLength(), 1001);
}

// The arguments are the start and length of a span and a reference time. New points take the level
// in force where they are put, so adding them does not change the sound until someone moves a
// gain.
TEST(Region, AddingEnvelopePoints)
{
    // A reference inside the span makes two ramps: up (or down) and back.
    Region region(0, UString("r"), 10000, 0);
    // The first ramp starts where the span starts and the second ends where the span ends: 1500 +
    // 100 = 1000 + 600. The reference 1300 lies between them, so the answer is the first point,
    // which governs that stretch.
    Fade* point = region.AddEnvelopePoint(1000, 600, 1300);
    ASSERT_TRUE(point);
    EXPECT_EQ(Envelope(region), "1000/100@0 1500/100@0");
    EXPECT_EQ(point, (*region.GetEnvelope())[0].get());

    Region wide(0, UString("r"), 100000, 0);
    wide.SetGain(false, -2);
    wide.AddEnvelopePoint(1000, 30000, 5000);
    // The same layout on a long span: 28500 + 2500 = 1000 + 30000. Both ramps hold the region gain
    // of -2.
    EXPECT_EQ(Envelope(wide), "1000/2500@-2 28500/2500@-2");

    // A point already starting there adds nothing; the answer is the point governing the
    // reference.
    EXPECT_EQ(region.AddEnvelopePoint(1000, 50, 1200), (*region.GetEnvelope())[0].get());
    // The reference 1800 lies after the second point's start, so that point is returned and the
    // list stays as it is.
    EXPECT_EQ(region.AddEnvelopePoint(1500, 50, 1800), (*region.GetEnvelope())[1].get());
    EXPECT_EQ(Envelope(region), "1000/100@0 1500/100@0");

    // After the last point: it starts at the level the last one reached.
    (*region.GetEnvelope())[1]->SetGain(-8);
    // The reference 6000 lies outside the span from 5000 to 5200, so there is a single ramp and no
    // return.
    Fade* late = region.AddEnvelopePoint(5000, 200, 6000);
    ASSERT_TRUE(late);
    EXPECT_EQ(Envelope(region), "1000/100@0 1500/100@-8 5000/200@-8");
    // Before the first point and not reaching it.
    Fade* early = region.AddEnvelopePoint(200, 300, 100);
    EXPECT_EQ(early, nullptr); // the reference lies before it: the region gain governs
    // The point was added although the call returned null. A null answer therefore does not mean
    // that nothing changed.
    EXPECT_EQ(Envelope(region), "200/300@0 1000/100@0 1500/100@-8 5000/200@-8");
    // Overlapping an existing ramp is refused.
    EXPECT_EQ(region.AddEnvelopePoint(1050, 100, 1060), nullptr);
    // Past length - fade-out: nothing.
    region.SetFadeOut(1000);
    // The limit is 10000 - 1000 = 9000, and the new point would start at 9500.
    EXPECT_EQ(region.AddEnvelopePoint(9500, 100, 9600), nullptr);
    EXPECT_EQ(Envelope(region), "200/300@0 1000/100@0 1500/100@-8 5000/200@-8");
}

TEST(Region, APointEndingWhereTheOnlyPointStartsIsRefused)
{
    // It cannot go behind that point without breaking the time order.
    Region region(0, UString("r"), 10000, 0);
    region.AddEnvelopePointWithGain(2000, 500, -6);
    // The span ends at 1500 + 500 = 2000, exactly where the existing point starts. Touching it is
    // already too close.
    EXPECT_EQ(region.AddEnvelopePoint(1500, 500, 1600), nullptr);
    EXPECT_EQ(Envelope(region), "2000/500@-6");
    // With room before it, the point goes in front.
    EXPECT_TRUE(region.AddEnvelopePoint(1000, 400, 1500));
    EXPECT_EQ(Envelope(region), "1000/400@0 2000/500@-6");
}

// Removing a point also removes the next one if that would ramp to the level already in force.
// Here the second point goes back to -1, which is the region gain once the duck is gone.
TEST(Region, RemovingEnvelopePoints)
{
    // A duck: down and back to the region gain. Removing the first takes the return along.
    N::Ref<Region> region = Loaded("<Region Length=\"10.000\" Gain=\"-1\">"
                                   "<Fade Start=\"01.000\" Length=\"00.100\" Gain=\"-10\"/>"
                                   "<Fade Start=\"03.000\" Length=\"00.100\" Gain=\"-1\"/></Region>");
    Fade* first = (*region->GetEnvelope())[0].get();
    EXPECT_TRUE(region->RemoveEnvelopePoint(first));
    // Once the last point is gone the envelope itself is dropped, so callers must be ready for a
    // null envelope. The pointer in first must not be used after the removal.
    EXPECT_EQ(Envelope(*region), "none");
    Fade stranger(0, 0, 0);
    EXPECT_FALSE(region->RemoveEnvelopePoint(&stranger));

    region = Loaded("<Region Length=\"10.000\"><Fade Start=\"01.000\" Gain=\"-10\"/>"
                    "<Fade Start=\"03.000\" Gain=\"-4\"/><Fade Start=\"05.000\" Gain=\"-10\"/></Region>");
    // Without the middle point the level stays at -10 from the first one on, and the third point
    // asks for -10 as well.
    EXPECT_TRUE(region->RemoveEnvelopePoint((*region->GetEnvelope())[1].get()));
    EXPECT_EQ(Envelope(*region), "1000/0@-10"); // the third would ramp to where the level is

    // The answer tells whether a point was removed. This range touches none, and the last call
    // below finds no envelope at all.
    EXPECT_FALSE(region->RemoveEnvelopeRange(2000, 1000));
    EXPECT_TRUE(region->RemoveEnvelopeRange(0, 10000));
    EXPECT_EQ(Envelope(*region), "none");
    EXPECT_FALSE(region->RemoveEnvelopeRange(0, 10000));
}

// A copy takes the id, source length, gains, ratio, loudness, colour, properties and envelope. The
// flags and the effect chain stay with the original.
TEST_F(RegionXml, CopiesLeaveRecordingFlagsAndEffectsBehind)
{
    AudioFile* file = AddFile(1, "/audio/a.wav", 60000);
    auto* fileCues = new CuePoints();
    fileCues->Add(UString("Intro"), 1000);
    file->SetCuePoints(fileCues);
    // The file holds its own reference by now, so the one from new is given back here. The pointer
    // stays valid through the file and is compared further down.
    fileCues->Release();

    Region region(4, file, 500);
    region.SetId(9);
    region.SetLength(30000);
    region.SetClipGain(2);
    region.SetRatio(false, 1.5);
    region.SetLoudness(-20);
    region.SetFlags(kRegionReverse);
    region.SetColour(77);
    region.SetValue(RegionNames::IsMusic(), N::GetTrue());
    region.AddEnvelopePointWithGain(100, 10, -3);
    N::Ref<PluginCollection> chain(new PluginCollection);
    // The temporary reference ends with this statement, so the chain has to hold one of its own.
    chain->Add(N::Ref<Plugin>(new Plugin).get());
    region.SetEffects(chain.get());

    N::Ref<Region> copy(region.Clone(false));
    // Equality does not look at flags or effects: both differ between the two regions here.
    EXPECT_TRUE(copy->IsEqual(region));
    EXPECT_EQ(copy->GetType(), GetRegionType());
    EXPECT_EQ(copy->GetId(), 9);
    EXPECT_EQ(copy->GetSourceLength(), 60000);
    EXPECT_EQ(copy->GetClipGain(), 2);
    EXPECT_EQ(copy->GetRatio(), 1.5);
    EXPECT_EQ(copy->GetLoudness(), -20);
    EXPECT_EQ(copy->GetFlags(), 0u);
    EXPECT_FALSE(copy->HasFlag(kRegionReverse));
    EXPECT_EQ(copy->GetEffects(), nullptr);
    EXPECT_EQ(copy->GetColour(), 77);
    EXPECT_TRUE(N::Property::ToBool(copy->GetLocalValue(RegionNames::IsMusic())));
    // GetLocalValue answers just for what was set on the region itself. This property was not set
    // on the original, so the copy must not gain one.
    EXPECT_EQ(copy->GetLocalValue(RegionNames::UseTranscription()), nullptr);
    // The points are copied, not shared; otherwise changing a gain in the copy would change the
    // original too.
    EXPECT_NE((*copy->GetEnvelope())[0].get(), (*region.GetEnvelope())[0].get());
    ASSERT_TRUE(copy->GetCuePoints());
    // Each region places cue points for its own span and so needs its own object, but both draw on
    // the file's list as their source.
    EXPECT_NE(copy->GetCuePoints(), region.GetCuePoints());
    EXPECT_EQ(copy->GetCuePoints()->GetSource(), fileCues);
    ASSERT_EQ(copy->GetCuePoints()->GetCount(), 1u);
    EXPECT_EQ(copy->GetCuePoints()->GetList()[0]->GetTime(), 2000); // 1000 ms stretched by 1.5, from 500
    EXPECT_EQ(file->GetCount(), 3u); // the pool, the region and its copy

    // The type's clone goes through the region's own copy.
    N::Ref<N::Element> cloned(N::Element::Clone(&region));
    auto* clonedRegion = dynamic_cast<Region*>(cloned.get());
    ASSERT_TRUE(clonedRegion);
    EXPECT_TRUE(clonedRegion->IsEqual(region));
}

// Assignment keeps the target's id, source length, flags and effects, and takes over the file,
// name, colour, envelope and properties. The regions still count as equal, so equality leaves out
// the id and source length too.
TEST_F(RegionXml, AssignmentKeepsIdentityAndTakesTheRest)
{
    AudioFile* first = AddFile(1, "/audio/a.wav", 60000);
    AudioFile* second = AddFile(2, "/audio/b.wav", 20000);
    auto* cues = new CuePoints();
    cues->Add(UString("B"), 3000);
    second->SetCuePoints(cues);
    cues->Release();

    Region target(1, first, 0);
    target.SetId(5);
    target.SetFlags(kRegionTape);
    N::Ref<PluginCollection> chain(new PluginCollection);
    target.SetEffects(chain.get());
    target.SetColour(4);

    Region source(3, second, 8000);
    source.SetOffset(1000, false);
    source.SetName(UString("Other"));
    source.SetValue(RegionNames::UseTranscription(), N::GetFalse());
    source.AddEnvelopePointWithGain(500, 100, -2);

    target = source;
    EXPECT_TRUE(target.IsEqual(source));
    EXPECT_EQ(N::Property::ToString(target.GetValue(N::Names::Name())), "Other");
    EXPECT_EQ(target.GetId(), 5);
    EXPECT_EQ(target.GetSourceLength(), 60000);
    EXPECT_EQ(target.GetFlags(), uint32_t(kRegionTape));
    EXPECT_EQ(target.GetEffects(), chain.get());
    // The source's default colour replaces the 4 set above: assignment copies defaults as well and
    // does not merge.
    EXPECT_EQ(target.GetColour(), 0);
    EXPECT_FALSE(N::Property::ToBool(target.GetValue(RegionNames::UseTranscription())));
    EXPECT_EQ(target.GetLocalValue(RegionNames::IsMusic()), nullptr);
    // The cue points now show the new file's points for the new span.
    ASSERT_TRUE(target.GetCuePoints());
    ASSERT_EQ(target.GetCuePoints()->GetCount(), 1u);
    // Start 8000 + cue time 3000 - offset 1000 = 10000, at ratio 1.
    EXPECT_EQ(target.GetCuePoints()->GetList()[0]->GetTime(), 10000);
    // The target has let go of its old file, and the pool holds the one remaining reference.
    EXPECT_EQ(first->GetCount(), 1u);
}

// HasFlag asks whether at least one bit of the mask is set, not all of them: Tape or Reverse
// answers true with just Tape set. With no flags set, even a full mask answers false.
TEST(Region, FlagsAndRecording)
{
    Region region(0, UString("r"), 1000, 0);
    EXPECT_FALSE(region.HasFlag(~0u));
    region.ChangeFlags(kRegionTape | kRegionEffects, true);
    EXPECT_EQ(region.GetFlags(), uint32_t(kRegionTape | kRegionEffects));
    // The names come in the flag type's own order, not in the order of the mask passed in.
    EXPECT_EQ(N::Property::ToString(region.GetLocalValue(RegionNames::Flags())), "Effects, Tape");
    EXPECT_TRUE(region.HasFlag(kRegionTape | kRegionReverse));
    region.ChangeFlags(kRegionTape, false);
    EXPECT_EQ(region.GetFlags(), uint32_t(kRegionEffects));
    region.ChangeFlags(kRegionEffects, false);
    // When the last flag goes the property is removed, not kept as 0, so nothing is left to be
    // written.
    EXPECT_EQ(region.GetLocalValue(RegionNames::Flags()), nullptr);

    region.SetFlags(kRegionTape);
    // Starting a recording replaces the flags, so Tape is lost here, and stopping leaves none at
    // all. A caller that needs the earlier flags has to save them first.
    region.SetRecording(true);
    EXPECT_TRUE(region.IsRecording());
    EXPECT_EQ(region.GetFlags(), uint32_t(kRegionRecord));
    region.SetRecording(false);
    EXPECT_FALSE(region.IsRecording());
    EXPECT_EQ(region.GetLocalValue(RegionNames::Flags()), nullptr);

    // Known names are taken and the unknown one is skipped, without losing the rest of the list.
    N::Ref<Region> read = Loaded("<Region Flags=\"Grouped, Record, Nonsense\"/>");
    EXPECT_EQ(read->GetFlags(), uint32_t(kRegionGrouped | kRegionRecord));
    EXPECT_EQ(N::PropertyType::FindType(UString("RegionFlags")), GetRegionFlagsType());
    EXPECT_EQ(N::PropertyType::FindType(UString("Region")), GetRegionType());
}

// A cue lies at start + cue time * ratio - offset, and is listed if that falls inside the region.
// Changing the offset, length, start or ratio places the cues again.
TEST_F(RegionXml, CuePointsFollowTheSpan)
{
    AudioFile* file = AddFile(1, "/audio/a.wav", 60000);
    auto* cues = new CuePoints();
    cues->Add(UString("Intro"), 1000);
    cues->Add(UString("Outro"), 3000);
    file->SetCuePoints(cues);
    cues->Release();

    Region region(0, file, 60000);
    // The region is captured by reference, so each call reads the cues as they are at that moment.
    // Each time is followed by a blank, hence the blank at the end of the expected texts.
    auto times = [&region] {
        std::string out;
        for (const Marker* cue : region.GetCuePoints()->GetList())
            out += std::to_string(cue->GetTime()) + " ";
        return out;
    };
    EXPECT_EQ(times(), "61000 63000 ");
    region.SetOffset(500, false);
    region.SetLength(2000);
    // The region now covers 500 to 2500 of the file. Intro lands at 60000 + 1000 - 500, and Outro
    // at 3000 is out of reach.
    EXPECT_EQ(times(), "60500 ");
    region.SetStart(10000);
    EXPECT_EQ(times(), "10500 ");
    region.SetRatio(false, 2.0); // the file's 1000 ms lie at 2000 stretched
    // 10000 + 1000 * 2 - 500 = 11500.
    EXPECT_EQ(times(), "11500 ");
    region.SetRatio(false, 1.0);
    region.SetRecording(true);
    region.SetLength(5000); // not placed again while recording
    // With 5000 ms the region would reach Outro as well, at 12500. That it is missing shows that
    // the cues were left alone.
    EXPECT_EQ(times(), "10500 ");
    region.SetRecording(false);

    N::Ref<Region> read
        = Loaded("<Region Ref=\"1\" Start=\"01:00.000\" Length=\"02.000\" Offset=\"00.500\"/>");
    ASSERT_TRUE(read->GetCuePoints());
    ASSERT_EQ(read->GetCuePoints()->GetCount(), 1u);
    // Loading places the cues too: 60000 + 1000 - 500. The loaded region ends at 2500 in the file,
    // before Outro.
    EXPECT_EQ(read->GetCuePoints()->GetList()[0]->GetTime(), 60500);

    auto* own = new CuePoints();
    read->SetCuePoints(own, true);
    EXPECT_EQ(read->GetCuePoints(), own);
    read->SetCuePoints(nullptr, false);
    EXPECT_EQ(read->GetCuePoints(), nullptr);
}

// A Ref that the pool does not know is no error: the file stays null and the rest is read as
// usual. Blanks at the end of the name are trimmed.
TEST_F(RegionXml, AMissingFileLeavesTheRegionWithoutOne)
{
    N::Ref<Region> read = Loaded("<Region Ref=\"99\" Name=\"Lost  \" Length=\"-1\"/>", 4);
    EXPECT_EQ(read->GetFile(), nullptr);
    EXPECT_EQ(read->GetName(), "Lost");
    EXPECT_EQ(read->GetTrack(), 4);
    // A length of -1 means the whole source, so length and source length must agree even when
    // there is no file to measure.
    EXPECT_EQ(read->GetLength(), read->GetSourceLength());
    AddFile(99, "/audio/found.wav", 12345);
    // "00.-01" is the time text of -1: the length of the whole file.
    read = Loaded("<Region Ref=\"99\" Length=\"00.-01\" Track=\"6\"/>", 4);
    EXPECT_EQ(read->GetLength(), 12345);
    EXPECT_EQ(read->GetTrack(), 6);
}

// An empty chain leaves no trace in the XML, so a region that had one comes back with none.
TEST_F(RegionXml, EffectChainsAreWrittenWhenTheyHoldAPlugin)
{
    Region region(0, UString("r"), 1000, 0);
    N::Ref<PluginCollection> chain(new PluginCollection);
    region.SetEffects(chain.get());
    EXPECT_EQ(Saved(region), "<Region Name=\"r\" Length=\"01.000\"/>");

    chain->Add(N::Ref<Plugin>(new Plugin).get());
    // The element is kept here and not dumped to text, so that the second region can be read
    // straight from it.
    auto element = NewElement("Region");
    region.Save(element.get(), false, nullptr);
    ASSERT_TRUE(element->GetChildren());
    EXPECT_EQ(element->GetChildren()->GetName(), "Plugins");
    N::Ref<Region> read(new Region(0, element.get()));
    ASSERT_TRUE(read->GetEffects());
    EXPECT_EQ(read->GetEffects()->GetCount(), 1u);
    EXPECT_TRUE(dynamic_cast<Plugin*>(read->GetEffects()->Item(0)));
}

TEST(Region, WaveBrushIsInvalidatedThroughTheHook)
{
    // A static can be used in the hook's lambda without a capture. It is set to 0 on each run,
    // because it would otherwise keep its count when the test is repeated in one process.
    static int resets;
    resets = 0;
    GetRegionHooks().ResetWaveBrush = [](N::Element*) { ++resets; };
    Region region(0, UString("r"), 10000, 0);
    // Without a brush there is nothing to invalidate, and the answer is null.
    EXPECT_EQ(region.InvalidateWaveBrush(), nullptr);
    N::Ref<N::Element> brush(new N::Element(N::GetElementType()));
    region.SetValue(RegionNames::WaveBrush(), brush.get());
    EXPECT_EQ(region.InvalidateWaveBrush(), brush.get());
    region.AddEnvelopePoint(100, 100, 500);
    // One reset comes from the direct call and one from the added point, because a changed
    // envelope makes the drawn wave out of date.
    EXPECT_EQ(resets, 2);
    // The hooks are shared by the whole process, so later tests must not find this lambda still in
    // place.
    GetRegionHooks().ResetWaveBrush = nullptr;
}

// The transcript holds the words of the file that lie in the region's span. Their times stay file
// times and are not moved to the region's start.
TEST_F(RegionXml, TranscriptsAreCroppedToTheRegion)
{
    AudioFile* file = AddFile(1, "/audio/talk.wav", 60000);
    SetFileTranscript(file,
        MakeFileTranscript({ { "alpha", 0.0, 0.5, "S1" }, { "beta", 1.0, 0.5 }, { "gamma", 2.0, 0.5, "S2" },
                               { "delta", 3.0, 0.5 } },
            3));
    // The flag is lowered first, so that finding it raised shows that making a region on a
    // transcribed file did it.
    TranscriptsChanged() = false;
    Region region(0, file, 0);
    EXPECT_TRUE(TranscriptsChanged());
    EXPECT_TRUE(region.HasTranscription());
    region.SetOffset(900, false);
    region.SetLength(1700);

    Transcription* transcript = region.GetTranscription();
    ASSERT_TRUE(transcript);
    // The region covers 900 to 2600 of the file. alpha ends at 500 and delta starts at 3000, so
    // both fall outside.
    EXPECT_EQ(Words(transcript), "beta@1000 gamma@2000");
    EXPECT_EQ(Text(transcript), "beta gamma "); // untimed items after the last word stay
    EXPECT_EQ(N::Property::ToInt(transcript->GetValue(Transcription::RevisionName())), 3);
    // Asking again without a change gives the same object, not a new crop.
    EXPECT_EQ(region.GetTranscription(), transcript);
    // The first word names the speaker of the turn it lies in.
    N::Collection* items = Transcription::GetItems(transcript);
    // beta has no speaker of its own. S1 was named on alpha, which has been cropped away, so it
    // has to be carried over to the first word that is left.
    EXPECT_EQ(N::Property::ToString(static_cast<N::Element*>(items->Item(0))->GetValue(UString("sp"))), "S1");

    // A new span is cropped again into the same transcript.
    TranscriptsChanged() = false;
    region.SetOffset(1900, false);
    EXPECT_TRUE(TranscriptsChanged());
    EXPECT_EQ(region.GetTranscription(), transcript);
    // The region now covers 1900 to 3600. The object is the same as before but its words have
    // changed, so a holder of the pointer sees the new crop.
    EXPECT_EQ(Words(transcript), "gamma@2000 delta@3000");
    // Stretched twice: the file span is half as long.
    region.SetRatio(true, 2.0);
    // The offset scales from 1900 to 3800 and the length from 1700 to 3400. Divided by the ratio
    // of 2 that is again 1900 to 3600 of the file, so the words below are the same.
    EXPECT_EQ(region.GetOffset(), 3800);
    region.InvalidateTranscription();
    EXPECT_EQ(Words(region.GetTranscription()), "gamma@2000 delta@3000");

    // Off or reversed: none.
    region.SetFlags(kRegionReverse);
    EXPECT_EQ(region.GetTranscription(), nullptr);
    region.SetFlags(0);
    region.SetValue(RegionNames::UseTranscription(), N::GetFalse());
    EXPECT_EQ(region.GetTranscription(), nullptr);
    // Setting null takes the property away again, and the transcript is back on by default.
    region.SetValue(RegionNames::UseTranscription(), N::GetNull());

    // Another file transcript: a new one.
    SetFileTranscript(file, MakeFileTranscript({ { "omega", 2.0, 0.5 } }, 0));
    // The region notices by itself that the file has another transcript; no call to invalidate is
    // needed. omega at 2000 lies inside the span from 1900 to 3600.
    Transcription* other = region.GetTranscription();
    ASSERT_TRUE(other);
    EXPECT_EQ(Words(other), "omega@2000");
    EXPECT_EQ(N::Property::ToInt(other->GetValue(Transcription::RevisionName())), 1);

    Region plain(0, UString("r"), 1000, 0);
    EXPECT_FALSE(plain.HasTranscription());
    EXPECT_EQ(plain.GetTranscription(), nullptr);
}

// Sorting is by start and keeps the order of equal starts: a and c both start at 3000, and a stays
// in front. The track plays no part, so comparing those two by start gives 0.
TEST(Region, SortsAndComparesRegions)
{
    N::Ref<Region> a(new Region(2, UString("a"), 100, 3000));
    N::Ref<Region> b(new Region(1, UString("b"), 100, 1000));
    N::Ref<Region> c(new Region(3, UString("c"), 100, 3000));
    Region::List list { a.get(), b.get(), c.get() };
    SortRegionsByStart(list);
    EXPECT_EQ(list, (Region::List { b.get(), a.get(), c.get() }));
    EXPECT_EQ(CompareRegionsByStart(a.get(), c.get()), 0);
    EXPECT_EQ(CompareRegionsByTrack(a.get(), b.get()), 1);
    EXPECT_EQ(CompareRegionsByTrack(b.get(), c.get()), -1);

    RegionGroup group;
    // GetRegions gives access to the group's own list, so adding to it changes the group itself,
    // as Contains shows.
    group.GetRegions().push_back(a.get());
    EXPECT_TRUE(group.Contains(a.get()));
    EXPECT_FALSE(group.Contains(b.get()));
}
