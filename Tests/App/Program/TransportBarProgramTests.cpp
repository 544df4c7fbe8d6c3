// The transport bar of the real program, on a display of its own, with the build's pictures:
// what it shows in both themes, clicks on its buttons playing and stopping, the meter mode chosen
// from its menu and kept over a restart, Record blinking while a track is armed, and its
// keyboard focus (Alt+M) from outside.
#include "ProgramRun.h"

#include "Foundation/Files/FileHelpers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <wx/image.h>
#include <wx/imagpng.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bar's buttons in its own coordinates (left, top, width, height), as the pictures make them.
const wxRect kButtons[10] = {
    { 10, 6, 36, 38 }, { 47, 6, 36, 38 }, { 84, 6, 36, 38 }, { 121, 6, 36, 38 }, { 158, 6, 36, 38 },
    { 195, 6, 36, 38 }, { 232, 6, 36, 38 }, { 275, 9, 34, 34 }, { 308, 9, 48, 34 }, { 355, 9, 20, 34 },
};
const wxRect kMeter(384, 4, 300, 39);
const wxRect kCounter(694, 4, 300, 39);
// Inside Play's triangle and Record's dot.
const wxPoint kPlayGlyph(138, 25);
const wxPoint kRecordDot(176, 25);
const wxColour kRecordOff(226, 58, 46), kRecordBlink(255, 92, 72);

class TransportBar {
public:
    explicit TransportBar(bool dark = false)
    {
        run.SetEnv("QUILLSTONE_RESOURCES", GetBuildShareFolder());
        if (dark)
            run.SetEnv("GTK_THEME", "Adwaita:dark");
    }

    // Starts the program on an untitled session and waits for its window in its first-start
    // place; the bar lies at the bottom left of the client area, right of the dock's gripper.
    bool Start()
    {
        if (!run.Start({}) || !run.WaitForWindow(ProgramRun::kUntitledTitle))
            return false;
        int width = 0, height = 0;
        if (!ProgramRun::WaitUntil(
                [&] { return run.WindowGeometry("Quillstone PRO$", m_windowX, m_windowY, width, height) && width == 1520; },
                10000))
            return false;
        m_origin = wxPoint(m_windowX + 7, m_windowY + height - 48);
        // The pointer rests over the track view, away from the bar's tips.
        Move(wxPoint(700, 300) - m_origin);
        return true;
    }

    // The whole screen; not ok when the grab failed.
    wxImage Grab()
    {
        const std::string file = run.Folder().File("screen.png");
        std::remove(file.c_str());
        run.Tool("import -window root '" + file + "' 2>/dev/null");
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage image;
        if (std::ifstream(file).good())
            image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
        return image;
    }
    // A pixel of the screen at a point of the bar.
    wxColour At(const wxImage& screen, wxPoint point) const
    {
        point += m_origin;
        if (!screen.IsOk() || point.x < 0 || point.y < 0 || point.x >= screen.GetWidth() || point.y >= screen.GetHeight())
            return wxColour();
        return wxColour(screen.GetRed(point.x, point.y), screen.GetGreen(point.x, point.y), screen.GetBlue(point.x, point.y));
    }
    // The screen's part under a rectangle of the bar.
    wxImage Part(const wxImage& screen, const wxRect& rect) const
    {
        return screen.IsOk() ? screen.GetSubImage(wxRect(rect.GetPosition() + m_origin, rect.GetSize())) : wxImage();
    }
    // Waits until a pixel of the bar shows the colour; the colour last seen.
    wxColour WaitFor(wxPoint point, const wxColour& colour, int timeoutMs = 10000)
    {
        wxColour seen;
        ProgramRun::WaitUntil([&] { return (seen = At(Grab(), point)) == colour; }, timeoutMs);
        return seen;
    }

