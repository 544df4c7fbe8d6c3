// The main window as the real program builds it, seen from outside on its own 1600 x 1000
// display without a window manager: where the frame lands, which session it starts with (a crash
// backup, with Shift held or not, a damaged one), and what a screenshot shows of its panes.
#include "ProgramRun.h"

#include "Foundation/Files/FileHelpers.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/imagpng.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

const char* const kProgramWindow = "Quillstone PRO$";

std::string SessionText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"48000\">"
           "</Session>\n";
}

// Holds Shift down on the run's display while it lives: the key stays down only while the client
// that pressed it is connected, so xdotool waits in the background (two minutes at most, should
// the test end without letting go) and ending it lets go. Made once the server reports the key
// down.
class HeldShift {
public:
    explicit HeldShift(ProgramRun& run)
    {
        m_pid = atoi(run.Tool("xdotool keydown shift sleep 120 keyup shift >/dev/null 2>&1 & echo $!").c_str());
        Display* display = XOpenDisplay(run.GetDisplay().c_str());
        if (!display)
            return;
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        m_down = m_pid > 0 && ProgramRun::WaitUntil(
            [&] {
                char keys[32];
                XQueryKeymap(display, keys);
                return (keys[shift / 8] & (1 << (shift % 8))) != 0;
            },
            30000);
        XCloseDisplay(display);
    }
    ~HeldShift()
    {
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
    }
    HeldShift(const HeldShift&) = delete;
    HeldShift& operator=(const HeldShift&) = delete;
    bool IsDown() const { return m_down; }

private:
    pid_t m_pid = 0;
    bool m_down = false;
};

std::string BackupFile(ProgramRun& run) { return run.Folder().File("data/Quillstone/Quillstone.backup"); }

void WriteBackup(ProgramRun& run, const std::string& text, const std::string& recordedPath)
{
    std::filesystem::create_directories(run.Folder().File("data/Quillstone"));
    std::ofstream(BackupFile(run)) << text;
    std::ofstream(run.PreferencesFile(), std::ios::app) << "Backup=" << recordedPath << "\n";
}

// Starts the program and waits for the main window; its title.
std::string StartAndTitle(ProgramRun& run, const std::vector<std::string>& args = {})
{
    if (!run.Start(args))
        return std::string();
    std::string title;
    ProgramRun::WaitUntil(
        [&] {
            for (const std::string& name : run.VisibleWindowNames())
                if (name.find("Quillstone PRO") != std::string::npos)
                    title = name;
            return !title.empty();
        },
        30000);
    return title;
}

