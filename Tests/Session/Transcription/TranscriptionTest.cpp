// Transcripts as regions use them: cropping a file transcript to a span, splicing sub-region
// transcripts together, the plain text, and the stored form the pool reads back.
#include "RegionTestSupport.h"

#include "Session/Transcription/Transcription.h"

#include <wx/sstream.h>

using namespace RegionTest;

namespace {

std::string Extracted(Transcription* file, int from, int length)
{
    N::Ref<Transcription> region(new Transcription(file));
    EXPECT_TRUE(region->Extract(from, length));
    return Text(region.get());
}

} // namespace

TEST(Transcription, ExtractKeepsWordsWhoseMiddleLiesInside)
{
    N::Ref<Transcription> file(MakeFileTranscript(
        { { "a", 0.0, 0.4, "S1" }, { "b", 1.0, 0.4 }, { "c", 2.0, 0.4, "S2" }, { "d", 3.0, 0.4 } }, 1));
    const struct {
        int from;
        int length;
        const char* text;
    } cases[] = {
        { 0, 4000, "a b c d" },
        { 1200, 1500, "c " }, // b's middle lies exactly on the start: not inside
        { 1199, 1001, "b " }, // c's middle lies exactly on the end: the scan stops
        { 1199, 801, "b " }, // so does a start exactly on the end
        { 5000, 1000, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Extracted(file.get(), c.from, c.length), c.text) << c.from << " " << c.length;

    // The first word names the speaker of its turn; none before the first label.
    N::Ref<Transcription> region(new Transcription(file.get()));
    region->Extract(2500, 1000);
    N::Collection* items = Transcription::GetItems(region.get());
    ASSERT_TRUE(items);
    EXPECT_EQ(N::Property::ToString(static_cast<N::Element*>(items->Item(0))->GetValue(UString("sp"))), "S2");
    N::Ref<Transcription> noSource(new Transcription(nullptr));
    EXPECT_FALSE(noSource->Extract(0, 1000));
}

TEST(Transcription, ExtractSeparatesAdjacentWords)
{
    // No spacers in the file: the region transcript gets one between two words, but not after
    // a punctuation run.
    N::Ref<Transcription> file(new Transcription(nullptr));
    auto* paragraph = new Paragraph();
    auto addWord = [paragraph](const char* text, double start) {
        auto* word = new Word(UString(text));
        N::Property s(start);
        word->SetValue(UString("s"), &s);
        paragraph->AddChild(word);
    };
    paragraph->AddChild(new ::Run(UString("Before ")));
    addWord("one", 1.0);
    addWord("two", 2.0);
    paragraph->AddChild(new ::Run(UString(", ")));
    addWord("three", 3.0);
    file->AddChild(paragraph);
    EXPECT_EQ(Extracted(file.get(), 0, 10000), "one two, three");
}

TEST(Transcription, SpliceTakesTheWindowOfTheOther)
{
    N::Ref<Transcription> other(MakeFileTranscript({ { "early", 0.0, 0.54 }, { "late", 1.0, 0.5 } }, 1));
    // The window starts at 500 here; a word has to end at least 50 ms after it.
    N::Ref<Transcription> target(new Transcription(nullptr));
    EXPECT_TRUE(target->Splice(other.get(), 500, 0, 2000));
    EXPECT_EQ(Words(target.get()), "late@1000");
    N::Ref<Transcription> shifted(new Transcription(nullptr));
    EXPECT_TRUE(shifted->Splice(other.get(), 500, 100, 2000));
    EXPECT_EQ(Words(shifted.get()), "early@100 late@1100");

    // What the window covers is replaced.
    EXPECT_TRUE(target->Splice(other.get(), 900, 0, 2000));
    EXPECT_EQ(Words(target.get()), "late@1000");
    N::Ref<Transcription> empty(new Transcription(nullptr));
    EXPECT_FALSE(target->Splice(empty.get(), 0, 0, 2000));
    EXPECT_EQ(Words(target.get()), "late@1000");
}

TEST(Transcription, TextBreaksLinesAtLongPauses)
{
    N::Ref<Transcription> transcript(new Transcription(nullptr));
    auto addWord = [&transcript](const char* text, double start, double length) {
        auto* word = new Word(UString(text));
        N::Property s(start);
        word->SetValue(UString("s"), &s);
        N::Property l(length);
        word->SetValue(UString("l"), &l);
        transcript->AddChild(word);
    };
    addWord("a", 0.5, 0.5);
    transcript->AddChild(new ::Run(UString(" ")));
    addWord("b", 2.0, 0.5); // exactly one second after a ended
    transcript->AddChild(new ::Run(UString(" ")));
    addWord("c", 3.6, 0.5);
    EXPECT_EQ(std::string(transcript->GetText().c_str()), "a b \nc");
}

TEST(Transcription, StoredFormReadsBackAsWords)
{
    N::Ref<Transcription> transcript(
        MakeFileTranscript({ { "hello", 0.25, 0.5, "S1" }, { "world", 1.0, 0.5 } }, 4));
    wxXmlNode root(wxXML_ELEMENT_NODE, "File");
    ASSERT_TRUE(N::Element::ToXmlNode(&root, transcript.get()));
    ASSERT_TRUE(root.GetChildren());
    EXPECT_EQ(Dump(root.GetChildren()),
        "<Transcription Revision=\"4\"><p><w l=\"0.5\" sp=\"S1\" s=\"0.25\">hello</w> "
        "<w l=\"0.5\" s=\"1\">world</w></p></Transcription>");
    N::Ref<N::Property> read(N::Element::FromXmlNode(root.GetChildren(), nullptr, false));
    auto* readTranscript = dynamic_cast<Transcription*>(read.get());
    ASSERT_TRUE(readTranscript);
    EXPECT_EQ(Words(readTranscript), "hello@250 world@1000");
    N::Collection* items = Transcription::GetItems(readTranscript);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->Item(0)->GetType(), GetWordType());
}

