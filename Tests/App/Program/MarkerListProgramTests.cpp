// The Markers pane in the real program, driven with xdotool on a display of its own: Ctrl+Alt+M
// shows it over a session with markers and chapters, and its keys, clicks, in-place edits, row
// menu, import and export are checked through the session the program saves (read back with
// xmllint) and the files it writes.
#include "TrackViewProgram.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace TrackViewProgramTest;

namespace {

// Markers 3 to 6 at 5 s, 1:30.25 (a chapter), 59:59.999 and 1:00:00 (a chapter).
const char* const kSession = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Session Version=\"Quillstone PRO 0.01.2600\" Samplerate=\"8000\">\n"
                             " <Tracks><Track Name=\"One\"/></Tracks>\n"
                             " <Markers>\n"
                             "  <Marker Id=\"3\" Name=\"Opening\" Time=\"05.000\"/>\n"
                             "  <Marker Id=\"4\" Name=\"Interview\" Time=\"01:30.250\" Type=\"Chapter\"/>\n"
                             "  <Marker Id=\"5\" Name=\"News\" Time=\"59:59.999\"/>\n"
                             "  <Marker Id=\"6\" Name=\"Late part\" Time=\"1:00:00.000\" Type=\"Chapter\"/>\n"
                             " </Markers>\n"
                             "</Session>\n";

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class MarkersProgram {
public:
    static constexpr const char* kTitle = "m - Quillstone PRO";

    MarkersProgram()
    {
        // The file chooser's icons are found through the shared MIME database.
        run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/share").c_str());
    }

    // Starts the program on the session, shows the pane with Ctrl+Alt+M and finds its rows.
    bool Open()
    {
        m_session = run.Folder().File("m.qstx");
        std::ofstream(m_session) << kSession;
        if (!run.Start({ m_session }) || !run.WaitForWindow(kTitle))
            return false;
        int width = 0, height = 0;
        if (!run.WindowGeometry("^m - Quillstone PRO$", m_x, m_y, width, height))
            return false;
        run.Tool("xdotool mousemove " + std::to_string(m_x + 600) + " " + std::to_string(m_y + 300));
        return ProgramRun::WaitUntil(
            [&] {
                Keys("ctrl+alt+m");
                return ProgramRun::WaitUntil([&] { return FindRows(); }, 3000);
            },
            30000);
    }

    // The pane's rows on the screen: its lines between unselected rows, 26 pixels apart, in a
    // column right of the track view.
    bool FindRows()
    {
        const wxImage screen = Grab();
        if (!screen.IsOk())
            return false;
        const auto fill = [&](int x, int y) {
            return screen.GetRed(x, y) == 242 && screen.GetGreen(x, y) == 242 && screen.GetBlue(x, y) == 242;
        };
        const auto dark = [&](int x, int y) {
            return screen.GetRed(x, y) + screen.GetGreen(x, y) + screen.GetBlue(x, y) < 300;
        };
        for (int x = 1000; x < screen.GetWidth() - 20; x += 10)
            for (int y = 60; y + 30 < screen.GetHeight(); ++y)
                if (dark(x, y) && fill(x, y - 1) && fill(x, y + 1) && dark(x, y + 26) && fill(x, y + 25)) {
                    m_rowsX = x;
                    m_rowsTop = y + 1 - 26;
                    return true;
                }
        return false;
    }

    // Moves the pointer over a row (in its empty middle) and clicks it with a button.
    void ClickRow(int row, int button = 1)
    {
        run.Tool("xdotool mousemove " + std::to_string(m_rowsX) + " "
            + std::to_string(m_rowsTop + row * 26 + 13) + " click " + std::to_string(button));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    void Keys(const std::string& keys) { run.Tool("xdotool key --delay 60 " + keys); }
    // Chooses a row menu's item by its key and waits for the window it opens; the menu may not
    // be up yet when the key comes (a loaded machine), so it is opened again, at most thrice.
    bool MenuToWindow(int row, const std::string& key, const std::string& window)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ClickRow(row, 3);
            Keys(key);
            if (run.WaitForWindow(window, 8000))
                return true;
            Keys("Escape");
        }
        return false;
    }
    void Type(const std::string& text) { run.Tool("xdotool type --delay 60 '" + text + "'"); }

