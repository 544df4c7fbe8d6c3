// The real program's update dialog against a service that answers one byte a second: Cancel
// ends the transfer (the server sees its client go), File > Exit then ends the process at once,
// and a start right after it is a program of its own with a window. The bounds only fail a hung
// run: the check would otherwise go on for ten minutes. (The end of the program with a background
// check running is in the update module's own tests.)
#include "ProgramRun.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The first visible window of exactly that name; empty when there is none.
std::string WindowId(ProgramRun& run, const std::string& name)
{
    return Trimmed(run.Tool("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1"));
}

} // namespace

TEST(UpdateExit, CancelEndsADrippingCheckAndExitFollowsAtOnce)
{
    UpdateTest::UpdateServer server;
    ASSERT_TRUE(server.IsRunning());
    server.Serve(
        "updatecheck", "<?xml version=\"1.0\"?><Update>Version 2.1</Update>" + std::string(600, ' '));
    server.Serve("updatecheck.piece", "1");
    server.Serve("updatecheck.pace", "1000");

    ProgramRun run;
    std::filesystem::create_directories(run.Folder().File("data/Quillstone"));
    std::ofstream(run.SettingsFile())
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Update Server=\"" << server.GetUrl()
        << "\"/></Config>\n";
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    const std::string window = WindowId(run, ProgramRun::kUntitledTitle);
    ASSERT_FALSE(window.empty());

    // F10 opens the menu bar, Left wraps to its last menu (Help), whose second item is Check for
    // Update...; then the dialog's default button starts the check.
    run.Tool("xdotool windowfocus --sync " + window + " key --clearmodifiers F10");
    for (const char* key : { "Left", "Down", "Down", "Return" }) {
        ProgramRun::WaitUntil([] { return false; }, 300);
        run.Tool(std::string("xdotool key ") + key);
    }
    ASSERT_TRUE(run.WaitForWindow("Automatic Updates")) << run.Output();
    const std::string dialog = WindowId(run, "Automatic Updates");
    run.Tool("xdotool windowfocus --sync " + dialog + " key --clearmodifiers Return");
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return server.GetRequests().find("GET /updatecheck ") != std::string::npos; }, 30000))
        << server.GetRequests() << run.Output();

    // Escape is Cancel: the transfer ends, the dialog stays; the second closes it.
    run.Tool("xdotool windowfocus --sync " + dialog + " key --clearmodifiers Escape");
    EXPECT_TRUE(ProgramRun::WaitUntil(
        [&] { return server.GetRequests().find("gone /updatecheck") != std::string::npos; }, 10000))
        << server.GetRequests();
    EXPECT_FALSE(WindowId(run, "Automatic Updates").empty());
    run.Tool("xdotool windowfocus --sync " + dialog + " key --clearmodifiers Escape");
    EXPECT_TRUE(ProgramRun::WaitUntil([&] { return WindowId(run, "Automatic Updates").empty(); }, 10000));

    run.Tool("xdotool windowfocus --sync " + window + " key --clearmodifiers ctrl+q");
    EXPECT_EQ(run.Wait(15000), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();

    // The lock and the socket went with it: the next start shows its own window.
    ASSERT_TRUE(run.Start({}));
    EXPECT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
}
