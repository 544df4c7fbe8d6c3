// The session's AAF export written by the real writer, read back by the outside checker.
#include "Interchange/Aaf/AAFWriter.h"
#include "Session/Document/Session.h"
#include "Session/Library/Clipboard.h"

#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Session/PoolTaskSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t got;
    while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    if (pipe)
        pclose(pipe);
    return out;
}

std::string Checker()
{
    const char* source = getenv("QS_SOURCE_DIR");
    return std::string("/usr/bin/python3 ") + (source ? source : ".") + "/Tests/Interchange/aaf_check.py";
}

// One line per clip of the checker's composition: track, source, start, length, offset,
// fades, gain; "x" and its length for a transition.
const char* kSummary = "import json,sys\n"
                       "d=json.load(sys.stdin)\n"
                       "for t in d['tracks']:\n"
                       "  for c in t['clips']:\n"
                       "    if 'transition' in c: print('%s|x|%d'%(t['name'],c['transition'])); continue\n"
                       "    print('%s|%s|%d|%d|%d|%d|%d|%d/%d'%(t['name'],c['source'],c['start'],c['length'],"
                       "c['offset'],c['fadeIn'],c['fadeOut'],c['gain'][0],c['gain'][1]))\n";

class QuietProgress : public ProgressHandler {
public:
    QuietProgress()
    {
        GetPromptHooks().ShowMessage = [](const wxString& text, const wxString&) {
            ADD_FAILURE() << text.utf8_string();
        };
    }
    ~QuietProgress() override
    {
        GetPromptHooks().ShowMessage = nullptr;
        EndProgress(true);
    }
    bool Update(int, const wxString&) override { return true; }
    void Finish() override { }
    bool IsDrivenByReports() const override { return true; }
};

class SessionAafFile : public PoolTaskTest::PoolFixture {
protected:
    void TearDown() override
    {
        if (Clipboard::Get()->GetPool() == &pool)
            Clipboard::Get()->SetPool(nullptr);
        PoolFixture::TearDown();
    }
    AudioFile* AddFile(const std::string& name, int channels, const std::string& synth)
    {
        const std::string path = dir.File(name);
        Output("sox -n -r 44100 -b 16 -c " + std::to_string(channels) + " '" + path + "' " + synth);
        auto* file = new AudioFile(UString(path.c_str()), 0, 2);
        pool.AppendFile(file);
        return file;
    }
    static void AddRegion(Track* track, AudioFile* file, int start, int offset, int length, double gain, int fadeIn,
        int fadeOut)
    {
        auto* region = new Region(track->GetNumber(), file, start);
        region->SetOffset(offset, false);
        region->SetLength(length);
        region->SetGain(false, gain);
        region->SetFadeIn(fadeIn);
        region->SetFadeOut(fadeOut);
        track->push_back(region);
    }
};

TEST_F(SessionAafFile, TheCheckerReadsTheSessionAndItsCutAudio)
{
    AudioFile* duo = AddFile("Duo.wav", 2, "synth 20 sine 440 sine 660 vol 0.5");
    AudioFile* voice = AddFile("Voice.wav", 1, "synth 30 sine 300 vol 0.5");
    ASSERT_TRUE(duo->IsOK() && voice->IsOK());
    auto* session = new Session;
    std::unique_ptr<Session, void (*)(Session*)> release(session, [](Session* s) { s->Release(); });
    session->SetSampleRate(44100);
    auto* music = new Track("Music", 1, 0);
    AddRegion(music, duo, 0, 1000, 8000, 0, 500, 0);
    auto* host = new Track("Host", 2, 0);
    host->SetPan(0.5);
    AddRegion(host, voice, 0, 0, 6000, -6, 0, 1000);
    AddRegion(host, voice, 5000, 10000, 5000, 0, 0, 0);
    session->GetTracks() = { music, host };
    const std::string path = dir.File("Show.aaf");
    session->SetExportPath(UString(path.c_str()));
    {
        QuietProgress progress;
        EXPECT_TRUE(session->ExportAAF());
    }
    const std::string summary = Output(Checker() + " '" + path + "' | /usr/bin/python3 -c \"" + kSummary + "\"");
    // Cut files are named after their file and span; the checker gives the source's name.
    std::istringstream lines(summary);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), 5u) << summary;
    auto field = [](const std::string& line, int n) {
        std::istringstream in(line);
        std::string part;
        for (int i = 0; i <= n; ++i)
            std::getline(in, part, '|');
        return part;
    };
    EXPECT_EQ(field(got[0], 0), "Music L");
    EXPECT_EQ(got[0].substr(got[0].find('|', 8)), "|0|8000|1000|500|0|1/1");
    EXPECT_EQ(field(got[1], 0), "Music R");
    EXPECT_EQ(got[1].substr(got[1].find('|', 8)), "|0|8000|1000|500|0|1/1");
    EXPECT_EQ(field(got[2], 0), "Host");
    EXPECT_EQ(got[2].substr(got[2].find('|', 5)), "|0|6000|0|0|1000|5011/10000");
    EXPECT_EQ(got[3], "Host|x|1000");
    EXPECT_EQ(got[4].substr(got[4].find('|', 5)), "|5000|5000|10000|0|0|1/1");

    // Each embedded source holds the cut span of its file (here the whole file: the handles
    // reach both ends), channel by channel.
    const struct {
        std::string source;
        std::string reference;
    } audio[] = {
        { field(got[0], 1), "remix 1" },
        { field(got[1], 1), "remix 2" },
        { field(got[2], 1), "" },
    };
    const std::string files[] = { dir.File("Duo.wav"), dir.File("Duo.wav"), dir.File("Voice.wav") };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(audio[i].source);
        const std::string out = dir.File("essence.wav");
        Output(Checker() + " '" + path + "' --essence '" + audio[i].source + "' '" + out + "'");
        EXPECT_EQ(Output("sox '" + out + "' -t s16 - | md5sum"),
            Output("sox '" + files[i] + "' -t s16 - " + audio[i].reference + " | md5sum"));
    }
    release.reset();
    PoolTaskTest::WaitForTasks();
    EXPECT_EQ(pool.GetFiles().size(), 2u);
}

} // namespace
