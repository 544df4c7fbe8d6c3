// The real program driven as a user drives it, with keys and the mouse on a display of its own,
// and its files checked with outside tools: the Save of an opened WAV and the session saved on
// it sound as edited, a save killed halfway leaves the WAV as it was, the title shows unsaved
// changes, the keyboard works at once after a dialog, and "-Export" writes the format its
// output's extension names or refuses.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kTitle = ProgramRun::kUntitledTitle;
const std::string kModifiedTitle = kTitle + " *";

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

void Sox(const std::string& arguments)
{
    ASSERT_EQ(system(("sox " + arguments + " 2>/dev/null").c_str()), 0) << arguments;
}

double Seconds(ProgramRun& run, const std::string& file)
{
    return atof(run.Tool("soxi -D '" + file + "' 2>/dev/null").c_str());
}

// The loudest sample of a minus b, in dB ("-inf" for equal files reads as -1000). With edges,
// the first and last 10 ms are left out: every render of a region fades its ends in and out
// over a few milliseconds against clicks, so a mix rendered again from its file differs there.
double DifferencePeak(ProgramRun& run, const std::string& a, const std::string& b, bool withEdges = true)
{
    const std::string trim = withEdges ? "" : " trim 0.01 -0.01";
    const std::string stats = run.Tool("sox -m -v 1 '" + a + "' -v -1 '" + b + "' -n" + trim + " stats 2>&1");
    const size_t at = stats.find("Pk lev dB");
    if (at == std::string::npos)
        return 0;
    const std::string value = stats.substr(at + 9, 12);
    return value.find("-inf") != std::string::npos ? -1000.0 : atof(value.c_str());
}

std::string XPath(ProgramRun& run, const std::string& file, const std::string& expression)
{
    return Trimmed(run.Tool("xmllint --xpath \"" + expression + "\" '" + file + "' 2>/dev/null"));
}

// The program's user interface as the tests drive it: keys go where the keyboard focus is, as a
// user's do; pointer positions are in the main window's track area, by time on the timeline.
class Driver {
public:
    explicit Driver(ProgramRun& run)
        : m_run(run)
    {
    }

    bool FindMainWindow()
    {
        int width = 0, height = 0;
        return m_run.WindowGeometry("Quillstone PRO", m_x, m_y, width, height);
    }
    void Keys(const std::string& keys) { m_run.Tool("xdotool key --delay 30 " + keys); }
    // Presses the keys until a window of that name shows: the first press can come before the
    // window that was just shown takes keys.
    bool KeysUntilWindow(const std::string& keys, const std::string& name)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Keys(keys);
            if (m_run.WaitForWindow(name, 5000))
                return true;
        }
        return false;
    }
    void Type(const std::string& text) { m_run.Tool("xdotool type --delay 15 '" + text + "'"); }
    // A click in the first track at the time (seconds) of the timeline's default zoom.
    void ClickTrack(double seconds, int dy = 60)
    {
        m_run.Tool("xdotool mousemove " + Position(seconds, dy) + " click 1");
    }
    // Drags by the region's name bar from one time to another.
    void DragRegion(double from, double to)
    {
        m_run.Tool("xdotool mousemove " + Position(from, 13) + " mousedown 1");
        for (int step = 1; step <= 5; ++step)
            m_run.Tool("xdotool mousemove " + Position(from + (to - from) * step / 5, 13) + " sleep 0.05");
        m_run.Tool("xdotool mouseup 1");
    }
    // Waits for a window of exactly that name and gives it the focus (a dialog just shown).
    std::string FocusWindow(const std::string& name)
    {
        if (!m_run.WaitForWindow(name))
            return std::string();
        const std::string id
            = Trimmed(m_run.Tool("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1"));
        m_run.Tool("xdotool windowfocus --sync " + id);
        return id;
    }
    bool WindowGone(const std::string& name)
    {
        return ProgramRun::WaitUntil(
            [&] {
                for (const std::string& shown : m_run.VisibleWindowNames())
                    if (shown == name)
                        return false;
                return true;
            },
            30000);
    }
    // A file chooser answered with a full path; Return again when the first one only took the
    // completion the chooser offered for the typed folder.
    bool Choose(const std::string& title, const std::string& path)
    {
        if (FocusWindow(title).empty())
            return false;
        Keys("ctrl+a");
        Type(path);
        Keys("Return");
        if (!ProgramRun::WaitUntil([&] { return WindowGoneNow(title); }, 1500)) {
            FocusWindow(title);
            Keys("Return");
        }
        return WindowGone(title);
    }
    // Closes the progress window of an export or a save once it finished (before, the key
    // would stop the run).
    bool CloseProgress()
    {
        if (FocusWindow("Quillstone").empty())
            return false;
        Keys("Return");
        return WindowGone("Quillstone");
    }
    // The colour of the screen pixel at the first track's time, as "#RRGGBB".
    std::string TrackPixel(double seconds, int dy = 60)
    {
        const std::string text = m_run.Tool("import -window root -crop 1x1+" + PositionPlus(seconds, dy) + " txt:- 2>/dev/null");
        const size_t hash = text.rfind('#');
        return hash == std::string::npos ? std::string() : text.substr(hash, 7);
    }

