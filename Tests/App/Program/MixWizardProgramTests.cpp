// The real program levels two speaker tracks: Ctrl+Alt+A selects every region, Ctrl+Shift+L
// opens "Doror Uveziv", whose gauge moves while it works and stops when it is done; after Close
// the session saves the levelled gains and one Ctrl+Z takes the whole run back.
#include "TrackViewProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using TrackViewProgramTest::ParseSession;
using TrackViewProgramTest::SavedSession;

// The dialog's part of the screen differs between the two grabs.
bool Differs(const wxImage& a, const wxImage& b)
{
    // Unreadable pictures, or two of different size, count as different, so the wait for a still
    // gauge can't end on them; memcmp below also needs buffers of equal length.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return true;
    // wxImage holds three bytes of RGB per pixel. The casts come before the product so that it is
    // worked out in size_t.
    const size_t bytes = size_t(a.GetWidth()) * size_t(a.GetHeight()) * 3;
    return std::memcmp(a.GetData(), b.GetData(), bytes) != 0;
}

// The session written here gives its regions no gain and holds no fades, so gains other than 0 and
// a "<Fade" after the run come from the wizard, and their absence after Ctrl+Z shows the undo.
TEST(ProgramMixWizard, CtrlShiftLLevelsTheSelectionInOneUndoStep)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    TrackViewProgramTest::TrackViewProgram program;
    ProgramRun& run = program.run;
    const std::string folder = run.Folder().File("two Files");
    std::filesystem::create_directories(folder);
    // Speech-like syllables of noise, turns of 4 s, the second speaker 12 dB quieter.
    const std::string speech = folder + "/speech.wav";
    const std::string silence = folder + "/silence.wav";
    // With -R the noise is the same on each run. Both pieces are 4 s, mono, 16 bit at 48000 Hz, so
    // sox can join them below; the quotes are needed because the folder's name has a space.
    ASSERT_EQ(std::system(("sox -R -n -r 48000 -c 1 -b 16 '" + speech
                              + "' synth 4 pinknoise tremolo 3.5 90 gain -n -1 && sox -n -r 48000 -c 1 -b 16 '"
                              + silence + "' trim 0 4")
                              .c_str()),
        0);
    std::string a = "sox", b = "sox";
    // The speakers alternate: in turn 0 (0 to 4 s) a speaks and b is silent, in turn 1 (4 to 8 s)
    // the other way round. Eight turns of 4 s give the 32.000 s the session states as durations
    // and lengths.
    for (int turn = 0; turn < 8; ++turn) {
        a += " '" + (turn % 2 ? silence : speech) + "'";
        b += " '" + (turn % 2 ? speech : silence) + "'";
    }
    ASSERT_EQ(std::system((a + " '" + folder + "/a.wav'").c_str()), 0);
    ASSERT_EQ(std::system((b + " '" + folder + "/b.wav' gain -12").c_str()), 0);
    const std::string session = run.Folder().File("two.qstx");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the program starts.
    std::ofstream(session) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Session Version=\"Quillstone PRO 0.01.2600\" Samplerate=\"48000\">\n"
                              " <AudioPool Path=\"two Files\" Location=\""
                           << run.Folder().Path()
                           << "\">\n"
                              "  <File Id=\"1\" Name=\"a.wav\" Duration=\"32.000\"/>\n"
                              "  <File Id=\"2\" Name=\"b.wav\" Duration=\"32.000\"/>\n"
                              " </AudioPool>\n"
                              " <Tracks>\n"
                              "  <Track Name=\"Anna\"><Region Ref=\"1\" Name=\"a\" Start=\"00.000\" Length=\"32.000\"/></Track>\n"
                              "  <Track Name=\"Bert\"><Region Ref=\"2\" Name=\"b\" Start=\"00.000\" Length=\"32.000\"/></Track>\n"
                              " </Tracks>\n"
                              " <Markers/>\n"
                              "</Session>\n";
    ASSERT_TRUE(run.Start({ session }) && run.WaitForWindow("two - Quillstone PRO")) << run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("^two - Quillstone PRO$", x, y, width, height));
    run.Tool("xdotool mousemove " + std::to_string(x + 700) + " " + std::to_string(y + 450));

    auto save = [&] {
        std::error_code error;
        // The old time is read before the keys go out; read later, it could already be that of the
        // new file.
        const auto before = std::filesystem::last_write_time(session, error);
        program.Keys("ctrl+s");
        ProgramRun::WaitUntil(
            [&] {
                std::error_code e;
                // A failed query also returns a time unlike the old one, so the error has to be
                // checked too.
                return std::filesystem::last_write_time(session, e) != before && !e;
            },
            10000);
        return ParseSession(ProgramRun::ReadFile(session));
    };

    // Every region of every track, then the wizard.
    program.Keys("ctrl+alt+a");
    bool shown = false;
    // A key press may come to nothing, so it is repeated, at most three times with 5 s for each.
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        program.Keys("ctrl+shift+l");
        shown = run.WaitForWindow("Doror Uveziv", 5000);
    }
    ASSERT_TRUE(shown) << run.Output();
    int dx = 0, dy = 0, dw = 0, dh = 0;
    ASSERT_TRUE(run.WindowGeometry("^Doror Uveziv$", dx, dy, dw, dh));
    auto grabDialog = [&](const char* name) {
        wxImage screen = program.Grab();
        if (!screen.IsOk())
            return screen;
        // The part must lie inside the picture, hence the clipping to the screen. The dialog's
        // place was measured once, so it has to stay there.
        wxImage part = screen.GetSubImage(wxRect(dx, dy, dw, dh).Intersect(wxRect(screen.GetSize())));
        part.SaveFile(wxString::FromUTF8(run.Folder().File(name)), wxBITMAP_TYPE_PNG);
        if (const char* keep = std::getenv("QS_KEEP_SCREENSHOTS"))
            part.SaveFile(wxString::FromUTF8(std::string(keep) + "/" + name), wxBITMAP_TYPE_PNG);
        return part;
    };
    // The gauge moves, then stands still once the work is done.
    wxImage first = grabDialog("running.png");
    bool moved = false;
    wxImage last = first;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            wxMilliSleep(1200);
            wxImage now = grabDialog("later.png");
            const bool changed = Differs(now, last);
            // Once set, this stays set. Grabs A, B, B end the wait: B differs from A, then equals
            // the B before it. Stillness alone would also fit a gauge that has not started yet.
            moved = moved || changed;
            last = now;
            return moved && !changed;
        },
        180000));
    grabDialog("done.png");

    // Close; the session holds the levelled gains and envelopes.
    program.Keys("Escape");
    // The dialog must be gone before save() sends its keys.
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return !program.Shows("Doror Uveziv"); }, 10000));
    SavedSession saved = save();
    // The pointers are dereferenced below, so a missing region has to end the test here.
    ASSERT_NE(saved.Find("a"), nullptr) << saved.text;
    ASSERT_NE(saved.Find("b"), nullptr) << saved.text;
    EXPECT_NE(saved.Find("a")->gain, 0) << saved.text;
    EXPECT_NE(saved.Find("b")->gain, 0) << saved.text;
    EXPECT_NE(saved.text.find("<Fade"), std::string::npos) << saved.text;

    // The Edit menu, as it offers the undo (kept for a reviewer with QS_KEEP_SCREENSHOTS).
    program.Keys("alt+e");
    wxMilliSleep(500);
    if (const char* keep = std::getenv("QS_KEEP_SCREENSHOTS")) {
        wxImage screen = program.Grab();
        if (screen.IsOk())
            screen.SaveFile(wxString::FromUTF8(std::string(keep) + "/edit-menu.png"), wxBITMAP_TYPE_PNG);
    }
    // Closes the menu, so that Ctrl+Z isn't sent while it is open.
    program.Keys("Escape");

    // One undo takes back the whole run.
    program.Keys("ctrl+z");
    saved = save();
    // With one undo step per region or per kind of change, a gain or a fade would be left after a
    // single Ctrl+Z.
    EXPECT_EQ(saved.Find("a")->gain, 0) << saved.text;
    EXPECT_EQ(saved.Find("b")->gain, 0) << saved.text;
    EXPECT_EQ(saved.text.find("<Fade"), std::string::npos) << saved.text;
    EXPECT_TRUE(program.Quit()) << run.Output();
}

} // namespace
