// The favourites in the real program, driven with xdotool on a display of its own: Ctrl+Alt+F
// shows the favourites pane beside the clip library pane; a clip dragged from the clip library
// into it is in Favorites.xml (read with xmllint) after the program ended, with its audio in the
// private Favorites folder; a session file dropped on it from another program is refused with
// the pane's warning; a start without changes leaves the file as it was, and a favourite
// deleted in the pane leaves the file without it and its audio gone from the folder.
#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class FavoritesProgram {
public:
    FavoritesProgram()
    {
        // The file chooser's icons are found through the shared MIME database.
        run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/share").c_str());
    }

    // Starts the program and finds its main window (untitled, or recovered after a run that
    // ended with unsaved changes).
    bool Start()
    {
        if (!run.Start({}))
            return false;
        if (!ProgramRun::WaitUntil([&] { return !Id().empty(); }, 30000))
            return false;
        return run.WindowGeometry("Quillstone PRO", x, y, width, height);
    }
    std::string Id() { return Trimmed(run.Tool("xdotool search --onlyvisible --name 'Quillstone PRO' 2>/dev/null | head -1")); }
    void Keys(const std::string& keys) { run.Tool("xdotool windowfocus --sync " + Id() + " key --clearmodifiers " + keys); }
    void Click(int px, int py) { run.Tool("xdotool mousemove --sync " + At(px, py) + " click 1"); }
    static std::string At(int px, int py) { return std::to_string(px) + " " + std::to_string(py); }
    // Ends the program as the system does and waits for it.
    bool Quit() { return run.Signal(SIGTERM) && run.Wait() == 0; }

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
    // Whether the band of a row (its text and icon) shows anything but the white background.
    bool RowShows(int rowY)
    {
        const wxImage screen = Grab();
        if (!screen.IsOk())
            return false;
        for (int px = ColumnLeft() + 20; px < ColumnLeft() + 120; ++px)
            for (int py = rowY - 6; py <= rowY + 6; ++py)
                if (screen.GetRed(px, py) + screen.GetGreen(px, py) + screen.GetBlue(px, py) < 400)
                    return true;
        return false;
    }

    // The right-hand column of the two library panes, and their rows (the layout of a new
    // account: the clip library above, the favourites below).
    int ColumnLeft() const { return x + width - 200; }
    int FirstGroupY() const { return y + 102; }
    int ClipY() const { return y + 124; }
    int FavouriteY() const { return y + 537; }
    int FavouritesAreaY() const { return y + 640; }

    std::string Favorites() const { return run.Folder().File("data/Quillstone/Favorites"); }
    std::string FavoritesFile() const { return Favorites() + ".xml"; }
    std::string XPath(const std::string& expression)
    {
        return Trimmed(run.Tool("xmllint --xpath '" + expression + "' '" + FavoritesFile() + "' 2>/dev/null"));
    }
    std::string Stamp() const
    {
        struct stat st;
        if (::stat(FavoritesFile().c_str(), &st) != 0)
            return std::string();
        return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "."
            + std::to_string(st.st_mtim.tv_nsec) + ":" + ProgramRun::ReadFile(FavoritesFile());
    }

    ProgramRun run;
    int x = 0, y = 0, width = 0, height = 0;
};

} // namespace

TEST(FavoritesProgram, AClipDraggedFromTheClipLibraryIsKeptAcrossRunsWithItsAudio)
{
    FavoritesProgram program;
    ProgramRun& run = program.run;
    const std::string files = run.Folder().File("Files");
    std::filesystem::create_directories(files);
    const std::string tone = files + "/tone.wav";
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 1 '" + tone + "' synth 2 sine 440").c_str()), 0);
    std::ofstream(files + "/Show.qstx") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Samplerate=\"44100\">"
                                           "<Clipboard><Group Caption=\"Theirs\"/></Clipboard></Session>\n";

    ASSERT_TRUE(program.Start()) << run.Output();
    program.run.Tool("xdotool mousemove " + FavoritesProgram::At(program.x + 600, program.y + 300));
    program.Keys("ctrl+alt+c");
    // The clip library pane's Import, on its first group, takes the sound in.
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            program.Click(program.ColumnLeft() + 60, program.FirstGroupY());
            program.Keys("ctrl+t");
            return run.WaitForWindow("Import Audio", 3000);
        },
        30000))
        << run.Output();
    const std::string chooser = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Import Audio$' | head -1"));
    run.Tool("xdotool windowfocus --sync " + chooser + " key --clearmodifiers ctrl+l");
    run.Paste(tone);
    run.Tool("sleep 0.3; xdotool key --clearmodifiers Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return program.RowShows(program.ClipY()); }, 30000)) << run.Output();

    // Ctrl+Alt+F, typed where the focus is (the clip library pane), shows the favourites.
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            run.Tool("xdotool key --clearmodifiers ctrl+alt+f");
            return ProgramRun::WaitUntil([&] { return std::filesystem::is_directory(program.Favorites()); }, 3000);
        },
        30000));
    struct stat folder;
    ASSERT_EQ(::stat(program.Favorites().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(run.Folder().File("data/Quillstone").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_FALSE(program.RowShows(program.FavouriteY())) << "no favourites yet";

    // The clip dragged from the clip library into the favourites.
    std::string drag = "xdotool mousemove --sync " + FavoritesProgram::At(program.ColumnLeft() + 70, program.ClipY())
        + " mousedown 1";
    for (int step = 1; step <= 12; ++step)
        drag += " sleep 0.05 mousemove " + FavoritesProgram::At(program.ColumnLeft() + 75,
                    program.ClipY() + (program.FavouritesAreaY() - program.ClipY()) * step / 12);
    drag += " sleep 0.3 mousemove " + FavoritesProgram::At(program.ColumnLeft() + 80, program.FavouritesAreaY() + 2)
        + " sleep 0.3 mouseup 1";
    run.Tool(drag);
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return program.RowShows(program.FavouriteY()); }, 10000)) << run.Output();

