// The walk over the session's transcripts: the calls a writer receives, in order.
#include "ExportTestSupport.h"

#include "AudioFiles/Markers/Marker.h"
#include "ObjectModel/Text/TextElement.h"
#include "Session/EngineHooks.h"

#include <vector>

using namespace ExportTest;

namespace {

// Writes every call it receives as one line.
class RecordingWriter : public ManuscriptWriter {
public:
    RecordingWriter()
        : ManuscriptWriter(-1)
    {
    }
    std::vector<std::string> calls;

    void WriteHeader(const UString& title, const UString& album, const UString& author) override
    {
        Add("Header " + Str(title) + "|" + Str(album) + "|" + Str(author));
    }
    void WriteChapter(int time, const UString& name, Marker* chapter) override
    {
        EXPECT_TRUE(chapter && chapter->IsChapter());
        Add("Chapter " + std::to_string(time) + " " + Str(name));
    }
    void BeginSpeaker(int time, const UString& name) override
    {
        Add("BeginSpeaker " + std::to_string(time) + " " + Str(name));
    }
    void EndSpeaker(int time) override { Add("EndSpeaker " + std::to_string(time)); }
    void BeginParagraph(int time) override { Add("BeginParagraph " + std::to_string(time)); }
    void EndParagraph(int time) override { Add("EndParagraph " + std::to_string(time)); }
    void WriteWord(int start, int end, N::Element* element) override
    {
        Add("Word " + std::to_string(start) + " " + std::to_string(end) + " [" + Str(TextElement::GetText(element))
            + "]");
    }
    void BeginRegion(Region* region) override { Add("Region " + std::to_string(region->GetStart())); }

    std::string Joined(size_t from = 0) const
    {
        std::string out;
        for (size_t i = from; i < calls.size(); ++i)
            out += calls[i] + "\n";
        return out;
    }

private:
    static std::string Str(const UString& text) { return text.c_str(); }
    void Add(std::string line) { calls.push_back(std::move(line)); }
};

class ManuscriptWalk : public ExportFixture { };

std::string s_locks;
bool RecordLock(bool lock)
{
    s_locks += lock ? "L" : "U";
    return true;
}

// A region whose transcript is given instead of derived from a file.
class GivenRegion : public Region {
public:
    GivenRegion(int start, Transcription* transcript)
        : Region(0, UString("given"), 10000, start)
        , m_transcript(transcript)
    {
    }
    Transcription* GetTranscription() override { return m_transcript.get(); }

private:
    N::Ref<Transcription> m_transcript;
};

} // namespace

TEST_F(ManuscriptWalk, CallsFollowTheSessionInTimeOrder)
{
    BuildFixture();
    s_locks.clear();
    GetEngineHooks().Lock = RecordLock;
    RecordingWriter writer;
    EXPECT_FALSE(Manuscript::WriteTo(&writer)); // the last chapter closed everything
    GetEngineHooks().Lock = nullptr;
    // Bob's track was out of order: sorted once, locked and unlocked.
    EXPECT_EQ(s_locks, "LU");
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    EXPECT_EQ((*tracks[1])[0]->GetStart(), 1000);
    EXPECT_EQ((*tracks[1])[2]->GetStart(), 7000);

    const std::string tail = "Word -1 -1 [ ]\n"
                             "Word 6900 7100 [quite]\n"
                             "Word -1 -1 [ ]\n"
                             "Word 7200 7300 [a]\n"
                             "Word -1 -1 [ ]\n"
                             "Word 7400 7700 [remarkable]\n"
                             "Word -1 -1 [ ]\n"
                             "Word 7800 8200 [extraordinarily]\n"
                             "Word -1 -1 [ ]\n"
                             "Word 8300 8500 [long]\n"
                             "Word -1 -1 [ ]\n"
                             "Word 8600 8900 [sentence]\n"
                             "Word -1 -1 [ ]\n"
                             "Word 9200 9800 [Supercalifragilisticexpialidocious]\n";
    EXPECT_EQ(writer.Joined(),
        "Header Episode 1|Series|Anna\n"
        "Region 0\n"
        "Region 1000\n" // every first region before anything else
        "BeginSpeaker 0 Anna\n"
        "BeginParagraph 0\n"
        "Word 0 500 [Hello]\n"
        "Word -1 -1 [ ]\n"
        "Word 600 1000 [world]\n"
        "Word -1 -1 [ ]\n"
        // Bob's word starts before Anna's next one ends: a change of track, named after the
        // track since "UU" gives no label.
        "EndParagraph 999\n"
        "EndSpeaker 999\n"
        "BeginSpeaker 1100 Bob & Co\n"
        "EndParagraph 1000\n"
        "BeginParagraph 1100\n"
        "Word 1100 1400 [Hi]\n"
        "Word -1 -1 [ ]\n"
        "Word 1500 1800 [there]\n"
        // The muted region and the empty one are skipped; back to Anna.
        "EndParagraph 1799\n"
        "EndSpeaker 1799\n"
        "BeginSpeaker 2000 Anna\n"
        "EndParagraph 1800\n"
        "BeginParagraph 2000\n"
        "Word 2000 2500 [again]\n"
        // The chapter at the start of "again" comes after it, before the next element.
        "EndParagraph 2000\n"
        "EndSpeaker 2000\n"
        "Chapter 2000 Part two\n"
        "BeginSpeaker 2000 Anna\n"
        "BeginParagraph 2500\n"
        "Word -1 -1 [ ]\n"
        // A pause of 2.5 s: a new paragraph.
        "EndParagraph 2500\n"
        "BeginParagraph 5500\n"
        "Word 5000 5500 [later]\n"
        // The line break ends the paragraph and writes nothing.
        "EndParagraph 5500\n"
        // S1 of file 1.
        "EndParagraph 5999\n"
        "EndSpeaker 5999\n"
        "BeginSpeaker 6000 F1 S1\n"
        "EndParagraph 5500\n"
        "BeginParagraph 6400\n"
        "Word 6000 6400 [next]\n"
        "Word -1 -1 [ ]\n"
        "Word 6500 6800 [say\"\\]\n"
            + tail
            + "EndParagraph 11999\n"
              "EndSpeaker 11999\n"
              "Chapter 12000 End\n");
}

