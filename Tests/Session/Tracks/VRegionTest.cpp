// Virtual regions: shared sub-regions and their numbering in files, copies, ratios, the source
// length, and transcripts assembled from the sub-regions.
#include "RegionTestSupport.h"

#include "Session/Tracks/VRegion.h"

#include <climits>

using namespace RegionTest;

namespace {

using VRegionTest = PoolFixture;

// Numbers given to sub-regions add up across calls until the shared table is reset, so the order
// of calls shows in the result. The check inside is an EXPECT because gtest's fatal ASSERT needs a
// function that returns void.
std::string Saved(VRegion& region, bool writeTrack = false)
{
    auto element = NewElement("VRegion");
    EXPECT_TRUE(region.Save(element.get(), writeTrack));
    return Dump(element.get());
}

// A plain region of the given span, not on a file.
Region* Sub(const char* name, int start, int length, int offset = 0)
{
    // Track -1 stands for no track: a sub-region belongs to its virtual region, and reading one
    // back gives -1 too.
    auto* region = new Region(-1, UString(name), length, start);
    region->SetOffset(offset, false);
    return region;
}

// Two takes of one file in a virtual region: the file's 0-1600 ms at 0 and its 2000-3600 ms at
// 2500. Returns the second take (the region holds the references).
Region* AddTwoTakes(VRegion& region, AudioFile* file)
{
    auto* a = new Region(-1, file, 0);
    a->SetLength(1600);
    // This take sits 500 ms later on the virtual timeline than in the file (2500 against 2000), so
    // a word at 3000 in the file turns up at 3500.
    auto* b = new Region(-1, file, 2500);
    b->SetOffset(2000, false);
    b->SetLength(1600);
    region.AddRegion(a);
    region.AddRegion(b);
    return b;
}

} // namespace

TEST_F(VRegionTest, ASharedSubRegionIsWrittenOnceAndReadBackShared)
{
    AudioFile* file = AddFile(1, "/audio/Take.wav", 60000);
    auto* sub = new Region(0, file, 0);
    sub->SetLength(5000);
    sub->SetLoudness(-20);
    sub->SetDynamics(4);
    VRegion first(0, UString("Merged"), 5000, 1000);
    first.AddRegion(sub);
    // AddRegion takes over the caller's reference. Sharing the sub-region needs one more, or both
    // virtual regions would release the same one.
    sub->AddRef();
    VRegion second(1, UString("Other"), 5000, 9000);
    second.AddRegion(sub);

    const std::string firstXml = Saved(first);
    // The first save entered the sub-region as number 1, so this one writes only a VRef to it. In
    // the opposite order the second document would hold the full element.
    const std::string secondXml = Saved(second, true);
    EXPECT_EQ(firstXml,
        "<VRegion Name=\"Merged\" Start=\"01.000\" Length=\"05.000\">"
        "<Region Ref=\"1\" Id=\"1\" Name=\"Take\" Length=\"05.000\"/></VRegion>");
    EXPECT_EQ(secondXml,
        "<VRegion Track=\"1\" Name=\"Other\" Start=\"09.000\" Length=\"05.000\">"
        "<Region VRef=\"1\"/></VRegion>");
    // The loudness values were left out for the write only.
    EXPECT_EQ(sub->GetLoudness(), -20);
    EXPECT_EQ(sub->GetDynamics(), 4);
    EXPECT_EQ(VRegion::GetSharedRegions().GetCount(), 1u);

    // Emptied so that the ids in the documents are matched with regions read from them, not with
    // the object that was written.
    VRegion::ResetSharedRegions();
    EXPECT_EQ(VRegion::GetSharedRegions().GetCount(), 0u);
    auto firstDocument = Parse(firstXml);
    auto secondDocument = Parse(secondXml);
    N::Ref<VRegion> firstRead(new VRegion(3, firstDocument->GetRoot()));
    // Has to be read after the first document, which is where region 1 is defined. The
    // constructor's track 3 gives way to the Track="1" of the element, while the first region has
    // no such attribute and stays on 3.
    N::Ref<VRegion> secondRead(new VRegion(3, secondDocument->GetRoot()));
    ASSERT_EQ(firstRead->GetRegions().size(), 1u);
    ASSERT_EQ(secondRead->GetRegions().size(), 1u);
    Region* shared = firstRead->GetRegions()[0];
    EXPECT_EQ(secondRead->GetRegions()[0], shared);
    EXPECT_EQ(shared->GetFile(), file);
    EXPECT_EQ(shared->GetTrack(), -1);
    EXPECT_EQ(shared->GetLength(), 5000);
    EXPECT_EQ(firstRead->GetTrack(), 3);
    EXPECT_EQ(secondRead->GetTrack(), 1);
    EXPECT_EQ(firstRead->GetName(), "Merged");
    EXPECT_EQ(firstRead->GetFile(), nullptr);
    EXPECT_FALSE(VRegion::SharedRegionsUnresolved());

    // Written again in a new file, the read objects give the same document.
    VRegion::ResetSharedRegions();
    // Numbering starts at 1 again after the reset, which is what makes the text come out
    // identical.
    EXPECT_EQ(Saved(*firstRead), firstXml);
    EXPECT_EQ(Saved(*secondRead, true), secondXml);
}