#ifdef QS_XDND_SOURCE
    // A session file dropped on the favourites from another program is one failed import.
    const size_t from = run.ProgramOutput().size();
    const std::string dropped = run.Tool(std::string(QS_XDND_SOURCE) + " " + program.Id() + " "
        + FavoritesProgram::At(program.ColumnLeft() + 80, program.FavouritesAreaY()) + " 'file://" + files
        + "/Show.qstx' 2>&1");
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] {
            return run.ProgramOutput().find("Could not import the file \"Show.qstx\". The file is probably not of a "
                                            "supported type.",
                       from)
                != std::string::npos;
        },
        20000))
        << dropped << run.ProgramOutput().substr(from);
    if (run.WaitForWindow("Quillstone Warning", 10000))
        run.Tool("xdotool windowfocus --sync $(xdotool search --onlyvisible --name '^Quillstone Warning$' | head -1) "
                 "key --clearmodifiers Return");
#endif

    ASSERT_TRUE(program.Quit()) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    ASSERT_EQ(std::system(("xmllint --noout '" + program.FavoritesFile() + "'").c_str()), 0);
    EXPECT_EQ(program.XPath("name(/*)"), "Favorites");
    EXPECT_EQ(program.XPath("name(/*/*[1])"), "AudioPool");
    EXPECT_EQ(program.XPath("count(//Region)"), "1") << ProgramRun::ReadFile(program.FavoritesFile());
    EXPECT_EQ(program.XPath("string(//Region/@Name)"), "tone");
    EXPECT_EQ(program.XPath("count(//Group)"), "1") << "the session file added no group";
    EXPECT_EQ(program.XPath("string(/*/AudioPool/File/@Name)"), "tone.wav");
    EXPECT_TRUE(std::filesystem::exists(program.Favorites() + "/tone.wav")) << "the audio lies in the folder";

    // A run without changes: the pane shows the favourite, and the file stays as it was.
    const std::string saved = program.Stamp();
    ASSERT_TRUE(program.Start()) << run.Output();
    if (!ProgramRun::WaitUntil([&] { return program.RowShows(program.FavouriteY()); }, 5000))
        program.Keys("ctrl+alt+f");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return program.RowShows(program.FavouriteY()); }, 30000)) << run.Output();
    ASSERT_TRUE(program.Quit()) << run.Output();
    EXPECT_EQ(program.Stamp(), saved) << "nothing changed, nothing written";

    // The favourite deleted in the pane: the file is rewritten without it, and its audio, used by
    // no favourite, leaves the folder.
    ASSERT_TRUE(program.Start()) << run.Output();
    if (!ProgramRun::WaitUntil([&] { return program.RowShows(program.FavouriteY()); }, 5000))
        program.Keys("ctrl+alt+f");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return program.RowShows(program.FavouriteY()); }, 30000)) << run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            program.Click(program.ColumnLeft() + 70, program.FavouriteY());
            run.Tool("xdotool key --clearmodifiers Delete");
            return ProgramRun::WaitUntil([&] { return !program.RowShows(program.FavouriteY()); }, 3000);
        },
        30000))
        << run.Output();
    ASSERT_TRUE(program.Quit()) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    EXPECT_EQ(program.XPath("count(//Region)"), "0") << ProgramRun::ReadFile(program.FavoritesFile());
    EXPECT_EQ(program.XPath("name(/*/*[1])"), "AudioPool");
    EXPECT_FALSE(std::filesystem::exists(program.Favorites() + "/tone.wav"));
}