private:
    bool WindowGoneNow(const std::string& name)
    {
        for (const std::string& shown : m_run.VisibleWindowNames())
            if (shown == name)
                return false;
        return true;
    }
    // The timeline starts 134 pixels right of the window's edge at 5 pixels a second; the first
    // track's region area begins 65 pixels below the window's top.
    int X(double seconds) const { return m_x + 134 + int(seconds * 5); }
    int Y(int dy) const { return m_y + 65 + dy; }
    std::string Position(double seconds, int dy) const { return std::to_string(X(seconds)) + " " + std::to_string(Y(dy)); }
    std::string PositionPlus(double seconds, int dy) const
    {
        return std::to_string(X(seconds)) + "+" + std::to_string(Y(dy));
    }

    ProgramRun& m_run;
    int m_x = 0;
    int m_y = 0;
};

// The GTK file chooser needs the system's icons and MIME data beside the run's own folder.
void WithSystemData(ProgramRun& run)
{
    run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/local/share:/usr/share").c_str());
}

// The program's preferences with automatic levelling off, so that a region's level is only
// what the test sets; the file choosers work.
void WithoutLeveling(ProgramRun& run)
{
    std::ofstream(run.PreferencesFile()) << "AutomaticLeveling=0\n";
    WithSystemData(run);
}

// Waits until the first track shows a region at the time: its name bar and its body differ in
// colour, where an empty track, the current one's shading included, or a window not painted yet
// is one colour from top to bottom. (A pixel outside the track as the empty look was no measure:
// the empty track differs from it as well, so the wait ended before the document was open.)
bool RegionShown(Driver& ui, double seconds)
{
    return ProgramRun::WaitUntil(
        [&] {
            const std::string bar = ui.TrackPixel(seconds, 13);
            const std::string body = ui.TrackPixel(seconds);
            return !bar.empty() && !body.empty() && bar != body;
        },
        30000);
}

} // namespace

