/*
 * Runs a Python FTP server as a child process for tests on the loopback address. The constructor
 * starts it with pipes on its standard input and output and blocks until it prints its port or the
 * start time runs out. Failures are not thrown but left as text in m_error. Url uses the port read
 * at the start, and the destructor ends the child and collects its exit status.
 */
#include "LoopbackFtpServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kLifetimeSeconds = 120; // the server's own limit, whatever happens to the test
constexpr int kStartMilliseconds = 15000;

std::string GetScriptPath()
{
    const char* source = getenv("QS_SOURCE_DIR");
    if (source && *source)
        return std::string(source) + "/Tests/Foundation/Net/FtpServer.py";
    // Without QS_SOURCE_DIR the script is sought beside this source file. If __FILE__ has no
    // slash, npos + 1 wraps to 0 and the bare script name remains.
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/') + 1) + "FtpServer.py";
}

} // namespace

LoopbackFtpServer::LoopbackFtpServer(const std::string& root, const std::string& user, const std::string& password)
{
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the parent's pipe ends. If it held the write
    // end of its own input, that input would never end. The copies made by dup2 below stay open in
    // the child.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string script = GetScriptPath();
    const std::string lifetime = std::to_string(kLifetimeSeconds);
    const char* argv[] = {"/usr/bin/python3", script.c_str(), root.c_str(), user.c_str(), password.c_str(),
        lifetime.c_str(), nullptr};
    int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With the parent's write end closed, a child that dies early makes read return 0 instead of
    // leaving the wait to run its full time.
    close(out[1]);
    m_stdin = in[1];
    if (spawned != 0) {
        m_pid = -1;
        close(out[0]);
        // posix_spawn returns the error number itself, so errno is not consulted.
        m_error = std::string("could not start ") + argv[0] + ": " + strerror(spawned);
        return;
    }

    // Wait for "PORT <n>\n".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
    // The line may arrive in pieces, so they are joined until a newline shows up. The time left is
    // worked out anew each round, which keeps the whole wait within 15 seconds.
    while (line.find('\n') == std::string::npos) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        pollfd p = {out[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            break;
        char buffer[64];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
    }
    close(out[0]);
    // For "PORT 2121\n" atoi starts after the five-character prefix and stops at the newline,
    // giving 2121.
    if (line.compare(0, 5, "PORT ") == 0)
        m_port = atoi(line.c_str() + 5);
    if (m_port <= 0)
        m_error = "the FTP server did not start (is python3-pyftpdlib installed?): " + line;
}

LoopbackFtpServer::~LoopbackFtpServer()
{
    if (m_stdin >= 0)
        close(m_stdin); // the server stops when its input ends
    if (m_pid <= 0)
        return;
    // Up to 100 waits of 50 ms give the server about five seconds to stop by itself before it is
    // killed.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(m_pid, SIGKILL);
    // Even a killed child stays a zombie until it is waited for.
    waitpid(m_pid, nullptr, 0);
}

std::string LoopbackFtpServer::Url(const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string(m_port) + path;
}
