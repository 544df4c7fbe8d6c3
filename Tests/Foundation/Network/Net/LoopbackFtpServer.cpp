/*
 * Runs the FTP script as a child process and learns from its first output line which port it took.
 * The constructor does all the waiting: it returns once a whole line has arrived, the output has
 * ended or the time is up. After that either the port is positive or the error text is set, so a
 * test checks the port before it builds a URL.
 */
#include "LoopbackFtpServer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLifetimeSeconds = 120; // the server's own limit, whatever happens to the test
constexpr int kStartMilliseconds = 15000;

std::string GetScriptPath()
{
    const char* source = getenv("QS_SOURCE_DIR");
    if (source && *source)
        return std::string(source) + "/Tests/Foundation/Network/Net/FtpServer.py";
    // Keeps everything up to the last slash; with no slash, npos + 1 wraps to 0 and the bare
    // script name is left.
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/') + 1) + "FtpServer.py";
}

} // namespace

LoopbackFtpServer::LoopbackFtpServer(const std::string& root, const std::string& user, const std::string& password)
{
    const std::vector<std::string> args { "/usr/bin/python3", GetScriptPath(), root, user, password,
        std::to_string(kLifetimeSeconds) };
    int output = -1;
    int started = m_process.Start(args, output);
    if (started < 0) {
        m_error = "pipe failed";
        return;
    }
    if (started > 0) {
        m_error = "could not start " + args[0] + ": " + strerror(started);
        return;
    }

    // Wait for "PORT <n>\n".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
    while (line.find('\n') == std::string::npos) {
        // Worked out anew on each pass, so output that trickles in cannot stretch the wait past
        // the deadline.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        pollfd p = {output, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            break;
        char buffer[64];
        ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
    }
    close(output);
    // "PORT 2121" gives 2121; text without digits gives 0, which is reported as an error below.
    if (line.compare(0, 5, "PORT ") == 0)
        m_port = atoi(line.c_str() + 5);
    if (m_port <= 0)
        m_error = "the FTP server did not start (is python3-pyftpdlib installed?): " + line;
}

std::string LoopbackFtpServer::Url(const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string(m_port) + path;
}
