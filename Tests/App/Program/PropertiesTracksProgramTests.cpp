// The Session Properties sheet's Tracks and Defaults pages in the real program, driven with keys
// and the mouse: rows moved, added, renamed in place and removed become the saved session's
// tracks with their regions; "&Save" writes "Default.xml", from which a new session starts, and
// "&Reset" removes it; a save that cannot be written keeps the old file.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSheet = "Session Properties";
const std::string kMain = "Show - Quillstone PRO";

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class PropertiesTracksProgram : public ::testing::Test {
protected:
    std::string WindowId(const std::string& name)
    {
        return Trimmed(
            run.Tool("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1"));
    }
    void KeysTo(const std::string& name, const std::string& keys)
    {
        run.Tool("xdotool windowfocus --sync " + WindowId(name) + " key --delay 40 " + keys);
        // A button pressed by its mnemonic stays down a moment, taking no clicks, before it acts.
        run.Tool("sleep 0.5");
    }
    // A session of tracks, each given as its name and the names of its one-second regions.
    std::string WriteSession(const std::vector<std::pair<std::string, std::vector<std::string>>>& tracks)
    {
        const std::string folder = run.Folder().File("Show");
        std::filesystem::create_directories(folder + "/Audio");
        EXPECT_EQ(
            system(("sox -n -r 44100 -c 1 -b 16 '" + folder + "/Audio/a.wav' synth 1 sine 440 2>/dev/null")
                       .c_str()),
            0);
        session = folder + "/Show.qstx";
        std::ofstream file(session);
        file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
                "Samplerate=\"44100\">"
                "<Info Title=\"Show\" Language=\"en\"/><AudioPool Path=\"Audio\"><File Id=\"1\" "
                "Name=\"a.wav\"/></AudioPool>"
                "<Tracks Count=\""
             << tracks.size() << "\">";
        for (const auto& [name, regions] : tracks) {
            file << "<Track Name=\"" << name << "\">";
            int start = 0;
            for (const std::string& region : regions) {
                file << "<Region Ref=\"1\" Start=\"" << start << ".000\" Length=\"01.000\" Name=\"" << region
                     << "\"/>";
                start += 2;
            }
            file << "</Track>";
        }
        file << "</Tracks></Session>\n";
        return session;
    }
    void Shot(const std::string& name)
    {
        const std::string file = run.Folder().File(name + ".png");
        run.Tool("import -window root '" + file + "' 2>/dev/null");
        if (const char* keep = getenv("QS_SCREENSHOT_DIR"); keep && std::filesystem::exists(file))
            std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png",
                std::filesystem::copy_options::overwrite_existing);
    }
    bool Start() { return run.Start({ session }) && run.WaitForWindow(kMain); }
    // Opens the sheet from the File menu (Alt+F, P); the first presses can come before the window
    // takes keys.
    bool OpenSheet(const std::string& mainTitle = kMain)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            KeysTo(mainTitle, "alt+f");
            run.Tool("sleep 0.5; xdotool key p");
            if (run.WaitForWindow(kSheet, 5000)) {
                run.Tool("sleep 0.5");
                return run.WindowGeometry("^" + kSheet + "$", x, y, width, height);
            }
            run.Tool("xdotool key Escape");
        }
        return false;
    }
    // A click at a point of the sheet, given from its top-left corner (negative: from the
    // right or the bottom edge).
    void ClickIn(int dx, int dy, const char* button = "1")
    {
        run.WindowGeometry("^" + kSheet + "$", x, y, width, height);
        const int px = dx >= 0 ? x + dx : x + width + dx;
        const int py = dy >= 0 ? y + dy : y + height + dy;
        run.Tool("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click " + button);
        // Apart by more than the double-click time: two clicks on a button are two presses.
        run.Tool("sleep 0.6");
    }
    // The tabs: Info, Tracks, Defaults.
    void ShowPage(int page) { ClickIn(page == 0 ? 45 : page == 1 ? 110 : 190, 18); }
    // The track list's row (0-based), in the Name column.
    void ClickRow(int row) { ClickIn(120, 134 + 23 * row); }
    void ClickOk() { ClickIn(-52, -24); }
    // The buttons over the track list.
    void ClickAdd() { ClickIn(98, 70); }
    void ClickRemove() { ClickIn(173, 70); }
    void ClickUp() { ClickIn(256, 70); }
    void ClickDown() { ClickIn(345, 70); }
    bool SheetClosed()
    {
        return ProgramRun::WaitUntil([&] { return WindowId(kSheet).empty(); }, 10000);
    }
    bool SaveSession()
    {
        const auto before = std::filesystem::last_write_time(session);
        KeysTo(kMain + " \\*", "ctrl+s");
        return ProgramRun::WaitUntil(
                   [&] { return std::filesystem::last_write_time(session) != before; }, 10000)
            && run.WaitForWindow(kMain);
    }
    std::string XPath(const std::string& file, const std::string& expression)
    {
        return Trimmed(run.Tool("xmllint --xpath \"" + expression + "\" '" + file + "' 2>/dev/null"));
    }
    // The saved session's tracks as "name: region names".
    std::vector<std::string> SavedTracks(const std::string& file)
    {
        std::vector<std::string> tracks;
        const int count = atoi(XPath(file, "count(/Session/Tracks/*)").c_str());
        for (int i = 1; i <= count; ++i) {
            const std::string at = "/Session/Tracks/*[" + std::to_string(i) + "]";
            std::string line = XPath(file, "string(" + at + "/@Name)") + ":";
            const int regions = atoi(XPath(file, "count(" + at + "/Region)").c_str());
            for (int r = 1; r <= regions; ++r)
                line += " " + XPath(file, "string(" + at + "/Region[" + std::to_string(r) + "]/@Name)");
            tracks.push_back(line);
        }
        return tracks;
    }
    void End()
    {
        EXPECT_TRUE(run.Signal(SIGTERM));
        EXPECT_EQ(run.Wait(), 0) << run.Output();
        EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    }

    ProgramRun run;
    std::string session;
    int x = 0, y = 0, width = 0, height = 0;
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(PropertiesTracksProgram, TheFourthRowMovedToTheTopIsRenumberedAndTheRegionsFollowTheirTracks)
{
    WriteSession({ { "Track 1", { "One" } }, { "Track 2", { "Two" } }, { "Interview", { "Talk" } },
        { "Track 4", { "Four", "Four b" } } });
    ASSERT_TRUE(Start()) << run.Output();
    ASSERT_TRUE(OpenSheet()) << run.Output();
    ShowPage(1);
    Shot("properties-tracks");
    ClickRow(3);
    // Up by its mnemonic, then by clicks.
    KeysTo(kSheet, "alt+u");
    ClickUp();
    ClickUp();
    Shot("properties-tracks-moved");
    ClickOk();
    ASSERT_TRUE(SheetClosed());
    ASSERT_TRUE(run.WaitForWindow(kMain + " *")) << run.Output();
    ASSERT_TRUE(SaveSession()) << run.Output();
    EXPECT_EQ(SavedTracks(session),
        (Lines { "Track 1: Four Four b", "Track 2: One", "Track 3: Two", "Interview: Talk" }));
    End();
}