    // Saves with Ctrl+S (the pointer stays where it is, so the keys go where they went) and
    // waits for the new file.
    bool Save()
    {
        std::error_code error;
        const auto before = std::filesystem::last_write_time(m_session, error);
        Keys("ctrl+s");
        return ProgramRun::WaitUntil(
            [&] {
                std::error_code e;
                return std::filesystem::last_write_time(m_session, e) != before && !e;
            },
            10000);
    }
    // The saved markers as "id:name@time[ type]", in file order, read with xmllint.
    std::string SavedMarkers()
    {
        std::string text;
        for (int n = 1;; ++n) {
            const std::string at = "//Markers/Marker[" + std::to_string(n) + "]";
            const std::string line = Trimmed(run.Tool("xmllint --xpath \"concat(" + at + "/@Id, ':', " + at
                + "/@Name, '@', " + at + "/@Time, ' ', " + at + "/@Type)\" '" + m_session + "' 2>/dev/null"));
            if (line.empty() || line == ":@")
                break;
            text += (text.empty() ? "" : "; ") + line;
        }
        return text;
    }
    int SavedPlayPosition() { return ParseSession(ProgramRun::ReadFile(m_session)).playPosition; }

    // Types a path into the open file chooser of that title and confirms it; true once it went.
    bool Choose(const std::string& title, const std::string& path)
    {
        if (!run.WaitForWindow(title))
            return false;
        // The whole entry again while the chooser stays open: on a loaded machine it can still be
        // placed when the pointer first moves to it, and the location field's completion may take
        // a Return.
        return ProgramRun::WaitUntil(
            [&] {
                int x = 0, y = 0, width = 0, height = 0;
                if (!run.WindowGeometry("^" + title + "$", x, y, width, height))
                    return !Shows(title);
                // Without a window manager the keys go to the window under the pointer.
                run.Tool("xdotool mousemove " + std::to_string(x + width / 2) + " " + std::to_string(y + height / 2));
                Keys("ctrl+l");
                Keys("ctrl+a");
                run.Paste(path);
                for (int i = 0; i < 2; ++i) {
                    Keys("Return");
                    if (ProgramRun::WaitUntil([&] { return !Shows(title); }, 2000))
                        return true;
                }
                return false;
            },
            40000);
    }
    bool Shows(const std::string& name)
    {
        for (const std::string& shown : run.VisibleWindowNames())
            if (shown == name)
                return true;
        return false;
    }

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

    bool Quit() { return run.Signal(SIGTERM) && run.Wait() == 0 && !run.SanitizerReported(); }

    ProgramRun run;

private:
    std::string m_session;
    int m_x = 0, m_y = 0;
    int m_rowsX = 0, m_rowsTop = 0;
};

} // namespace

