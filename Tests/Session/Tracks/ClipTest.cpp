// Clips: widening by their regions, the clip XML form with and without track numbers, lone
// regions, blocks, copies, comparisons and the transcript text.
#include "RegionTestSupport.h"

#include "Session/Tracks/Clip.h"
#include "Session/Tracks/VRegion.h"

#include <climits>

using namespace RegionTest;

namespace {

using ClipTest = PoolFixture;

// Saves into a fresh element each time, so two results can be compared as text. A failed save is
// reported but the markup is still returned.
std::string Saved(Clip& clip)
{
    auto element = NewElement("Clip");
    EXPECT_TRUE(clip.Save(element.get()));
    return Dump(element.get());
}

// The parsed document is destroyed on return, so the clip must not depend on its nodes afterwards.
N::Ref<Clip> Loaded(const std::string& markup)
{
    auto document = Parse(markup);
    return N::Ref<Clip>(new Clip(document->GetRoot()));
}

// Takes start before length, whereas the Region constructor wants length before start. The region
// has no pool file.
Region* Plain(int track, const char* name, int start, int length)
{
    return new Region(track, UString(name), length, start);
}

} // namespace

TEST_F(ClipTest, AddingRegionsWidensTheClip)
{
    Clip clip;
    EXPECT_TRUE(clip.IsEmpty());
    // An empty clip has the highest possible track number, so the track of the first region added
    // is lower and replaces it; a start of -1 stands for no start yet.
    EXPECT_EQ(clip.GetTrack(), INT32_MAX);
    EXPECT_EQ(clip.GetStart(), -1);
    EXPECT_EQ(clip.GetType(), GetClipType());

    EXPECT_TRUE(clip.AddRegion(Plain(3, "first  ", 5000, 1000)));
    EXPECT_EQ(clip.GetTrack(), 3);
    EXPECT_EQ(clip.GetStart(), 5000);
    EXPECT_EQ(clip.GetLength(), 1000);
    // The clip is named after the first region added, without its trailing blanks; the region
    // itself keeps them, as checked below.
    EXPECT_EQ(clip.GetName(), "first");
    clip.AddRegion(Plain(1, "second", 2000, 500));
    EXPECT_EQ(clip.GetTrack(), 1);
    EXPECT_EQ(clip.GetStart(), 2000);
    // The end stays at 5000 + 1000 = 6000 while the start moves to 2000, which gives 4000. The
    // second region ends at 2500 and does not matter here.
    EXPECT_EQ(clip.GetLength(), 4000);
    EXPECT_EQ(clip.GetSourceLength(), 4000);
    EXPECT_EQ(clip.GetName(), "first");
    clip.AddRegion(Plain(2, "third", 5500, 2000));
    // The third region ends at 5500 + 2000 = 7500, and 7500 - 2000 = 5500.
    EXPECT_EQ(clip.GetLength(), 5500);
    // First means first added, not earliest: the region at 2000 ms was added after this one.
    EXPECT_EQ(clip.GetFirstRegion()->GetName(), "first  ");
    EXPECT_EQ(clip.GetLastRegion()->GetName(), "third");

    int low = 0;
    int high = 0;
    // The span counts both ends, 3 - 1 + 1 = 3. For the empty clip below it is 0, and low and high
    // are still written, with low above high.
    EXPECT_EQ(clip.GetTrackSpan(&low, &high), 3);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);
    Clip empty;
    EXPECT_EQ(empty.GetTrackSpan(&low, &high), 0);
    EXPECT_EQ(low, INT32_MAX);
    EXPECT_EQ(high, -2);
    EXPECT_EQ(empty.GetFirstRegion(), nullptr);
}

