// Recording in the real program as a user records, against a private PulseAudio server whose
// null sink plays a tone and whose monitor is the default input: the device keeps real time, so
// takes have lengths. Twenty rounds of arming a track with its header button, Ctrl+R and Space,
// then disarming it, each round from 00:00 and with the record key pressed at once after
// arming; every take is a file of its own with the sound in it, its region starts at 0 in the
// session saved after the round, and the session opens again.
#include "PrivatePulse.h"
#include "ProgramRun.h"

#include "Foundation/Files/FileHelpers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The size its header gives a wave file's sound data (written at each flush of a take), or 0.
uint32_t WaveDataBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char riff[12];
    if (!in.read(riff, sizeof riff) || std::string(riff, 4) != "RIFF" || std::string(riff + 8, 4) != "WAVE")
        return 0;
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
        const uint32_t size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | uint32_t(chunk[7]) << 24;
        if (std::string(reinterpret_cast<char*>(chunk), 4) == "data")
            return size;
        in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
    }
    return 0;
}

bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class Recording : public ::testing::Test {
protected:
    // A take with sound in it: half a second of 16-bit mono at 44.1 kHz (a quarter of stereo).
    static constexpr uint32_t kTakeBytes = 44100;

    void SetUp() override
    {
        if (!Have("pulseaudio") || !Have("pactl") || !Have("soxi"))
            GTEST_SKIP() << "pulseaudio, pactl and sox are needed";
        pulse = std::make_unique<PrivatePulse>(run.Folder().File("pulse"));
        ASSERT_TRUE(pulse->Ready()) << pulse->Log();
        // ALSA's default device is the private server (the pulse plug-in of ALSA).
        std::ofstream(run.Folder().File(".asoundrc")) << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
        run.SetEnv("PULSE_SERVER", pulse->Server().c_str());
        run.SetEnv("JACK_NO_START_SERVER", "1");
        run.SetEnv("QUILLSTONE_RESOURCES", GetBuildShareFolder());
        // The save chooser's icons are found through the shared MIME database.
        run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/share").c_str());
        // Without automatic levelling: it measures each take in the background and then moves
        // its region's gain over a few seconds, a change after the last save that nothing on
        // the screen tells the end of, so that the end would keep it in the crash backup and
        // the next start would recover that instead of opening the saved session.
        std::ofstream(run.PreferencesFile()) << "AutomaticLeveling=0\n";
    }

    bool StartProgram(const std::vector<std::string>& args, const std::string& title)
    {
        if (!run.Start(args) || !run.WaitForWindow(title))
            return false;
        int width = 0;
        return ProgramRun::WaitUntil(
            [&] { return run.WindowGeometry("Quillstone PRO", x, y, width, height) && width > 0; }, 10000);
    }
    // A screen pixel at a point of the main window, as red, green and blue.
    bool Pixel(int dx, int dy, int& r, int& g, int& b)
    {
        const std::string text = run.Tool("import -window root -crop 1x1+" + At(dx, dy, '+') + " txt:- 2>/dev/null");
        const size_t open = text.rfind('(');
        return open != std::string::npos && sscanf(text.c_str() + open, "(%d,%d,%d", &r, &g, &b) == 3;
    }
    // The first track's record button, in its header.
    void ClickArm() { run.Tool("xdotool mousemove " + At(18, 160) + " click 1"); }
    // The button's face: pink while the track is armed.
    bool Armed()
    {
        int r = 0, g = 0, b = 0;
        return Pixel(14, 156, r, g, b) && r > 200 && g < 190;
    }
    std::string At(int dx, int dy, char separator = ' ') const
    {
        return std::to_string(x + dx) + separator + std::to_string(y + dy);
    }
    void Keys(const std::string& keys) { run.Tool("xdotool key --delay 30 " + keys); }
    // The take files, wherever the session keeps its audio (its own folder once it is saved).
    std::set<std::string> Takes() const
    {
        std::set<std::string> takes;
        std::error_code error;
        for (auto entry = std::filesystem::recursive_directory_iterator(run.Folder().Path(), error);
             !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
            if (entry->path().extension() == ".wav" && entry->path().filename().string().rfind("Speak", 0) == 0)
                takes.insert(entry->path().string());
        return takes;
    }
    // Save As through the chooser, the path pasted into its name field.
    bool SaveAs(const std::string& session)
    {
        // The first press can come before the window takes keys.
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            run.Tool("xdotool mousemove " + At(700, 300) + " click 1");
            Keys("ctrl+shift+s");
            shown = run.WaitForWindow("Save Session As", 5000);
        }
        if (!shown)
            return false;
        const std::string chooser
            = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Save Session As$' 2>/dev/null | head -1"));
        run.Tool("xdotool windowfocus --sync " + chooser);
        Keys("ctrl+a");
        run.Paste(session);
        Keys("Return");
        const std::string title = std::filesystem::path(session).stem().string() + " - Quillstone PRO";
        if (!run.WaitForWindow(title, 3000))
            Keys("Return");
        return run.WaitForWindow(title);
    }
    // Ctrl+S, and the session file written anew.
    bool Save(const std::string& session)
    {
        std::error_code error;
        const auto before = std::filesystem::last_write_time(session, error);
        Keys("ctrl+s");
        return ProgramRun::WaitUntil(
            [&] {
                std::error_code e;
                return std::filesystem::last_write_time(session, e) != before && !e;
            },
            10000);
    }
    std::string XPath(const std::string& file, const std::string& expression)
    {
        return Trimmed(run.Tool("xmllint --xpath \"" + expression + "\" '" + file + "' 2>/dev/null"));
    }

    ProgramRun run;
    std::unique_ptr<PrivatePulse> pulse;
    int x = 0, y = 0, height = 0;
};

