// Start-up to the main window's first paint: the real program on an X server of the benchmark's
// own (no window manager), with a fresh HOME each time whose session defaults file holds four
// tracks, against a bare wx program that shows and paints one frame at the same place, in the
// same run. A start ends when the display shows the window's paint at a point inside it (the
// root window there is black until then); the program is then killed.
#include "RatioReporter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A fresh folder, removed with the object.
class Home {
public:
    Home()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qs-bench-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Home()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The benchmark's X server, started once.
class Display {
public:
    Display()
    {
        for (int number = 611; number < 700 && !m_display; number += 3) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            m_pid = fork();
            if (m_pid == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                const std::string name = ":" + std::to_string(number);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1600x1000x24", "-br", "-nolisten", "tcp",
                    nullptr);
                _exit(127);
            }
            m_name = ":" + std::to_string(number);
            for (int i = 0; i < 200 && !m_display; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                m_display = XOpenDisplay(m_name.c_str());
            }
            if (!m_display) {
                kill(m_pid, SIGTERM);
                waitpid(m_pid, nullptr, 0);
            }
        }
    }
    ~Display()
    {
        if (m_display)
            XCloseDisplay(m_display);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool IsOpen() const { return m_display != nullptr; }
    const std::string& GetName() const { return m_name; }
    // The screen's pixel at the point, as 0xRRGGBB.
    unsigned long Pixel(int x, int y)
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

private:
    ::Display* m_display = nullptr;
    pid_t m_pid = 0;
    std::string m_name;
};

Display& GetDisplay()
{
    static Display display;
    return display;
}

// One start of the program in a fresh HOME: the seconds until the point shows a paint.
double TimeFirstPaint(const std::string& program, bool quillstone)
{
    Display& display = GetDisplay();
    Home home;
    for (const char* sub : { "config", "data/Quillstone", "cache", "share", "tmp", "runtime" })
        std::filesystem::create_directories(home.File(sub));
    std::filesystem::permissions(home.File("runtime"), std::filesystem::perms::owner_all);
    std::ofstream(home.File(".asoundrc")) << "pcm.!default { type null }\n";
    if (quillstone)
        std::ofstream(home.File("data/Quillstone/Default.xml"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
               "Samplerate=\"44100\"><Tracks><Track Name=\"Track 1\"/><Track Name=\"Track 2\"/>"
               "<Track Name=\"Track 3\"/><Track Name=\"Track 4\"/></Tracks></Session>\n";
    const std::vector<std::string> env = { "HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.File("config"),
        "XDG_DATA_HOME=" + home.File("data"), "XDG_CACHE_HOME=" + home.File("cache"),
        "XDG_DATA_DIRS=" + home.File("share"), "XDG_RUNTIME_DIR=" + home.File("runtime"),
        "TMPDIR=" + home.File("tmp"), "DISPLAY=" + display.GetName(), "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
        "LANG=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/bus", std::string("PATH=") + getenv("PATH") };
    // Inside the frame at (10, 10) of 1520 x 950: the track view's area of the main window.
    const int x = 700, y = 300;
    const unsigned long before = display.Pixel(x, y);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> envp;
        for (const std::string& entry : env)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        execle(program.c_str(), program.c_str(), nullptr, envp.data());
        _exit(127);
    }
    double seconds = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        if (display.Pixel(x, y) != before) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // The next start begins on the bare root again.
    for (int i = 0; i < 200 && display.Pixel(x, y) != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return seconds;
}

void Run(benchmark::State& state, const std::string& program, bool quillstone)
{
    if (!GetDisplay().IsOpen()) {
        state.SkipWithError("no X server");
        return;
    }
    for (auto _ : state) {
        const double seconds = TimeFirstPaint(program, quillstone);
        if (seconds < 0) {
            state.SkipWithError("the window was never painted");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_FirstPaint_Quillstone(benchmark::State& state) { Run(state, QS_PROGRAM, true); }
void BM_FirstPaint_BareFrame(benchmark::State& state) { Run(state, QS_BARE_FRAME, false); }

BENCHMARK(BM_FirstPaint_BareFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstPaint_Quillstone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_FirstPaint_Quillstone");
    const double bare = reporter.Time("BM_FirstPaint_BareFrame");
    if (ours > 0 && bare > 0)
        std::printf("start-up to first paint: %.0f ms, bare wx frame %.0f ms, ratio %.2f (goal: below 1500 ms "
                    "and at most 4)\n",
            ours, bare, ours / bare);
    benchmark::Shutdown();
    return 0;
}