TEST(AudioDocumentSave, TheSavedWavAndTheSessionSavedOnItSoundAsTheEditedMix)
{
    ProgramRun run;
    WithoutLeveling(run);
    const std::string doc = run.Folder().File("doc.wav");
    Sox("-n -r 44100 -c 2 -b 16 '" + doc + "' synth 60 sine 200-1200 gain -3");
    ASSERT_TRUE(run.Start({ doc })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kTitle)) << run.Output();
    Driver ui(run);
    ASSERT_TRUE(ui.FindMainWindow());
    ASSERT_TRUE(RegionShown(ui, 10)) << run.Output();

    // Split at 20 s: the title shows the change; undo takes it back to the saved state, redo
    // brings it again.
    ui.ClickTrack(20);
    ui.Keys("ctrl+b");
    EXPECT_TRUE(run.WaitForWindow(kModifiedTitle)) << run.Output();
    ui.Keys("ctrl+z");
    EXPECT_TRUE(run.WaitForWindow(kTitle)) << run.Output();
    ui.Keys("ctrl+y");
    EXPECT_TRUE(run.WaitForWindow(kModifiedTitle)) << run.Output();
    // A fade into the second region up to 31 s, then the region moved 5 s later.
    ui.ClickTrack(31);
    ui.Keys("ctrl+f");
    ui.DragRegion(37, 42);
    ASSERT_TRUE(RegionShown(ui, 62)) << "the region did not move";

    // The mix as heard, exported before the save.
    const std::string before = run.Folder().File("before.wav");
    ASSERT_TRUE(ui.KeysUntilWindow("ctrl+e", "Export")) << run.Output();
    ASSERT_TRUE(ui.Choose("Export", before)) << run.Output();
    // The header tells the whole length once the writer has finished the file.
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return Seconds(run, before) > 64.99; }, 30000)) << Seconds(run, before);
    ASSERT_TRUE(ui.CloseProgress()) << run.Output();

    // Save: the WAV receives the mix, through a temporary file that is gone afterwards.
    ASSERT_TRUE(ui.KeysUntilWindow("ctrl+s", "Quillstone")) << run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return Seconds(run, doc) > 64.9; }, 30000)) << run.Output();
    ASSERT_TRUE(ui.CloseProgress()) << run.Output();
    EXPECT_LE(DifferencePeak(run, before, doc), -80.0);
    for (const auto& entry : std::filesystem::directory_iterator(run.Folder().Path()))
        EXPECT_EQ(entry.path().filename().string().find("saving"), std::string::npos) << entry.path();
    EXPECT_TRUE(run.WaitForWindow(kTitle)) << run.Output();

    // The session saved now stands on the written file alone: one region, none of the edits.
    const std::string session = run.Folder().File("s.qstx");
    ASSERT_TRUE(ui.KeysUntilWindow("ctrl+shift+s", "Save Session As")) << run.Output();
    ASSERT_TRUE(ui.Choose("Save Session As", session)) << run.Output();
    ASSERT_TRUE(run.WaitForWindow("s - Quillstone PRO")) << run.Output();
    EXPECT_EQ(XPath(run, session, "count(//Region)"), "1");
    EXPECT_EQ(XPath(run, session, "count(//Region/@*[name()!='Ref' and name()!='Name' and name()!='Length'])"), "0")
        << ProgramRun::ReadFile(session);
    EXPECT_EQ(XPath(run, session, "count(//AudioPool/File)"), "1");
    ui.Keys("ctrl+q");
    ASSERT_EQ(run.Wait(), 0) << run.Output();

    // Reopened and exported, it sounds as the mix before the save.
    const std::string after = run.Folder().File("after.wav");
    ASSERT_TRUE(run.Start({ session, "-Export", after })) << run.Output();
    ASSERT_EQ(run.Wait(60000), 0) << run.Output();
    EXPECT_EQ(Trimmed(run.Tool("soxi -s '" + after + "'")), Trimmed(run.Tool("soxi -s '" + before + "'")));
    EXPECT_LE(DifferencePeak(run, before, after, false), -80.0);
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(AudioDocumentSave, ASaveKilledHalfwayLeavesTheWavAsItWas)
{
    ProgramRun run;
    WithoutLeveling(run);
    const std::string doc = run.Folder().File("long.wav");
    Sox("-n -r 44100 -c 1 -b 16 '" + doc + "' synth 900 sine 440 gain -6");
    const std::string original = ProgramRun::ReadFile(doc);
    ASSERT_TRUE(run.Start({ doc })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kTitle)) << run.Output();
    Driver ui(run);
    ASSERT_TRUE(ui.FindMainWindow());
    ASSERT_TRUE(RegionShown(ui, 10)) << run.Output();
    ui.ClickTrack(100);
    ui.Keys("ctrl+b");
    ASSERT_TRUE(run.WaitForWindow(kModifiedTitle)) << run.Output();

    const std::string temp = run.Folder().File(".long.saving.wav");
    ui.Keys("ctrl+s");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(temp); }, 30000)) << run.Output();
    run.Signal(SIGKILL);
    run.Wait();
    EXPECT_TRUE(ProgramRun::ReadFile(doc) == original) << "the document changed";
}

