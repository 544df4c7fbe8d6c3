// The session the export tests walk, built with the program's own session model: two tracks
// whose words interleave, a chapter at a word's start and one after the last word, a pause and
// a line break, a muted region and one with an empty transcript, the labels "UU", "S1" and
// "Anna", a track name with an ampersand and a word holding a double quote and a backslash.
#pragma once

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "ObjectModel/Data/Config.h"
#include "Session/Document/Session.h"
#include "Session/RegionTestSupport.h"
#include "Transcription/Export/ManuscriptWriter.h"
#include "Transcription/Manuscript/Manuscript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace ExportTest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string Golden(const std::string& name)
{
    const char* source = std::getenv("QS_SOURCE_DIR");
    return ReadFile(std::string(source ? source : ".") + "/Tests/Transcription/Export/Golden/" + name);
}

// One option of a format group for the life of the object.
class OptionScope {
public:
    OptionScope(const char* format, const char* name, const N::Property& value)
        : m_group(N::Config::Get(true)->GetGroup(UString("ManuscriptWriter"), UString(format)))
        , m_name(name)
    {
        m_group->SetValue(m_name, &value);
    }
    ~OptionScope() { m_group->SetValue(m_name, N::GetNull()); }
    OptionScope(const OptionScope&) = delete;
    OptionScope& operator=(const OptionScope&) = delete;

private:
    N::Element* m_group;
    UString m_name;
};

// Exports the current session into the path with the format's writer.
inline void Export(int format, const std::string& path)
{
    std::unique_ptr<ManuscriptWriter> writer(CreateManuscriptWriter(format, UString(path.c_str())));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->IsOpen()) << path;
    Manuscript::WriteTo(writer.get());
}

class ExportFixture : public RegionTest::PoolFixture {
protected:
    ExportFixture()
    {
        if (!Markers::Get())
            new Markers; // the global list, which lives as long as the process
        Clean();
    }
    ~ExportFixture() override { Clean(); }

    static void Clean()
    {
        Session* session = Session::GetCurrent();
        session->Reset(false);
        Markers::Get()->Clear();
        SetMeta("", "", "");
    }

    static void SetMeta(const char* title, const char* album, const char* author)
    {
        MetaData* meta = Session::GetCurrent()->GetMetaData();
        const std::pair<const UString&, const char*> values[] = {
            { MetaDataNames::Title(), title }, { MetaDataNames::Album(), album }, { MetaDataNames::Author(), author }
        };
        for (const auto& [name, text] : values) {
            N::Property value(text);
            meta->SetValue(name, *text ? &value : N::GetNull());
        }
    }

    // A region of the whole file on the track, at the start.
    Region* Place(size_t track, AudioFile* file, int start, bool muted = false)
    {
        auto* region = new Region(int(track), file, start);
        region->SetMuted(muted);
        Session::GetCurrent()->GetTracks()[track]->push_back(region);
        return region;
    }

    void BuildFixture()
    {
        using RegionTest::MakeFileTranscript;
        using RegionTest::SetFileTranscript;
        Session* session = Session::GetCurrent();
        session->GetTracks()[0]->SetName(UString("Host"));
        session->GetTracks()[1]->SetName(UString("Bob & Co"));
        SetMeta("Episode 1", "Series", "Anna");

        // Host: Anna speaks, is interrupted by Bob, goes on after a pause, then the file's
        // speaker S1 follows a line break.
        AudioFile* host = AddFile(1, "/audio/host.wav", 20000);
        Transcription* hostWords = MakeFileTranscript({ { "Hello", 0.0, 0.5, "Anna" }, { "world", 0.6, 0.4 },
                                                          { "again", 2.0, 0.5 }, { "later", 5.0, 0.5 } },
            1);
        auto* paragraph = static_cast<Paragraph*>(hostWords->GetChildren()->Item(0));
        paragraph->AddChild(new LineBreak());
        const RegionTest::TimedWord tail[] = { { "next", 6.0, 0.4, "S1" }, { "say\"\\", 6.5, 0.3 },
            { "quite", 6.9, 0.2 }, { "a", 7.2, 0.1 }, { "remarkable", 7.4, 0.3 }, { "extraordinarily", 7.8, 0.4 },
            { "long", 8.3, 0.2 }, { "sentence", 8.6, 0.3 }, { "Supercalifragilisticexpialidocious", 9.2, 0.6 } };
        bool first = true;
        for (const RegionTest::TimedWord& w : tail) {
            if (!first)
                paragraph->AddChild(new ::Run(UString(" ")));
            first = false;
            auto* word = new Word(UString(w.text));
            N::Property s(w.start), l(w.length);
            word->SetValue(UString("s"), &s);
            word->SetValue(UString("l"), &l);
            if (w.speaker) {
                N::Property sp(w.speaker);
                word->SetValue(UString("sp"), &sp);
            }
            paragraph->AddChild(word);
        }
        SetFileTranscript(host, hostWords);
        Place(0, host, 0);

        // Bob: an unknown speaker between Anna's words; later a muted region and one whose
        // transcript is empty. Placed out of order: the walk sorts the track.
        AudioFile* bob = AddFile(2, "/audio/bob.wav", 2000);
        SetFileTranscript(bob, MakeFileTranscript({ { "Hi", 0.1, 0.3, "UU" }, { "there", 0.5, 0.3 } }, 1));
        AudioFile* muted = AddFile(3, "/audio/muted.wav", 2000);
        SetFileTranscript(muted, MakeFileTranscript({ { "muted", 0.1, 0.3, "Carl" } }, 1));
        AudioFile* empty = AddFile(4, "/audio/empty.wav", 2000);
        SetFileTranscript(empty, MakeFileTranscript({}, 1));
        Place(1, empty, 7000);
        Place(1, muted, 3000, true);
        Place(1, bob, 1000);

        Markers::Get()->Add(12000, -1, "End", true);
        Markers::Get()->Add(2000, -1, "Part two", true);
        Markers::Get()->Add(4000, -1, "Not a chapter", false);
    }
};

} // namespace ExportTest
