// The Session Properties sheet in the real program, driven with keys and the mouse: a title typed
// on the Info page and confirmed is in the saved session file; a custom base file name that fails
// its check shows its message captioned "Message", keeps the sheet open, and Cancel afterwards
// leaves the session file as it was.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string WindowId(ProgramRun& run, const std::string& name)
{
    return Trimmed(run.Tool("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1"));
}

void KeysTo(ProgramRun& run, const std::string& name, const std::string& keys)
{
    run.Tool("xdotool windowfocus --sync " + WindowId(run, name) + " key --delay 30 " + keys);
}

const std::string kMain = "Show - Quillstone PRO";

// Ctrl+S to the changed session's window until its title shows it saved: a key that comes while
// the focus is still on its way back from a window just closed can be lost.
void Save(ProgramRun& run)
{
    ProgramRun::WaitUntil(
        [&] {
            if (!WindowId(run, kMain + " \\*").empty())
                KeysTo(run, kMain + " \\*", "ctrl+s");
            return run.WaitForWindow(kMain, 5000);
        },
        60000);
}

// A session of one second of a tone, with a title in its Info (and a language unless told).
std::string WriteSession(ProgramRun& run, bool withLanguage = true)
{
    const std::string folder = run.Folder().File("Show");
    std::filesystem::create_directories(folder + "/Audio");
    EXPECT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + folder + "/Audio/a.wav' synth 1 sine 440 2>/dev/null").c_str()), 0);
    const std::string session = folder + "/Show.qstx";
    std::ofstream(session) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
                              "Samplerate=\"44100\"><Info Title=\"Old Title\""
                           << (withLanguage ? " Language=\"en\"" : "") << "/><AudioPool Path=\"Audio\">"
                              "<File Id=\"1\" Name=\"a.wav\"/></AudioPool><Tracks Count=\"1\"><Track Name=\"One\">"
                              "<Region Ref=\"1\" Start=\"00.000\" Length=\"01.000\" Name=\"Tone\"/></Track></Tracks>"
                              "</Session>\n";
    return session;
}

// Opens the sheet from the File menu (Alt+F, P); the first presses can come before the window
// takes keys.
bool OpenProperties(ProgramRun& run, const std::string& mainTitle)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        KeysTo(run, mainTitle, "alt+f");
        run.Tool("sleep 0.5; xdotool key p");
        if (run.WaitForWindow("Session Properties", 5000))
            return true;
        run.Tool("xdotool key Escape");
    }
    return false;
}

// A click at a point of the sheet, given from its top-left corner.
void ClickIn(ProgramRun& run, int dx, int dy)
{
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("^Session Properties$", x, y, width, height));
    run.Tool("xdotool mousemove " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " click 1");
}

std::string XPath(ProgramRun& run, const std::string& file, const std::string& expression)
{
    return Trimmed(run.Tool("xmllint --xpath \"" + expression + "\" '" + file + "' 2>/dev/null"));
}

// The program's message box: the toolkit leaves the default caption "Message" out of the title,
// so it is the program's visible window without a name.
std::string MessageBox(ProgramRun& run)
{
    std::istringstream ids(run.Tool("xdotool search --onlyvisible --class quillstone 2>/dev/null"));
    std::string id;
    // A dialog window: the choosers' pop-ups and windows going away have no name either.
    while (ids >> id)
        if (Trimmed(run.Tool("xdotool getwindowname " + id + " 2>/dev/null")).empty()
            && run.Tool("xprop -id " + id + " _NET_WM_WINDOW_TYPE 2>/dev/null").find("_NET_WM_WINDOW_TYPE_DIALOG")
                != std::string::npos)
            return id;
    return std::string();
}

} // namespace

