// Transcripts as regions use them: cropping a file transcript to a span, splicing sub-region
// transcripts together, the plain text, and the stored form the pool reads back.
#include "RegionTestSupport.h"

#include "Session/Transcription/Transcription.h"

#include <wx/sstream.h>

using namespace RegionTest;

namespace {

std::string Cropped(Transcription* file, int from, int length)
{
    N::Ref<Transcription> region(new Transcription(file));
    EXPECT_TRUE(region->Crop(from, length));
    return Text(region.get());
}

} // namespace

TEST(Transcription, CropKeepsWordsWhoseMiddleLiesInside)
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
        EXPECT_EQ(Cropped(file.get(), c.from, c.length), c.text) << c.from << " " << c.length;

    // The first word names the speaker of its turn; none before the first label.
    N::Ref<Transcription> region(new Transcription(file.get()));
    region->Crop(2500, 1000);
    N::Collection* items = Transcription::GetItems(region.get());
    ASSERT_TRUE(items);
    EXPECT_EQ(N::Property::ToString(static_cast<N::Element*>(items->Item(0))->GetValue(UString("sp"))), "S2");
    N::Ref<Transcription> noSource(new Transcription(nullptr));
    EXPECT_FALSE(noSource->Crop(0, 1000));
}

TEST(Transcription, CropSeparatesAdjacentWords)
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
    EXPECT_EQ(Cropped(file.get(), 0, 10000), "one two, three");
}

TEST(Transcription, AppendSpanTakesTheWindowOfTheOther)
{
    N::Ref<Transcription> other(MakeFileTranscript({ { "early", 0.0, 0.54 }, { "late", 1.0, 0.5 } }, 1));
    // The window starts at 500 here; a word has to end at least 50 ms after it.
    N::Ref<Transcription> target(new Transcription(nullptr));
    EXPECT_TRUE(target->AppendSpan(other.get(), 500, 0, 2000));
    EXPECT_EQ(Words(target.get()), "late@1000");
    N::Ref<Transcription> shifted(new Transcription(nullptr));
    EXPECT_TRUE(shifted->AppendSpan(other.get(), 500, 100, 2000));
    EXPECT_EQ(Words(shifted.get()), "early@100 late@1100");

    // What the window covers is replaced.
    EXPECT_TRUE(target->AppendSpan(other.get(), 900, 0, 2000));
    EXPECT_EQ(Words(target.get()), "late@1000");
    N::Ref<Transcription> empty(new Transcription(nullptr));
    EXPECT_FALSE(target->AppendSpan(empty.get(), 0, 0, 2000));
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
