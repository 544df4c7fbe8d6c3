// A private D-Bus daemon for one test, and outside tools run while the test keeps the GLib main
// context turning (so that objects the program exports answer them).
#pragma once

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace DBusTest {

// Iterates the default main context until the test holds or the time is up.
template <class Done> bool PumpUntil(Done done, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

struct ToolResult {
    int status = -1; // the exit status, -1 when the tool could not run or timed out
    std::string output; // standard output
};

// Runs a program (found on PATH) with the environment of the process, pumping the main context
// while it runs.
inline ToolResult RunTool(const std::vector<std::string>& args, int timeoutMs = 10000)
{
    ToolResult result;
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    gint out = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
            nullptr, &pid, nullptr, &out, nullptr, nullptr))
        return result;
    // The output is read on a thread so a chatty tool never blocks on a full pipe.
    std::thread reader([&] {
        char buffer[512];
        ssize_t n;
        while ((n = read(out, buffer, sizeof buffer)) > 0)
            result.output.append(buffer, size_t(n));
    });
    int status = 0;
    bool exited = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    reader.join();
    close(out);
    g_spawn_close_pid(pid);
    if (exited && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == '\r'))
        result.output.pop_back();
    return result;
}

// A dbus-daemon of its own, ended with the object.
class PrivateBus {
public:
    PrivateBus()
    {
        const char* argv[] = { "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr };
        gint out = -1;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                nullptr, &m_pid, nullptr,
                &out, nullptr, nullptr))
            return;
        char c;
        while (read(out, &c, 1) == 1 && c != '\n')
            m_address += c;
        close(out);
    }
    ~PrivateBus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            g_spawn_close_pid(m_pid);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool IsRunning() const { return !m_address.empty(); }
    const std::string& GetAddress() const { return m_address; }

private:
    GPid m_pid = 0;
    std::string m_address;
};

// A program kept running for the test and ended with the object (a mock service).
class Service {
public:
    explicit Service(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (!g_spawn_async(nullptr, argv.data(), nullptr,
                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                nullptr, &m_pid, nullptr))
            m_pid = 0;
    }
    ~Service()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            g_spawn_close_pid(m_pid);
        }
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    bool IsRunning() const { return m_pid > 0; }

private:
    GPid m_pid = 0;
};

} // namespace DBusTest