TEST_F(VRegionTest, ReferencesResolveOnlyToRegionsAlreadyRead)
{
    // Regions are numbered in the order they are read, even without an Id: "a" is 1 and "b" is 2.
    // VRef="0" is no reference, so that element is read as a region of its own. 7 and 2147483647
    // were never read, so they add no region and leave the unresolved mark set.
    auto document = Parse("<VRegion Length=\"05.000\" Ref=\"1\">"
                          "<Region VRef=\"0\" Name=\"a\" Length=\"01.000\"/>"
                          "<Region Name=\"b\" Start=\"02.000\" Length=\"01.000\"/>"
                          "<Region VRef=\"2\"/>"
                          "<Region VRef=\"7\"/>"
                          "<Region VRef=\"2147483647\"/>"
                          "<Fade Start=\"01.000\"/><Other/></VRegion>");
    // The file exists in the pool, so the missing file of the region below comes from ignoring
    // Ref, not from a failed lookup.
    AddFile(1, "/audio/a.wav", 1000);
    N::Ref<VRegion> region(new VRegion(0, document->GetRoot()));
    ASSERT_EQ(region->GetRegions().size(), 3u);
    EXPECT_EQ(region->GetRegions()[0]->GetName(), "a");
    EXPECT_EQ(region->GetRegions()[1]->GetName(), "b");
    EXPECT_EQ(region->GetRegions()[2], region->GetRegions()[1]);
    EXPECT_TRUE(VRegion::SharedRegionsUnresolved());
    EXPECT_EQ(VRegion::GetSharedRegions().GetCount(), 2u);
    ASSERT_TRUE(region->GetEnvelope());
    EXPECT_EQ(region->GetEnvelope()->size(), 1u);
    EXPECT_EQ(region->GetFile(), nullptr); // a virtual region plays no file of its own
    // Taken from the sub-regions: "b" ends at 2000 + 1000. The element's own length of 5000 does
    // not count here.
    EXPECT_EQ(region->GetSourceLength(), 3000);
    VRegion::ResetSharedRegions();
    EXPECT_FALSE(VRegion::SharedRegionsUnresolved());
}

TEST_F(VRegionTest, SubRegionsOutsideTheWindowAreKept)
{
    // The window shows only the first sub-region; the second lies beyond it, yet widening the
    // region after a reload finds its material.
    VRegion region(0, UString("V"), 2000, 0);
    region.AddRegion(Sub("in", 0, 1000));
    region.AddRegion(Sub("out", 5000, 1000));
    // An empty sub-region survives too, whereas a track drops empty regions when it loads.
    region.AddRegion(Sub("empty", 8000, 0));
    auto element = NewElement("VRegion");
    region.Save(element.get(), false);

    VRegion::ResetSharedRegions();
    N::Ref<VRegion> read(new VRegion(0, element.get()));
    ASSERT_EQ(read->GetRegions().size(), 3u);
    EXPECT_EQ(read->GetRegions()[1]->GetName(), "out");
    EXPECT_EQ(read->GetRegions()[1]->GetStart(), 5000);
    read->SetLength(7000);
    // The empty sub-region at 8000 reaches further than "out", which ends at 6000.
    EXPECT_EQ(read->GetSourceLength(), 8000);
}

