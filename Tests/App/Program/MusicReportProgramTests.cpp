// The music report in the real program, opened from the File menu and driven with xdotool on the
// run's display: the rows it lists for a session of imported music (counted on the screen, read
// through the clipboard with xclip), Copy by Ctrl+C and by its button, rows deleted with Delete
// and Ctrl+Backspace, Close, the session saved unchanged afterwards, and a missing markup file.
#include "TrackViewProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace TrackViewProgramTest;

namespace {

const std::string kDialog = "Music Report";
const std::string kMain = "show - Quillstone PRO";

// Keeps a picture of the screen for a reviewer when QS_SCREENSHOTS names a folder.
void Keep(ProgramRun& run, const std::string& name)
{
    const char* folder = std::getenv("QS_SCREENSHOTS");
    if (folder && *folder)
        run.Tool("import -window root '" + std::string(folder) + "/music-report-" + name + ".png' 2>/dev/null");
}

// The session: five imported files, four of them music from outside ("OriginalPath"): under band
// and album folders without a title, under a generic folder with its own title, artist and ISRC,
// in the downloads folder, and under band and album folders with an author; the fifth was
// recorded here. Regions: "Opener" (music), "Sting" (5 s: too short), "Bed" (7 s, "IsMusic"
// set), "Speech" (recorded), "Night" (music with a title), "Excluded" ("IsMusic" false) and,
// with late set, "Late" starting past an hour.
class MusicReportProgram {
public:
    bool Open(bool late, bool empty = false)
    {
        const std::string folder = run.Folder().File("show Files");
        std::filesystem::create_directories(folder);
        for (const char* name : { "a", "b", "c", "d", "e" })
            WriteWav(folder + "/" + name + ".wav", 40, 440);
        m_session = run.Folder().File("show.qstx");
        std::ofstream out(m_session);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Session Version=\"Quillstone PRO 0.01.2600\" Samplerate=\"8000\">\n"
               " <AudioPool Path=\"show Files\" Location=\""
            << run.Folder().Path()
            << "\">\n"
               "  <File Id=\"1\" Name=\"a.wav\" Duration=\"40.000\" Leq=\"-20.0\" Dyn=\"0.20\"><MetaData "
               "OriginalPath=\"/home/ann/Music/Band/Greatest/track1.mp3\"/></File>\n"
               "  <File Id=\"2\" Name=\"b.wav\" Duration=\"40.000\" Leq=\"-20.0\" Dyn=\"0.20\"><MetaData "
               "OriginalPath=\"/home/ann/Music/track2.mp3\" Title=\"Night Drive\" Artist=\"The Lamps\" "
               "ISRC=\"GBAAA2600001\"/></File>\n"
               "  <File Id=\"3\" Name=\"c.wav\" Duration=\"40.000\" Leq=\"-20.0\" Dyn=\"0.20\"><MetaData "
               "OriginalPath=\"/home/ann/Downloads/track3.mp3\"/></File>\n"
               "  <File Id=\"4\" Name=\"d.wav\" Duration=\"40.000\" Leq=\"-20.0\" Dyn=\"0.20\"><MetaData "
               "OriginalPath=\"/srv/Other Band/Live/track4.mp3\" Author=\"Composer\"/></File>\n"
               "  <File Id=\"5\" Name=\"e.wav\" Duration=\"40.000\"/>\n"
               " </AudioPool>\n"
               " <Tracks>\n";
        if (!empty) {
            out << "  <Track Name=\"One\"><Region Ref=\"1\" Name=\"Opener\" Start=\"05.000\" Length=\"40.000\"/>"
                   "<Region Ref=\"1\" Name=\"Sting\" Start=\"01:00.000\" Length=\"05.000\"/>"
                   "<Region Ref=\"3\" Name=\"Bed\" Start=\"02:00.000\" Length=\"07.000\" IsMusic=\"True\"/></Track>\n"
                   "  <Track Name=\"Two\"><Region Ref=\"5\" Name=\"Speech\" Start=\"10.000\" Length=\"40.000\"/>"
                   "<Region Ref=\"2\" Name=\"Night\" Start=\"49.600\" Length=\"39.500\"/>"
                   "<Region Ref=\"4\" Name=\"Excluded\" Start=\"03:00.000\" Length=\"40.000\" IsMusic=\"False\"/>"
                   "</Track>\n";
            if (late)
                out << "  <Track Name=\"Three\"><Region Ref=\"4\" Name=\"Late\" Start=\"1:00:05.400\" "
                       "Length=\"39.600\"/></Track>\n";
        }
        out << " </Tracks>\n <Markers/>\n</Session>\n";
        out.close();
        if (!run.Start({ m_session }) || !run.WaitForWindow(kMain))
            return false;
        int width = 0, height = 0;
        if (!run.WindowGeometry("^" + kMain + "$", m_x, m_y, width, height))
            return false;
        run.Tool("xdotool mousemove " + std::to_string(m_x + 700) + " " + std::to_string(m_y + 450));
        return true;
    }

