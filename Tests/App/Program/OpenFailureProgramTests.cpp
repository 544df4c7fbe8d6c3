// Files that cannot be opened, from outside the program: damaged, garbage and non-audio files on
// the command line and handed over by a second launch each get a message that names the file,
// and the session open before stays exactly as it was (its title, its unsaved state, and the
// file Save then writes), also when File > Open chose it after a "No"; documents handed over while the
// save-changes question shows are all opened after it, in order.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kRecovered = "Show (Recovered) - Quillstone PRO";

std::string Session(const std::string& track)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
           "Samplerate=\"48000\">"
           "<Tracks><Track Name=\""
        + track + "\"/></Tracks></Session>\n";
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string WindowId(ProgramRun& run, const std::string& pattern)
{
    return Trimmed(run.Tool("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null | head -1"));
}

// A session recovered from its crash backup: it counts as unsaved, so opening another document
// asks first, and Save writes the recovered content into the session's file.
std::string StartRecovered(ProgramRun& run)
{
    const std::string show = run.Folder().File("Shows/Show.qstx");
    std::filesystem::create_directories(run.Folder().File("Shows"));
    std::filesystem::create_directories(run.Folder().File("data/Quillstone"));
    std::ofstream(show) << Session("Saved before");
    std::ofstream(run.Folder().File("data/Quillstone/Quillstone.backup")) << Session("Recovered edit");
    std::ofstream(run.PreferencesFile()) << "Backup=" << show << "\n";
    if (!run.Start({}) || !run.WaitForWindow(kRecovered))
        return std::string();
    return show;
}

// Waits for the error message that names the file (the program writes its messages to the
// standard error too) and dismisses its box.
bool MessageNamesFile(ProgramRun& run, const std::string& path, size_t from)
{
    const bool named
        = ProgramRun::WaitUntil([&] { return run.ProgramOutput().find(path, from) != std::string::npos; }, 30000);
    // The message box, when it shows, is closed again.
    std::string box;
    ProgramRun::WaitUntil(
        [&] {
            box = WindowId(run, "Error");
            return !box.empty();
        },
        10000);
    if (!box.empty())
        run.Tool("xdotool windowfocus --sync " + box + " key --clearmodifiers Return");
    ProgramRun::WaitUntil([&] { return WindowId(run, "Error").empty(); }, 10000);
    return named;
}

} // namespace