TEST_F(VRegionTest, SubRegionsNamedLikeTheirRegionAreWrittenWithoutAName)
{
    VRegion region(0, UString("Same"), 2000, 0);
    region.AddRegion(Sub("Same", 0, 1000));
    region.AddRegion(Sub("Different", 1000, 1000));
    EXPECT_EQ(Saved(region),
        "<VRegion Name=\"Same\" Length=\"02.000\">"
        "<Region Id=\"1\" Length=\"01.000\"/>"
        "<Region Id=\"2\" Name=\"Different\" Start=\"01.000\" Length=\"01.000\"/></VRegion>");
    // Saving clears the matching name on the object itself, not just in the XML.
    EXPECT_TRUE(region.GetRegions()[0]->GetName().IsEmpty());

    // Renaming clears the names that equal the old one, then takes the new name trimmed.
    region.GetRegions()[0]->SetName(UString("Same"));
    region.SetName(UString("New  "));
    EXPECT_EQ(region.GetName(), "New");
    EXPECT_TRUE(region.GetRegions()[0]->GetName().IsEmpty());
    // The property view must agree with the getter, so it is checked separately.
    EXPECT_TRUE(N::Property::ToString(region.GetRegions()[0]->GetValue(N::Names::Name())).IsEmpty());
    EXPECT_EQ(region.GetRegions()[1]->GetName(), "Different");
}

TEST_F(VRegionTest, EnvelopeFollowsTheSubRegions)
{
    VRegion region(2, UString("V"), 4000, 0);
    region.AddRegion(Sub("a", 0, 1000));
    region.AddEnvelopePointWithGain(500, 100, -6);
    // Fades follow the sub-regions in the element, and a start of 0 is left out of the text.
    EXPECT_EQ(Saved(region, true),
        "<VRegion Track=\"2\" Name=\"V\" Length=\"04.000\">"
        "<Region Id=\"1\" Name=\"a\" Length=\"01.000\"/>"
        "<Fade Start=\"00.500\" Length=\"00.100\" Gain=\"-6\"/></VRegion>");
    // An envelope does not need sub-regions to be written.
    VRegion empty(0, UString("E"), 1000, 0);
    empty.AddEnvelopePointWithGain(10, 10, -1);
    EXPECT_EQ(Saved(empty),
        "<VRegion Name=\"E\" Length=\"01.000\"><Fade Start=\"00.010\" Length=\"00.010\" "
        "Gain=\"-1\"/></VRegion>");
}

TEST_F(VRegionTest, CopiesShareSubRegionsAndDeepClonesDoNot)
{
    VRegion region(0, UString("V"), 4000, 0);
    Region* sub = Sub("a", 1000, 1000);
    region.AddRegion(sub);

    VRegion copy(region);
    ASSERT_EQ(copy.GetRegions().size(), 1u);
    // Both virtual regions hold the same object, so the gain set through the copy shows on the
    // original.
    EXPECT_EQ(copy.GetRegions()[0], sub);
    copy.GetRegions()[0]->SetGain(false, -5);
    EXPECT_EQ(sub->GetGain(), -5);
    EXPECT_EQ(copy.GetSourceLength(), 4000); // the given length covers the sub-region

    N::Ref<VRegion> deep(region.Clone(true));
    ASSERT_EQ(deep->GetRegions().size(), 1u);
    EXPECT_NE(deep->GetRegions()[0], sub);
    deep->GetRegions()[0]->SetGain(false, -9);
    EXPECT_EQ(sub->GetGain(), -5);
    EXPECT_EQ(deep->GetSourceLength(), 4000);
    EXPECT_EQ(deep->GetType(), GetVRegionType());

    N::Ref<VRegion> shallow(region.Clone(false));
    EXPECT_EQ(shallow->GetRegions()[0], sub);
    N::Ref<N::Element> typed(N::Element::Clone(&region));
    auto* typedRegion = dynamic_cast<VRegion*>(typed.get());
    ASSERT_TRUE(typedRegion);
    EXPECT_EQ(typedRegion->GetRegions()[0], sub);

    VRegion assigned(1, UString("W"), 10, 10);
    // Ends at 50000 on purpose: if assignment kept this sub-region or its extent, the source
    // length below could not be 2000.
    assigned.AddRegion(Sub("gone", 0, 50000));
    assigned = region;
    ASSERT_EQ(assigned.GetRegions().size(), 1u);
    EXPECT_EQ(assigned.GetRegions()[0], sub);
    EXPECT_EQ(assigned.GetSourceLength(), 2000);
    // Self-assignment must not drop the sub-regions before taking them over again, or their last
    // references could go with them.
    assigned = assigned;
    EXPECT_EQ(assigned.GetRegions()[0], sub);
    // The deep clone has a sub-region of its own and so adds no reference to this one.
    EXPECT_EQ(sub->GetCount(), 5u); // region, copy, shallow, typed and assigned

    region.ClearRegions();
    EXPECT_TRUE(region.GetRegions().empty());
    // Clearing also forgets the length given to the constructor, so the result is 0 and not 4000.
    EXPECT_EQ(region.GetSourceLength(), 0);
}