void Quit(ProgramRun& run)
{
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(MainWindowStart, AFirstStartAndATooNarrowStoredFrameTake95PercentOfTheScreen)
{
    for (const char* stored : { "", "100, 50, 99, 600, 0" }) {
        SCOPED_TRACE(stored);
        ProgramRun run;
        if (*stored)
            std::ofstream(run.PreferencesFile()) << "FramePos=" << stored << "\n";
        ASSERT_EQ(StartAndTitle(run), ProgramRun::kUntitledTitle) << run.Output();
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(ProgramRun::WaitUntil(
            [&] { return run.WindowGeometry(kProgramWindow, x, y, width, height) && width == 1520; }, 30000));
        EXPECT_EQ(x, 10);
        EXPECT_EQ(y, 10);
        EXPECT_EQ(width, 1520);
        EXPECT_EQ(height, 950);
        Quit(run);
    }
}

TEST(MainWindowStart, AStoredFrameOffTheScreensMovesToTheCornerAndShrinksToLieOnIt)
{
    const struct {
        const char* stored;
        int x, y, width, height;
    } cases[] = {
        { "300, 200, 800, 600, 0", 300, 200, 800, 600 },
        // Off every display: to the first one's corner plus (10, 10), the size kept.
        { "-5000, 40, 900, 700, 0", 10, 10, 900, 700 },
        // Past the right and bottom edges: cut to the room left, never below 400 x 200, and
        // moved back where the least size would still run past them.
        { "1400, 900, 900, 700, 0", 1200, 800, 400, 200 },
        { "80, 50, 1600, 1000, 0", 80, 50, 1520, 950 },
        { "0, 0, 2000, 1200, 0", 0, 0, 1600, 1000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ProgramRun run;
        std::ofstream(run.PreferencesFile()) << "FramePos=" << c.stored << "\n";
        ASSERT_FALSE(StartAndTitle(run).empty()) << run.Output();
        int x = 0, y = 0, width = 0, height = 0;
        ProgramRun::WaitUntil(
            [&] { return run.WindowGeometry(kProgramWindow, x, y, width, height) && width == c.width; }, 30000);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        Quit(run);
    }
}

TEST(MainWindowStart, ShiftHeldAtStartDiscardsTheBackupOrElseTheStoredWindowState)
{
    {
        ProgramRun run;
        WriteBackup(run, SessionText(), run.Folder().File("Show.qstx"));
        ASSERT_TRUE(run.PrepareDisplay());
        const HeldShift shift(run);
        ASSERT_TRUE(shift.IsDown());
        ASSERT_EQ(StartAndTitle(run), ProgramRun::kUntitledTitle) << run.Output();
        // The warning goes to the log, which shows it in a box of its own.
        EXPECT_TRUE(run.WaitForWindow("Quillstone Warning", 10000)) << run.Output();
        EXPECT_FALSE(std::filesystem::exists(BackupFile(run)));
        Quit(run);
    }
    {
        // No backup: the stored frame position is skipped, the frame keeps its creation size.
        ProgramRun run;
        std::ofstream(run.PreferencesFile()) << "FramePos=300, 200, 800, 600, 0\n";
        ASSERT_TRUE(run.PrepareDisplay());
        const HeldShift shift(run);
        ASSERT_TRUE(shift.IsDown());
        ASSERT_EQ(StartAndTitle(run), ProgramRun::kUntitledTitle) << run.Output();
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(run.WindowGeometry(kProgramWindow, x, y, width, height));
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 767);
        Quit(run);
    }
}

TEST(MainWindowStart, ABackupIsRecoveredUnderItsSessionsNameAndADamagedOneIsKept)
{
    {
        ProgramRun run;
        WriteBackup(run, SessionText(), run.Folder().File("Shows/Show.qstx"));
        EXPECT_EQ(StartAndTitle(run), "Show (Recovered) - Quillstone PRO") << run.Output();
        // The backup stays until the session is saved or discarded.
        EXPECT_TRUE(std::filesystem::exists(BackupFile(run)));
        Quit(run);
    }
    {
        ProgramRun run;
        WriteBackup(run, "<Session", run.Folder().File("Show.qstx"));
        EXPECT_EQ(StartAndTitle(run), ProgramRun::kUntitledTitle) << run.Output();
        // The warning joins the session reader's error in one box of the log.
        EXPECT_TRUE(run.WaitForWindow("Quillstone Error", 10000)) << run.Output();
        const std::vector<std::string> files = FilesIn(run.Folder().File("data/Quillstone"));
        std::string kept;
        for (const std::string& name : files)
            if (name.rfind("Quillstone.backup.failed-", 0) == 0)
                kept = name;
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.size(), std::string("Quillstone.backup.failed-YYYYMMDD").size());
        EXPECT_EQ(ProgramRun::ReadFile(run.Folder().File("data/Quillstone/" + kept)), "<Session");
        EXPECT_FALSE(std::filesystem::exists(BackupFile(run)));
        Quit(run);
    }
}

TEST(MainWindowStart, TheScreenShowsThePanesInTheirPlaces)
{
    ProgramRun run;
    run.SetEnv("QUILLSTONE_RESOURCES", std::string(GetBuildShareFolder()).c_str());
    ASSERT_EQ(StartAndTitle(run), ProgramRun::kUntitledTitle) << run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return run.WindowGeometry(kProgramWindow, x, y, width, height) && width == 1520; }, 30000));
    // Screenshots are taken until the first paints have reached every pane (or a generous bound
    // passes); the last one is checked.
    const std::string file = run.Folder().File("screen.png");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage screen;
    auto rgb = [&](int px, int py) {
        return (screen.GetRed(px, py) << 16) | (screen.GetGreen(px, py) << 8) | screen.GetBlue(px, py);
    };
    // The side panes paint the window colour; the track view and the toolbar do not. The
    // transport bar shows its Play button, whose glyph the light theme draws grey (83, 83, 83).
    auto painted = [&] {
        const int window = rgb(1500, 400);
        return rgb(1500, 800) == window && rgb(600, 800) == window && rgb(155, 937) == 0x535353
            && rgb(600, 300) != window && rgb(1200, 50) != window;
    };
    ProgramRun::WaitUntil(
        [&] {
            std::remove(file.c_str());
            run.Tool("import -window root '" + file + "' 2>/dev/null");
            screen = wxImage();
            return std::ifstream(file).good() && screen.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG)
                && screen.GetWidth() == 1600 && screen.GetHeight() == 1000 && painted();
        },
        30000);
    ASSERT_TRUE(screen.IsOk()) << run.Output();
    ASSERT_EQ(screen.GetWidth(), 1600);
    const int window = rgb(1500, 400);
    EXPECT_EQ(rgb(1500, 800), window) << "the clip library runs down the right side";
    EXPECT_EQ(rgb(600, 800), window) << "the manuscript is below the track view";
    EXPECT_EQ(rgb(155, 937), 0x535353) << "the transport bar is at the bottom";
    EXPECT_NE(rgb(600, 300), window) << "the track view is in the centre";
    EXPECT_NE(rgb(1200, 50), window) << "the toolbar is on top";
    Quit(run);
}
