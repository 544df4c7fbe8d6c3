// The sound library in the real program, on a display of its own: with the sound service set up
// in the settings, a search typed into the Sounds pane (Ctrl+Alt+U) asks the service from the
// worker thread, and while the service holds that request the program still ends within 5 s of
// the system's request to quit.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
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

} // namespace

TEST(SoundsProgram, TheProgramQuitsAtOnceWhileTheServiceHoldsASearch)
{
    ProgramRun run;
    // A service that takes the connection and never answers.
    const std::string log = run.Folder().File("service.log");
    const std::string script = run.Folder().File("hold.py");
    std::ofstream(script) << "import os, socket, sys, threading, time\n"
                             // It ends when the test closes its input.
                             "threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()\n"
                             "s = socket.socket()\n"
                             "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                             "s.bind(('127.0.0.1', 0))\n"
                             "s.listen(8)\n"
                             // Written beside and renamed, so that the test never reads it half made.
                             "open(sys.argv[1] + '.part', 'w').write(str(s.getsockname()[1]))\n"
                             "os.replace(sys.argv[1] + '.part', sys.argv[1] + '.port')\n"
                             "held = []\n"
                             "deadline = time.time() + 300\n"
                             "s.settimeout(1)\n"
                             "while time.time() < deadline:\n"
                             "    try:\n"
                             "        c, _ = s.accept()\n"
                             "    except socket.timeout:\n"
                             "        continue\n"
                             "    held.append(c)\n"
                             "    open(sys.argv[1], 'a').write('accepted\\n')\n";
    FILE* service = popen(("exec python3 '" + script + "' '" + log + "'").c_str(), "w");
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(log + ".port"); }, 15000));
    const std::string port = ProgramRun::ReadFile(log + ".port");

    std::filesystem::create_directories(run.Folder().File("data/Quillstone"));
    std::ofstream(run.SettingsFile()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n <Sounds Host=\"127.0.0.1:"
                                      << port << "\" Email=\"producer@example.org\"/>\n</Config>\n";
    ASSERT_TRUE(run.Start({})) << run.Output();
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    const std::string main = Trimmed(run.Tool("xdotool search --onlyvisible --name 'Quillstone PRO' | head -1"));
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            run.Tool("xdotool windowfocus --sync " + main + " key --clearmodifiers ctrl+alt+u");
            return run.WaitForWindow("Sounds", 3000);
        },
        30000))
        << run.Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(run.WindowGeometry("^Sounds$", x, y, width, height));
    // Into the search field below the pane's caption, until the service is asked.
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] {
            run.Tool("xdotool mousemove --sync " + std::to_string(x + width / 2) + " " + std::to_string(y + 37)
                + " click 1 sleep 0.3 type --delay 80 door");
            return ProgramRun::WaitUntil(
                [&] { return ProgramRun::ReadFile(log).find("accepted") != std::string::npos; }, 5000);
        },
        30000))
        << run.Output();

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(5000), 0) << run.Output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
    pclose(service);
}