// Ratio 2 doubles the region's length from 4000 to 8000 and, for "a", the start from 1000 to 2000
// and the length from 500 to 1000.
TEST_F(VRegionTest, RatioScalesTheSubRegions)
{
    VRegion region(0, UString("V"), 4000, 0);
    region.AddRegion(Sub("a", 1000, 500));
    region.AddRegion(Sub("b", 0, 300));
    region.SetRatio(true, 2.0);
    EXPECT_EQ(region.GetRatio(), 2.0);
    EXPECT_EQ(region.GetSubRegionRatio(), 2.0);
    EXPECT_EQ(region.GetLength(), 8000);
    EXPECT_EQ(region.GetRegions()[0]->GetStart(), 2000);
    EXPECT_EQ(region.GetRegions()[0]->GetRatio(), 2.0);
    EXPECT_EQ(region.GetRegions()[0]->GetLength(), 1000);
    EXPECT_EQ(region.GetRegions()[1]->GetStart(), 0);
    EXPECT_EQ(region.GetRegions()[1]->GetRatio(), 2.0);
    // Back to 1: the factor is taken against the ratio the sub-regions were scaled at.
    region.SetRatio(true, 1.0);
    EXPECT_EQ(region.GetRegions()[0]->GetStart(), 1000);
    EXPECT_EQ(region.GetRegions()[0]->GetRatio(), 1.0);
    region.SetRatio(true, 0.05); // ignored
    EXPECT_EQ(region.GetSubRegionRatio(), 1.0);

    VRegion empty(0, UString("E"), 1000, 0);
    // With false the ratio is stored but the length stays as it is.
    empty.SetRatio(false, 1.5);
    EXPECT_EQ(empty.GetSubRegionRatio(), 1.5);
    EXPECT_EQ(empty.GetLength(), 1000);
}

TEST_F(VRegionTest, SourceLengthCoversTheFurthestSubRegion)
{
    VRegion region(0, UString("V"), 1000, 0);
    EXPECT_EQ(region.GetSourceLength(), 1000);
    region.AddRegion(Sub("a", 5000, 1000));
    EXPECT_EQ(region.GetSourceLength(), 6000);
    region.AddRegion(Sub("b", 0, 100));
    EXPECT_EQ(region.GetSourceLength(), 6000);
    region.AddRegion(Sub("c", INT32_MAX - 10, 1000)); // an end beyond the 32-bit range
    // INT32_MAX - 10 + 1000 does not fit in 32 bits, so the end is held at the maximum instead of
    // wrapping to a negative length.
    EXPECT_EQ(region.GetSourceLength(), INT32_MAX);
}