namespace {

// An undo unit stand-in: records each change's former value and can put them all back.
struct Recorder {
    struct Change {
        N::Ref<N::Element> element;
        UString name;
        N::Ref<N::Property> before;
    };
    std::vector<Change> changes;

    static Recorder*& Current()
    {
        static Recorder* current = nullptr;
        return current;
    }
    Recorder()
    {
        Current() = this;
        GetTranscriptionHooks().RecordChange
            = [](N::TextUndoUnit* unit, N::Element* element, const UString& name, N::Property* value) {
                  auto* self = reinterpret_cast<Recorder*>(unit);
                  self->changes.push_back({ N::Ref<N::Element>::Share(element), name,
                      N::Ref<N::Property>::Share(element->GetLocalValue(name)) });
                  element->SetValue(name, value);
              };
    }
    ~Recorder() { GetTranscriptionHooks().RecordChange = nullptr; }
    N::TextUndoUnit* Unit() { return reinterpret_cast<N::TextUndoUnit*>(this); }
    void Undo()
    {
        for (auto change = changes.rbegin(); change != changes.rend(); ++change)
            change->element->SetValue(change->name, change->before ? change->before.get() : N::GetNull());
        changes.clear();
    }
};

std::string Speakers(const N::Element* transcript)
{
    std::string out;
    N::Collection* items = Transcription::GetItems(transcript);
    for (size_t i = 0; items && i < items->GetCount(); ++i)
        if (auto* item = dynamic_cast<N::Element*>(items->Item(i)))
            if (const N::Property* label = item->GetLocalValue(UString("sp")))
                out += (out.empty() ? "" : " ") + Text(item) + "=" + N::Property::ToString(label).c_str();
    return out;
}

int RevisionOf(const N::Element* transcript)
{
    return N::Property::ToInt(transcript->GetLocalValue(Transcription::RevisionName()));
}

} // namespace

