// The program as one instance per user, and its registration with the desktop: a second launch
// hands its document to the first and ends; a command-line export runs on its own and leaves the
// first instance's crash backup alone; the launcher validates, the session types are recognised
// and the URL scheme names the program once the registration script registered an install.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kSession = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Session Version=\"Quillstone 1.00.1\" Samplerate=\"48000\"></Session>\n";

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The audio files named a*.wav anywhere in the run's home except the served folder.
std::vector<std::string> Downloads(ProgramRun& run)
{
    std::vector<std::string> found;
    const std::string served = run.Folder().File("served");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.Folder().Path()))
        if (entry.is_regular_file() && entry.path().extension() == ".wav"
            && entry.path().filename().string().rfind("a", 0) == 0 && entry.path().string().rfind(served, 0) != 0)
            found.push_back(entry.path().string());
    return found;
}

// The question's window: its id once it shows.
std::string QuestionWindow(ProgramRun& run)
{
    std::string id;
    ProgramRun::WaitUntil(
        [&] {
            id = Trimmed(run.Tool("xdotool search --onlyvisible --name '^Download$' 2>/dev/null | head -1"));
            return !id.empty();
        },
        30000);
    return id;
}

void Answer(ProgramRun& run, const std::string& window, const char* key)
{
    run.Tool("xdotool windowfocus --sync " + window + " key --clearmodifiers " + key);
}

} // namespace

TEST(UrlScheme, ADownloadIsAskedFirstNeverReplacesAFileAndOnlyWebAddressesAreFetched)
{
    ProgramRun run;
    const std::string served = run.Folder().File("served");
    std::filesystem::create_directories(served);
    std::ofstream(served + "/a.wav") << "RIFF-bytes";
    const std::string log = run.Folder().File("server.log");
    int pid = -1;
    if (FILE* pipe = popen(("env -u http_proxy -u https_proxy -u all_proxy python3 -u -m http.server 0 --bind 127.0.0.1 "
                            "--directory '" + served + "' > '" + log + "' 2>&1 & echo $!")
                               .c_str(),
            "r")) {
        if (fscanf(pipe, "%d", &pid) != 1)
            pid = -1;
        pclose(pipe);
    }
    int port = 0;
    ProgramRun::WaitUntil(
        [&] {
            const std::string text = ProgramRun::ReadFile(log);
            const size_t at = text.find(" port ");
            port = at == std::string::npos ? 0 : atoi(text.c_str() + at + 6);
            return port > 0;
        },
        15000);
    ASSERT_GT(port, 0);
    const std::string url = "quillstone://http://127.0.0.1:" + std::to_string(port) + "/a.wav";

    // The URL as the program's argument: asked, and after a yes the file is in the audio folder.
    ASSERT_TRUE(run.Start({ url })) << run.Output();
    std::string window = QuestionWindow(run);
    ASSERT_FALSE(window.empty()) << run.Output();
    Answer(run, window, "Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return Downloads(run).size() == 1; }, 20000)) << run.Output();
    const std::string first = Downloads(run)[0];
    EXPECT_EQ(ProgramRun::ReadFile(first), "RIFF-bytes");
    std::ofstream(first) << "mine";

    // Handed over by a second launch: a second download takes a free name beside the first.
    EXPECT_EQ(ProgramRun::WaitForPid(run.StartAnother({ url }, run.Folder().Path()), 30000), 0);
    window = QuestionWindow(run);
    ASSERT_FALSE(window.empty()) << run.Output();
    Answer(run, window, "Return");
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return Downloads(run).size() == 2; }, 20000)) << run.Output();
    EXPECT_EQ(ProgramRun::ReadFile(first), "mine");
    for (const std::string& file : Downloads(run))
        EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(first).parent_path());

    // A no downloads nothing.
    EXPECT_EQ(ProgramRun::WaitForPid(run.StartAnother({ url }, run.Folder().Path()), 30000), 0);
    window = QuestionWindow(run);
    ASSERT_FALSE(window.empty()) << run.Output();
    Answer(run, window, "Escape");
    ProgramRun::WaitUntil([] { return false; }, 3000);
    EXPECT_EQ(Downloads(run).size(), 2u);

    // Another scheme after the slashes is not asked about and fetches nothing.
    const std::string ftp = "quillstone://ftp://127.0.0.1:" + std::to_string(port) + "/a.wav";
    EXPECT_EQ(ProgramRun::WaitForPid(run.StartAnother({ ftp }, run.Folder().Path()), 30000), 0);
    ProgramRun::WaitUntil([] { return false; }, 3000);
    EXPECT_TRUE(Trimmed(run.Tool("xdotool search --onlyvisible --name '^Download$' 2>/dev/null")).empty());
    EXPECT_EQ(Downloads(run).size(), 2u);
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    if (pid > 0)
        kill(pid, SIGTERM);
}