    void Move(wxPoint point)
    {
        point += m_origin;
        run.Tool("xdotool mousemove " + std::to_string(point.x) + " " + std::to_string(point.y));
    }
    // Clicks at a point of the bar, holding the keys (xdotool names) while it does.
    void Click(wxPoint point, int button = 1, const std::string& hold = std::string())
    {
        Move(point);
        std::string command = "xdotool";
        if (!hold.empty())
            command += " keydown " + hold;
        command += " click " + std::to_string(button);
        if (!hold.empty())
            command += " keyup " + hold;
        run.Tool(command);
    }
    void Keys(const std::string& keys) { run.Tool("xdotool key --delay 60 " + keys); }

    // The largest visible window of the program's other than its main window (a menu, for one),
    // or an empty rectangle.
    wxRect PopupWindow()
    {
        wxRect largest;
        std::istringstream ids(run.Tool("xdotool search --onlyvisible --name '^quillstone$' 2>/dev/null"));
        for (std::string id; std::getline(ids, id);) {
            std::istringstream shell(run.Tool("xdotool getwindowgeometry --shell " + id));
            wxRect rect;
            for (std::string line; std::getline(shell, line);) {
                const size_t equals = line.find('=');
                if (equals == std::string::npos)
                    continue;
                const std::string name = line.substr(0, equals);
                const int value = std::atoi(line.c_str() + equals + 1);
                if (name == "X")
                    rect.x = value;
                else if (name == "Y")
                    rect.y = value;
                else if (name == "WIDTH")
                    rect.width = value;
                else if (name == "HEIGHT")
                    rect.height = value;
            }
            if (rect.width > 20 && rect.height > 20 && rect.width * rect.height > largest.width * largest.height)
                largest = rect;
        }
        return largest;
    }

    bool Quit() { return run.Signal(SIGTERM) && run.Wait() == 0 && !run.SanitizerReported(); }

    // The centre of a button.
    static wxPoint Centre(int index)
    {
        return wxPoint(kButtons[index].x + kButtons[index].width / 2, kButtons[index].y + kButtons[index].height / 2);
    }
    wxPoint Origin() const { return m_origin; }
    wxPoint WindowOrigin() const { return wxPoint(m_windowX, m_windowY); }

    ProgramRun run;

private:
    int m_windowX = 0, m_windowY = 0;
    wxPoint m_origin;
};

bool Same(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize()
        && std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * a.GetHeight() * 3, b.GetData());
}

std::string Text(const wxColour& colour) { return colour.IsOk() ? colour.GetAsString(wxC2S_CSS_SYNTAX).ToStdString() : "none"; }

} // namespace

TEST(TransportBar, ShowsTheButtonsMeterAndCounterOnTheTileInBothThemes)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        TransportBar bar(dark);
        ASSERT_TRUE(bar.Start()) << bar.run.Output();
        // The light theme draws the buttons' glyphs grey, the dark one near-white.
        const wxColour glyph = dark ? wxColour(251, 253, 253) : wxColour(83, 83, 83);
        EXPECT_EQ(Text(bar.WaitFor(kPlayGlyph, glyph)), Text(glyph)) << "bar at " << bar.Origin().x << "," << bar.Origin().y;
        const wxImage screen = bar.Grab();
        ASSERT_TRUE(screen.IsOk());
        // Every transport button and the varispeed switch and rocker show their glyph (Record its
        // red dot); the speed display, the meter and the counter cover the tile, which shows right of them.
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            const wxRect rect = kButtons[i];
            if (i == 4) {
                EXPECT_EQ(bar.At(screen, kRecordDot), kRecordOff);
                continue;
            }
            if (i == 8) {
                EXPECT_NE(bar.At(screen, wxPoint(rect.x + 4, rect.y + 17)), bar.At(screen, wxPoint(1008, rect.y + 17)));
                continue;
            }
            bool found = false;
            for (int y = rect.y; y < rect.GetBottom() && !found; ++y)
                for (int x = rect.x; x < rect.GetRight() && !found; ++x)
                    found = bar.At(screen, wxPoint(x, y)) == glyph;
            EXPECT_TRUE(found);
        }
        for (const wxRect& rect : { kMeter, kCounter })
            for (const int y : { rect.y + 8, rect.y + 25 })
                EXPECT_NE(bar.At(screen, wxPoint(rect.x + 150, y)), bar.At(screen, wxPoint(1008, y))) << rect.x << "," << y;
        EXPECT_TRUE(bar.Quit()) << bar.run.Output();
    }
}