TEST(PropertiesProgram, ATitleTypedOnTheInfoPageIsInTheSavedSession)
{
    ProgramRun run;
    const std::string session = WriteSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    ASSERT_TRUE(OpenProperties(run, kMain)) << run.Output();

    // WideOrbit, the last group, is shown first: its first row is the title.
    ClickIn(run, 240, 99);
    KeysTo(run, "Session Properties", "ctrl+a");
    run.Tool("xdotool type --delay 15 'Morning Show'");
    KeysTo(run, "Session Properties", "Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return WindowId(run, "Session Properties").empty(); }, 10000))
        << "Return is OK";
    ASSERT_TRUE(run.WaitForWindow(kMain + " *")) << "the session shows its change";
    Save(run);
    ASSERT_TRUE(run.WaitForWindow(kMain)) << [&] {
        std::string names;
        for (const std::string& name : run.VisibleWindowNames())
            names += "[" + name + "] ";
        return names;
    }() << run.Output();
    EXPECT_EQ(XPath(run, session, "string(//Info/@Title)"), "Morning Show");
    EXPECT_EQ(XPath(run, session, "string(//Info/@MetaFilter)"), "") << "the group was not chosen";
    KeysTo(run, kMain, "ctrl+q");
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// The publishing window's metadata button opens the sheet with the Info page alone: a title typed
// there is the session's, saved with it.
TEST(PropertiesProgram, ThePublishingWindowCompletesTheMetadataOnTheInfoPage)
{
    ProgramRun run;
    const std::string session = WriteSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    bool shown = false;
    for (int attempt = 0; attempt < 8 && !shown; ++attempt) {
        KeysTo(run, kMain, "ctrl+u");
        shown = run.WaitForWindow("Publish", 5000);
    }
    ASSERT_TRUE(shown) << run.Output();
    shown = false;
    for (int attempt = 0; attempt < 8 && !shown; ++attempt) {
        KeysTo(run, "Publish", "alt+m");
        shown = run.WaitForWindow("Session Properties", 5000);
    }
    ASSERT_TRUE(shown) << run.Output();
    ClickIn(run, 240, 99);
    KeysTo(run, "Session Properties", "ctrl+a");
    run.Tool("xdotool type --delay 15 'Evening Show'");
    KeysTo(run, "Session Properties", "Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return WindowId(run, "Session Properties").empty(); }, 10000))
        << "Return is OK";
    // The session shows its change and saves it once the publishing window is closed (Escape;
    // the key that confirmed the sheet may have reached its Close button already). A publishing
    // window that shows again meanwhile (a Ctrl+U or Alt+M pressed again while a slow first one
    // was opening its window) is closed too: the main window takes no keys under it.
    ASSERT_TRUE(run.WaitForWindow(kMain + " *")) << "the session shows its change";
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            if (!WindowId(run, "Publish").empty()) {
                KeysTo(run, "Publish", "Escape");
                run.WaitUntil([&] { return WindowId(run, "Publish").empty(); }, 3000);
                return false;
            }
            if (!WindowId(run, kMain + " \\*").empty())
                KeysTo(run, kMain + " \\*", "ctrl+s");
            return run.WaitForWindow(kMain, 5000);
        },
        60000))
        << run.Output();
    EXPECT_EQ(XPath(run, session, "string(//Info/@Title)"), "Evening Show");
    EXPECT_EQ(XPath(run, session, "count(//Track)"), "1");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// Picks an entry of the group choice through its pop-up: from the entry shown, steps keys down
// (negative: up) and Return.
void StepGroup(ProgramRun& run, int steps)
{
    ClickIn(run, 200, 75);
    run.Tool("sleep 1");
    std::string keys;
    for (int i = 0; i < std::abs(steps); ++i)
        keys += steps > 0 ? " Down" : " Up";
    run.Tool("xdotool key --delay 80" + keys + " Return");
}

// The screen as a PNG, kept in QS_SCREENSHOT_DIR when that is set.
void Shot(ProgramRun& run, const std::string& name)
{
    const std::string file = run.Folder().File(name + ".png");
    run.Tool("import -window root '" + file + "' 2>/dev/null");
    if (const char* keep = getenv("QS_SCREENSHOT_DIR"); keep && std::filesystem::exists(file))
        std::filesystem::copy_file(
            file, std::string(keep) + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing);
}

TEST(PropertiesProgram, TheGroupsShowTheirRowsAndCartStoresACategorysCode)
{
    ProgramRun run;
    const std::string session = WriteSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    ASSERT_TRUE(OpenProperties(run, kMain)) << run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("^Session Properties$", x, y, width, height));
    const int wideOrbit = height;

    // From WideOrbit, the last entry: Show All (eight up), Podcast, then Cart; each view has a
    // height of its own, and the sheet stays on the screen.
    const struct {
        int steps;
        const char* name;
    } views[] = { { -8, "properties-show-all" }, { 4, "properties-podcast" }, { 3, "properties-cart" } };
    std::vector<int> heights;
    for (const auto& view : views) {
        const int before = height;
        StepGroup(run, view.steps);
        ASSERT_TRUE(ProgramRun::WaitUntil(
            [&] { return run.WindowGeometry("^Session Properties$", x, y, width, height) && height != before; }, 10000))
            << view.name;
        run.Tool("sleep 0.5");
        Shot(run, view.name);
        EXPECT_LE(y + height, 1000) << view.name;
        heights.push_back(height);
    }
    EXPECT_GT(heights[0], heights[1]) << "Show All holds the most rows";
    EXPECT_GT(heights[1], heights[2]);
    EXPECT_GT(heights[2], wideOrbit);

    // Cart: the Category box is the fifth row; a built-in name stores its code.
    ClickIn(run, 200, 297);
    KeysTo(run, "Session Properties", "ctrl+a");
    run.Tool("xdotool type --delay 20 'Music'");
    Shot(run, "properties-cart-category");
    KeysTo(run, "Session Properties", "Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return WindowId(run, "Session Properties").empty(); }, 10000));
    ASSERT_TRUE(run.WaitForWindow(kMain + " *")) << run.Output();
    Save(run);
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    EXPECT_EQ(XPath(run, session, "string(//Info/@TrackType)"), "MUSC");
    EXPECT_EQ(XPath(run, session, "string(//Info/@MetaFilter)"), "Cart");
    KeysTo(run, kMain, "ctrl+q");
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(PropertiesProgram, ABaseFileNameThatFailsItsCheckKeepsTheSheetAndCancelChangesNothing)
{
    ProgramRun run;
    const std::string session = WriteSession(run);
    std::filesystem::create_directories(std::filesystem::path(run.SettingsFile()).parent_path());
    std::ofstream(run.SettingsFile()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><CustomMeta>"
                                         "<MetaGroup Filter=\"\"><Meta Attribute=\"x:baseFile\" Caption=\"Base file\"/>"
                                         "</MetaGroup></CustomMeta></Config>\n";
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    // Saved once as the program writes it, to compare with after Cancel.
    KeysTo(run, kMain, "ctrl+s");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return ProgramRun::ReadFile(session).find("<Markers") != std::string::npos; }, 10000));
    const std::string before = ProgramRun::ReadFile(session);
    ASSERT_TRUE(OpenProperties(run, kMain)) << run.Output();

    // The custom group, selected, shows the base file row first.
    for (const std::string& value : { std::string(51, 'x'), std::string("show/7") }) {
        SCOPED_TRACE(value);
        ClickIn(run, 240, 99);
        KeysTo(run, "Session Properties", "ctrl+a");
        run.Tool("xdotool type --delay 10 '" + value + "'");
        KeysTo(run, "Session Properties", "Return");
        std::string box;
        ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !(box = MessageBox(run)).empty(); }, 10000)) << run.Output();
        EXPECT_FALSE(WindowId(run, "Session Properties").empty()) << "the sheet stays";
        run.Tool("xdotool windowfocus --sync " + box + " key Return");
        ASSERT_TRUE(ProgramRun::WaitUntil([&] { return MessageBox(run).empty(); }, 10000));
    }
    KeysTo(run, "Session Properties", "Escape");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return WindowId(run, "Session Properties").empty(); }, 10000));
    EXPECT_TRUE(run.WaitForWindow(kMain, 5000)) << "no change shown after Cancel";
    const auto written = std::filesystem::last_write_time(session);
    KeysTo(run, kMain, "ctrl+s");
    ProgramRun::WaitUntil([&] { return std::filesystem::last_write_time(session) != written; }, 10000);
    EXPECT_EQ(ProgramRun::ReadFile(session), before) << "the session file is as it was";
    KeysTo(run, kMain, "ctrl+q");
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(PropertiesProgram, WithoutALanguageOnASystemLanguageOutsideTheTableOkIsRefused)
{
    ProgramRun run;
    run.SetEnv("LANGUAGE", "xx");
    const std::string session = WriteSession(run, false);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    ASSERT_TRUE(OpenProperties(run, kMain)) << run.Output();
    KeysTo(run, "Session Properties", "Return");
    std::string box;
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !(box = MessageBox(run)).empty(); }, 10000)) << run.Output();
    Shot(run, "properties-invalid-language");
    EXPECT_FALSE(WindowId(run, "Session Properties").empty()) << "the sheet stays";
    run.Tool("xdotool windowfocus --sync " + box + " key Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return MessageBox(run).empty(); }, 10000));
    KeysTo(run, "Session Properties", "Escape");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return WindowId(run, "Session Properties").empty(); }, 10000));
    EXPECT_TRUE(run.WaitForWindow(kMain, 5000)) << "nothing changed";
    KeysTo(run, kMain, "ctrl+q");
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