TEST_F(ClipTest, OneTrackIsWrittenWithoutTrackNumbers)
{
    Clip clip;
    clip.AddRegion(Plain(2, "a", 1000, 500));
    clip.AddRegion(Plain(2, "b", 3000, 500));
    const std::string written = Saved(clip);
    // Both regions share a track, so neither they nor the clip get a Track attribute. The clip
    // runs from 1000 to 3500, hence a length of 02.500.
    EXPECT_EQ(written,
        "<Clip Name=\"a\" Start=\"01.000\" Length=\"02.500\">"
        "<Region Name=\"a\" Start=\"01.000\" Length=\"00.500\"/>"
        "<Region Name=\"b\" Start=\"03.000\" Length=\"00.500\"/></Clip>");
    N::Ref<Clip> read = Loaded(written);
    // The track number 2 is lost in this form: everything reads back as -1, and saving that gives
    // the same text again.
    EXPECT_EQ(read->GetTrack(), -1);
    ASSERT_EQ(read->GetRegions().size(), 2u);
    EXPECT_EQ(read->GetRegions()[0]->GetTrack(), -1);
    EXPECT_EQ(read->GetRegions()[1]->GetTrack(), -1);
    EXPECT_EQ(read->GetStart(), 1000);
    EXPECT_EQ(read->GetLength(), 2500);
    EXPECT_EQ(Saved(*read), written);
}

TEST_F(ClipTest, SeveralTracksRoundTripWithTheirNumbers)
{
    AudioFile* file = AddFile(4, "/audio/a.wav", 60000);
    Clip clip;
    auto* onFile = new Region(3, file, 5000);
    onFile->SetLength(1000);
    onFile->SetGain(false, -4);
    onFile->AddEnvelopePointWithGain(100, 50, -8);
    clip.AddRegion(onFile);
    // Length comes before start here as well: 500 ms long at 2000 ms.
    auto* merged = new VRegion(1, UString("merged"), 500, 2000);
    merged->AddRegion(Plain(-1, "inner", 0, 500));
    clip.AddRegion(merged);
    clip.SetGrouped(true);

    const std::string written = Saved(clip);
    // The clip takes the lowest track, 1, and the name of the region added first. It runs from
    // 2000 to the file region's end at 6000, so 04.000. The inner region has track -1 and start 0,
    // and neither is written.
    EXPECT_EQ(written,
        "<Clip Track=\"1\" Name=\"a\" Start=\"02.000\" Length=\"04.000\" Flags=\"Grouped\">"
        "<Region Ref=\"4\" Track=\"3\" Name=\"a\" Start=\"05.000\" Length=\"01.000\" Gain=\"-4.0\">"
        "<Fade Start=\"00.100\" Length=\"00.050\" Gain=\"-8\"/></Region>"
        "<VRegion Track=\"1\" Name=\"merged\" Start=\"02.000\" Length=\"00.500\">"
        "<Region Id=\"1\" Name=\"inner\" Length=\"00.500\"/></VRegion></Clip>");

    // The save numbered the inner region in the shared table. Resetting it makes the read start
    // from an empty table, as in a new session.
    VRegion::ResetSharedRegions();
    N::Ref<Clip> read = Loaded(written);
    EXPECT_TRUE(read->IsEqual(clip));
    EXPECT_TRUE(read->IsGrouped());
    EXPECT_TRUE(read->HasFlag(kRegionGrouped));
    EXPECT_EQ(read->GetTrack(), 1);
    EXPECT_EQ(read->GetFile(), nullptr);
    ASSERT_EQ(read->GetRegions().size(), 2u);
    // Ref is looked up in the current pool, so the region gets the very file object added above,
    // not a second one.
    EXPECT_EQ(read->GetRegions()[0]->GetFile(), file);
    auto* readMerged = dynamic_cast<VRegion*>(read->GetRegions()[1]);
    ASSERT_TRUE(readMerged);
    ASSERT_EQ(readMerged->GetRegions().size(), 1u);
    EXPECT_EQ(readMerged->GetRegions()[0]->GetName(), "inner");
    // Without this reset the numbering would not start from 1 again, and the Id in the text could
    // differ.
    VRegion::ResetSharedRegions();
    EXPECT_EQ(Saved(*read), written);
}

TEST_F(ClipTest, ALoneElementReadsAsAClipOfOneRegion)
{
    AudioFile* file = AddFile(1, "/audio/solo.wav", 60000);
    // With no child elements, the attributes of the Clip element itself describe its single
    // region.
    N::Ref<Clip> read
        = Loaded("<Clip Ref=\"1\" Name=\"Solo\" Start=\"01.000\" Length=\"02.000\" Offset=\"00.500\" "
                 "Gain=\"-2.0\"/>");
    ASSERT_EQ(read->GetRegions().size(), 1u);
    Region* region = read->GetRegions()[0];
    EXPECT_EQ(region->GetType(), GetRegionType());
    EXPECT_EQ(region->GetFile(), file);
    EXPECT_EQ(region->GetName(), "Solo");
    EXPECT_EQ(region->GetStart(), 1000);
    EXPECT_EQ(region->GetLength(), 2000);
    EXPECT_EQ(region->GetOffset(), 500);
    EXPECT_EQ(region->GetGain(), -2);
    // The file belongs to the region alone; the clip takes only the position and length.
    EXPECT_EQ(read->GetFile(), nullptr);
    EXPECT_EQ(read->GetStart(), 1000);
    EXPECT_EQ(read->GetLength(), 2000);
    EXPECT_EQ(file->GetCount(), 2u); // the pool and the one region
}