TEST_F(ManuscriptWalk, MutedAndEmptyRegionsAreSkippedWhereverTheyLie)
{
    // A muted first region, an empty one before the transcribed one and a muted one after it.
    AudioFile* muted = AddFile(1, "/audio/a.wav", 1000);
    RegionTest::SetFileTranscript(muted, RegionTest::MakeFileTranscript({ { "gone", 0.1, 0.2 } }, 1));
    AudioFile* empty = AddFile(2, "/audio/b.wav", 1000);
    RegionTest::SetFileTranscript(empty, RegionTest::MakeFileTranscript({}, 1));
    AudioFile* spoken = AddFile(3, "/audio/c.wav", 1000);
    RegionTest::SetFileTranscript(spoken, RegionTest::MakeFileTranscript({ { "kept", 0.1, 0.2, "S2" } }, 1));
    Place(0, muted, 0, true);
    Place(0, empty, 1000);
    Place(0, spoken, 3000);
    Place(0, muted, 5000, true);
    RecordingWriter writer;
    EXPECT_TRUE(Manuscript::WriteTo(&writer)); // ends with a word open at 3300
    EXPECT_EQ(writer.Joined(),
        "Region 3000\n"
        "BeginSpeaker 3100 F3 S2\n"
        "BeginParagraph 3100\n"
        "Word 3100 3300 [kept]\n"
        "EndParagraph 3100\n"
        "EndSpeaker 3100\n");
}

TEST_F(ManuscriptWalk, TouchingWordsGetABlankBetweenThem)
{
    // Typed text without times keeps the times of the word before it.
    N::Ref<Transcription> transcript(new Transcription(nullptr));
    auto addWord = [&](const char* text, double start) {
        auto* word = new Word(UString(text));
        N::Property s(start), l(0.1);
        word->SetValue(UString("s"), &s);
        word->SetValue(UString("l"), &l);
        transcript->AddChild(word);
    };
    addWord("one", 0.1);
    addWord("two", 0.3);
    transcript->AddChild(new ::Run(UString("typed")));
    addWord("three", 0.5);
    transcript->AddRef(); // the region's
    Session::GetCurrent()->GetTracks()[0]->push_back(new GivenRegion(1000, transcript.get()));
    RecordingWriter writer;
    Manuscript::WriteTo(&writer);
    EXPECT_EQ(writer.Joined(1),
        "BeginSpeaker 1100 Track 1\n"
        "BeginParagraph 1100\n"
        "Word 1100 1200 [one]\n"
        "Word -1 -1 [ ]\n"
        "Word 1300 1400 [two]\n"
        "Word -1 -1 [typed]\n"
        "Word 1500 1600 [three]\n"
        "EndParagraph 1600\n"
        "EndSpeaker 1600\n");
}

TEST_F(ManuscriptWalk, SpeakerLabels)
{
    // Labels as the walk names them; a label shows as a speaker change inside one track.
    const struct {
        const char* label;
        const char* expected; // null: no change from the track's name
    } cases[] = {
        { "UU", nullptr },
        { "S7", "F5 S7" },
        { "S", "S" },
        { "Sx", "Sx" },
        { "Anna", "Anna" },
    };
    for (const auto& c : cases) {
        Clean();
        AudioPool::Get()->ReleaseFiles();
        AudioFile* file = AddFile(5, "/audio/one.wav", 10000);
        RegionTest::SetFileTranscript(
            file, RegionTest::MakeFileTranscript({ { "first", 0.1, 0.2 }, { "second", 0.5, 0.2, c.label } }, 1));
        Session::GetCurrent()->GetTracks()[0]->SetName(UString("Desk"));
        Place(0, file, 0);
        RecordingWriter writer;
        Manuscript::WriteTo(&writer);
        std::string speakers;
        for (const std::string& call : writer.calls)
            if (call.rfind("BeginSpeaker", 0) == 0)
                speakers += call.substr(call.find(' ', 13) + 1) + ";";
        EXPECT_EQ(speakers, std::string("Desk;") + (c.expected ? std::string(c.expected) + ";" : "")) << c.label;
    }
}

TEST_F(ManuscriptWalk, NoTitleNoHeader)
{
    SetMeta("", "Album", "Author");
    RecordingWriter writer;
    Manuscript::WriteTo(&writer);
    EXPECT_EQ(writer.Joined(), "");
    SetMeta("Title", "", "");
    RecordingWriter titled;
    Manuscript::WriteTo(&titled);
    EXPECT_EQ(titled.Joined(), "Header Title||\n");
}
