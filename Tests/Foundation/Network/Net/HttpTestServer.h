// Runs the loopback test server (HttpTestServer.py beside this file) for the life of the object.
// The server listens on 127.0.0.1 only and quits when its standard input closes, so it never
// outlives the test program.
#pragma once

#include "TestServerProcess.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

class HttpTestServer {
public:
    // With a certificate and key, a third port speaks TLS with them.
    explicit HttpTestServer(const std::string& certFile = std::string(), const std::string& keyFile = std::string())
    {
        // Loopback requests must not go through a proxy of the machine.
        for (const char* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv(name);
        const std::string script = FindScript();
        if (script.empty())
            return;
        std::vector<std::string> args { "python3", script };
        if (!certFile.empty())
            args.insert(args.end(), { "--tls", certFile, keyFile });
        int output = -1;
        if (m_process.Start(args, output) != 0)
            return;
        ReadPorts(output);
        close(output);
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool IsRunning() const { return !m_ports.empty(); }
    // Port 0 and 1 speak plain HTTP (two origins); port 2 TLS when asked for.
    int GetPort(size_t which = 0) const { return which < m_ports.size() ? m_ports[which] : 0; }
    std::string GetUrl(size_t which = 0) const { return "http://127.0.0.1:" + std::to_string(GetPort(which)); }

private:
    static std::string FindScript()
    {
        const char* name = "Tests/Foundation/Network/Net/HttpTestServer.py";
        struct stat info;
        if (const char* source = getenv("QS_SOURCE_DIR")) {
            std::string path = std::string(source) + "/" + name;
            if (stat(path.c_str(), &info) == 0)
                return path;
        }
        // Else look upwards from the test program (the build folder lies in the source tree).
        char exe[4096];
        ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        if (length <= 0)
            return std::string();
        std::string folder(exe, size_t(length));
        for (int level = 0; level < 8; ++level) {
            size_t slash = folder.rfind('/');
            if (slash == std::string::npos || slash == 0)
                break;
            folder.resize(slash);
            std::string path = folder + "/" + name;
            if (stat(path.c_str(), &info) == 0)
                return path;
        }
        return std::string();
    }

    void ReadPorts(int fd)
    {
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos) {
            pollfd entry { fd, POLLIN, 0 };
            if (poll(&entry, 1, 15000) <= 0 || read(fd, &c, 1) != 1)
                return;
            line += c;
        }
        if (line.rfind("PORTS ", 0) != 0)
            return;
        const char* at = line.c_str() + 6;
        char* end = nullptr;
        for (long port = strtol(at, &end, 10); end != at; port = strtol(at, &end, 10)) {
            m_ports.push_back(int(port));
            at = end;
        }
    }

    TestServerProcess m_process { std::chrono::milliseconds(20) };
    std::vector<int> m_ports;
};
