// The preferences dialog of the real program, driven from outside with xdotool: "Keep Audio
// Running" appears only with Shift held as the dialog opens (or once it is on); values changed on
// the three pages are in the settings files after a quit (read with xmllint and from the
// preferences file), and after a restart the program acts on them (the German catalogue the
// test made, the dark theme) and the dialog shows the same choices (OK then changes nothing).
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/imagpng.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Points of the dialog, relative to its top left corner, on the run's screen and theme.
struct Point {
    int x, y;
};
constexpr Point kInterfaceTab { 125, 25 }, kAdvancedTab { 218, 25 };
constexpr Point kKeepRunning { 30, 147 }; // where the box sits when it exists
constexpr Point kBitsWithKeepRunning { 207, 232 };
constexpr Point kTheme { 138, 71 }, kLanguage { 138, 111 }, kClipGain { 30, 205 }, kPreRoll { 195, 268 },
    kLoopPlay { 30, 302 };
constexpr Point kProfile { 170, 71 }, kChapterImages { 30, 137 };
constexpr Point kOK { 415, 404 };

class Preferences {
public:
    explicit Preferences(ProgramRun& run)
        : m_run(run)
    {
    }
    // Waits for the dialog of that title; false when it did not appear.
    bool Find(const std::string& title)
    {
        if (!m_run.WaitForWindow(title, 20000))
            return false;
        int width = 0, height = 0;
        return m_run.WindowGeometry("^" + title + "$", m_x, m_y, width, height);
    }
    void Click(Point point, int count = 1)
    {
        m_run.Tool("xdotool mousemove " + std::to_string(m_x + point.x) + " " + std::to_string(m_y + point.y)
            + " click --repeat " + std::to_string(count) + " 1");
        Settle();
    }
    // Opens a choice and moves its selection down by steps.
    void Choose(Point point, int steps)
    {
        Click(point);
        std::string keys;
        for (int i = 0; i < steps; ++i)
            keys += " Down";
        m_run.Tool("xdotool key" + keys + " Return");
        Settle();
    }
    void Type(const std::string& text)
    {
        m_run.Tool("xdotool type --delay 30 '" + text + "'");
        Settle();
    }

private:
    // Lets the program handle what was sent: an answered round trip to the display.
    void Settle() { m_run.Tool("sleep 0.3; xdotool getmouselocation >/dev/null"); }

    ProgramRun& m_run;
    int m_x = 0, m_y = 0;
};

bool StartAndWait(ProgramRun& run)
{
    if (!run.Start({}) || !run.WaitForWindow(ProgramRun::kUntitledTitle))
        return false;
    // Keys go to the main window once it has the focus.
    run.Tool("xdotool search --onlyvisible --name 'Quillstone PRO$' | head -1 | xargs -r xdotool windowactivate --sync "
             "2>/dev/null");
    return true;
}

void Quit(ProgramRun& run)
{
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// Opens Preferences from the Tools menu (optionally with Shift held while it opens).
void OpenFromMenu(ProgramRun& run, bool shift)
{
    if (shift)
        run.Tool("xdotool keydown shift");
    run.Tool("xdotool mousemove 162 22 click 1; sleep 0.5; xdotool mousemove 210 172 click 1");
    if (shift) {
        run.WaitForWindow("Preferences", 20000);
        run.Tool("xdotool keyup shift");
    }
}

// The value xmllint reads at the path of a file.
std::string XPath(ProgramRun& run, const std::string& file, const std::string& path)
{
    std::string value = run.Tool("xmllint --xpath 'string(" + path + ")' '" + file + "' 2>&1");
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// The line "key=value" of the preferences file, or empty.
std::string PreferenceLine(ProgramRun& run, const std::string& key)
{
    std::ifstream in(run.PreferencesFile());
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line;
    return std::string();
}

bool Shown(ProgramRun& run, const std::string& name)
{
    for (const std::string& shown : run.VisibleWindowNames())
        if (shown == name)
            return true;
    return false;
}

// The screen's mean brightness at a point.
int Brightness(ProgramRun& run, int x, int y)
{
    const std::string file = run.Folder().File("screen.png");
    std::remove(file.c_str());
    run.Tool("import -window root '" + file + "' 2>/dev/null");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage screen;
    if (!screen.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG) || screen.GetWidth() <= x)
        return -1;
    return (screen.GetRed(x, y) + screen.GetGreen(x, y) + screen.GetBlue(x, y)) / 3;
}

} // namespace