TEST_F(PropertiesTracksProgram, AnAddedRowIsRenamedInPlaceAndTheEditorGoesOnWithDown)
{
    WriteSession(
        { { "Track 1", { "One" } }, { "Track 2", { "Two" } }, { "Track 3", {} }, { "Track 4", {} } });
    ASSERT_TRUE(Start()) << run.Output();
    ASSERT_TRUE(OpenSheet()) << run.Output();
    ShowPage(1);
    // No row is selected: "+" appends "Track ..." and opens the editor on it.
    ClickAdd();
    Shot("properties-tracks-added");
    // Escape ends the edit and leaves the sheet open.
    run.Tool("xdotool key Escape; sleep 1");
    EXPECT_FALSE(WindowId(kSheet).empty()) << "Escape in the editor keeps the sheet";
    Shot("properties-tracks-escaped");

    // F2 on the first row; a new name with Down goes on to the second row, whose emptied name
    // keeps the old one.
    ClickRow(0);
    run.Tool("xdotool key F2; sleep 0.5");
    run.Paste("Host");
    run.Tool("sleep 0.3; xdotool key Down; sleep 0.8");
    Shot("properties-tracks-renaming-next");
    run.Tool("xdotool key ctrl+a BackSpace; sleep 0.3; xdotool key Return; sleep 0.5");
    // A name still in the editor when OK is clicked is taken.
    ClickRow(3);
    run.Tool("xdotool key F2; sleep 0.5");
    run.Paste("Late");
    ClickOk();
    ASSERT_TRUE(SheetClosed());
    ASSERT_TRUE(run.WaitForWindow(kMain + " *")) << run.Output();
    ASSERT_TRUE(SaveSession()) << run.Output();
    EXPECT_EQ(SavedTracks(session), (Lines { "Host: One", "Track 2: Two", "Track 3:", "Late:", "Track 5:" }));
    End();
}