TEST(TransportBar, PlayAndStopClickedAndCtrlPlaySwitchesLoopPlayWithoutPlaying)
{
    TransportBar bar;
    ASSERT_TRUE(bar.Start()) << bar.run.Output();
    ASSERT_EQ(Text(bar.WaitFor(kPlayGlyph, wxColour(83, 83, 83))), Text(wxColour(83, 83, 83)));
    const wxImage atRest = bar.Part(bar.Grab(), kCounter);

    // Play: the counter moves on between two pictures of it.
    bar.Click(TransportBar::Centre(3));
    bool advanced = ProgramRun::WaitUntil(
        [&] {
            const wxImage first = bar.Part(bar.Grab(), kCounter);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return !Same(first, atRest) && !Same(first, bar.Part(bar.Grab(), kCounter));
        },
        15000);
    EXPECT_TRUE(advanced);
    // Stop: it stands still.
    bar.Click(TransportBar::Centre(2));
    bool stopped = ProgramRun::WaitUntil(
        [&] {
            const wxImage first = bar.Part(bar.Grab(), kCounter);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            return Same(first, bar.Part(bar.Grab(), kCounter));
        },
        15000);
    EXPECT_TRUE(stopped);

    // Ctrl+click on Play: Play shows LoopPlay, the counter stays where it is.
    const wxImage before = bar.Grab();
    bar.Click(TransportBar::Centre(3), 1, "ctrl");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !Same(bar.Part(bar.Grab(), kButtons[3]), bar.Part(before, kButtons[3])); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const wxImage after = bar.Grab();
    EXPECT_TRUE(Same(bar.Part(after, kCounter), bar.Part(before, kCounter)));
    // And again: LoopPlay is off, Play as before.
    bar.Click(TransportBar::Centre(3), 1, "ctrl");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return Same(bar.Part(bar.Grab(), kButtons[3]), bar.Part(before, kButtons[3])); }, 10000));
    EXPECT_TRUE(Same(bar.Part(bar.Grab(), kCounter), bar.Part(before, kCounter)));
    EXPECT_TRUE(bar.Quit()) << bar.run.Output();
}

TEST(TransportBar, TheMeterModeChosenFromTheMenuIsStoredAndShownAtTheNextStart)
{
    TransportBar bar;
    ASSERT_TRUE(bar.Start()) << bar.run.Output();
    ASSERT_EQ(Text(bar.WaitFor(kPlayGlyph, wxColour(83, 83, 83))), Text(wxColour(83, 83, 83)));
    const wxImage qppm = bar.Part(bar.Grab(), kMeter);

    // A right click on the meter opens the five modes; "VU" is the fourth of them.
    bar.Click(wxPoint(kMeter.x + 150, kMeter.y + 14), 3);
    wxRect menu;
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return (menu = bar.PopupWindow()).height > 100; }, 10000));
    bar.run.Tool("xdotool mousemove " + std::to_string(menu.x + menu.width / 2) + " "
        + std::to_string(menu.y + menu.height * 7 / 10) + " sleep 0.3 click 1");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !Same(bar.Part(bar.Grab(), kMeter), qppm); }, 10000));
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return bar.PopupWindow().IsEmpty(); }, 10000));
    EXPECT_TRUE(bar.Quit()) << bar.run.Output();

    std::string mode = bar.run.Tool(
        "xmllint --xpath 'string(/Config/Audio/Defaults/@MeterMode)' '" + bar.run.SettingsFile() + "'");
    while (!mode.empty() && mode.back() == '\n')
        mode.pop_back();
    EXPECT_EQ(mode, "3") << ProgramRun::ReadFile(bar.run.SettingsFile());

    // The next start shows the VU scale.
    ASSERT_TRUE(bar.Start()) << bar.run.Output();
    ASSERT_EQ(Text(bar.WaitFor(kPlayGlyph, wxColour(83, 83, 83))), Text(wxColour(83, 83, 83)));
    EXPECT_FALSE(Same(bar.Part(bar.Grab(), kMeter), qppm));
    EXPECT_TRUE(bar.Quit()) << bar.run.Output();
}

