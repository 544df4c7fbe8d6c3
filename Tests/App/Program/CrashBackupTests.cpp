// The crash backup across a crash: a main window edits a session and its housekeeping timer
// writes the backup, the process is killed with SIGKILL, and the real program started again
// recovers the edit, shows it as recovered, and once saved leaves no backup behind. The writing
// half is a main window in a child of the application's window tests (CrashBackupChild), since
// the program itself has no edit yet that a test can make from outside.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::string WindowId(ProgramRun& run, const std::string& name)
{
    std::string id = run.Tool("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null | head -1");
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    return id;
}

} // namespace

TEST(CrashBackup, AnEditBackedUpBeforeAKillIsRecoveredAndSavedByTheNextStart)
{
    ProgramRun run;
    const std::string show = run.Folder().File("Shows/Show.qstx");
    const std::string backup = run.Folder().File("data/Quillstone/Quillstone.backup");
    const std::string ready = run.Folder().File("ready.txt");
    std::filesystem::create_directories(run.Folder().File("Shows"));
    std::ofstream(show) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Session Version=\"Quillstone 1.00.1\" Samplerate=\"48000\"></Session>\n";

    run.SetEnv("QS_TEST_HOME", run.Folder().Path().c_str());
    run.SetEnv("QS_CRASH_CHILD_SESSION", show.c_str());
    run.SetEnv("QS_CRASH_CHILD_READY", ready.c_str());
    ASSERT_TRUE(run.StartProgram(QS_APP_GUI_TESTS, { "--gtest_filter=CrashBackupChild.*" })) << run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(ready); }, 60000)) << run.Output();
    ASSERT_TRUE(run.Signal(SIGKILL));
    EXPECT_EQ(run.Wait(), -1);
    run.SetEnv("QS_TEST_HOME", nullptr);
    run.SetEnv("QS_CRASH_CHILD_SESSION", nullptr);
    run.SetEnv("QS_CRASH_CHILD_READY", nullptr);
    // The child's test devices are not the program's: the program's first audio start would ask
    // about the devices it finds in their place.
    std::filesystem::remove(run.Folder().File("data/Quillstone/AudioDevices.xml"));

    ASSERT_TRUE(std::filesystem::exists(backup));
    EXPECT_NE(ProgramRun::ReadFile(backup).find("Edited before the crash"), std::string::npos);
    EXPECT_NE(ProgramRun::ReadFile(run.PreferencesFile()).find("Backup=" + show), std::string::npos);
    EXPECT_EQ(ProgramRun::ReadFile(show).find("Edited before the crash"), std::string::npos);

    const std::string recovered = "Show (Recovered) - Quillstone PRO";
    ASSERT_TRUE(run.Start({})) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(recovered)) << run.Output();
    // Save (Ctrl+S) writes the recovered edit into the session's file and removes the backup.
    const std::string id = WindowId(run, "Recovered. - Quillstone PRO$");
    ASSERT_FALSE(id.empty());
    run.Tool("xdotool windowfocus --sync " + id + " key --clearmodifiers ctrl+s");
    EXPECT_TRUE(run.WaitForWindow("Show - Quillstone PRO", 20000)) << run.Output();
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return !std::filesystem::exists(backup); }, 10000));
    EXPECT_NE(ProgramRun::ReadFile(show).find("Edited before the crash"), std::string::npos);
    // "Backup" is written again only by the next backup.
    EXPECT_NE(ProgramRun::ReadFile(run.PreferencesFile()).find("Backup=" + show), std::string::npos);

    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