TEST_F(VRegionTest, TranscriptIsAssembledFromTheSubRegions)
{
    // The first take shows the file's first 1600 ms and brings "one" and "two" at their own times.
    // The second begins at 2000 in the file and 2500 in the region, so "three" moves from 2000 to
    // 2500 and "four" from 3000 to 3500.
    AudioFile* file = AddFile(1, "/audio/talk.wav", 60000);
    SetFileTranscript(file,
        MakeFileTranscript(
            { { "one", 0.0, 0.5 }, { "two", 1.0, 0.5 }, { "three", 2.0, 0.5 }, { "four", 3.0, 0.5 } }, 2));
    VRegion region(0, UString("V"), 4100, 0);
    Region* b = AddTwoTakes(region, file);

    Transcription* transcript = region.GetTranscription();
    ASSERT_TRUE(transcript);
    EXPECT_EQ(Words(transcript), "one@0 two@1000 three@2500 four@3500");
    EXPECT_EQ(N::Property::ToInt(transcript->GetValue(Transcription::RevisionName())), 5);
    EXPECT_EQ(N::Property::ToInt(transcript->GetValue(Transcription::LengthName())), 4100);
    // Asking again with nothing changed returns the same object, so pointers to its words stay
    // usable.
    EXPECT_EQ(region.GetTranscription(), transcript);

    // A narrower window stops before the second sub-region.
    region.SetLength(2500);
    EXPECT_EQ(Words(region.GetTranscription()), "one@0 two@1000");
    region.SetLength(4100);
    // Switching off one sub-region removes only its words; the same setting on the virtual region
    // removes the whole transcript. Setting null takes the choice back.
    b->SetValue(RegionNames::UseTranscription(), N::GetFalse());
    EXPECT_EQ(Words(region.GetTranscription()), "one@0 two@1000");
    b->SetValue(RegionNames::UseTranscription(), N::GetNull());
    region.SetValue(RegionNames::UseTranscription(), N::GetFalse());
    EXPECT_EQ(region.GetTranscription(), nullptr);
    region.SetValue(RegionNames::UseTranscription(), N::GetNull());

    VRegion silent(0, UString("S"), 1000, 0);
    silent.AddRegion(Sub("plain", 0, 1000));
    EXPECT_EQ(silent.GetTranscription(), nullptr);
    EXPECT_FALSE(silent.MergeTranscription(nullptr, 0, 1));
}

TEST_F(VRegionTest, EditsAreCarriedBackIntoTheFileTranscript)
{
    // Static so that the hook's lambda can count without a capture; it is set to 0 here because it
    // keeps its value if the test runs again in one process.
    static int recorded;
    recorded = 0;
    // The hook stands in for the normal recording, so it must also apply the value, or the edit
    // would be counted but never reach the transcript.
    GetTranscriptionHooks().RecordChange
        = [](N::TextUndoUnit*, N::Element* element, const UString& name, N::Property* value) {
              ++recorded;
              element->SetValue(name, value);
          };

    AudioFile* file = AddFile(1, "/audio/talk.wav", 60000);
    Transcription* fileTranscript = MakeFileTranscript(
        { { "one", 0.0, 0.5 }, { "two", 1.0, 0.5 }, { "three", 2.0, 0.5 }, { "four", 3.0, 0.5 } }, 2);
    // The test's own reference, released at the end, keeps the transcript valid for the checks
    // after the merge.
    fileTranscript->AddRef();
    SetFileTranscript(file, fileTranscript);
    VRegion region(0, UString("V"), 4100, 0);
    AddTwoTakes(region, file);

    Transcription* transcript = region.GetTranscription();
    ASSERT_TRUE(transcript);
    // The manuscript changes "three" (2.5 to 3.0 s on the virtual timeline) and marks it.
    N::Collection* items = Transcription::GetItems(transcript);
    // Index 4, though "three" is the third word: the list holds more than words, so the text is
    // verified before it is changed.
    auto* three = static_cast<N::Element*>(items->Item(4));
    ASSERT_EQ(Text(three), "three");
    N::Property typed("THREE");
    static_cast<N::Element*>(three->GetChildren()->Item(0))->SetValue(N::Names::Text(), &typed);
    three->SetValue(UString("Edit"), N::GetTrue());

    // Only its address serves as the undo unit; the hook above ignores that argument.
    int unit = 0;
    // The range is in seconds on the virtual timeline and touches "three" at 2.5 to 3.0. Taking
    // off the take's shift of 0.5 s puts the word back at 2.0 in the file.
    EXPECT_TRUE(region.MergeTranscription(reinterpret_cast<N::TextUndoUnit*>(&unit), 2.4, 2.9));
    EXPECT_EQ(Text(fileTranscript), "one two THREE four");
    EXPECT_EQ(Words(fileTranscript), "one@0 two@1000 THREE@2000 four@3000");
    EXPECT_EQ(N::Property::ToInt(fileTranscript->GetValue(Transcription::RevisionName())), 3);
    EXPECT_EQ(three->GetLocalValue(UString("Edit")), nullptr);
    EXPECT_EQ(transcript->GetSource(), nullptr); // the binding was undone
    EXPECT_EQ(recorded, 2); // the word list once, the revision once

    // Nothing marked: nothing carried back.
    EXPECT_FALSE(region.MergeTranscription(nullptr, 2.4, 2.9));
    fileTranscript->Release();
    // The hooks are shared by the whole process, so a later test would otherwise still call this
    // one.
    GetTranscriptionHooks().RecordChange = nullptr;
}