    void Keys(const std::string& keys) { run.Tool("xdotool key --delay 40 " + keys); }

    // File, then the third entry from the bottom (Music Report); the first presses can come
    // before the window takes keys.
    bool OpenReport()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            run.Tool("xdotool search --onlyvisible --name '^" + kMain + "$' windowfocus --sync 2>/dev/null");
            Keys("alt+f");
            run.Tool("sleep 0.7");
            Keys("Up Up Up Return");
            if (run.WaitForWindow(kDialog, 5000) && run.WindowGeometry("^" + kDialog + "$", m_dx, m_dy, m_dw, m_dh)) {
                // The keys go to the dialog, the pointer rests over its body.
                run.Tool("xdotool search --onlyvisible --name '^" + kDialog + "$' windowfocus --sync 2>/dev/null");
                run.Tool("xdotool mousemove " + std::to_string(m_dx + m_dw / 2) + " " + std::to_string(m_dy + m_dh / 2));
                run.Tool("sleep 0.5");
                return true;
            }
            Keys("Escape Escape");
        }
        return false;
    }
    bool ReportShows()
    {
        for (const std::string& name : run.VisibleWindowNames())
            if (name == kDialog)
                return true;
        return false;
    }

    // A click at a point of the dialog, from its top-left corner.
    void ClickIn(int x, int y)
    {
        run.Tool("xdotool mousemove " + std::to_string(m_dx + x) + " " + std::to_string(m_dy + y) + " click 1");
        run.Tool("sleep 0.3");
    }
    // A click in the middle of a grid row, found between the grid lines under the header and under
    // each row (their places follow the text's size).
    void ClickRow(int row)
    {
        const std::vector<int> lines = LineRows();
        if (size_t(row) + 1 < lines.size())
            ClickIn(200, (lines[size_t(row)] + lines[size_t(row) + 1]) / 2 - m_dy);
    }
    void ClickCopy() { ClickIn(m_dw - 70, m_dh - 27); }
    void ClickClose() { ClickIn(m_dw - 160, m_dh - 27); }

    // The clipboard's text as another program reads it; "<none>" when xclip reads nothing.
    std::string Clipboard()
    {
        return run.Tool("xclip -o -selection clipboard 2>/dev/null || printf '<none>'");
    }
    void SetClipboard(const std::string& text)
    {
        run.OwnClipboard(text);
    }
    // Ctrl+C in the dialog, after the clipboard was given other text; what it holds once it
    // changed (a loaded machine can take seconds to handle the copy).
    std::string CopyByKeys()
    {
        SetClipboard("stale");
        Keys("ctrl+c");
        ProgramRun::WaitUntil([&] { return Clipboard() != "stale"; }, 20000);
        return Clipboard();
    }
    std::string CopyByButton()
    {
        SetClipboard("stale");
        ClickCopy();
        ProgramRun::WaitUntil([&] { return Clipboard() != "stale"; }, 20000);
        return Clipboard();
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
    // GridLines once the screen shows that many (a loaded machine can take seconds to draw the
    // dialog); the last count after 15 s.
    int WaitForGridLines(int expected)
    {
        int lines = -1;
        ProgramRun::WaitUntil([&] { return (lines = GridLines()) == expected; }, 15000);
        return lines;
    }
    // The dark grid lines across the dialog's body, read down a column near its right edge,
    // which no text reaches: one under the header and one under each row.
    int GridLines()
    {
        const wxImage image = Grab();
        return image.IsOk() ? int(LineRows(image).size()) : -1;
    }
    // The screen rows where those lines start, top first.
    std::vector<int> LineRows() { return LineRows(Grab()); }
    std::vector<int> LineRows(const wxImage& image)
    {
        std::vector<int> rows;
        if (!image.IsOk())
            return rows;
        const int x = m_dx + m_dw - 24;
        bool dark = false;
        for (int y = m_dy + 14; y < m_dy + m_dh - 50 && y < image.GetHeight(); ++y) {
            const bool now = image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 300;
            if (now && !dark)
                rows.push_back(y);
            dark = now;
        }
        return rows;
    }
    // Whether the body (inside the view's border) shows one colour only.
    bool BodyIsEmpty()
    {
        const wxImage image = Grab();
        if (!image.IsOk())
            return false;
        const int left = m_dx + 16, top = m_dy + 16, right = m_dx + m_dw - 16, bottom = m_dy + m_dh - 60;
        const unsigned char r = image.GetRed(left, top), g = image.GetGreen(left, top), b = image.GetBlue(left, top);
        for (int y = top; y < bottom; y += 2)
            for (int x = left; x < right; x += 2)
                if (image.GetRed(x, y) != r || image.GetGreen(x, y) != g || image.GetBlue(x, y) != b)
                    return false;
        return true;
    }

    // Saves with Ctrl+S (to the main window) and returns the file once written.
    std::string Save()
    {
        std::error_code error;
        const auto before = std::filesystem::last_write_time(m_session, error);
        run.Tool("xdotool search --onlyvisible --name '^" + kMain + "$' windowfocus --sync 2>/dev/null");
        run.Tool("xdotool mousemove " + std::to_string(m_x + 700) + " " + std::to_string(m_y + 450));
        Keys("ctrl+s");
        ProgramRun::WaitUntil(
            [&] {
                std::error_code e;
                return std::filesystem::last_write_time(m_session, e) != before && !e;
            },
            10000);
        return ProgramRun::ReadFile(m_session);
    }

    bool Quit() { return run.Signal(SIGTERM) && run.Wait() == 0 && !run.SanitizerReported(); }

    ProgramRun run;

private:
    std::string m_session;
    int m_x = 0, m_y = 0;
    int m_dx = 0, m_dy = 0, m_dw = 0, m_dh = 0;
};