namespace {

// Clicks the sheet's OK button, at its bottom right.
void ClickOk(ProgramRun& run)
{
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("^Session Properties$", x, y, width, height));
    run.Tool("xdotool mousemove " + std::to_string(x + width - 52) + " " + std::to_string(y + height - 24) + " click 1");
}

} // namespace

TEST(PropertiesProgram, TheImageIsChosenInTheChooserSavedAndRemovedWithYes)
{
    ProgramRun run;
    run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/local/share:/usr/share").c_str());
    const std::string session = WriteSession(run);
    const std::string cover = run.Folder().File("cover.png");
    ASSERT_EQ(system(("convert -size 40x30 xc:'#c81e1e' '" + cover + "' 2>/dev/null").c_str()), 0);
    const std::string image = run.Folder().File("Show/Audio/Image.png");
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    ASSERT_TRUE(OpenProperties(run, kMain)) << run.Output();

    // Podcast (four up from WideOrbit) shows the image field under Keywords.
    StepGroup(run, -4);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return run.WindowGeometry("^Session Properties$", x, y, width, height) && height > 700; }, 10000));
    ClickIn(run, 240, 255);
    ASSERT_TRUE(run.WaitForWindow("Choose Image")) << run.Output();
    KeysTo(run, "Choose Image", "ctrl+a");
    run.Tool("xdotool type --delay 15 '" + cover + "'");
    KeysTo(run, "Choose Image", "Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return WindowId(run, "Choose Image").empty(); }, 10000));
    run.Tool("sleep 0.5");
    Shot(run, "properties-image-chosen");
    ClickOk(run);
    ASSERT_TRUE(run.WaitForWindow(kMain + " *")) << run.Output();
    Save(run);
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(image); }, 10000));
    EXPECT_EQ(Trimmed(run.Tool("identify -format '%wx%h' '" + image + "' 2>/dev/null")), "40x30");
    EXPECT_EQ(XPath(run, session, "string(//Info/@MetaFilter)"), "Podcast");

    // Again, in Podcast at once: no file chosen asks whether to remove the image; Yes does.
    ASSERT_TRUE(OpenProperties(run, kMain)) << run.Output();
    ClickIn(run, 240, 255);
    ASSERT_TRUE(run.WaitForWindow("Choose Image")) << run.Output();
    KeysTo(run, "Choose Image", "Escape");
    std::string box;
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !(box = MessageBox(run)).empty(); }, 10000)) << run.Output();
    Shot(run, "properties-remove-image");
    int bx = 0, by = 0, bw = 0, bh = 0;
    const std::string geometry = run.Tool("xdotool getwindowgeometry --shell " + box);
    sscanf(geometry.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &bx, &by, &bw, &bh);
    ASSERT_GT(bw, 0) << geometry;
    // Yes is the right one of the box's two buttons.
    run.Tool("xdotool mousemove " + std::to_string(bx + bw * 3 / 4) + " " + std::to_string(by + bh - 15) + " click 1");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return MessageBox(run).empty(); }, 10000));
    ClickOk(run);
    ASSERT_TRUE(run.WaitForWindow(kMain + " *")) << run.Output();
    Save(run);
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !std::filesystem::exists(image); }, 10000)) << "the image is gone";
    KeysTo(run, kMain, "ctrl+q");
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