TEST_F(ClipTest, BlocksAndModes)
{
    N::Ref<Clip> read = Loaded("<Clip Flags=\"Block\" Start=\"01.000\" Length=\"02.000\"/>");
    EXPECT_TRUE(read->IsBlock());
    EXPECT_FALSE(read->IsGrouped());
    // Block is accepted in Flags when reading but written as Mode. The region made from the lone
    // element now appears as a child.
    EXPECT_EQ(Saved(*read),
        "<Clip Start=\"01.000\" Length=\"02.000\" Mode=\"Block\">"
        "<Region Start=\"01.000\" Length=\"02.000\"/></Clip>");
    read = Loaded("<Clip Mode=\"block\" Start=\"01.000\"/>");
    EXPECT_FALSE(read->IsBlock()); // the text must be exactly "Block"

    Clip span;
    // The arguments are start, end, track and mode, so the length is 5000 - 1000 = 4000 without
    // any region being added.
    span.SetSpan(1000, 5000, 2, 1);
    EXPECT_TRUE(span.IsBlock());
    EXPECT_EQ(span.GetMode(), 1);
    EXPECT_EQ(span.GetStart(), 1000);
    EXPECT_EQ(span.GetLength(), 4000);
    EXPECT_EQ(span.GetTrack(), 2);
    EXPECT_EQ(span.GetSourceLength(), 4000);
    EXPECT_TRUE(span.Clear());
    EXPECT_EQ(span.GetMode(), 1); // kept by Clear
    // The mode alone does not make a block: it is still 1 here, but the span is gone.
    EXPECT_FALSE(span.IsBlock());
    span.SetSpan(-1, 5000, 2, 0);
    // A negative start gives length 0 rather than 5001.
    EXPECT_EQ(span.GetLength(), 0);
}

TEST_F(ClipTest, ClearingEmptiesTheClip)
{
    Clip clip;
    // Clear tells whether there was anything to clear, so an empty clip gives false.
    EXPECT_FALSE(clip.Clear());
    EXPECT_TRUE(clip.IsEmpty());
    clip.AddRegion(Plain(1, "a", 0, 100));
    clip.SetGrouped(true);
    N::Ref<RegionGroup> group(new RegionGroup);
    clip.GetGroups().push_back(group);
    EXPECT_TRUE(clip.Clear());
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_TRUE(clip.GetRegions().empty());
    EXPECT_FALSE(clip.IsGrouped());
    EXPECT_FALSE(clip.HasFlag(kRegionGrouped));
    EXPECT_TRUE(clip.GetName().IsEmpty());
    EXPECT_EQ(clip.GetTrack(), INT32_MAX);
    // Groups are not part of what Clear removes; the one added above is still there.
    EXPECT_EQ(clip.GetGroups().size(), 1u);
}

