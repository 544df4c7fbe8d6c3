// The compressor's editor in the real program, driven from outside with xdotool on the run's
// display: inserted into the first effect slot of "Track 1" through the slot menu it opens as
// "Compressor - Track 1" and shows its panel; a drag turns its knob, and the value is saved in
// the session, which the program opens again and saves again with the value kept.
#include "ProgramRun.h"
#include "TrackViewProgram.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

using TrackViewProgramTest::WriteWav;

constexpr const char* kMainTitle = "one - Quillstone PRO";
constexpr const char* kEditorTitle = "Compressor - Track 1";

std::string At(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

// The colour of the screen at a point, from a grab of the whole display.
wxColour ScreenPixel(ProgramRun& run, int x, int y)
{
    const std::string text = run.Tool("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y)
        + " -depth 8 txt:- 2>/dev/null");
    const size_t hash = text.rfind('#');
    if (hash == std::string::npos || hash + 7 > text.size())
        return wxColour();
    return wxColour("#" + text.substr(hash + 1, 6));
}

// Where LED i of the compressor's knob lies in its panel (knob rect 96, 148, 130 x 125).
wxPoint Led(int i)
{
    const double R = 37, angle = -0.19 * M_PI + i * 1.37 * M_PI / 8;
    return wxPoint(int(std::lround(161 - 1.7 * R * std::cos(angle))), int(std::lround(213 - 1.7 * R * std::sin(angle))));
}

// The "Comp" value of the session's compressor, or an empty text.
std::string SavedComp(const std::string& text)
{
    std::smatch match;
    const std::regex plugin("<Plugin [^>]*UID=\"qscl\"[^>]*Comp=\"([^\"]*)\"");
    return std::regex_search(text, match, plugin) ? match[1].str() : std::string();
}

class EffectEditorProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real pictures: the panel's artwork is what the screen is checked against.
        if (const char* resources = std::getenv("QUILLSTONE_RESOURCES"))
            run.SetEnv("QUILLSTONE_RESOURCES", resources);
        const std::string folder = run.Folder().File("one Files");
        std::filesystem::create_directories(folder);
        WriteWav(folder + "/a.wav", 20, 440);
        session = run.Folder().File("one.qstx");
        std::ofstream(session) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Session Version=\"Quillstone PRO 0.01.2600\" Samplerate=\"8000\">\n"
                                  " <AudioPool Path=\"one Files\" Location=\""
                               << run.Folder().Path()
                               << "\">\n"
                                  "  <File Id=\"1\" Name=\"a.wav\" Duration=\"20.000\"/>\n"
                                  " </AudioPool>\n"
                                  " <Tracks>\n"
                                  "  <Track Name=\"Track 1\"><Region Ref=\"1\" Name=\"a\" Start=\"02.000\" Length=\"20.000\"/></Track>\n"
                                  " </Tracks>\n"
                                  " <Markers/>\n"
                                  "</Session>\n";
    }

    bool Open()
    {
        int width = 0, height = 0;
        return run.Start({ session }) && run.WaitForWindow(kMainTitle)
            && run.WindowGeometry("^one - Quillstone PRO$", x, y, width, height);
    }
    // Saves with Ctrl+S from the main window's track area and reads the file once it changed.
    std::string Save()
    {
        std::error_code error;
        const auto before = std::filesystem::last_write_time(session, error);
        // Without a window manager the keyboard focus goes where the test puts it. The title ends
        // with " *" while the session has changes.
        std::string id = run.Tool("xdotool search --onlyvisible --name '^one - Quillstone PRO( \\*)?$' 2>/dev/null | head -1");
        while (!id.empty() && id.back() == '\n')
            id.pop_back();
        run.Tool("xdotool mousemove " + At(x + 500, y + 300) + " windowfocus --sync " + id + " sleep 0.3 key ctrl+s");
        ProgramRun::WaitUntil(
            [&] {
                std::error_code e;
                return std::filesystem::last_write_time(session, e) != before && !e;
            },
            15000);
        return ProgramRun::ReadFile(session);
    }

    ProgramRun run;
    std::string session;
    int x = 0, y = 0;
};

} // namespace

TEST_F(EffectEditorProgram, CompressorFromTheSlotMenuOpensItsEditorAndKeepsItsKnob)
{
    ASSERT_TRUE(Open()) << run.Output();

    // The track's effects button opens its effects panel; a press on the first empty slot opens
    // the slot's menu, whose second entry is the compressor.
    run.Tool("xdotool mousemove " + At(x + 87, y + 159) + " click 1 sleep 0.5");
    run.Tool("xdotool mousemove " + At(x + 205, y + 138) + " click 1 sleep 0.5 key Down Down Return");
    ASSERT_TRUE(run.WaitForWindow(kEditorTitle)) << run.Output();
    int ex = 0, ey = 0, ew = 0, eh = 0;
    ASSERT_TRUE(run.WindowGeometry("^Compressor - Track 1$", ex, ey, ew, eh));
    // The frame draws a border of the same width on three sides and the caption on top.
    const int border = (ew - 322) / 2;
    const wxPoint client(ex + border, ey + eh - 277 - border);
    ASSERT_GE(border, 0);
    ASSERT_GT(eh - 277 - border, 0);

    // The panel: at Comp 0 every LED of the ring is grey; the rest of the knob is the artwork's.
    auto led = [&](int i) { return ScreenPixel(run, client.x + Led(i).x, client.y + Led(i).y); };
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return led(0) == wxColour(96, 96, 96); }, 15000))
        << led(0).GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_EQ(led(8), wxColour(96, 96, 96));

    // Up by 40 points: Comp 0.2, so LEDs 0 and 1 light green and LED 2 glows.
    const wxPoint knob(client.x + 161, client.y + 200);
    std::string drag = "xdotool mousemove " + At(knob.x, knob.y) + " mousedown 1";
    for (int step = 1; step <= 8; ++step)
        drag += " mousemove " + At(knob.x, knob.y - 5 * step) + " sleep 0.05";
    run.Tool(drag + " mouseup 1");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return led(1) == wxColour(96, 255, 96); }, 15000))
        << led(1).GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_EQ(led(0), wxColour(96, 255, 96));
    EXPECT_EQ(led(2), wxColour(96, 127, 96));
    EXPECT_EQ(led(3), wxColour(96, 96, 96));

    // Saved, the compressor's element carries the knob's value.
    const std::string saved = Save();
    EXPECT_EQ(SavedComp(saved), "0.2") << saved;

    // Opened again and saved after another change (the track muted), the value stays.
    ASSERT_TRUE(run.Signal(SIGTERM));
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    ASSERT_TRUE(Open()) << run.Output();
    run.Tool("xdotool mousemove " + At(x + 38, y + 159) + " click 1 sleep 0.3");
    const std::string again = Save();
    EXPECT_NE(again.find("Mute"), std::string::npos) << again;
    EXPECT_EQ(SavedComp(again), "0.2") << again;
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
