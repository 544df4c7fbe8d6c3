// The real program transcribes a region: espeak-ng speaks a passage of radio speech into the
// session's only file, Ctrl+Alt+A selects the region and Ctrl+Shift+T opens "Transcribe"; Return
// runs it through the built speech service (in the run's machine-wide folder, on a block of the
// run's own) and Escape closes it. The saved session holds one transcript under the file's pool
// entry, whose words are the passage's; Ctrl+Z takes it back, and a dialog closed without a run
// adds no undo step (the redo is still there). sox runs without dither, so every run hears the
// same samples.
#include "SpokenPassage.h"
#include "TrackViewProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#ifdef QS_TRANSCRIPTION_SERVER_DIR

namespace {

using SpokenPassage::ErrorRate;
using SpokenPassage::kPassage;
using SpokenPassage::Output;
using SpokenPassage::Words;

// The same part of two grabs of the screen is the same.
bool SameArea(const wxImage& a, const wxImage& b, int x, int y, int width, int height)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    for (int row = std::max(0, y); row < std::min(a.GetHeight(), y + height); ++row) {
        const int from = std::max(0, x), to = std::min(a.GetWidth(), x + width);
        if (to > from
            && std::memcmp(a.GetData() + (size_t(row) * a.GetWidth() + from) * 3,
                   b.GetData() + (size_t(row) * b.GetWidth() + from) * 3, size_t(to - from) * 3)
                != 0)
            return false;
    }
    return true;
}

struct Word {
    double start = 0, length = 0;
    std::string text;
};

class TranscriptionProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = passage.Make(program.run); !missing.empty())
            GTEST_SKIP() << missing;
        session = passage.session;
        length = passage.length;
        block = passage.block;
    }
    void TearDown() override { passage.Clean(); }

    void Save()
    {
        std::error_code error;
        const auto before = std::filesystem::last_write_time(session, error);
        program.Keys("ctrl+s");
        ProgramRun::WaitUntil(
            [&] {
                std::error_code e;
                return std::filesystem::last_write_time(session, e) != before && !e;
            },
            10000);
    }
    int TranscriptCount()
    {
        return std::atoi(
            Output("xmllint --xpath \"count(//AudioPool/File[@Id='1']/*[local-name()='Transcription' or "
                   "local-name()='File.Transcription'])\" '"
                + session + "'")
                .c_str());
    }
    std::vector<Word> SavedWords()
    {
        std::vector<Word> words;
        const std::string text = ProgramRun::ReadFile(session);
        const std::regex word("<w\\b([^>]*)>([^<]*)</w>");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
            const std::string attributes = " " + (*it)[1].str();
            Word w;
            w.start = std::atof(TrackViewProgramTest::Attribute(attributes, "s").c_str());
            w.length = std::atof(TrackViewProgramTest::Attribute(attributes, "l").c_str());
            w.text = (*it)[2].str();
            words.push_back(w);
        }
        return words;
    }
    // Waits until the "Transcribe" window shows and its content stands still (an analysis
    // moves the gauge); the window's place.
    bool WaitForSteadyDialog(int& x, int& y, int& width, int& height)
    {
        if (!program.run.WaitForWindow("Transcribe") || !program.run.WindowGeometry("^Transcribe$", x, y, width, height))
            return false;
        wxImage last = program.Grab();
        return ProgramRun::WaitUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                wxImage next = program.Grab();
                const bool same = SameArea(last, next, x, y, width, height);
                last = next;
                return same;
            },
            60000);
    }
    // Keeps a picture of the screen where QS_TEST_SCREENSHOTS names a folder.
    void KeepScreen(const std::string& name)
    {
        if (const char* folder = getenv("QS_TEST_SCREENSHOTS"))
            program.Grab().SaveFile(wxString::FromUTF8(std::string(folder) + "/" + name), wxBITMAP_TYPE_PNG);
    }

    TrackViewProgramTest::TrackViewProgram program;
    SpokenPassage::Passage passage;
    std::string block;
    std::string session;
    int length = 0;
};

} // namespace

TEST_F(TranscriptionProgram, ARegionIsTranscribedInOneUndoStep)
{
    ProgramRun& run = program.run;
    ASSERT_TRUE(run.Start({ session }) && run.WaitForWindow("passage - Quillstone PRO")) << run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("^passage - Quillstone PRO$", x, y, width, height));
    run.Tool("xdotool mousemove " + std::to_string(x + 700) + " " + std::to_string(y + 450));
    program.Keys("ctrl+alt+a ctrl+shift+t");
    int dx = 0, dy = 0, dw = 0, dh = 0;
    ASSERT_TRUE(WaitForSteadyDialog(dx, dy, dw, dh)) << run.Output();
    KeepScreen("transcribe-ready.png");

    program.Keys("Return");
    // The audio goes to the service (1) and its answer is taken (the word is 0 again).
    const bool answered = passage.WaitForAnswer(180000);
    ASSERT_TRUE(answered) << run.Output();
    ASSERT_TRUE(WaitForSteadyDialog(dx, dy, dw, dh));
    KeepScreen("transcribe-done.png");
    program.Keys("Escape");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !program.Shows("Transcribe"); }, 10000));
    Save();
    ASSERT_EQ(TranscriptCount(), 1) << ProgramRun::ReadFile(session);

    const std::vector<Word> words = SavedWords();
    std::string text;
    for (const Word& word : words) {
        text += word.text + " ";
        EXPECT_GE(word.start, 0.0) << word.text;
        EXPECT_LE(word.start + word.length, length / 1000.0 + 0.05) << word.text;
    }
    ASSERT_GT(words.size(), 20u) << ProgramRun::ReadFile(session);
    const double rate = ErrorRate(Words(kPassage), Words(text));
    std::printf("word error rate %.3f\n", rate);
    EXPECT_LE(rate, 0.6) << text;

    // One Ctrl+Z takes the whole run back.
    program.Keys("ctrl+z");
    Save();
    EXPECT_EQ(TranscriptCount(), 0) << ProgramRun::ReadFile(session);

    // A dialog closed without a run adds no step: the redo is still there.
    program.Keys("ctrl+alt+a ctrl+shift+t");
    ASSERT_TRUE(WaitForSteadyDialog(dx, dy, dw, dh));
    program.Keys("Escape");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !program.Shows("Transcribe"); }, 10000));
    program.Keys("ctrl+y");
    Save();
    EXPECT_EQ(TranscriptCount(), 1) << ProgramRun::ReadFile(session);

    EXPECT_TRUE(program.Quit()) << run.Output();
    // At exit the program tells the service to quit and removes the block.
    EXPECT_FALSE(std::filesystem::exists("/dev/shm" + block));
}

#endif
