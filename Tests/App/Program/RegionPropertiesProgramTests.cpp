// The region properties dialog in the real program: opened with Alt+Enter on the selected region
// of the track view, its fields changed with the keyboard and the slider dragged with xdotool,
// and the session saved with Ctrl+S and read back with xmllint.
#include "TrackViewProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace TrackViewProgramTest;

namespace {

const std::string kDialog = "Region Properties";

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// An attribute of region "a" in the saved session, empty when it has none.
std::string RegionAttribute(TrackViewProgram& program, const std::string& name, const std::string& attribute)
{
    return Trimmed(program.run.Tool("xmllint --xpath \"string(//Region[@Name='" + name + "']/@" + attribute + ")\" '"
        + program.SessionPath() + "' 2>/dev/null"));
}

// Keeps a picture of the screen for a reviewer when QS_SCREENSHOTS names a folder.
void Keep(TrackViewProgram& program, const std::string& name)
{
    const char* folder = std::getenv("QS_SCREENSHOTS");
    if (!folder || !*folder)
        return;
    program.run.Tool("import -window root '" + std::string(folder) + "/" + name + ".png' 2>/dev/null");
}

// Opens the dialog on the selection; true once it shows.
bool OpenDialog(TrackViewProgram& program)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        program.Keys("alt+Return");
        if (program.run.WaitForWindow(kDialog, 5000))
            return true;
    }
    return false;
}

bool CloseDialog(TrackViewProgram& program, const std::string& keys)
{
    program.Keys(keys);
    return ProgramRun::WaitUntil([&] { return !program.Shows(kDialog); }, 10000);
}

// The point of the gain slider's knob on the screen: the right end of the slider's filled
// (highlighted) part inside the dialog. False when no such part shows.
bool FindKnob(TrackViewProgram& program, int& knobX, int& knobY)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!program.run.WindowGeometry("^" + kDialog + "$", x, y, width, height))
        return false;
    const wxImage image = program.Grab();
    if (!image.IsOk())
        return false;
    int bestRun = 0;
    for (int row = y; row < std::min(y + height, image.GetHeight()); ++row) {
        int run = 0, end = 0;
        for (int column = x; column < std::min(x + width, image.GetWidth()); ++column) {
            const int r = image.GetRed(column, row), g = image.GetGreen(column, row), b = image.GetBlue(column, row);
            if (b > 180 && r < 100 && g > 90 && g < 170) {
                if (++run > bestRun) {
                    bestRun = run;
                    end = column;
                    knobX = end + 6;
                    knobY = row;
                }
            } else {
                run = 0;
            }
        }
    }
    return bestRun >= 20;
}

// Drags the knob by dx pixels in small steps, as a hand does.
void DragKnob(TrackViewProgram& program, int knobX, int knobY, int dx)
{
    const auto move = [&](int px) {
        program.run.Tool("xdotool mousemove " + std::to_string(px) + " " + std::to_string(knobY));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    };
    move(knobX);
    program.run.Tool("xdotool mousedown 1");
    const int step = dx < 0 ? -5 : 5;
    for (int moved = step; std::abs(moved) <= std::abs(dx); moved += step)
        move(knobX + moved);
    program.run.Tool("xdotool mouseup 1");
}