TEST(Transcription, SpliceOfAPartialResultReplacesExactlyItsWindow)
{
    N::Ref<Transcription> file(MakeFileTranscript(
        { { "one", 0.0, 0.5 }, { "two", 1.0, 0.5 }, { "three", 2.0, 0.5 }, { "four", 3.0, 0.5 } }, 1));
    N::Ref<Transcription> copy(static_cast<Transcription*>(N::Element::Clone(file.get())));
    ASSERT_TRUE(copy);
    // The new result covers 1.0 to 2.6 s of the file; its first word ends 40 ms after the
    // window start and stays out.
    N::Ref<Transcription> partial(
        MakeFileTranscript({ { "early", 0.5, 0.54 }, { "TWO", 1.0, 0.4 }, { "THREE", 2.0, 0.5 } }, 0));
    EXPECT_TRUE(copy->Splice(partial.get(), 1000, 0, 2600));
    EXPECT_EQ(Words(copy.get()), "one@0 TWO@1000 THREE@2000 four@3000");
    EXPECT_EQ(Words(file.get()), "one@0 two@1000 three@2000 four@3000"); // the original stays
}

TEST(Transcription, TextFollowsEveryChange)
{
    N::Ref<Transcription> file(MakeFileTranscript({ { "a", 0.0, 0.4 }, { "b", 1.0, 0.4 }, { "c", 2.0, 0.4 } }, 1));
    N::Ref<Transcription> region(new Transcription(file.get()));
    ASSERT_TRUE(region->Extract(0, 1500));
    EXPECT_EQ(std::string(region->GetText().c_str()), "a b ");
    ASSERT_TRUE(region->Extract(1500, 1500));
    EXPECT_EQ(std::string(region->GetText().c_str()), "c");

    N::Ref<Transcription> other(MakeFileTranscript({ { "z", 0.2, 0.4 } }, 0));
    ASSERT_TRUE(region->Splice(other.get(), 0, 0, 1000));
    EXPECT_EQ(std::string(region->GetText().c_str()), "z\nc");
}

TEST(Transcription, MergeEditsCountsOnlyMarkedWordsAndRemovals)
{
    N::Ref<Transcription> file(MakeFileTranscript({ { "one", 0.0, 0.5 }, { "two", 1.0, 0.5 } }, 4));
    N::Ref<Transcription> region(new Transcription(file.get()));
    ASSERT_TRUE(region->Extract(0, 2000));
    EXPECT_EQ(file->GetText(), UString("one two"));

    // Nothing marked: false, the revision stays, however the item lists compare.
    EXPECT_FALSE(region->MergeEdits(nullptr, 0, 0, 2));
    EXPECT_EQ(RevisionOf(file.get()), 4);

    // A spacer the source lacks is copied in, which still is no change.
    N::Ref<Transcription> bare(new Transcription(nullptr));
    bare->AddChild(new Word(UString("x")));
    bare->AddChild(new Word(UString("y")));
    for (size_t i = 0; i < 2; ++i) {
        N::Property s { double(i) }, l { 0.5 };
        auto* word = static_cast<N::Element*>(bare->GetChildren()->Item(i));
        word->SetValue(UString("s"), &s);
        word->SetValue(UString("l"), &l);
    }
    N::Ref<Transcription> derived(new Transcription(bare.get()));
    ASSERT_TRUE(derived->Extract(0, 2000));
    EXPECT_EQ(bare->GetText(), UString("xy"));
    EXPECT_FALSE(derived->MergeEdits(nullptr, 0, 0, 2));
    EXPECT_EQ(RevisionOf(bare.get()), 0);
    EXPECT_EQ(bare->GetText(), UString("x y"));

    // One marked word: true, the source's revision one higher (through the unit), and this
    // transcript's revision the same.
    Recorder recorder;
    N::Collection* items = Transcription::GetItems(region.get());
    auto* two = static_cast<N::Element*>(items->Item(2));
    ASSERT_EQ(Text(two), "two");
    N::Property typed("TWO");
    static_cast<N::Element*>(two->GetChildren()->Item(0))->SetValue(N::Names::Text(), &typed);
    two->SetValue(UString("Edit"), N::GetTrue());
    EXPECT_TRUE(region->MergeEdits(recorder.Unit(), 0, 0, 2));
    EXPECT_EQ(RevisionOf(file.get()), 5);
    EXPECT_EQ(RevisionOf(region.get()), 5);
    EXPECT_EQ(file->GetText(), UString("one TWO"));
    EXPECT_EQ(recorder.changes.size(), 2u); // the word list, the revision
    EXPECT_EQ(two->GetLocalValue(UString("Edit")), nullptr);
}

