// A pane torn off the real program's main window with the pointer: its floating frame lies on
// the display and shows the pane's content at once, as it looked docked; on a bare display and
// under a window manager, which adds its decorations around the frame and places it itself.
#include "TrackViewProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace TrackViewProgramTest;

namespace {

// The window manager's decorations around a window (_NET_FRAME_EXTENTS: left, right, top,
// bottom); zero where there are none.
void FrameExtents(ProgramRun& run, const std::string& pattern, int& left, int& right, int& top, int& bottom)
{
    left = right = top = bottom = 0;
    const std::string id = run.Tool("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null | head -1");
    if (id.empty())
        return;
    const std::string text = run.Tool("xprop -id " + id + " _NET_FRAME_EXTENTS 2>/dev/null");
    const size_t equals = text.find('=');
    if (equals != std::string::npos)
        sscanf(text.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
}

void TearOffAndPutDownNearTheBottom(bool windowManager)
{
    TrackViewProgram program;
    if (windowManager)
        program.run.UseWindowManager();
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // The Clipboard pane docks on the right of the default layout; its caption is at its top.
    const int x = program.WindowX() + 1390, y = program.WindowY() + 45;
    // The pane's inside as it shows docked, once it is painted: two grabs in a row give the same
    // colour, and not the black of a window nothing has drawn on yet.
    wxColour inside, before;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const wxImage docked = program.Grab();
            if (!docked.IsOk() || x >= docked.GetWidth() || y + 300 >= docked.GetHeight())
                return false;
            before = inside;
            inside = wxColour(docked.GetRed(x, y + 300), docked.GetGreen(x, y + 300), docked.GetBlue(x, y + 300));
            return inside == before && inside != *wxBLACK;
        },
        30000));

    // Torn off and dragged down towards the bottom of the screen with Ctrl held, so that it
    // stays floating wherever it is put down.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    program.run.Tool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    pause();
    program.run.Tool("xdotool mousedown 1");
    for (int i = 0; i < 8; ++i) {
        program.run.Tool("xdotool mousemove_relative -- -30 10");
        pause();
    }
    // The pane is torn off once the program has seen the drag pass its threshold: on a busy
    // machine that can come later than the moves, so the drag goes on only once its frame shows.
    ASSERT_TRUE(program.run.WaitForWindow("Clipboard")) << program.run.Output();
    program.run.Tool("xdotool keydown ctrl");
    for (int i = 0; i < 30; ++i) {
        program.run.Tool("xdotool mousemove_relative -- 0 25");
        pause();
    }
    program.run.Tool("xdotool mouseup 1");
    // Ctrl is read when the frame notices the release, on an idle pass: it is let go once the
    // frame has followed the pointer to its end and stands still there.
    int lastX = -1, lastY = -1, still = 0;
    ProgramRun::WaitUntil(
        [&] {
            int gx = 0, gy = 0, gw = 0, gh = 0;
            if (!program.run.WindowGeometry("^Clipboard$", gx, gy, gw, gh))
                return false;
            still = gx == lastX && gy == lastY ? still + 1 : 0;
            lastX = gx;
            lastY = gy;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return still >= 5;
        },
        30000);
    program.run.Tool("xdotool keyup ctrl");

    int fx = 0, fy = 0, width = 0, height = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    wxImage floating;
    // The frame comes to rest once the release has been seen; with its decorations it lies on
    // the screen.
    const bool onScreen = ProgramRun::WaitUntil(
        [&] {
            if (!program.run.WindowGeometry("^Clipboard$", fx, fy, width, height))
                return false;
            FrameExtents(program.run, "^Clipboard$", left, right, top, bottom);
            return fy + height + bottom <= 1000 && fx + width + right <= 1600 && fx - left >= 0 && fy - top >= 0;
        },
        10000);
    EXPECT_TRUE(onScreen) << fx << "," << fy << " " << width << "x" << height << " decorations " << left << ","
                          << right << "," << top << "," << bottom;
    // Its inside shows the pane as it looked docked, not dimmed.
    wxColour seen;
    const bool shown = ProgramRun::WaitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            floating = program.Grab();
            const int cx = fx + width / 2, cy = fy + height / 2;
            if (!floating.IsOk() || cx >= floating.GetWidth() || cy >= floating.GetHeight())
                return false;
            seen = wxColour(floating.GetRed(cx, cy), floating.GetGreen(cx, cy), floating.GetBlue(cx, cy));
            return seen == inside;
        },
        30000);
    // Colours as numbers: the colour database behind their names needs a running toolkit.
    EXPECT_TRUE(shown) << "docked colour " << int(inside.Red()) << "," << int(inside.Green()) << ","
                       << int(inside.Blue()) << ", seen " << int(seen.Red()) << "," << int(seen.Green()) << ","
                       << int(seen.Blue());
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

} // namespace

TEST(ProgramFloatingPane, ATornOffPaneLiesOnTheDisplayAndShowsItsContentAtOnce)
{
    TearOffAndPutDownNearTheBottom(false);
}

TEST(ProgramFloatingPane, UnderAWindowManagerATornOffPaneLiesOnTheDisplayAndShowsItsContentAtOnce)
{
    TearOffAndPutDownNearTheBottom(true);
}