TEST(TransportBar, RecordBlinksWhileATrackIsArmedAndTheTransportStands)
{
    TransportBar bar;
    ASSERT_TRUE(bar.Start()) << bar.run.Output();
    ASSERT_EQ(Text(bar.WaitFor(kRecordDot, kRecordOff)), Text(kRecordOff));
    // The first track's record button, in its header.
    const wxPoint arm = wxPoint(18, 160) + bar.WindowOrigin() - bar.Origin();
    bar.Click(arm);
    // On and off by turns, every 15 ticks.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Text(bar.WaitFor(kRecordDot, kRecordBlink)), Text(kRecordBlink)) << i;
        EXPECT_EQ(Text(bar.WaitFor(kRecordDot, kRecordOff)), Text(kRecordOff)) << i;
    }
    bar.Click(arm);
    EXPECT_EQ(Text(bar.WaitFor(kRecordDot, kRecordOff)), Text(kRecordOff));
    // Disarmed, it stays off over several blink periods.
    bool blinked = false;
    for (int i = 0; i < 8 && !blinked; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        blinked = bar.At(bar.Grab(), kRecordDot) != kRecordOff;
    }
    EXPECT_FALSE(blinked);
    EXPECT_TRUE(bar.Quit()) << bar.run.Output();
}

TEST(TransportBar, AltMFramesTheMeterAKeyboardMenuOpensNothingAndEscapeReachesTheMainWindow)
{
    TransportBar bar;
    ASSERT_TRUE(bar.Start()) << bar.run.Output();
    ASSERT_EQ(Text(bar.WaitFor(kPlayGlyph, wxColour(83, 83, 83))), Text(wxColour(83, 83, 83)));
    const wxPoint frameLeft(kMeter.x - 1, kMeter.y + 14), frameTop(kMeter.x + 150, kMeter.y - 1);
    const wxColour yellow(255, 255, 0);
    EXPECT_NE(bar.At(bar.Grab(), frameLeft), yellow);

    bar.Keys("alt+m");
    EXPECT_EQ(Text(bar.WaitFor(frameLeft, yellow)), Text(yellow));
    EXPECT_EQ(bar.At(bar.Grab(), frameTop), yellow);
    // The menu key and Shift+F10 ask for a menu without a place: none opens.
    bar.Keys("Menu shift+F10");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(bar.PopupWindow().IsEmpty()) << bar.PopupWindow().width << "x" << bar.PopupWindow().height;
    EXPECT_EQ(bar.At(bar.Grab(), frameLeft), yellow);

    // Escape goes on to the main window, which hands the keyboard to the track view: the
    // strip's meter focus ends.
    bar.Keys("Escape");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return bar.At(bar.Grab(), frameLeft) != yellow; }, 10000));

    // A right click on the meter does open its menu; Escape closes it.
    bar.Click(wxPoint(kMeter.x + 150, kMeter.y + 14), 3);
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return bar.PopupWindow().height > 100; }, 10000));
    bar.Keys("Escape");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return bar.PopupWindow().IsEmpty(); }, 10000));
    EXPECT_TRUE(bar.Quit()) << bar.run.Output();
}
