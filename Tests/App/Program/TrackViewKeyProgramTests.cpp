// The track view's keys and File > Import in the real program: keys pressed with xdotool on the
// program's display, the session saved with Ctrl+S after each step and read back.
#include "TrackViewProgram.h"

#include "TrackView/Drawing/TrackViewColours.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

using namespace TrackViewProgramTest;

namespace {

// The track each region lies on, and its start, as "a:One@5000".
std::string Places(const SavedSession& session)
{
    std::string text;
    for (const SavedRegion& region : session.regions)
        text += (text.empty() ? "" : " ") + region.name + ":" + region.track + "@" + std::to_string(region.start);
    return text;
}

// The lane rows in a column of the screen, top to bottom (runs of at least 20 pixels of the
// lane colour or of the current track's), and which of them shows the current track's shading:
// its index, or -1 when none or more than one does.
int CurrentRowInColumn(const wxImage& image, int x, int& rows)
{
    rows = 0;
    int current = -1, run = 0, currentRuns = 0;
    bool runIsCurrent = false;
    auto close = [&] {
        if (run >= 20) {
            if (runIsCurrent) {
                current = rows;
                ++currentRuns;
            }
            ++rows;
        }
        run = 0;
    };
    for (bool dark : { false, true }) {
        const wxColour lane = TrackViewColours::Get(TrackViewColours::TrackAreaBack, dark);
        const wxColour band = TrackViewColours::Get(TrackViewColours::CurrentTrackBack, dark);
        const wxColour focused = TrackViewColours::Get(TrackViewColours::CurrentTrackBackFocused, dark);
        rows = 0;
        current = -1;
        currentRuns = 0;
        run = 0;
        for (int y = 0; y < image.GetHeight(); ++y) {
            const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            const bool isCurrent = c == band || c == focused;
            if (c == lane || isCurrent) {
                if (run > 0 && isCurrent != runIsCurrent)
                    close();
                runIsCurrent = isCurrent;
                ++run;
            } else {
                close();
            }
        }
        close();
        if (rows >= 3)
            break;
    }
    return currentRuns == 1 ? current : -1;
}

} // namespace