const std::string kOpener = "\t0:40\tOpener\tBand\tGreatest\t\n";
const std::string kNight = "\t0:40\tNight Drive\tThe Lamps\t\tGBAAA2600001\n";
const std::string kBed = "\t0:07\tBed\t\t\t\n";
const std::string kLate = "\t0:40\tLate\tComposer\tLive\t\n";

} // namespace

TEST(ProgramMusicReport, ListsTheMusicInStartOrderCopiesItWithHoursAndDeletesRowsFromTheListOnly)
{
    MusicReportProgram program;
    ASSERT_TRUE(program.Open(true)) << program.run.Output();
    const std::string saved = program.Save();
    ASSERT_FALSE(saved.empty());

    ASSERT_TRUE(program.OpenReport()) << program.run.Output();
    Keep(program.run, "four-rows");
    EXPECT_EQ(program.WaitForGridLines(5), 5) << "a header and four rows";
    // One start past an hour: every start in the hours form.
    const std::string all = "0:00:05" + kOpener + "0:00:50" + kNight + "0:02:00" + kBed + "1:00:05" + kLate;
    EXPECT_EQ(program.CopyByKeys(), all);
    EXPECT_EQ(program.CopyByButton(), all);
    EXPECT_TRUE(program.ReportShows()) << "Copy leaves the dialog open";

    // Delete without a selected row changes nothing.
    program.Keys("Delete");
    EXPECT_EQ(program.CopyByKeys(), all);

    // The second row clicked and deleted; a second Delete finds nothing selected.
    program.ClickRow(1);
    program.Keys("Delete");
    program.run.Tool("sleep 0.5");
    Keep(program.run, "night-deleted");
    EXPECT_EQ(program.WaitForGridLines(4), 4);
    const std::string three = "0:00:05" + kOpener + "0:02:00" + kBed + "1:00:05" + kLate;
    EXPECT_EQ(program.CopyByKeys(), three);
    program.Keys("Delete");
    EXPECT_EQ(program.CopyByKeys(), three);

    // Ctrl+Backspace removes the selected row too; with Shift as well it does nothing.
    program.ClickRow(1);
    program.Keys("ctrl+shift+BackSpace");
    EXPECT_EQ(program.CopyByKeys(), three);
    program.Keys("ctrl+BackSpace");
    EXPECT_EQ(program.CopyByKeys(), "0:00:05" + kOpener + "1:00:05" + kLate);

    program.ClickClose();
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !program.ReportShows(); }, 10000));
    // The rows were the dialog's own: the session saves as before.
    EXPECT_EQ(program.Save(), saved);

    // Opened again, the report lists every music region once more.
    ASSERT_TRUE(program.OpenReport()) << program.run.Output();
    EXPECT_EQ(program.CopyByKeys(), all);
    program.Keys("Escape");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !program.ReportShows(); }, 10000));
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramMusicReport, WithoutAnHourTheStartsAreShortAndWithoutMusicTheTextIsEmpty)
{
    {
        MusicReportProgram program;
        ASSERT_TRUE(program.Open(false)) << program.run.Output();
        ASSERT_TRUE(program.OpenReport()) << program.run.Output();
        EXPECT_EQ(program.WaitForGridLines(4), 4);
        EXPECT_EQ(program.CopyByKeys(), "0:05" + kOpener + "0:50" + kNight + "2:00" + kBed);
        program.ClickClose();
        EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !program.ReportShows(); }, 10000));
        EXPECT_TRUE(program.Quit()) << program.run.Output();
    }
    MusicReportProgram program;
    ASSERT_TRUE(program.Open(false, true)) << program.run.Output();
    ASSERT_TRUE(program.OpenReport()) << program.run.Output();
    Keep(program.run, "no-rows");
    EXPECT_EQ(program.WaitForGridLines(1), 1) << "the header only";
    EXPECT_EQ(program.CopyByButton(), "");
    program.ClickClose();
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !program.ReportShows(); }, 10000));
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}

TEST(ProgramMusicReport, AMissingMarkupFileGivesAnEmptyBodyAndAWorkingClose)
{
    MusicReportProgram program;
    for (const char* name : { "MusicReport.baml", "MusicReport.xaml" })
        std::filesystem::remove(program.run.ResourcesFolder() + "/XAML/" + name);
    ASSERT_TRUE(program.Open(true)) << program.run.Output();
    ASSERT_TRUE(program.OpenReport()) << program.run.Output();
    Keep(program.run, "no-markup");
    EXPECT_TRUE(program.BodyIsEmpty());
    program.Keys("Delete");
    program.ClickClose();
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !program.ReportShows(); }, 10000));
    EXPECT_TRUE(program.Quit()) << program.run.Output();
}
