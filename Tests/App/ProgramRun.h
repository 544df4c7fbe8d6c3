// The real program as a child process, for tests that check it from outside: on an X display of
// its own (an Xvfb server, screen 1600x1000x24, on a display number that no other server uses,
// so that runs side by side never meet on one server as xvfb-run -a can let them; the program
// and the tools get that display and no authority file), with HOME, every XDG folder, TMPDIR
// and QUILLSTONE_RESOURCES (an empty resource package beside the panes' markup) in a temporary
// folder of the run, no reachable session or system bus unless the test gives one, and ALSA's
// null device as the sound card. Tools (xdotool, import, ...) run on the program's display.
// Without a window manager unless the test asks for one (openbox, on the run's display only).
// Everything the run leaves is removed with the object.
#pragma once

#include "Foundation/Files/FileHelpers.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class ProgramRun {
public:
    // The main window's title with an untitled session.
    static constexpr const char* kUntitledTitle = "Untitled - Quillstone PRO";

    ProgramRun()
    {
        for (const char* sub : { "config", "data", "cache", "share", "tmp", "resources", "runtime" })
            std::filesystem::create_directories(m_folder.File(sub));
        std::filesystem::permissions(m_folder.File("runtime"), std::filesystem::perms::owner_all);
        std::ofstream(m_folder.File(".asoundrc")) << "pcm.!default { type null }\n";
        // A resource package without entries: every picture is the 1 x 1 stand-in, and no
        // warning about missing resources appears.
        std::ofstream(m_folder.File("resources/Quillstone.res"), std::ios::binary).write("QS\0\0", 4);
        // The panes' markup is part of the program, not of the artwork: the build's copy goes in.
        std::error_code ignored;
        std::filesystem::copy(std::filesystem::path(GetBuildShareFolder()) / "XAML", m_folder.File("resources/XAML"),
            std::filesystem::copy_options::recursive, ignored);
        m_env["HOME"] = m_folder.Path();
        m_env["XDG_CONFIG_HOME"] = m_folder.File("config");
        m_env["XDG_DATA_HOME"] = m_folder.File("data");
        m_env["XDG_CACHE_HOME"] = m_folder.File("cache");
        m_env["XDG_DATA_DIRS"] = m_folder.File("share");
        m_env["XDG_RUNTIME_DIR"] = m_folder.File("runtime");
        m_env["TMPDIR"] = m_folder.File("tmp");
        m_env["QUILLSTONE_RESOURCES"] = m_folder.File("resources");
        m_env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=/nonexistent/quillstone-system-bus";
        m_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/quillstone-session-bus";
        m_env["LANG"] = "C.UTF-8";
        // GTK, fontconfig and D-Bus keep caches for the life of the process; memory errors are
        // reported, leaks of those caches are not.
        m_env["ASAN_OPTIONS"] = "detect_leaks=0";
        m_env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1";
        m_env["GDK_BACKEND"] = "x11";
        m_env["NO_AT_BRIDGE"] = "1";
        if (const char* path = getenv("PATH"))
            m_env["PATH"] = path;
    }
    ~ProgramRun()
    {
        if (m_pid > 0) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        StopDisplay();
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    const TempDir& Folder() const { return m_folder; }
    // <XDG_DATA_HOME>/Quillstone/Config.xml, the program settings.
    std::string SettingsFile() const { return m_folder.File("data/Quillstone/Config.xml"); }
    // <XDG_CONFIG_HOME>/Quillstone.conf, the user preferences.
    std::string PreferencesFile() const { return m_folder.File("config/Quillstone.conf"); }
    std::string ResourcesFolder() const { return m_folder.File("resources"); }
    // Sets (or, with null, removes) a variable of the child's environment.
    void SetEnv(const std::string& name, const char* value)
    {
        if (value)
            m_env[name] = value;
        else
            m_env.erase(name);
    }

    // Runs openbox on the run's display, started once the server is ready and before the
    // program, which starts only once openbox owns the display. Asked before the first start.
    void UseWindowManager() { m_useWindowManager = true; }

    // Starts the program with the arguments (after argument 0), on the run's display, which is
    // started first; with display false it gets no display at all. False when the display or
    // the program could not be started.
    bool Start(const std::vector<std::string>& args, bool display = true)
    {
        return StartProgram(QS_PROGRAM, args, display);
    }
    // The same for another program of the build (a test program in a child's part).
    bool StartProgram(const std::string& program, const std::vector<std::string>& args, bool display = true)
    {
        if (display && !StartUsableDisplay())
            return false;
        std::vector<std::string> argv { program };
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = Environment();
        if (display)
            env.push_back("DISPLAY=" + m_display);
        m_pid = Spawn(argv, env, m_folder.File("output.txt"), -1);
        return m_pid > 0;
    }

    // Starts another launch of the program beside the running one, in the same folders and on
    // the same display, in the working folder given; its pid, or -1.
    pid_t StartAnother(const std::vector<std::string>& args, const std::string& workingFolder)
    {
        std::vector<std::string> argv { "/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", workingFolder, QS_PROGRAM };
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = Environment();
        if (!m_display.empty())
            env.push_back("DISPLAY=" + m_display);
        return Spawn(argv, env, m_folder.File("output.txt"), -1);
    }
    // The exit status of a process StartAnother started, once it ended by itself; -1 when it had
    // not ended in time (it is then killed) or ended by a signal.
    static int WaitForPid(pid_t pid, int timeoutMs)
    {
        int status = 0;
        if (pid <= 0)
            return -1;
        const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
        if (!ended) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts the run's display ahead of the program, for tools that set its state first (a key
    // held at start); Start uses it then.
    bool PrepareDisplay() { return StartUsableDisplay(); }

    // The position on the screen and the size of the first visible window whose name matches
    // the pattern (a regular expression, as xdotool searches); false when there is none. The
    // place is xwininfo's: xdotool's counts a window manager's decorations twice.
    bool WindowGeometry(const std::string& pattern, int& x, int& y, int& width, int& height)
    {
        const std::string id = Tool("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null | head -1");
        if (id.empty())
            return false;
        const std::string text = Tool("xwininfo -id " + id + " 2>/dev/null");
        std::map<std::string, int> values;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const size_t first = line.find_first_not_of(' ');
            values[line.substr(first, colon - first)] = atoi(line.c_str() + colon + 1);
        }
        x = values["Absolute upper-left X"];
        y = values["Absolute upper-left Y"];
        width = values["Width"];
        height = values["Height"];
        return values.count("Width") > 0;
    }

    // The display's name (":N") while it runs.
    const std::string& GetDisplay() const { return m_display; }

    // The names of the visible named windows on the display (xdotool search).
    std::vector<std::string> VisibleWindowNames()
    {
        std::vector<std::string> names;
        std::istringstream ids(Tool("xdotool search --onlyvisible --name '.' 2>/dev/null"));
        std::string id;
        while (ids >> id) {
            std::string name = Tool("xdotool getwindowname " + id + " 2>/dev/null");
            while (!name.empty() && name.back() == '\n')
                name.pop_back();
            if (!name.empty())
                names.push_back(name);
        }
        return names;
    }
    // Waits until a visible window of exactly that name is shown.
    bool WaitForWindow(const std::string& name, int timeoutMs = 30000)
    {
        return WaitUntil([&] { return IsShowing(name); }, timeoutMs);
    }
    // Whether a visible window of exactly that name is shown.
    bool IsShowing(const std::string& name)
    {
        for (const std::string& shown : VisibleWindowNames())
            if (shown == name)
                return true;
        return false;
    }
    // Waits until no visible window of exactly that name is shown.
    bool WaitForWindowGone(const std::string& name, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return !IsShowing(name); }, timeoutMs);
    }
    // Whether the window named upper stands above the one named lower in the display's stacking
    // (the root's children as xwininfo lists them, topmost first); a failure gives the stacking.
    ::testing::AssertionResult StandsAbove(const std::string& upper, const std::string& lower)
    {
        const std::string stacking = Tool("xwininfo -root -children | grep -o '\"[^\"]*\": ('");
        const size_t upperAt = stacking.find("\"" + upper + "\"");
        if (upperAt == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << upper << "\" is not in the stacking\n" << stacking;
        if (upperAt > stacking.find("\"" + lower + "\""))
            return ::testing::AssertionFailure() << "\"" << lower << "\" stands above \"" << upper << "\"\n" << stacking;
        return ::testing::AssertionSuccess();
    }

    bool Signal(int signal) { return m_pid > 0 && kill(m_pid, signal) == 0; }

    // The program's exit status once it ended by itself; -1 when it had not ended in time (it is
    // then killed) or ended by a signal. The display stays for the next start.
    int Wait(int timeoutMs = 30000)
    {
        if (m_pid <= 0)
            return -1;
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs);
        if (!ended) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
        if (!ended || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // What the program wrote to standard output and error over all its starts, with the
    // display's name and what its server reported.
    std::string Output() const
    {
        return ProgramOutput() + "\n[display " + m_display + "]\n" + ReadFile(m_folder.File("display.txt"))
            + (m_useWindowManager ? "\n[window manager]\n" + ReadFile(m_folder.File("wm.txt")) : std::string());
    }
    // What the program wrote alone: it only grows, so a length taken from it marks where the
    // output of a later step begins.
    std::string ProgramOutput() const { return ReadFile(m_folder.File("output.txt")); }
    // Memory or undefined-behaviour reports of the sanitizers in the output.
    bool SanitizerReported() const
    {
        const std::string output = Output();
        for (const char* mark : { "AddressSanitizer", "LeakSanitizer", "runtime error:" })
            if (output.find(mark) != std::string::npos)
                return true;
        return false;
    }

    // Makes xclip the clipboard's owner with the text; true once a read of the clipboard was
    // answered by this xclip, not by an owner before it. xclip takes the clipboard only after it
    // has started, so without the wait a copy the program makes at once could come before it and
    // be overwritten.
    bool OwnClipboard(const std::string& text)
    {
        std::string log;
        return StartClipboardOwner(text, log) > 0;
    }
    // Puts the text into the focused field through the display's clipboard and Ctrl+V: typed keys
    // can be dropped on a loaded machine, a paste cannot. A field takes the paste when the owner
    // answers its request, which can come after keys sent later (the field moves on without the
    // text): this returns once xclip has answered the field's requests for data (one for a
    // single-line field, two for a multi-line text view), or after 30 s. Falls back to typing
    // where xclip is missing.
    void Paste(const std::string& text, int requests = 1)
    {
        std::string log;
        const int served = StartClipboardOwner(text, log);
        if (served == 0) {
            Tool("xdotool type --delay 60 " + ShellQuoted(text));
            return;
        }
        Tool("xdotool key ctrl+v");
        WaitUntil([&] { return ClipboardAnswers(log) >= served + requests; }, 30000);
    }
    // The requests for data an xclip -verbose answered, from its log: before each it waits for
    // "selection request number N".
    static int ClipboardAnswers(const std::string& log)
    {
        const std::string text = ReadFile(log);
        const std::string mark = "selection request number ";
        const size_t at = text.rfind(mark);
        return at == std::string::npos ? 0 : atoi(text.c_str() + at + mark.size()) - 1;
    }
    // Starts an xclip that owns the clipboard with the text, stays the owner and logs each
    // request for data it answers to the log (set to "xclip-N.log" of the run's folder, N counting
    // the owners); the answers it gave once a read of this run's own was one of them, 0 when it did
    // not become the owner within 10 s or xclip is missing.
    int StartClipboardOwner(const std::string& text, std::string& log)
    {
        log = m_folder.File("xclip-" + std::to_string(++m_clipboardOwners) + ".log");
        if (Tool("command -v xclip >/dev/null && { printf %s " + ShellQuoted(text)
                + " | xclip -selection clipboard -i -quiet -verbose >'" + log + "' 2>&1 & } && echo ok")
                .find("ok")
            == std::string::npos)
            return 0;
        int served = 0;
        WaitUntil(
            [&] {
                Tool("xclip -o -selection clipboard >/dev/null 2>&1");
                return (served = ClipboardAnswers(log)) > 0;
            },
            10000);
        return served;
    }
    // The text in single quotes for the shell.
    static std::string ShellQuoted(const std::string& text)
    {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    // Runs a shell command on the run's display; its standard output. An xdotool command that
    // waits for the focus (windowfocus --sync) waits for ever when the window loses it again
    // before xdotool looks: each xdotool of the command is bounded, and one that timed out while
    // waiting for the focus is given again, focus first. OpenMP programs (tesseract, which reads
    // the screenshots) run on one thread: on a loaded machine the spin-waits of their threads
    // made one read take minutes instead of under a second.
    std::string Tool(const std::string& command)
    {
        if (m_display.empty())
            return std::string();
        const std::string line = "export DISPLAY='" + m_display + "' OMP_THREAD_LIMIT=1; unset XAUTHORITY; "
            "xdotool() { for qs_try in 1 2 3; do timeout 20 xdotool \"$@\"; qs_status=$?; "
            "[ $qs_status = 124 ] && case \" $* \" in *' windowfocus --sync '*) continue;; esac; "
            "return $qs_status; done; return $qs_status; }; "
            + command;
        std::string result;
        if (FILE* pipe = popen(line.c_str(), "r")) {
            char buffer[512];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                result.append(buffer, n);
            pclose(pipe);
        }
        return result;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    template <class Done> static bool WaitUntil(Done done, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Calls look(moved) every 100 ms until it returns true; look sets moved when the state it
    // watches went on since its last look. Gives up only after stallMs without such a move: for
    // states that follow the sound in real time, which a loaded machine can hold up for a while.
    template <class Look> static bool WaitWhileMoving(Look look, int stallMs)
    {
        auto moved = std::chrono::steady_clock::now();
        for (;;) {
            bool progressed = false;
            if (look(progressed))
                return true;
            if (progressed)
                moved = std::chrono::steady_clock::now();
            else if (std::chrono::steady_clock::now() - moved > std::chrono::milliseconds(stallMs))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

private:
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env;
        for (const auto& [name, value] : m_env)
            env.push_back(name + "=" + value);
        return env;
    }

    // Forks a process group of its own running argv with env, its output appended to the file;
    // keepFd stays open in the child (-1: none). The pid, or -1.
    static pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& output,
        int keepFd)
    {
        const pid_t pid = fork();
        if (pid != 0) {
            if (pid > 0)
                setpgid(pid, pid);
            return pid;
        }
        setpgid(0, 0);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }

    // A display of the run's own. A display kept from an earlier start is used again only while
    // its server still runs and answers; otherwise a new one is started.
    bool StartUsableDisplay()
    {
        if (m_displayPid > 0) {
            if (waitpid(m_displayPid, nullptr, WNOHANG) != 0)
                m_displayPid = 0;
            else if (!Tool("xdotool getdisplaygeometry 2>/dev/null").empty()
                && (!m_useWindowManager || (m_wmPid > 0 && waitpid(m_wmPid, nullptr, WNOHANG) == 0)))
                return true;
            StopDisplay();
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (StartDisplay() && !Tool("xdotool getdisplaygeometry 2>/dev/null").empty()
                && (!m_useWindowManager || StartWindowManager()))
                return true;
            StopDisplay();
        }
        return false;
    }

    // openbox on the run's display (its own settings: HOME is the run's folder), once it owns
    // the display: it has set the root window's _NET_SUPPORTING_WM_CHECK, which a window
    // manager sets once it manages the screen. The bound only ends a manager that hangs.
    bool StartWindowManager()
    {
        std::vector<std::string> env = Environment();
        env.push_back("DISPLAY=" + m_display);
        m_wmPid = Spawn({ "openbox", "--sm-disable" }, env, m_folder.File("wm.txt"), -1);
        if (m_wmPid <= 0)
            return false;
        return WaitUntil(
            [&] {
                if (waitpid(m_wmPid, nullptr, WNOHANG) != 0) {
                    m_wmPid = 0;
                    return true;
                }
                return Tool("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
            },
            120000)
            && m_wmPid > 0;
    }

    // Xvfb on a display number it picks itself (-displayfd: it binds the number's sockets, so no
    // other server can take the number between a check and the start); it writes the number to
    // a pipe once it accepts clients. It never resets (-noreset): a server resets when its last
    // client leaves and drops a client that connects meanwhile, so the program started just
    // after a tool had asked the display something would fail to open it.
    bool StartDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_displayPid = Spawn({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24",
                                 "-nolisten", "tcp", "-noreset" },
            Environment(), m_folder.File("display.txt"), fds[1]);
        close(fds[1]);
        // The read ends with the number, or at once when the server ends without one; the bound
        // only ends a server that hangs.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_displayPid > 0 && std::chrono::steady_clock::now() < end) {
            pollfd ready { fds[0], POLLIN, 0 };
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            StopDisplay();
            return false;
        }
        m_display = ":" + number;
        return true;
    }
    // Asks the server to end, and makes it if it has not within ten seconds.
    void StopDisplay()
    {
        if (m_wmPid > 0) {
            kill(-m_wmPid, SIGKILL);
            waitpid(m_wmPid, nullptr, 0);
            m_wmPid = 0;
        }
        if (m_displayPid > 0) {
            kill(m_displayPid, SIGTERM);
            if (!WaitUntil([&] { return waitpid(m_displayPid, nullptr, WNOHANG) != 0; }, 10000)) {
                kill(m_displayPid, SIGKILL);
                waitpid(m_displayPid, nullptr, 0);
            }
            m_displayPid = 0;
        }
        m_display.clear();
    }

    TempDir m_folder;
    std::map<std::string, std::string> m_env;
    pid_t m_pid = 0; // the program
    pid_t m_displayPid = 0; // its X server
    pid_t m_wmPid = 0; // the display's window manager, when asked for
    bool m_useWindowManager = false;
    std::string m_display;
    int m_clipboardOwners = 0;
};