TEST(PreferencesProgram, ShiftAddsKeepAudioRunningAndTheChangedValuesSurviveARestart)
{
    ProgramRun run;
    // A German catalogue of the dialog's title and page names.
    const std::string messages = run.ResourcesFolder() + "/de/LC_MESSAGES";
    std::filesystem::create_directories(messages);
    std::ofstream(messages + "/Quillstone.po")
        << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
           "msgid \"Preferences\"\nmsgstr \"Einstellungen\"\n\n"
           "msgid \"Interface\"\nmsgstr \"Oberfl\xc3\xa4" "che\"\n\n"
           "msgid \"Advanced\"\nmsgstr \"Erweitert\"\n";
    ASSERT_EQ(std::system(("msgfmt -o '" + messages + "/Quillstone.mo' '" + messages + "/Quillstone.po'").c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(messages + "/Quillstone.mo"));

    ASSERT_TRUE(StartAndWait(run)) << run.Output();
    Preferences dialog(run);

    // Without Shift, while the preference is off, the box is not there: a click at its place
    // ticks nothing.
    run.Tool("xdotool key ctrl+comma");
    ASSERT_TRUE(dialog.Find("Preferences")) << run.Output();
    dialog.Click(kKeepRunning);
    dialog.Click(kOK);
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return PreferenceLine(run, "OneKeyEdit") != ""; }, 20000));
    EXPECT_EQ(PreferenceLine(run, "RunAudioAlways"), "");

    // With Shift held it is there; and the other pages' values change.
    OpenFromMenu(run, true);
    ASSERT_TRUE(dialog.Find("Preferences")) << run.Output();
    dialog.Click(kKeepRunning);
    dialog.Choose(kBitsWithKeepRunning, 2); // "32 bit"
    dialog.Click(kInterfaceTab);
    dialog.Choose(kTheme, 2); // "Dark"
    dialog.Choose(kLanguage, 2); // "Default", "English", "German"
    dialog.Click(kClipGain);
    dialog.Click(kPreRoll, 3);
    dialog.Type("4500");
    dialog.Click(kLoopPlay);
    dialog.Click(kAdvancedTab);
    dialog.Choose(kProfile, 1); // "UK Mode"
    dialog.Click(kChapterImages);
    dialog.Click(kOK);
    // The language's restart message.
    ASSERT_TRUE(run.WaitForWindow("Quillstone", 20000)) << run.Output();
    run.Tool("xdotool key Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return PreferenceLine(run, "PreRoll") == "PreRoll=4500"; }, 20000))
        << ProgramRun::ReadFile(run.PreferencesFile());
    Quit(run);

    const std::string settings = run.SettingsFile();
    const std::string text = ProgramRun::ReadFile(settings);
    EXPECT_EQ(XPath(run, settings, "/Config/Audio/Defaults/@Default24bit"), "1") << text;
    EXPECT_EQ(XPath(run, settings, "/Config/Audio/Defaults/@Default32bit"), "1") << text;
    EXPECT_EQ(XPath(run, settings, "/Config/Interface/Defaults/@Theme"), "Dark") << text;
    EXPECT_EQ(XPath(run, settings, "/Config/Audio/Defaults/@StationProfile"), "UK Mode") << text;
    EXPECT_EQ(XPath(run, settings, "/Config/Audio/Defaults/@MeterMode"), "1") << text;
    const std::string loopPlay = XPath(run, settings, "/Config/Audio/Defaults/@LoopPlay");
    EXPECT_TRUE(loopPlay == "1" || loopPlay == "True" || loopPlay == "true") << text;
    EXPECT_EQ(PreferenceLine(run, "Language"), "Language=German");
    EXPECT_EQ(PreferenceLine(run, "HiResChapters"), "HiResChapters=1");
    EXPECT_EQ(PreferenceLine(run, "ClipGain"), "ClipGain=1");
    EXPECT_EQ(PreferenceLine(run, "PreRoll"), "PreRoll=4500");
    EXPECT_EQ(PreferenceLine(run, "RunAudioAlways"), "RunAudioAlways=1");

    // After a restart: the dark theme and the German texts; the dialog shows the stored choices,
    // so OK leaves every stored value as it was. "Keep Audio Running" is there without Shift now.
    ASSERT_TRUE(StartAndWait(run)) << run.Output();
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return Brightness(run, 600, 400) >= 0 && Brightness(run, 600, 400) < 100; },
        20000))
        << "the track area is " << Brightness(run, 600, 400);
    run.Tool("xdotool key ctrl+comma");
    ASSERT_TRUE(dialog.Find("Einstellungen")) << run.Output();
    dialog.Click(kOK);
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !Shown(run, "Einstellungen"); }, 20000));
    OpenFromMenu(run, false);
    ASSERT_TRUE(dialog.Find("Einstellungen")) << run.Output();
    dialog.Click(kKeepRunning); // off again
    dialog.Click(kOK);
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return PreferenceLine(run, "RunAudioAlways") == "RunAudioAlways=0"; }, 20000))
        << ProgramRun::ReadFile(run.PreferencesFile());
    Quit(run);

    const std::string after = ProgramRun::ReadFile(settings);
    EXPECT_EQ(XPath(run, settings, "/Config/Audio/Defaults/@Default24bit"), "1") << after;
    EXPECT_EQ(XPath(run, settings, "/Config/Audio/Defaults/@Default32bit"), "1") << after;
    EXPECT_EQ(XPath(run, settings, "/Config/Interface/Defaults/@Theme"), "Dark") << after;
    EXPECT_EQ(XPath(run, settings, "/Config/Audio/Defaults/@StationProfile"), "UK Mode") << after;
    EXPECT_EQ(XPath(run, settings, "/Config/Audio/Defaults/@LoopPlay"), loopPlay) << after;
    EXPECT_EQ(PreferenceLine(run, "Language"), "Language=German");
    EXPECT_EQ(PreferenceLine(run, "HiResChapters"), "HiResChapters=1");
    EXPECT_EQ(PreferenceLine(run, "ClipGain"), "ClipGain=1");
    EXPECT_EQ(PreferenceLine(run, "PreRoll"), "PreRoll=4500");
}