// Clicks the label of "Include in Music Report", below the gain row of a one-region dialog.
void ClickMusicBox(TrackViewProgram& program)
{
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(program.run.WindowGeometry("^" + kDialog + "$", x, y, width, height));
    program.run.Tool("xdotool mousemove " + std::to_string(x + 80) + " " + std::to_string(y + 203) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

double Gain(TrackViewProgram& program, const std::string& region)
{
    const std::string text = RegionAttribute(program, region, "ClipGain");
    return text.empty() ? 0.0 : std::atof(text.c_str());
}

} // namespace

TEST(ProgramRegionProperties, TheSliderActsOnEverySelectedRegionCancelRestoresAndOkIsOneUndoStep)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // One region first: its rows.
    program.Keys("Home shift+Right");
    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    Keep(program, "one-region");
    ASSERT_TRUE(CloseDialog(program, "Escape"));

    // Ctrl+Alt+A selects the regions of every track: three files, so no File row.
    program.Keys("ctrl+alt+a");
    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    Keep(program, "three-regions");
    int knobX = 0, knobY = 0;
    ASSERT_TRUE(FindKnob(program, knobX, knobY));
    DragKnob(program, knobX, knobY, -40);
    Keep(program, "dragged");
    ASSERT_TRUE(CloseDialog(program, "Escape"));
    program.Save();
    for (const char* name : { "a", "b", "c" })
        EXPECT_EQ(Gain(program, name), 0.0) << name << ": Cancel puts the gain back";

    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    ASSERT_TRUE(FindKnob(program, knobX, knobY));
    DragKnob(program, knobX, knobY, -40);
    ASSERT_TRUE(CloseDialog(program, "Return"));
    program.Save();
    const double dragged = Gain(program, "a");
    EXPECT_LT(dragged, 0.0);
    for (const char* name : { "b", "c" })
        EXPECT_EQ(Gain(program, name), dragged) << name;

    // One undo step: undone and redone at once.
    program.Keys("ctrl+z");
    program.Save();
    for (const char* name : { "a", "b", "c" })
        EXPECT_EQ(Gain(program, name), 0.0) << name;
    program.Keys("ctrl+y");
    program.Save();
    for (const char* name : { "a", "b", "c" })
        EXPECT_EQ(Gain(program, name), dragged) << name;
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramRegionProperties, TheMusicFlagIsStoredAgainstTheDefaultWithoutAnUndoStep)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    program.Keys("Home shift+Right");
    // "a" is no music by default (not imported from outside): checking the box stores "IsMusic".
    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    ClickMusicBox(program);
    Keep(program, "music-checked");
    ASSERT_TRUE(CloseDialog(program, "Return"));
    program.Save();
    EXPECT_NE(RegionAttribute(program, "a", "IsMusic"), "");
    // No undo step: Ctrl+Z has nothing of the dialog's to take back.
    program.Keys("ctrl+z");
    program.Save();
    EXPECT_NE(RegionAttribute(program, "a", "IsMusic"), "");

    // Back to the default: the region's own value goes.
    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    ClickMusicBox(program);
    ASSERT_TRUE(CloseDialog(program, "Return"));
    program.Save();
    EXPECT_EQ(RegionAttribute(program, "a", "IsMusic"), "");

    // A new name typed over the selected one is one undo step.
    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(program.run.WindowGeometry("^" + kDialog + "$", x, y, width, height));
    // Into the Name field, its text selected and typed over.
    program.run.Tool("xdotool mousemove " + std::to_string(x + 200) + " " + std::to_string(y + 66) + " click 1");
    program.Keys("ctrl+a");
    program.run.Tool("xdotool type --delay 60 Intro");
    Keep(program, "renamed");
    ASSERT_TRUE(CloseDialog(program, "Return"));
    SavedSession saved = program.Save();
    EXPECT_EQ(saved.Find("a"), nullptr);
    EXPECT_NE(saved.Find("Intro"), nullptr) << saved.text;
    program.Keys("ctrl+z");
    saved = program.Save();
    EXPECT_NE(saved.Find("a"), nullptr) << saved.text;
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramRegionProperties, ASecondDialogOpensAtLeastAsWideAsTheFirstClosed)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    program.Keys("Home shift+Right");
    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(program.run.WindowGeometry("^" + kDialog + "$", x, y, width, height));
    const std::string id = Trimmed(program.run.Tool("xdotool search --onlyvisible --name '^" + kDialog + "$' | head -1"));
    program.run.Tool("xdotool windowsize " + id + " " + std::to_string(width + 200) + " " + std::to_string(height));
    int wide = 0;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return program.run.WindowGeometry("^" + kDialog + "$", x, y, wide, height) && wide >= width + 200; },
        10000));
    ASSERT_TRUE(CloseDialog(program, "Escape"));
    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    int again = 0;
    ASSERT_TRUE(program.run.WindowGeometry("^" + kDialog + "$", x, y, again, height));
    EXPECT_GE(again, wide);
    ASSERT_TRUE(CloseDialog(program, "Escape"));
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramRegionProperties, RelinkMakesTheRegionUseTheChosenFile)
{
    TrackViewProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // Beside a.wav, where the chooser starts: the location field's completion garbles a long
    // typed path.
    WriteWav(program.run.Folder().File("three Files/d.wav"), 40, 550);
    program.Keys("Home shift+Right");
    ASSERT_TRUE(OpenDialog(program)) << program.run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(program.run.WindowGeometry("^" + kDialog + "$", x, y, width, height));
    // The "..." button at the right end of the File row.
    program.run.Tool(
        "xdotool mousemove " + std::to_string(x + width - 35) + " " + std::to_string(y + 92) + " click 1");
    ASSERT_TRUE(program.run.WaitForWindow("Relink a.wav", 10000)) << program.run.Output();
    Keep(program, "relink-chooser");
    int cx = 0, cy = 0, cw = 0, ch = 0;
    ASSERT_TRUE(program.run.WindowGeometry("^Relink a.wav$", cx, cy, cw, ch));
    // Without a window manager the keys go to the window under the pointer.
    program.run.Tool("xdotool mousemove " + std::to_string(cx + cw / 2) + " " + std::to_string(cy + ch / 2));
    program.Keys("ctrl+l");
    program.run.Tool("xdotool type --delay 80 d.wav");
    Keep(program, "relink-typed");
    // The location field's completion may take the first Return.
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        program.Keys("Return");
        closed = ProgramRun::WaitUntil([&] { return !program.Shows("Relink a.wav"); }, 4000);
    }
    Keep(program, "after-return");
    ASSERT_TRUE(closed);
    program.run.Tool("xdotool mousemove " + std::to_string(x + width / 2) + " " + std::to_string(y + height / 2));
    Keep(program, "relinked");
    // The relink button keeps the focus, so OK is clicked.
    program.run.Tool("xdotool mousemove " + std::to_string(x + width - 50) + " " + std::to_string(y + height - 22)
        + " click 1");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !program.Shows(kDialog); }, 10000));
    program.MovePointer(700, 450);
    program.Save();
    const std::string ref = RegionAttribute(program, "a", "Ref");
    ASSERT_FALSE(ref.empty());
    const std::string name = Trimmed(program.run.Tool("xmllint --xpath \"string(//AudioPool/File[@Id='" + ref
        + "']/@Name)\" '" + program.SessionPath() + "' 2>/dev/null"));
    EXPECT_NE(name.find("d.wav"), std::string::npos) << ProgramRun::ReadFile(program.SessionPath());
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramImportMediaItem, TheTypedIdFindsTheFileAndImportBringsItIn)
{
    TrackViewProgram program;
    // The media folder comes from the settings.
    const std::string media = program.run.Folder().File("media");
    std::filesystem::create_directories(media);
    std::filesystem::create_directories(program.run.Folder().File("data/Quillstone"));
    std::ofstream(program.run.SettingsFile()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n <Audio>\n"
                                                 "  <Defaults MediaItemFolder=\""
                                              << media << "\"/>\n </Audio>\n</Config>\n";
    WriteWav(media + "/Spot-4711.wav", 5, 500);
    ASSERT_TRUE(program.Open()) << program.run.Output();

    const auto openDialog = [&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            program.Keys("alt+f m");
            if (program.run.WaitForWindow("Import Media Item", 5000))
                return true;
            program.Keys("Escape");
        }
        return false;
    };
    const auto pointAtDialog = [&] {
        int x = 0, y = 0, width = 0, height = 0;
        if (program.run.WindowGeometry("^Import Media Item$", x, y, width, height))
            program.run.Tool("xdotool mousemove " + std::to_string(x + width / 2) + " " + std::to_string(y + 20));
    };

    // The dark pixels of the first information line: many for a file's name, a few for "-".
    const auto lineInk = [&] {
        int x = 0, y = 0, width = 0, height = 0;
        if (!program.run.WindowGeometry("^Import Media Item$", x, y, width, height))
            return -1;
        const wxImage image = program.Grab();
        int ink = 0;
        for (int row = y + 50; row < y + 72 && row < image.GetHeight(); ++row)
            for (int column = x + 10; column < x + width - 10 && column < image.GetWidth(); ++column)
                ink += image.GetRed(column, row) < 110;
        return ink;
    };
    const auto waitForName = [&](bool shown) {
        return ProgramRun::WaitUntil([&] { return shown ? lineInk() > 60 : (lineInk() >= 0 && lineInk() < 40); }, 10000);
    };

    // An id that matches nothing leaves Import disabled: Return does not close the dialog.
    ASSERT_TRUE(openDialog()) << program.run.Output();
    pointAtDialog();
    program.run.Tool("xdotool type --delay 80 4711");
    EXPECT_TRUE(waitForName(true));
    Keep(program, "media-found");
    program.Keys("BackSpace BackSpace 9 9");
    EXPECT_TRUE(waitForName(false));
    Keep(program, "media-missing");
    program.Keys("Return");
    // Were Import enabled, the dialog would close at once and the session gain a region.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program.Shows("Import Media Item")) << "Import must be disabled after a miss";

    // Back to the id: Import brings the file into the session.
    program.Keys("BackSpace BackSpace 1 1");
    EXPECT_TRUE(waitForName(true));
    program.Keys("Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !program.Shows("Import Media Item"); }, 10000));
    program.MovePointer(700, 450);
    const SavedSession saved = program.Save();
    EXPECT_NE(saved.Find("Spot-4711"), nullptr) << saved.text;
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}