TEST(ProgramTrackViewKeys, TheCurrentTracksShadingFollowsUpDownAndCtrlDownOverTheWholeRow)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // A column of the lanes right of every region.
    const int x = program.WindowX() + 1200;
    const auto currentRow = [&](int expected) {
        int seen = -2, rows = 0;
        for (int attempt = 0; attempt < 50 && seen != expected; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const wxImage image = program.Grab();
            if (image.IsOk() && x < image.GetWidth())
                seen = CurrentRowInColumn(image, x, rows);
        }
        return seen;
    };
    EXPECT_EQ(currentRow(0), 0);
    const struct {
        const char* keys;
        int row;
    } steps[] = {
        { "Down", 1 }, { "Down", 2 }, { "Up", 1 }, { "Up", 0 },
        // "a" selected and taken to track Two, which becomes the current track.
        { "Home shift+Right ctrl+Down", 1 }, { "ctrl+Down", 2 }, { "ctrl+Up", 1 },
    };
    for (const auto& step : steps) {
        program.Keys(step.keys);
        EXPECT_EQ(currentRow(step.row), step.row) << step.keys;
    }
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramTrackViewKeys, ImportReadsTheChosenFileWithoutAToolkitAssertion)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    WriteWav(program.run.Folder().File("d.wav"), 3, 550);
    program.Keys("ctrl+t");
    ASSERT_TRUE(program.run.WaitForWindow("Import")) << program.run.Output();
    // Without a window manager the keys go to the window under the pointer. The chooser opens
    // in the home folder; its location field takes the name.
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(program.run.WindowGeometry("^Import$", x, y, width, height));
    program.run.Tool("xdotool mousemove " + std::to_string(x + width / 2) + " " + std::to_string(y + height / 2));
    // The name is pasted (typed keys can be dropped on a loaded machine); the chooser asks the
    // clipboard for it after the key, so a Return can come before the text: it is pressed again
    // while the chooser stays.
    program.Keys("ctrl+l");
    program.run.Paste(program.run.Folder().File("d.wav"));
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        program.Keys("Return");
        closed = ProgramRun::WaitUntil([&] { return !program.Shows("Import"); }, 4000);
    }
    EXPECT_TRUE(closed);
    program.MovePointer(700, 450);
    const SavedSession saved = program.Save();
    EXPECT_NE(saved.Find("d"), nullptr) << saved.text;
    EXPECT_EQ(saved.regions.size(), 4u) << Places(saved);
    // Neither the toolkit's assertion box (a window named after the program) nor the
    // assertion's text in the log.
    EXPECT_FALSE(program.Shows("quillstone"));
    EXPECT_EQ(program.run.Output().find("wxFD_MULTIPLE"), std::string::npos) << program.run.Output();
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramTrackViewKeys, EveryKeyEditIsItsOwnUndoStep)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // Home on track One locates to its start; Shift+Right selects "a" and goes to its end.
    program.Keys("Home shift+Right");
    SavedSession saved = program.Save();
    EXPECT_EQ(saved.playPosition, 45000);

    // The first Ctrl+Shift+Up changes the gain.
    program.Keys("ctrl+shift+Up");
    saved = program.Save();
    ASSERT_NE(saved.Find("a"), nullptr);
    const double raised = saved.Find("a")->gain;
    EXPECT_GT(raised, 0) << saved.text;

    program.Keys("ctrl+Down");
    saved = program.Save();
    EXPECT_EQ(Places(saved), "a:Two@5000 b:Two@60000 c:Three@20000");
    EXPECT_EQ(saved.Find("a")->gain, raised);

    // One undo takes back the move alone, the next one the gain.
    program.Keys("ctrl+z");
    saved = program.Save();
    EXPECT_EQ(Places(saved), "a:One@5000 b:Two@60000 c:Three@20000");
    EXPECT_EQ(saved.Find("a")->gain, raised);
    program.Keys("ctrl+z");
    saved = program.Save();
    EXPECT_EQ(saved.Find("a")->gain, 0);

    program.Keys("ctrl+y ctrl+y");
    saved = program.Save();
    EXPECT_EQ(Places(saved), "a:Two@5000 b:Two@60000 c:Three@20000");
    EXPECT_EQ(saved.Find("a")->gain, raised);
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramTrackViewKeys, ShiftArrowsSelectTheRegionUnderThePlayPositionThenJumpBetweenItsEditPoints)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    const struct {
        const char* keys;
        int play;
    } steps[] = {
        { "Home", 5000 }, // track One's start
        { "shift+Right", 45000 }, // a's end
        { "shift+Right", 45000 }, // nothing further on track One
        { "shift+Left", 5000 }, // a's start
        { "shift+Right", 45000 },
        // On track Three the play position lies inside "c": the first press only selects it.
        { "Down Down Escape shift+Right", 45000 },
        { "shift+Right", 60000 }, // c's end
        { "shift+Left", 20000 }, // c's start
    };
    for (const auto& step : steps) {
        program.Keys(step.keys);
        EXPECT_EQ(program.Save().playPosition, step.play) << step.keys;
    }
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramTrackViewKeys, CtrlArrowsNudgeTheSelectedRegionOnePixelAPressAndNothingElse)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    program.Keys("Home");
    const SavedSession before = program.Save();
    ASSERT_EQ(before.playPosition, 5000);

    // Nothing selected: neither the regions nor the play position move.
    program.Keys("ctrl+Right ctrl+Right ctrl+Left");
    SavedSession saved = program.Save();
    EXPECT_EQ(Places(saved), Places(before));
    EXPECT_EQ(saved.playPosition, 5000);

    // "a" selected: each press moves it by the same step of one pixel.
    program.Keys("shift+Right ctrl+Right");
    saved = program.Save();
    const int step = saved.Find("a")->start - 5000;
    EXPECT_GT(step, 0);
    EXPECT_LE(step, 1000);
    program.Keys("ctrl+Right");
    EXPECT_EQ(program.Save().Find("a")->start, 5000 + 2 * step);
    program.Keys("ctrl+Left ctrl+Left ctrl+Left");
    EXPECT_EQ(program.Save().Find("a")->start, 5000 - step);
    // Each press with its own Ctrl is one step of the history.
    program.Keys("ctrl+z");
    EXPECT_EQ(program.Save().Find("a")->start, 5000);
    // Presses while Ctrl stays down are one step.
    program.run.Tool("xdotool keydown ctrl key --delay 40 Right Right Right keyup ctrl");
    EXPECT_EQ(program.Save().Find("a")->start, 5000 + 3 * step);
    program.Keys("ctrl+z");
    EXPECT_EQ(program.Save().Find("a")->start, 5000);
    EXPECT_EQ(Places(program.Save()), "a:One@5000 b:Two@60000 c:Three@20000");
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramTrackViewKeys, ADraggedRegionScrollsTheViewOnlyWhileItIsHeldNearTheEdge)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // The time ruler's strip, which moves when the view scrolls sideways.
    const auto ruler = [&] {
        const wxImage image = program.Grab();
        std::string pixels;
        if (!image.IsOk())
            return pixels;
        for (int y = program.WindowY() + 36; y < program.WindowY() + 50; ++y)
            for (int x = program.WindowX() + 150; x < program.WindowX() + 1300; ++x)
                pixels += char(image.GetRed(x, y));
        return pixels;
    };
    const auto steady = [&] {
        const std::string first = ruler();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return ruler() == first;
    };
    const auto moveTo = [&](int x, int y) {
        program.run.Tool("xdotool mousemove " + std::to_string(program.WindowX() + x) + " "
            + std::to_string(program.WindowY() + y));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    };
    const std::string start = ruler();
    // Region "b" by its name strip, dragged to the right edge of the lanes and held there.
    moveTo(590, 170);
    program.run.Tool("xdotool mousedown 1");
    for (int x = 610; x <= 1290; x += 40)
        moveTo(x, 170);
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return ruler() != start; }, 10000)) << "held at the edge, it scrolls";
    // Back in the middle, still held: the scrolling stops.
    for (int x = 1250; x >= 700; x -= 50)
        moveTo(x, 170);
    EXPECT_TRUE(steady()) << "away from the edge it does not scroll";
    program.run.Tool("xdotool mouseup 1");
    EXPECT_TRUE(steady()) << "after the release it does not scroll";
    const SavedSession saved = program.Save();
    ASSERT_NE(saved.Find("b"), nullptr);
    EXPECT_GT(saved.Find("b")->start, 60000) << saved.text;
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

