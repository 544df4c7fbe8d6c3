// The real program transcribes a region: espeak-ng speaks a passage of radio speech into the
// session's only file, Ctrl+Alt+A selects the region and Ctrl+Shift+T opens "Transcribe"; Return
// runs it through the built speech service (in the run's machine-wide folder, on a block of the
// run's own) and Escape closes it. The saved session holds one transcript under the file's pool
// entry, whose words are the passage's; Ctrl+Z takes it back, and a dialog closed without a run
// adds no undo step (the redo is still there). sox runs without dither, so every run hears the
// same samples.
#include "TrackViewProgram.h"

#include "Transcription/Service/TranscriptionBlock.h"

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

const char* const kPassage
    = "Good morning and welcome to the morning show. Today we talk about the weather and the traffic on the "
      "roads and the football results from last night. After the news we have a guest in the studio who will "
      "tell us about the new library in the centre of the town. Stay with us.";

bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

double ErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& heard)
{
    std::vector<size_t> row(heard.size() + 1);
    for (size_t j = 0; j <= heard.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= reference.size(); ++i) {
        std::vector<size_t> next(heard.size() + 1);
        next[0] = i;
        for (size_t j = 1; j <= heard.size(); ++j)
            next[j] = std::min({ row[j] + 1, next[j - 1] + 1, row[j - 1] + (reference[i - 1] != heard[j - 1]) });
        row = next;
    }
    return double(row[heard.size()]) / double(reference.size());
}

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
        if (!Have("espeak-ng") || !Have("sox") || !Have("xmllint"))
            GTEST_SKIP() << "espeak-ng, sox and xmllint are needed";
        const std::string model = std::string(QS_TRANSCRIPTION_SERVER_DIR) + "en";
        if (!std::filesystem::is_directory(model))
            GTEST_SKIP() << "the recogniser's English model is not installed";
        ProgramRun& run = program.run;
        // The built service and its English model in the run's machine-wide folder.
        const std::string service = run.Folder().File("share/quillstone/Transcription");
        std::filesystem::create_directories(service);
        std::filesystem::copy_file(std::string(QS_TRANSCRIPTION_SERVER_DIR) + "TranscriptionServer",
            service + "/TranscriptionServer");
        std::filesystem::permissions(service + "/TranscriptionServer", std::filesystem::perms(0755));
        std::filesystem::create_directory_symlink(std::filesystem::canonical(model), service + "/en");
        block = "/QuillyTranscriptionProgram-" + std::to_string(getpid());
        run.SetEnv("QS_TRANSCRIPTION_BLOCK", block.c_str());

        const std::string folder = run.Folder().File("passage Files");
        std::filesystem::create_directories(folder);
        std::ofstream(run.Folder().File("passage.txt")) << kPassage;
        ASSERT_EQ(std::system(("espeak-ng -v en-us+m1 -s 130 -g 6 -w '" + run.Folder().File("spoken.wav") + "' -f '"
                                  + run.Folder().File("passage.txt") + "' && sox -D '" + run.Folder().File("spoken.wav")
                                  + "' -r 48000 -c 2 -b 16 '" + folder + "/passage.wav'")
                                  .c_str()),
            0);
        length = int(std::atof(Output("soxi -D '" + folder + "/passage.wav'").c_str()) * 1000);
        ASSERT_GT(length, 10000);
        char duration[32];
        std::snprintf(duration, sizeof duration, "%02d.%03d", length / 1000, length % 1000);
        session = run.Folder().File("passage.qstx");
        std::ofstream(session) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Session Version=\"Quillstone PRO 0.01.2600\" Samplerate=\"48000\">\n"
                                  " <AudioPool Path=\"passage Files\" Location=\""
                               << run.Folder().Path() << "\">\n  <File Id=\"1\" Name=\"passage.wav\" Duration=\""
                               << duration
                               << "\"/>\n"
                                  " </AudioPool>\n"
                                  " <Tracks>\n"
                                  "  <Track Name=\"Host\"><Region Ref=\"1\" Name=\"passage\" Start=\"02.000\" Length=\""
                               << duration
                               << "\"/></Track>\n"
                                  " </Tracks>\n"
                                  " <Markers/>\n"
                                  "</Session>\n";
    }
    void TearDown() override
    {
        // A run that failed half-way leaves the service behind the program that is killed: it
        // is told to quit as the program would.
        if (std::filesystem::exists("/dev/shm" + block))
            if (TranscriptionExchange::Block* shared = TranscriptionExchange::OpenBlock(block, nullptr)) {
                shared->SetCommand(TranscriptionExchange::kQuit);
                TranscriptionExchange::Wake(block);
                TranscriptionExchange::UnmapBlock(shared);
            }
        shm_unlink(block.c_str());
        sem_unlink(TranscriptionExchange::SemaphoreName(block).c_str());
    }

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
    TranscriptionExchange::Block* shared = nullptr;
    bool sent = false;
    const bool answered = ProgramRun::WaitUntil(
        [&] {
            if (!shared && std::filesystem::exists("/dev/shm" + block))
                shared = TranscriptionExchange::OpenBlock(block, nullptr);
            if (!shared)
                return false;
            const uint32_t command = shared->Command();
            sent = sent || command == TranscriptionExchange::kTranscribe || command == TranscriptionExchange::kResult;
            return sent && (command == TranscriptionExchange::kIdle || command == TranscriptionExchange::kPong);
        },
        180000);
    TranscriptionExchange::UnmapBlock(shared);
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
