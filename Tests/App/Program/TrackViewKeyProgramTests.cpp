// The track view's keys and File > Import in the real program: keys pressed with xdotool on the
// program's display, the session saved with Ctrl+S after each step and read back.
#include "TrackViewProgram.h"

#include <gtest/gtest.h>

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

} // namespace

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
    program.Keys("ctrl+l");
    program.run.Tool("xdotool type --delay 80 d.wav");
    program.Keys("Return");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !program.Shows("Import"); }, 20000));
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
