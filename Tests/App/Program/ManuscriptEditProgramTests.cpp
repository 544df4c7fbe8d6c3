// Manuscript editing in the real program: the speaker menu of a right-click in Bob's block,
// past the known speakers, makes the block "New Speaker" in the saved session, and Ctrl+Z gives
// it back to Bob. Anna's blocks before and after keep their speaker throughout.
#include "ManuscriptScreen.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kMain = "Show - Quillstone PRO";

// One 4-second tone: Anna, then Bob from 1.5 s, then Anna again from 3 s.
std::string WriteSession(ProgramRun& run)
{
    const std::string folder = run.Folder().File("Show");
    std::filesystem::create_directories(folder + "/Audio");
    EXPECT_EQ(
        system(("sox -n -r 44100 -c 1 -b 16 '" + folder + "/Audio/talk.wav' synth 4 sine 440 2>/dev/null")
                   .c_str()),
        0);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
           "Samplerate=\"44100\">"
           "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"talk.wav\"><Transcription Revision=\"1\"><p>"
           "<w s=\"0\" l=\"0.4\" sp=\"Anna\">alpha</w> <w s=\"0.5\" l=\"0.4\">bravo</w> "
           "<w s=\"1.5\" l=\"0.4\" sp=\"Bob\">charlie</w> <w s=\"2\" l=\"0.4\">delta</w> "
           "<w s=\"3\" l=\"0.4\" sp=\"Anna\">echo</w></p></Transcription></File></AudioPool>"
           "<Tracks Count=\"1\"><Track Name=\"One\"><Region Ref=\"1\" Start=\"00.000\" Length=\"04.000\" "
           "Name=\"Talk\"/>"
           "</Track></Tracks></Session>\n";
    const std::string session = folder + "/Show.qstx";
    std::ofstream(session) << xml.str();
    return session;
}

using ManuscriptScreen::Shot;

// The lowest band of screen lines that are mostly the rows' block background (light theme),
// with its left and right ends: the manuscript's rows below the current (white) one.
struct Band {
    int top = -1, bottom = -1, left = -1, right = -1;
};
Band Rows(const wxImage& image)
{
    Band band;
    if (!image.IsOk())
        return band;
    auto grey = [&](int x, int y) {
        return image.GetRed(x, y) == 250 && image.GetGreen(x, y) == 250 && image.GetBlue(x, y) == 250;
    };
    auto count = [&](int y) {
        int n = 0;
        for (int x = 0; x < image.GetWidth(); ++x)
            n += grey(x, y);
        return n;
    };
    int bottom = image.GetHeight() - 1;
    while (bottom >= 0 && count(bottom) <= 500)
        --bottom;
    if (bottom < 0)
        return band;
    band.bottom = bottom;
    band.top = bottom;
    for (int y = bottom - 1, gap = 0; y >= 0 && gap < 40; --y) {
        if (count(y) > 500)
            band.top = y, gap = 0;
        else
            ++gap;
    }
    for (int x = 0; x < image.GetWidth(); ++x)
        if (grey(x, bottom - 5)) {
            if (band.left < 0)
                band.left = x;
            band.right = x;
        }
    return band;
}

std::string Query(ProgramRun& run, const std::string& path, const std::string& xpath)
{
    std::string out = run.Tool("xmllint --xpath '" + xpath + "' '" + path + "' 2>/dev/null");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string WindowId(ProgramRun& run, const std::string& name)
{
    std::string id = run.Tool("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null | head -1");
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    return id;
}

} // namespace

TEST(ManuscriptEditProgram, TheSpeakerMenuNamesTheBlockAndCtrlZGivesItBack)
{
    ProgramRun run;
    const std::string session = WriteSession(run);
    ASSERT_TRUE(run.Start({ session })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kMain)) << run.Output();
    // Three speaker rows of 65 pixels: Anna's (current at 0, white), Bob's and Anna's again.
    Band rows;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            rows = Rows(Shot(run, "manuscript-edit-0"));
            return rows.bottom - rows.top > 100;
        },
        30000))
        << run.Output();
    const int bobY = rows.bottom - 65 - 32;
    const std::string bob = std::to_string(rows.right - 60) + " " + std::to_string(bobY);
    const std::string speakers = "count(//Transcription/p/w[@sp])";
    const std::string bobs = "string(//Transcription/p/w[3]/@sp)";

    // The right-click moves to Bob's block; the menu's Speaker item opens its submenu, whose
    // items are Anna, Bob and, after a separator, New Speaker. The menu may not be up yet when
    // the keys come on a loaded machine: each try saves and reads what the file says.
    const std::string id = WindowId(run, kMain);
    ASSERT_FALSE(id.empty());
    // The highlight of Bob's first word tells that the menu is being built.
    auto marked = [&] {
        const wxImage screen = Shot(run, "manuscript-edit-menu");
        int blue = 0;
        for (int y = bobY - 30; screen.IsOk() && y < bobY + 30; ++y)
            for (int x = rows.left; x < rows.right; ++x)
                blue += std::abs(screen.GetRed(x, y) - 53) < 30 && std::abs(screen.GetGreen(x, y) - 137) < 30
                    && std::abs(screen.GetBlue(x, y) - 255) < 30;
        return blue > 10;
    };
    bool named = false;
    for (int attempt = 0; attempt < 3 && !named; ++attempt) {
        run.Tool("xdotool mousemove " + bob + " click 3");
        if (!ProgramRun::WaitUntil(marked, 10000))
            continue;
        run.Tool("sleep 0.5; xdotool key --delay 150 s Down Down Return");
        run.Tool("sleep 0.5; xdotool windowfocus --sync " + id + " key --clearmodifiers ctrl+s");
        named = ProgramRun::WaitUntil([&] { return Query(run, session, bobs) == "New Speaker"; }, 8000);
        if (!named)
            run.Tool("xdotool key Escape Escape");
    }
    ASSERT_TRUE(named) << run.Output();
    EXPECT_EQ(Query(run, session, speakers), "3");
    EXPECT_EQ(Query(run, session, "string(//Transcription/p/w[1]/@sp)"), "Anna");
    EXPECT_EQ(Query(run, session, "string(//Transcription/p/w[5]/@sp)"), "Anna");
    Shot(run, "manuscript-edit-named");

    // Ctrl+Z in the main window undoes the step in the session's shared history.
    run.Tool("xdotool windowfocus --sync " + id
        + " key --clearmodifiers ctrl+z sleep 1 key --clearmodifiers ctrl+s");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return Query(run, session, bobs) == "Bob"; }, 10000))
        << run.Output();
    EXPECT_EQ(Query(run, session, speakers), "3");
    EXPECT_EQ(std::system(("xmllint --noout '" + session + "'").c_str()), 0);

    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