TEST_F(PropertiesTracksProgram, ATrackWithRegionsIsRemovedOnlyWithYesAndComesBackByARowOfItsName)
{
    WriteSession({ { "Music", { "First music" } }, { "Music", { "Second music" } }, { "Talk", { "Talk" } } });
    ASSERT_TRUE(Start()) << run.Output();
    ASSERT_TRUE(OpenSheet()) << run.Output();
    ShowPage(1);
    const auto answer = [&](const char* key) {
        ASSERT_TRUE(run.WaitForWindow("Quillstone", 10000)) << run.Output();
        Shot(std::string("properties-tracks-question-") + key);
        KeysTo("Quillstone", std::string("alt+") + key);
        ASSERT_TRUE(ProgramRun::WaitUntil([&] { return WindowId("Quillstone").empty(); }, 10000));
    };
    // "Talk" with No stays.
    ClickRow(2);
    ClickRemove();
    answer("n");
    // The first "Music" with Yes goes; a row added with its name brings it back there, while the
    // second "Music" keeps its own row.
    ClickRow(0);
    ClickRemove();
    answer("y");
    ClickRow(1);
    ClickAdd();
    run.Paste("Music");
    run.Tool("sleep 0.3; xdotool key Return; sleep 0.5");
    Shot("properties-tracks-readded");
    ClickOk();
    ASSERT_TRUE(SheetClosed());
    ASSERT_TRUE(run.WaitForWindow(kMain + " *")) << run.Output();
    ASSERT_TRUE(SaveSession()) << run.Output();
    EXPECT_EQ(SavedTracks(session), (Lines { "Music: Second music", "Talk: Talk", "Music: First music" }));
    End();
}