TEST_F(Recording, TwentyRoundsFromTheStartWithRecordPressedAtOnceAfterArmingGiveTwentyTakesAtZero)
{
    ASSERT_TRUE(StartProgram({}, ProgramRun::kUntitledTitle)) << run.Output();
    const std::string session = run.Folder().File("takes.qstx");
    ASSERT_TRUE(SaveAs(session)) << run.Output();
    const size_t outputStart = run.ProgramOutput().size();
    std::set<std::string> seen;
    for (int round = 0; round < 20; ++round) {
        // From 00:00: a click in the track area gives the view the keys, Home goes to the start.
        run.Tool("xdotool mousemove " + At(700, 300) + " click 1");
        Keys("Home");
        ClickArm();
        ASSERT_TRUE(ProgramRun::WaitUntil([&] { return Armed(); }, 10000)) << round << run.Output();
        // The record key at once: the input the arming started may not have delivered yet.
        Keys("ctrl+r");
        // The stop once the take holds sound on disk (it is flushed once a second). The record
        // key waits for the input's first block and the stop key is queued behind it meanwhile:
        // sent after a fixed time, it could end a busy machine's take at once, with no span on
        // the transport and so no region.
        std::set<std::string> takes;
        std::string take;
        ASSERT_TRUE(ProgramRun::WaitUntil(
            [&] {
                takes = Takes();
                for (const std::string& file : takes) {
                    if (!seen.count(file) && WaveDataBytes(file) >= kTakeBytes) {
                        take = std::filesystem::path(file).filename().string();
                        return true;
                    }
                }
                return false;
            },
            30000))
            << round << run.Output();
        Keys("space");
        ASSERT_TRUE(ProgramRun::WaitUntil([&] { return Takes().size() == seen.size() + 1; }, 10000))
            << round << run.Output();
        seen = Takes();
        ClickArm();
        ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !Armed(); }, 10000)) << round << run.Output();
        // Saved in place, the session has the take's region at 0 (no "Start").
        ASSERT_TRUE(Save(session)) << round << run.Output();
        const std::string file = "//AudioPool/File[@Name='" + take + "' or substring(@Name, string-length(@Name) - "
            + std::to_string(take.size()) + ")='/" + take + "']/@Id";
        EXPECT_EQ(XPath(session, "count(//Region[@Ref=" + file + "])"), "1") << round << take
                                                                           << ProgramRun::ReadFile(session);
        EXPECT_EQ(XPath(session, "string(//Region[@Ref=" + file + "]/@Start)"), "") << round << take;
    }
    ASSERT_TRUE(Save(session)) << run.Output();
    const std::string output = run.ProgramOutput().substr(outputStart);
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;

    ASSERT_EQ(seen.size(), 20u);
    for (const std::string& take : seen) {
        // Each take holds sound, the tone (how long depends on when the just-started input first
        // delivered: the record key waits for it).
        EXPECT_GT(atof(run.Tool("soxi -D '" + take + "'").c_str()), 0.0) << take;
        const std::string stats = run.Tool("sox '" + take + "' -n stats 2>&1");
        const size_t at = stats.find("Pk lev dB");
        ASSERT_NE(at, std::string::npos) << stats;
        EXPECT_GT(atof(stats.substr(at + 9, 12).c_str()), -20.0) << take << stats;
    }
    // Ended as the system ends it (a dropped Ctrl+Q on a loaded machine would leave it running).
    EXPECT_TRUE(run.Signal(SIGTERM));
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();

    // The saved session opens again with its regions' files in place.
    ASSERT_TRUE(StartProgram({ session }, "takes - Quillstone PRO")) << [&] {
        std::string names;
        for (const std::string& name : run.VisibleWindowNames())
            names += "[" + name + "] ";
        return names;
    }() << run.Output();
    EXPECT_TRUE(run.Signal(SIGTERM));
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    EXPECT_EQ(run.ProgramOutput().find("could not be located"), std::string::npos) << run.Output();
}

} // namespace