TEST(Transcription, HasSpeakersLooksAtTheFirstItem)
{
    const struct {
        std::vector<TimedWord> words;
        bool expected;
    } cases[] = {
        { {}, false },
        { { { "a", 0, 1 } }, true },
        { { { "a", 0, 1, "UU" }, { "b", 1, 1, "S1" } }, false },
        { { { "a", 0, 1, "S1" } }, true },
        { { { "a", 0, 1, "" } }, true },
    };
    for (const auto& c : cases) {
        N::Ref<Transcription> transcript(MakeFileTranscript(c.words, 0));
        EXPECT_EQ(transcript->HasSpeakers(), c.expected) << c.words.size();
    }
    N::Ref<Transcription> none(new Transcription(nullptr));
    EXPECT_FALSE(none->HasSpeakers());
}

TEST(Transcription, RenameSpeakerChangesTheFileTranscriptOnce)
{
    N::Ref<Transcription> file(MakeFileTranscript(
        { { "a", 0, 0.5, "S1" }, { "b", 1, 0.5, "S2" }, { "c", 2, 0.5, "S1" }, { "d", 3, 0.5 } }, 3));
    N::Ref<Transcription> region(new Transcription(file.get()));
    ASSERT_TRUE(region->Extract(1500, 2000));
    Recorder recorder;

    EXPECT_FALSE(region->RenameSpeaker(recorder.Unit(), UString("S9"), UString("Ann")));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(RevisionOf(file.get()), 3);

    EXPECT_TRUE(region->RenameSpeaker(recorder.Unit(), UString("S1"), UString("Ann")));
    EXPECT_EQ(Speakers(file.get()), "a=Ann b=S2 c=Ann");
    EXPECT_EQ(RevisionOf(file.get()), 4);
    EXPECT_EQ(recorder.changes.size(), 3u); // two labels and the revision
    recorder.Undo();
    EXPECT_EQ(Speakers(file.get()), "a=S1 b=S2 c=S1");
    EXPECT_EQ(RevisionOf(file.get()), 3);
}

TEST(Transcription, StoredWordTimesKeepTheirMillisecond)
{
    N::Ref<Transcription> transcript(
        MakeFileTranscript({ { "early", 12.5, 0.25 }, { "late", 3723.456, 0.321 }, { "later", 3724.5, 1000.123 } }, 1));
    wxXmlNode root(wxXML_ELEMENT_NODE, "File");
    ASSERT_TRUE(N::Element::ToXmlNode(&root, transcript.get()));
    Transcription::KeepWordTimes(root.GetChildren(), transcript.get());
    EXPECT_EQ(Dump(root.GetChildren()),
        "<Transcription Revision=\"1\"><p><w l=\"0.25\" s=\"12.5\">early</w> "
        "<w l=\"0.321\" s=\"3723.456\">late</w> <w l=\"1000.123\" s=\"3724.5\">later</w></p></Transcription>");
    N::Ref<N::Property> read(N::Element::FromXmlNode(root.GetChildren(), nullptr, false));
    EXPECT_EQ(Words(static_cast<N::Element*>(read.get())), "early@12500 late@3723456 later@3724500");
}