TEST_F(ClipTest, ClonesCopyTheRegionsButNotTheGroups)
{
    Clip clip;
    Region* plain = Plain(2, "a", 1000, 500);
    clip.AddRegion(plain);
    auto* merged = new VRegion(4, UString("m"), 500, 3000);
    Region* inner = Plain(-1, "inner", 0, 500);
    merged->AddRegion(inner);
    clip.AddRegion(merged);
    clip.SetGrouped(true);
    clip.SetColour(9);
    N::Ref<RegionGroup> group(new RegionGroup);
    group->GetRegions().push_back(plain);
    clip.GetGroups().push_back(group);
    EXPECT_EQ(clip.FindGroupOf(plain), group.get());
    EXPECT_EQ(clip.FindGroupOf(merged), nullptr);

    N::Ref<Clip> copy(clip.Clone(false));
    // Equality holds although the copy lacks the colour and the groups, as checked below, so
    // neither takes part in the comparison.
    EXPECT_TRUE(copy->IsEqual(clip));
    EXPECT_EQ(copy->GetType(), GetClipType());
    EXPECT_EQ(copy->GetName(), "a");
    EXPECT_EQ(copy->GetTrack(), 2);
    EXPECT_EQ(copy->GetStart(), 1000);
    // From 1000 to the merged region's end at 3000 + 500 = 3500.
    EXPECT_EQ(copy->GetLength(), 2500);
    EXPECT_TRUE(copy->IsGrouped());
    EXPECT_TRUE(copy->HasFlag(kRegionGrouped));
    EXPECT_EQ(copy->GetColour(), 0);
    EXPECT_TRUE(copy->GetGroups().empty());
    ASSERT_EQ(copy->GetRegions().size(), 2u);
    EXPECT_NE(copy->GetRegions()[0], plain);
    auto* copiedMerged = dynamic_cast<VRegion*>(copy->GetRegions()[1]);
    ASSERT_TRUE(copiedMerged);
    EXPECT_NE(copiedMerged, merged);
    // The merged region is a new object but points to the same inner region, so changing that one
    // through the copy changes it in the original too.
    EXPECT_EQ(copiedMerged->GetRegions()[0], inner); // sub-regions are shared

    Clip assigned;
    assigned.AddRegion(Plain(0, "old", 0, 100));
    N::Ref<RegionGroup> own(new RegionGroup);
    assigned.GetGroups().push_back(own);
    assigned = clip;
    EXPECT_TRUE(assigned.IsEqual(clip));
    EXPECT_EQ(assigned.GetName(), "a");
    // Assignment replaces the regions and the name, but the target keeps its own groups and takes
    // none from the source.
    EXPECT_EQ(assigned.GetGroups().size(), 1u);
    EXPECT_EQ(assigned.GetGroups()[0].get(), own.get());

    // Through the type, as element copies are made.
    N::Ref<N::Element> typed(N::Element::Clone(&clip));
    auto* typedClip = dynamic_cast<Clip*>(typed.get());
    ASSERT_TRUE(typedClip);
    EXPECT_TRUE(typedClip->IsEqual(clip));
    // The type is found by its registered name, and the object it makes is a clip without regions.
    N::Ref<N::Property> made(N::PropertyType::CreateByName(UString("Clip")));
    auto* madeClip = dynamic_cast<Clip*>(made.get());
    ASSERT_TRUE(madeClip);
    EXPECT_TRUE(madeClip->IsEmpty());
}

TEST_F(ClipTest, EqualityComparesRegionsModeAndGrouping)
{
    Clip a;
    a.AddRegion(Plain(1, "x", 0, 100));
    Clip b;
    b.AddRegion(Plain(1, "x", 0, 100));
    EXPECT_TRUE(a.IsEqual(b));
    b.SetGrouped(true);
    EXPECT_FALSE(a.IsEqual(b));
    // Each difference is undone before the next one is tried, so every check depends on one
    // property only.
    b.SetGrouped(false);
    b.GetRegions()[0]->SetMuted(true);
    EXPECT_FALSE(a.IsEqual(b));
    b.GetRegions()[0]->SetMuted(false);
    b.GetRegions()[0]->SetClipGain(3); // not compared
    EXPECT_TRUE(a.IsEqual(b));
    // The first regions match again, so the extra region is what makes the clips differ.
    b.AddRegion(Plain(1, "y", 200, 100));
    EXPECT_FALSE(a.IsEqual(b));
}

TEST_F(ClipTest, TextStopsAfterHundredBytes)
{
    const std::string word(60, 'w');
    Clip clip;
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/audio/t" + std::to_string(i) + ".wav";
        AudioFile* file = AddFile(i + 1, path.c_str(), 10000);
        // The transcript helper takes a plain character pointer, so word has to outlive the call.
        SetFileTranscript(file, MakeFileTranscript({ { word.c_str(), 1.0, 0.5 } }, 1));
        clip.AddRegion(new Region(0, file, 0));
    }
    clip.AddRegion(Plain(0, "no transcript", 0, 100));
    // The limit is tested between whole texts and cuts none: after one text there are 60 bytes, so
    // the second is added; at 120 the limit is passed and the third is left out. Nothing is put
    // between the texts.
    EXPECT_EQ(std::string(clip.GetText().c_str()), word + word);
}