TEST(FocusAfterDialogs, CtrlQQuitsRightAfterAFileChooserClosed)
{
    ProgramRun run;
    WithSystemData(run);
    ASSERT_TRUE(run.Start({})) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kTitle)) << run.Output();
    Driver ui(run);
    // A chooser cancelled, then one that saves the session.
    ASSERT_TRUE(ui.KeysUntilWindow("ctrl+o", "Open Session")) << run.Output();
    ASSERT_FALSE(ui.FocusWindow("Open Session").empty()) << run.Output();
    ui.Keys("Escape");
    ASSERT_TRUE(ui.WindowGone("Open Session"));
    ASSERT_TRUE(ui.KeysUntilWindow("ctrl+shift+s", "Save Session As")) << run.Output();
    ASSERT_TRUE(ui.Choose("Save Session As", run.Folder().File("Show.qstx"))) << run.Output();
    ASSERT_TRUE(run.WaitForWindow("Show - Quillstone PRO")) << run.Output();
    // No click in between, and the pointer off the main window (without a window manager the
    // keyboard would follow it): the main window has the keyboard again.
    run.Tool("xdotool mousemove 1598 998");
    // The keys are pressed once the display says the main window has the keyboard (on a busy
    // machine the program hands it back a little after the chooser is gone); a focus that never
    // comes back leaves the key to nobody, and the program does not quit.
    ProgramRun::WaitUntil(
        [&] { return run.Tool("xdotool getwindowfocus getwindowname 2>/dev/null").find("Quillstone PRO") != std::string::npos; },
        30000);
    ui.Keys("ctrl+q");
    EXPECT_EQ(run.Wait(30000), 0) << run.Output();
}

namespace {

// A show with one two-second stereo tone region at the start.
std::string MakeShow(ProgramRun& run)
{
    const std::string folder = run.Folder().File("Shows");
    std::filesystem::create_directories(folder + "/Audio");
    Sox("-n -r 48000 -c 2 -b 16 '" + folder + "/Audio/a.wav' synth 2 sine 440 gain -6");
    const std::string show = folder + "/Show.qstx";
    std::ofstream(show) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Session Version=\"Quillstone 1.00.1\" Samplerate=\"48000\">"
                           "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"a.wav\"/></AudioPool>"
                           "<Tracks Count=\"1\"><Track Name=\"One\">"
                           "<Region Ref=\"1\" Start=\"00.000\" Length=\"02.000\" Name=\"Tone\"/>"
                           "</Track></Tracks></Session>\n";
    return show;
}

} // namespace

TEST(CommandLineExport, TheOutputsExtensionChoosesTheFormat)
{
    struct Row {
        const char* name;
        const char* check; // a command that must succeed on the file
        const char* kind; // what `file` says of it
    };
    const Row rows[] = {
        { "out.flac", "flac -t -s", "FLAC audio" },
        { "out.opus", "opusinfo", "Opus audio" },
        { "out.mp3", "ffprobe -v error", "layer III" },
        { "out.aif", "soxi", "AIFF" },
        { "out.wav", "soxi", "WAVE audio" },
    };
    ProgramRun run;
    const std::string show = MakeShow(run);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string out = run.Folder().File(row.name);
        ASSERT_TRUE(run.Start({ show, "-Export", out })) << run.Output();
        EXPECT_EQ(run.Wait(60000), 0) << run.Output();
        EXPECT_EQ(system((std::string(row.check) + " '" + out + "' >/dev/null 2>&1").c_str()), 0);
        // Every kind that `file` finds: the dithered audio is different each run, and now and
        // then holds bytes that another kind's magic takes first (0x55 0xAA at offset 510 reads
        // as a boot sector).
        const std::string kinds = run.Tool("file -b -k '" + out + "'");
        EXPECT_NE(kinds.find(row.kind), std::string::npos) << kinds;
    }
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(CommandLineExport, AnExtensionNoFormatWritesIsRefusedAndNothingIsWritten)
{
    ProgramRun run;
    const std::string show = MakeShow(run);
    for (const char* name : { "out.xyz", "out" }) {
        SCOPED_TRACE(name);
        const std::string out = run.Folder().File(name);
        ASSERT_TRUE(run.Start({ show, "-Export", out })) << run.Output();
        EXPECT_EQ(run.Wait(60000), 1) << run.Output();
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_NE(run.Output().find("The session cannot be exported to \"" + out + "\""), std::string::npos)
            << run.Output();
    }
    EXPECT_NE(run.Output().find("no export format writes \".xyz\" files"), std::string::npos) << run.Output();
}