// The user's case under a window manager: regions dragged one after another by their name
// strips, quickly (a few large pointer steps) and away from the edges. The view stays where it
// was, so each next press lands on its region: each region moves by its drag and no other.
TEST(ProgramTrackViewKeys, RegionsDraggedInARowLeaveTheViewWhereItWas)
{
    TrackViewProgram program;
    program.run.UseWindowManager();
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // The pixels of the time ruler's labels and of the lanes' grid lines below the rows, which
    // move when the view scrolls sideways; empty until the track view has painted its three
    // lanes (a column right of every region shows them), since the window shows blank for a
    // while after it is mapped on a loaded machine and two blank grabs agree as well.
    const auto scale = [&] {
        const wxImage image = program.Grab();
        std::string pixels;
        int rows = 0;
        const int lanes = program.WindowX() + 1200;
        if (!image.IsOk() || lanes >= image.GetWidth())
            return pixels;
        CurrentRowInColumn(image, lanes, rows);
        if (rows < 3)
            return pixels;
        for (int y : { 43, 380 })
            for (int x = program.WindowX() + 180; x < program.WindowX() + 1100; ++x)
                pixels += char(image.GetRed(x, program.WindowY() + y));
        return pixels;
    };
    // Taken once the view is painted and its first paints are done: two grabs in a row agree.
    std::string start, last;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            last = std::exchange(start, scale());
            return !start.empty() && start == last;
        },
        30000));
    // The name strips' rows; at 5 pixels a second, 00:00 lies at x 135.
    const int rowY[] = { 78, 168, 258 };
    struct Drag {
        const char* region;
        int row;
        int seconds; // where the press lands in the region's time
        int by; // pixels
    } const drags[] = {
        { "a", 0, 20, 100 }, { "b", 1, 75, -150 }, { "c", 2, 40, 150 }, { "a", 0, 40, -60 }, { "b", 1, 45, 120 },
    };
    SavedSession before = program.Save();
    for (const Drag& drag : drags) {
        const int x = 135 + drag.seconds * 5, y = rowY[drag.row];
        program.MovePointer(x, y);
        program.run.Tool("xdotool mousedown 1");
        for (int step = 1; step <= 3; ++step) {
            program.MovePointer(x + drag.by * step / 3, y);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        program.run.Tool("xdotool mouseup 1");
        program.MovePointer(700, 450);
        const SavedSession after = program.Save();
        for (const SavedRegion& region : after.regions) {
            const int moved = region.start - before.Find(region.name)->start;
            if (region.name == drag.region)
                EXPECT_NEAR(moved, drag.by * 200, 1000) << drag.region << " by " << drag.by << ": " << Places(after);
            else
                EXPECT_EQ(moved, 0) << region.name << " while " << drag.region << " moved: " << Places(after);
        }
        // The drag's time tip fades out over the ruler after the release; then the scale shows as
        // it did before the drags.
        EXPECT_TRUE(ProgramRun::WaitUntil([&] { return scale() == start; }, 10000))
            << "the view scrolled after dragging " << drag.region << " by " << drag.by;
        before = after;
    }
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}