TEST(ProgramMarkerList, KeysAndCtrlClicksSetInAndOutAndEditsInPlaceAreSaved)
{
    MarkersProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // Rows: 3 Opening, 4 Interview, 5 News, 6 Late part. I at "Interview" sets In there.
    program.ClickRow(1);
    program.Keys("i");
    ASSERT_TRUE(program.Save());
    EXPECT_EQ(program.SavedMarkers(),
        "1:In@01:30.250; 3:Opening@05.000; 4:Interview@01:30.250 Chapter; 5:News@59:59.999; "
        "6:Late part@1:00:00.000 Chapter");

    // Rows now: 1 In, 3 Opening, 4 Interview, 5 News, 6 Late part. Ctrl+click from the later
    // row to the earlier one: In at the earlier, Out at the later time.
    program.ClickRow(4);
    program.run.Tool("xdotool keydown ctrl");
    program.ClickRow(1);
    program.run.Tool("xdotool keyup ctrl");
    ASSERT_TRUE(program.Save());
    EXPECT_EQ(program.SavedMarkers(),
        "1:In@05.000; 2:Out@1:00:00.000; 3:Opening@05.000; 4:Interview@01:30.250 Chapter; "
        "5:News@59:59.999; 6:Late part@1:00:00.000 Chapter");

    // F2, a name and Return rename "News" (row 4); Shift+Return and "7abc" renumber it to 7;
    // "2" changes nothing.
    program.ClickRow(4);
    program.Keys("F2");
    program.Type("Headlines");
    program.Keys("Return");
    program.Keys("shift+Return");
    program.Type("7abc");
    program.Keys("Return");
    program.Keys("shift+Return");
    program.Type("2");
    program.Keys("Return");
    ASSERT_TRUE(program.Save());
    EXPECT_EQ(program.SavedMarkers(),
        "1:In@05.000; 2:Out@1:00:00.000; 3:Opening@05.000; 4:Interview@01:30.250 Chapter; "
        "7:Headlines@59:59.999; 6:Late part@1:00:00.000 Chapter");
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramMarkerList, TheRowMenuMakesChaptersImportsAndExports)
{
    MarkersProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // "Opening" becomes a chapter through the menu's Chapter ("c" in the open menu).
    program.ClickRow(0, 3);
    program.Keys("c");
    ASSERT_TRUE(program.Save());
    EXPECT_EQ(program.SavedMarkers(),
        "3:Opening@05.000 Chapter; 4:Interview@01:30.250 Chapter; 5:News@59:59.999; "
        "6:Late part@1:00:00.000 Chapter");

    // Export writes the markers as text.
    const std::string exported = program.run.Folder().File("list.txt");
    ASSERT_TRUE(program.MenuToWindow(0, "e", "Export")) << program.run.Output();
    ASSERT_TRUE(program.Choose("Export", exported)) << program.run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::ifstream(exported).good(); }, 10000));
    EXPECT_EQ(ProgramRun::ReadFile(exported),
        " 0:00:05.000\tOpening\r\n 0:01:30.250\tInterview\r\n 0:59:59.999\tNews\r\n 1:00:00.000\tLate "
        "part\r\n");

    // Import of a text list adds its markers; only the line with an address makes a chapter.
    const std::string list = program.run.Folder().File("chapters.txt");
    std::ofstream(list) << "00:02:00.000\tPlain\n00:03:00.000\tLinked\t\"Site\"\t<https://example.org/a>\n";
    // (On "News": a chapter's menu has "Set &Image..." too, which shares the I.)
    ASSERT_TRUE(program.MenuToWindow(2, "i", "Import Session Markers")) << program.run.Output();
    ASSERT_TRUE(program.Choose("Import Session Markers", list)) << program.run.Output();
    program.ClickRow(0);
    ASSERT_TRUE(program.Save());
    EXPECT_EQ(program.SavedMarkers(),
        "3:Opening@05.000 Chapter; 4:Interview@01:30.250 Chapter; 5:News@59:59.999; "
        "6:Late part@1:00:00.000 Chapter; 7:Plain@02:00.000; 8:Linked@03:00.000 Chapter");
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramMarkerList, ArrowsMoveTheSelectionAndReachTheTransportAndEscapeGoesToTheTrackView)
{
    MarkersProgram program;
    ASSERT_TRUE(program.Open()) << program.run.Output();
    // Right, held, reaches the transport (which cues forward while it is held) and leaves the
    // selection where it was: I then sets In at "Opening".
    program.ClickRow(0);
    program.run.Tool("xdotool keydown Right");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    program.run.Tool("xdotool keyup Right");
    program.Keys("i");
    ASSERT_TRUE(program.Save());
    EXPECT_GT(program.SavedPlayPosition(), 0);
    EXPECT_EQ(program.SavedMarkers().substr(0, 13), "1:In@05.000; ");

    // Down moves the selection: rows are 1 In, 3 Opening, 4 Interview, ...; from "Opening"
    // two rows down is "News", where O sets Out.
    program.ClickRow(1);
    program.Keys("Down Down o");
    ASSERT_TRUE(program.Save());
    EXPECT_EQ(program.SavedMarkers().substr(0, 33), "1:In@05.000; 2:Out@59:59.999; 3:O");

    // Escape hands the keyboard to the track view, whose I sets In at the play position. The
    // position is first put at "News" (Ctrl+Return, row 4), where neither the old In nor the row
    // selected then ("Interview") lies: where the held Right left it depends on how many ticks
    // of the cue a busy machine ran, and it can land on 05.000, the old In.
    program.ClickRow(4);
    program.Keys("ctrl+Return");
    ASSERT_TRUE(program.Save());
    const int play = program.SavedPlayPosition();
    ASSERT_EQ(play, ParseTime("59:59.999"));
    program.ClickRow(3);
    program.Keys("Escape i");
    ASSERT_TRUE(program.Save());
    const std::string saved = program.SavedMarkers();
    EXPECT_EQ(saved.find("1:In@05.000"), std::string::npos) << saved;
    EXPECT_EQ(ParseTime(saved.substr(5, saved.find(';') - 5)), play) << saved;
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}