TEST_F(PropertiesTracksProgram, SaveWritesTheDefaultSessionThatANewSessionStartsFromAndResetRemovesIt)
{
    WriteSession({ { "Anchor", { "One" } }, { "Track 2", {} }, { "Guest", {} } });
    // The file chooser needs the system's MIME database to draw its icons.
    run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/local/share:/usr/share").c_str());
    ASSERT_TRUE(Start()) << run.Output();
    ASSERT_TRUE(OpenSheet()) << run.Output();
    const std::string defaults = run.Folder().File("data/Quillstone/Default.xml");
    ShowPage(2);
    KeysTo(kSheet, "alt+s");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(defaults); }, 10000))
        << run.Output();
    Shot("properties-defaults-saved");
    EXPECT_EQ(XPath(defaults, "count(/Session/Tracks/Track)"), "3");
    EXPECT_EQ(XPath(defaults, "string(/Session/Tracks/Track[1]/@Name)"), "Anchor");
    EXPECT_EQ(XPath(defaults, "string(/Session/Tracks/Track[3]/@Name)"), "Guest");
    EXPECT_EQ(XPath(defaults, "count(/Session/Tracks/Track/*)"), "0") << "no regions";
    EXPECT_EQ(XPath(defaults, "count(/Session/Clipboard/Group[@Caption])"), "4");
    EXPECT_EQ(XPath(defaults, "count(/Session/TrackLinks)"), "0") << "no links";
    EXPECT_EQ(
        Trimmed(run.Tool("xmllint --noout '" + defaults + "' 2>&1 && echo well-formed")), "well-formed");
    struct stat folder;
    ASSERT_EQ(stat(run.Folder().File("data/Quillstone").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A save that cannot be written (the folder read-only, and a folder in the way of the
    // temporary file, which holds even for root) keeps the old file byte for byte.
    const std::string before = ProgramRun::ReadFile(defaults);
    std::filesystem::create_directory(defaults + "~");
    chmod(run.Folder().File("data/Quillstone").c_str(), 0500);
    KeysTo(kSheet, "alt+s");
    run.Tool("sleep 0.5");
    Shot("properties-defaults-failed");
    chmod(run.Folder().File("data/Quillstone").c_str(), 0700);
    std::filesystem::remove(defaults + "~");
    EXPECT_EQ(ProgramRun::ReadFile(defaults), before) << "the old file stays";

    // Cancel, then a new session starts with the stored tracks.
    KeysTo(kSheet, "Escape");
    ASSERT_TRUE(SheetClosed());
    KeysTo(kMain, "ctrl+n");
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    const std::string fresh = run.Folder().File("Fresh.qstx");
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        KeysTo(ProgramRun::kUntitledTitle, "ctrl+shift+s");
        shown = run.WaitForWindow("Save Session As", 5000);
    }
    ASSERT_TRUE(shown) << run.Output();
    KeysTo("Save Session As", "ctrl+a");
    run.Paste(fresh);
    KeysTo("Save Session As", "Return");
    // The chooser can take the first Return for its completion of the typed path.
    if (!run.WaitForWindow("Fresh - Quillstone PRO", 3000) && !WindowId("Save Session As").empty())
        KeysTo("Save Session As", "Return");
    ASSERT_TRUE(run.WaitForWindow("Fresh - Quillstone PRO")) << run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(fresh); }, 10000));
    EXPECT_EQ(SavedTracks(fresh), (Lines { "Anchor:", "Track 2:", "Guest:" }));

    // Reset removes the file.
    ASSERT_TRUE(OpenSheet("Fresh - Quillstone PRO")) << run.Output();
    ShowPage(2);
    KeysTo(kSheet, "alt+r");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !std::filesystem::exists(defaults); }, 10000));
    Shot("properties-defaults-removed");
    KeysTo(kSheet, "Escape");
    ASSERT_TRUE(SheetClosed());
    End();
}

TEST_F(PropertiesTracksProgram, EscapeInTheListCancelsTheSheetAndItsEdits)
{
    WriteSession({ { "Track 1", { "One" } }, { "Track 2", {} } });
    ASSERT_TRUE(Start()) << run.Output();
    KeysTo(kMain, "ctrl+s");
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return ProgramRun::ReadFile(session).find("<Markers") != std::string::npos; }, 10000));
    const std::string before = ProgramRun::ReadFile(session);
    ASSERT_TRUE(OpenSheet()) << run.Output();
    ShowPage(1);
    ClickRow(1);
    ClickRemove();
    ClickRow(0);
    KeysTo(kSheet, "Escape");
    ASSERT_TRUE(SheetClosed()) << "the list leaves Escape to the sheet";
    EXPECT_TRUE(run.WaitForWindow(kMain, 5000)) << "no change shown";
    const auto written = std::filesystem::last_write_time(session);
    KeysTo(kMain, "ctrl+s");
    ProgramRun::WaitUntil([&] { return std::filesystem::last_write_time(session) != written; }, 10000);
    EXPECT_EQ(ProgramRun::ReadFile(session), before) << "both tracks are still there";
    End();
}