TEST(RenameInPlace, TypedNamesReachTheEditorAloneAndLandInTheSessionAndTheChapters)
{
    ProgramRun run;
    WithoutLeveling(run);
    const std::string doc = run.Folder().File("doc.wav");
    Sox("-n -r 44100 -c 2 -b 16 '" + doc + "' synth 60 sine 300 gain -6");
    ASSERT_TRUE(run.Start({ doc })) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(kTitle)) << run.Output();
    Driver ui(run);
    ASSERT_TRUE(ui.FindMainWindow());
    ASSERT_TRUE(RegionShown(ui, 10)) << run.Output();

    // The region, selected by its name bar, renamed with F2; Escape leaves a second editor's
    // text unused. The names hold letters and a space that are one-key commands of the view.
    ui.ClickTrack(30, 13);
    ui.Keys("F2");
    ui.Type("Interview start");
    ui.Keys("Return");
    EXPECT_TRUE(run.WaitForWindow(kModifiedTitle)) << run.Output();
    ui.Keys("F2");
    ui.Type("Wrong Name");
    ui.Keys("Escape");

    // A chapter marker at 40 s, renamed with Ctrl+Return on it.
    ui.ClickTrack(40);
    ui.Keys("ctrl+shift+Return");
    ui.Keys("ctrl+Return");
    ui.Type("Music bed");
    ui.Keys("Return");

    // The region's rename is one undo step: undone, the region has its old name.
    ui.Keys("ctrl+z");
    const std::string session = run.Folder().File("s.qstx");
    ASSERT_TRUE(ui.KeysUntilWindow("ctrl+shift+s", "Save Session As")) << run.Output();
    ASSERT_TRUE(ui.Choose("Save Session As", session)) << run.Output();
    ASSERT_TRUE(run.WaitForWindow("s - Quillstone PRO")) << run.Output();
    EXPECT_EQ(XPath(run, session, "string(//Region/@Name)"), "doc");
    const std::string time = XPath(run, session, "string(/Session/@Time)");
    ui.Keys("ctrl+y");
    ASSERT_TRUE(run.WaitForWindow("s - Quillstone PRO *")) << run.Output();
    ui.Keys("ctrl+s");
    ASSERT_TRUE(run.WaitForWindow("s - Quillstone PRO")) << run.Output();

    EXPECT_EQ(XPath(run, session, "string(//Region/@Name)"), "Interview start") << ProgramRun::ReadFile(session);
    EXPECT_EQ(XPath(run, session, "count(//Marker)"), "1") << ProgramRun::ReadFile(session);
    EXPECT_EQ(XPath(run, session, "string(//Marker/@Name)"), "Music bed") << ProgramRun::ReadFile(session);
    // No typed key reached the view's commands: no track armed, soloed or muted, and the play
    // position where the click put it (playback would have moved it).
    EXPECT_EQ(XPath(run, session, "count(//Track/@*[name()!='Name'])"), "0") << ProgramRun::ReadFile(session);
    EXPECT_EQ(XPath(run, session, "string(/Session/@Time)"), time);
    ui.Keys("ctrl+q");
    ASSERT_EQ(run.Wait(), 0) << run.Output();

    const std::string m4a = run.Folder().File("s.m4a");
    ASSERT_TRUE(run.Start({ session, "-Export", m4a })) << run.Output();
    ASSERT_EQ(run.Wait(60000), 0) << run.Output();
    EXPECT_NE(run.Tool("ffprobe -v error -show_chapters '" + m4a + "'").find("title=Music bed"), std::string::npos)
        << run.Tool("ffprobe -v error -show_chapters '" + m4a + "'");
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