TEST(SingleInstance, ASecondLaunchHandsItsDocumentToTheFirstAndEnds)
{
    ProgramRun run;
    const std::string shows = run.Folder().File("Shows");
    std::filesystem::create_directories(shows);
    std::ofstream(shows + "/Other Show.qstx") << kSession;
    ASSERT_TRUE(run.Start({})) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();

    // The socket is the user's alone.
    struct stat folder {}, socket {};
    ASSERT_EQ(stat(run.Folder().File("runtime/quillstone").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    std::string socketPath;
    for (const auto& entry : std::filesystem::directory_iterator(run.Folder().File("runtime/quillstone")))
        if (entry.is_socket())
            socketPath = entry.path().string();
    ASSERT_EQ(stat(socketPath.c_str(), &socket), 0);
    EXPECT_EQ(socket.st_mode & 0777, 0600u);

    // A name relative to the second launch's own working folder.
    const pid_t second = run.StartAnother({ "Other Show.qstx" }, shows);
    EXPECT_EQ(ProgramRun::WaitForPid(second, 30000), 0) << run.Output();
    EXPECT_TRUE(run.WaitForWindow("Other Show - Quillstone PRO")) << run.Output();
    EXPECT_TRUE(Trimmed(run.Tool("pgrep -f '[O]ther Show.qstx'")).empty());
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(SingleInstance, ACommandLineExportRunsOnItsOwnAndLeavesTheBackupAlone)
{
    ProgramRun run;
    const std::string show = run.Folder().File("Show.qstx");
    const std::string backup = run.Folder().File("data/Quillstone/Quillstone.backup");
    std::filesystem::create_directories(run.Folder().File("data/Quillstone"));
    std::ofstream(show) << kSession;
    const std::string backupText = std::string(kSession).replace(std::string(kSession).find("></Session>"), 11,
        "><Info Title=\"Backed up\"/></Session>");
    std::ofstream(backup) << backupText;
    std::ofstream(run.PreferencesFile()) << "Backup=" << show << "\n";
    ASSERT_TRUE(run.Start({})) << run.Output();
    ASSERT_TRUE(run.WaitForWindow("Show (Recovered) - Quillstone PRO")) << run.Output();

    // A session with a second of a tone to export.
    std::filesystem::create_directories(run.Folder().File("Audio"));
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 -b 16 '" + run.Folder().File("Audio/tone.wav") + "' synth 1 sine 440").c_str()), 0);
    std::ofstream(run.Folder().File("x.qstx"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
           "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"tone.wav\"/></AudioPool>"
           "<Tracks Count=\"1\"><Track Name=\"One\"><Region Ref=\"1\" Start=\"00.000\" Length=\"01.000\" "
           "Name=\"Tone\"/></Track></Tracks></Session>\n";
    const pid_t exportRun = run.StartAnother({ "x.qstx", "-Export", "y.wav" }, run.Folder().Path());
    // Not handed over: the export run renders and ends by itself while the first window keeps
    // its session.
    EXPECT_EQ(ProgramRun::WaitForPid(exportRun, 60000), 0) << run.Output();
    EXPECT_TRUE(std::filesystem::exists(run.Folder().File("y.wav"))) << run.Output();
    EXPECT_TRUE(run.WaitForWindow("Show (Recovered) - Quillstone PRO", 1000));
    ASSERT_TRUE(std::filesystem::exists(backup));
    EXPECT_EQ(ProgramRun::ReadFile(backup), backupText);
}

TEST(DesktopRegistration, TheLauncherTheSessionTypesAndTheUrlScheme)
{
    const std::string source = QS_SOURCE_DIR;
    ProgramRun run;
    ASSERT_TRUE(run.PrepareDisplay());
    EXPECT_EQ(system(("desktop-file-validate '" + source + "/Resources/Desktop/quillstone.desktop'").c_str()), 0);

    // An install prefix as cmake --install lays it out, registered by the registration script.
    const std::string prefix = run.Folder().File("prefix");
    for (const char* sub : { "share/applications", "share/mime/packages", "bin" })
        std::filesystem::create_directories(prefix + "/" + sub);
    std::filesystem::copy_file(source + "/Resources/Desktop/quillstone.desktop", prefix + "/share/applications/quillstone.desktop");
    std::filesystem::copy_file(source + "/Resources/Desktop/quillstone.xml", prefix + "/share/mime/packages/quillstone.xml");
    const std::string env = "HOME='" + run.Folder().Path() + "' XDG_DATA_HOME='" + run.Folder().File("data")
        + "' XDG_CONFIG_HOME='" + run.Folder().File("config") + "' XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=X-Generic ";
    ASSERT_EQ(system((env + "'" + source + "/scripts/register_desktop' '" + prefix + "' >/dev/null").c_str()), 0);
    EXPECT_NE(ProgramRun::ReadFile(run.Folder().File("data/applications/quillstone.desktop")).find("Exec=" + prefix + "/bin/quillstone %U"),
        std::string::npos);

    std::ofstream(run.Folder().File("a.qstx")) << kSession;
    std::ofstream(run.Folder().File("b.qttx")) << kSession;
    for (const auto& [file, type] : { std::pair<std::string, std::string> { "a.qstx", "application/x-quillstone-session" },
             { "b.qttx", "application/x-quillstone-template" } }) {
        SCOPED_TRACE(file);
        const std::string guessed = run.Tool(env + "gio info -a standard::content-type '" + run.Folder().File(file) + "' 2>&1");
        EXPECT_NE(guessed.find("standard::content-type: " + type), std::string::npos) << guessed;
    }
    EXPECT_EQ(Trimmed(run.Tool(env + "xdg-mime query default x-scheme-handler/quillstone 2>&1")), "quillstone.desktop");
}