TEST(OpenFailure, FilesThatCannotBeReadAreNamedAndLeaveTheOpenSessionAsItWas)
{
    ProgramRun run;
    const std::string files = run.Folder().File("Files");
    std::filesystem::create_directories(files);
    const std::string whole = Session("Other");
    std::ofstream(files + "/Cut.qstx") << whole.substr(0, whole.size() / 2);
    std::ofstream(files + "/Garbage.qstx", std::ios::binary)
        << std::string("\x01\xfe\x80 garbage \x00\xff", 14);
    std::ofstream(files + "/text.wav") << "This is a text file, not a sound at all.\n";
    std::ofstream(files + "/text.flac") << "fLaC and nothing a decoder could read after it";
    // A sound cut short: its header and first frames read, its end is missing.
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 1 '" + files + "/whole.flac' synth 3 sine 440").c_str()), 0);
    {
        const std::string bytes = ProgramRun::ReadFile(files + "/whole.flac");
        std::ofstream(files + "/cut.flac", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    std::ofstream(files + "/empty.mp3");

    const std::string show = StartRecovered(run);
    ASSERT_FALSE(show.empty()) << run.Output();
    for (const char* name : { "Cut.qstx", "Garbage.qstx", "text.wav", "text.flac", "cut.flac", "empty.mp3" }) {
        SCOPED_TRACE(name);
        const size_t from = run.ProgramOutput().size();
        // Handed over by a second launch, by a name relative to its working folder.
        EXPECT_EQ(ProgramRun::WaitForPid(run.StartAnother({ name }, files), 30000), 0) << run.Output();
        EXPECT_TRUE(MessageNamesFile(run, files + "/" + name, from)) << run.ProgramOutput().substr(from);
        // No save-changes question came up, and the session is still the recovered one.
        EXPECT_TRUE(WindowId(run, "^Quillstone$").empty());
        EXPECT_TRUE(run.WaitForWindow(kRecovered, 1000)) << run.Output();
    }

    // Save writes the session as it was: the recovered edit.
    const std::string id = WindowId(run, "Recovered. - Quillstone PRO$");
    ASSERT_FALSE(id.empty());
    run.Tool("xdotool windowfocus --sync " + id + " key --clearmodifiers ctrl+s");
    EXPECT_TRUE(run.WaitForWindow("Show - Quillstone PRO")) << run.Output();
    EXPECT_NE(ProgramRun::ReadFile(show).find("Recovered edit"), std::string::npos)
        << ProgramRun::ReadFile(show);
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

#ifdef QS_XDND_SOURCE
// A file dropped onto the main window from another program (the XDND protocol, as a file
// manager drags it) that cannot be imported gets a message naming it, and the open session
// takes nothing in and keeps its state. (A sound cut short is imported as far as it decodes,
// with a message of how much that is, as Import takes it.)
TEST(OpenFailure, FilesDroppedFromAnotherProgramThatCannotBeReadAreNamedAndAddNothing)
{
    ProgramRun run;
    const std::string files = run.Folder().File("Files");
    std::filesystem::create_directories(files);
    std::ofstream(files + "/text.wav") << "This is a text file, not a sound at all.\n";
    std::ofstream(files + "/garbage.aif", std::ios::binary) << std::string("FORM\x01\xfe\x80 garbage \x00\xff", 18);
    const std::string show = StartRecovered(run);
    ASSERT_FALSE(show.empty()) << run.Output();
    const std::string window = WindowId(run, "Recovered. - Quillstone PRO$");
    ASSERT_FALSE(window.empty());
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("Recovered. - Quillstone PRO$", x, y, width, height));
    for (const char* name : { "text.wav", "garbage.aif" }) {
        SCOPED_TRACE(name);
        const size_t from = run.ProgramOutput().size();
        // Onto the first track, a little way into the timeline.
        const std::string drop = std::string(QS_XDND_SOURCE) + " " + window + " " + std::to_string(x + 500) + " "
            + std::to_string(y + 150) + " 'file://" + files + "/" + name + "'";
        run.Tool(drop + " >/dev/null 2>&1");
        EXPECT_TRUE(MessageNamesFile(run, name, from)) << run.ProgramOutput().substr(from);
        EXPECT_TRUE(run.WaitForWindow(kRecovered, 1000)) << run.Output();
    }
    // Save writes the session as it was: the recovered edit and no region.
    run.Tool("xdotool windowfocus --sync " + window + " key --clearmodifiers ctrl+s");
    EXPECT_TRUE(run.WaitForWindow("Show - Quillstone PRO")) << run.Output();
    const std::string saved = ProgramRun::ReadFile(show);
    EXPECT_NE(saved.find("Recovered edit"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("<Region"), std::string::npos) << saved;
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
#endif

TEST(OpenFailure, ADamagedSessionOnTheCommandLineIsNamed)
{
    ProgramRun run;
    const std::string cut = run.Folder().File("Cut.qstx");
    const std::string whole = Session("Other");
    std::ofstream(cut) << whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(run.Start({ cut })) << run.Output();
    EXPECT_TRUE(MessageNamesFile(run, cut, 0)) << run.Output();
    EXPECT_NE(run.Output().find("XML parsing error"), std::string::npos) << run.Output();
    EXPECT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
}

TEST(OpenFailure, DocumentsHandedOverWhileTheQuestionShowsAreOpenedAfterItInOrder)
{
    ProgramRun run;
    const std::string files = run.Folder().File("Files");
    std::filesystem::create_directories(files);
    for (const char* name : { "First", "Second", "Third", "Fourth" })
        std::ofstream(files + "/" + name + ".qstx") << Session(name);
    ASSERT_FALSE(StartRecovered(run).empty()) << run.Output();

    EXPECT_EQ(ProgramRun::WaitForPid(run.StartAnother({ "First.qstx" }, files), 30000), 0) << run.Output();
    std::string question;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            question = WindowId(run, "^Quillstone$");
            return !question.empty();
        },
        30000))
        << run.Output();
    for (const char* name : { "Second.qstx", "Third.qstx", "Fourth.qstx" })
        EXPECT_EQ(ProgramRun::WaitForPid(run.StartAnother({ name }, files), 30000), 0) << run.Output();
    // "No": the recovered session is let go without saving.
    run.Tool("xdotool windowfocus --sync " + question + " key --clearmodifiers alt+n");
    EXPECT_TRUE(run.WaitForWindow("Fourth - Quillstone PRO")) << run.Output();
    EXPECT_TRUE(WindowId(run, "^Quillstone$").empty()) << "asked once only";

    // The recent files, written when the window closes, hold all four, the last opened first.
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    const std::string preferences = ProgramRun::ReadFile(run.PreferencesFile());
    size_t at = 0;
    for (const char* name : { "Fourth.qstx", "Third.qstx", "Second.qstx", "First.qstx" }) {
        const size_t found = preferences.find(files + "/" + name, at);
        EXPECT_NE(found, std::string::npos) << name << "\n" << preferences;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(OpenFailure, ADamagedSessionChosenWithFileOpenAfterANoKeepsTheChanges)
{
    ProgramRun run;
    // The toolkit's file chooser needs the system's icons and picture loaders.
    run.SetEnv("XDG_DATA_DIRS", (run.Folder().File("share") + ":/usr/share").c_str());
    const std::string cut = run.Folder().File("Files/Cut.qstx");
    std::filesystem::create_directories(run.Folder().File("Files"));
    const std::string whole = Session("Other");
    std::ofstream(cut) << whole.substr(0, whole.size() / 2);
    const std::string show = StartRecovered(run);
    ASSERT_FALSE(show.empty()) << run.Output();
    const std::string main = WindowId(run, "Recovered. - Quillstone PRO$");
    ASSERT_FALSE(main.empty());

    // File > Open asks first; "No", then the damaged file typed into the chooser.
    run.Tool("xdotool windowfocus --sync " + main + " key --clearmodifiers ctrl+o");
    std::string question;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            question = WindowId(run, "^Quillstone$");
            return !question.empty();
        },
        30000))
        << run.Output();
    run.Tool("xdotool windowfocus --sync " + question + " key --clearmodifiers alt+n");
    std::string chooser;
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            chooser = WindowId(run, "^Open Session$");
            return !chooser.empty();
        },
        30000))
        << run.Output();
    const size_t from = run.ProgramOutput().size();
    run.Tool("xdotool windowfocus --sync " + chooser
        + " key --clearmodifiers ctrl+l sleep 0.5 type --delay 20 '" + cut + "'");
    run.Tool("xdotool windowfocus --sync " + chooser + " key --clearmodifiers Return");
    EXPECT_TRUE(MessageNamesFile(run, cut, from)) << run.ProgramOutput().substr(from);

    // The session is still the recovered one with its changes: asked again on the next open,
    // and Save writes the recovered edit.
    EXPECT_TRUE(run.WaitForWindow(kRecovered, 1000)) << run.Output();
    run.Tool("xdotool windowfocus --sync " + main + " key --clearmodifiers ctrl+o");
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            question = WindowId(run, "^Quillstone$");
            return !question.empty();
        },
        30000))
        << "the changes were let go";
    run.Tool("xdotool windowfocus --sync " + question + " key --clearmodifiers Escape");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return WindowId(run, "^Quillstone$").empty(); }, 10000));
    EXPECT_TRUE(WindowId(run, "^Open Session$").empty());
    run.Tool("xdotool windowfocus --sync " + main + " key --clearmodifiers ctrl+s");
    EXPECT_TRUE(run.WaitForWindow("Show - Quillstone PRO")) << run.Output();
    EXPECT_NE(ProgramRun::ReadFile(show).find("Recovered edit"), std::string::npos)
        << ProgramRun::ReadFile(show);
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
