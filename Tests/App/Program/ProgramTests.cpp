// The real program from outside: started on a display of its own, looked at with xdotool and
// xmllint, ended by the signals and the shutdown notice the system sends.
#include "ProgramRun.h"

#include "Foundation/Text/ProductInfo.h"
#include "Support/DBusTestBus.h"
#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Starts the program, waits for the main window and ends it with SIGTERM: true when it showed
// the window and ended by itself with status 0, the sanitizers silent.
void ShowAndQuit(ProgramRun& run, const std::vector<std::string>& args)
{
    ASSERT_TRUE(run.Start(args));
    EXPECT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

std::string Xpath(const std::string& file, const std::string& expression)
{
    return DBusTest::RunTool({ "xmllint", "--xpath", expression, file }).output;
}

} // namespace

TEST(Program, ScannerModeNeedsNoDisplayAndShowsNoWindow)
{
    ProgramRun run;
    // No display at all: the scan runs before one would be opened. A module that is none fails.
    ASSERT_TRUE(run.Start({ "-VST", run.Folder().File("NotAModule.so") }, false));
    const int status = run.Wait();
    EXPECT_GT(status, 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(Program, TheOtherRowsShowTheMainWindow)
{
    const std::vector<std::vector<std::string>> rows = {
        { "-VST", "a.so", "b.so" },
        { "Show.qstx", "-Export", "Show.wav" },
        { "Show.qstx", "-Publish", "now" },
    };
    for (const auto& args : rows) {
        ProgramRun run;
        SCOPED_TRACE(args[0] + " " + args[1]);
        ShowAndQuit(run, args);
    }
}

TEST(Program, RecordsTheVersionAndRefusesAReadOnlySettingsFile)
{
    ProgramRun run;
    ShowAndQuit(run, {});
    EXPECT_EQ(Xpath(run.SettingsFile(), "string(/Config/@Version)"), std::string(GetProductVersion().c_str()));

    ASSERT_EQ(chmod(run.SettingsFile().c_str(), 0444), 0);
    const std::string before = ProgramRun::ReadFile(run.SettingsFile());
    ASSERT_TRUE(run.Start({}));
    EXPECT_GT(run.Wait(), 0) << run.Output();
    EXPECT_EQ(ProgramRun::ReadFile(run.SettingsFile()), before);
    struct stat info;
    ASSERT_EQ(stat(run.SettingsFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(Program, LanguagesOutsideTheTranslationsShowNoDialog)
{
    for (const char* language : { "pt", "en" }) {
        ProgramRun run;
        SCOPED_TRACE(language);
        std::ofstream(run.PreferencesFile()) << "Language=" << language << "\n";
        ASSERT_TRUE(run.Start({}));
        ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
        // Give a warning box the moment it would take to appear.
        ProgramRun::WaitUntil([&] { return run.VisibleWindowNames().size() > 1; }, 1000);
        EXPECT_EQ(run.VisibleWindowNames(), std::vector<std::string> { ProgramRun::kUntitledTitle });
        EXPECT_TRUE(run.Signal(SIGTERM));
        EXPECT_EQ(run.Wait(), 0) << run.Output();
    }
}

TEST(Program, HangUpEndsTheProgram)
{
    ProgramRun run;
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    EXPECT_TRUE(run.Signal(SIGHUP));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
}

TEST(Program, TheShutdownNoticeClosesTheProgramBeforeTheLockGoes)
{
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", bus.GetAddress().c_str());
    DBusTest::Service logind({ "/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind" });
    ASSERT_TRUE(logind.IsRunning());
    auto gdbus = [](std::vector<std::string> args) {
        args.insert(args.begin(), { "gdbus", "call", "--system", "--dest" });
        return DBusTest::RunTool(args).output;
    };
    auto inhibitors = [&] {
        return gdbus({ "org.freedesktop.login1", "--object-path", "/org/freedesktop/login1", "--method",
            "org.freedesktop.login1.Manager.ListInhibitors" });
    };
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            return gdbus({ "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                       "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.login1" })
                == "(true,)";
        },
        10000));

    ProgramRun run;
    run.SetEnv("DBUS_SYSTEM_BUS_ADDRESS", bus.GetAddress().c_str());
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return inhibitors().find("'Quillstone'") != std::string::npos; }, 10000))
        << inhibitors();
    EXPECT_NE(inhibitors().find("'shutdown', 'Quillstone'"), std::string::npos) << inhibitors();
    EXPECT_NE(inhibitors().find("'delay'"), std::string::npos) << inhibitors();

    gdbus({ "org.freedesktop.login1", "--object-path", "/org/freedesktop/login1", "--method",
        "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager", "PrepareForShutdown", "b",
        "[<true>]" });
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_EQ(inhibitors(), "(@a(ssssuu) [],)");
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
