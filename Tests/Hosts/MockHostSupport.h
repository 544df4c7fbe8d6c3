// The host clients' loopback host (Net/MockHost.py beside the tests) on TLS from a certificate
// authority the test makes with openssl, the "Hosts" settings pointing a client type at it, and
// a progress display that records its messages and can cancel the run.
#pragma once

#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Network/Net/TestServerProcess.h"
#include "Foundation/Prompts/Progress.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Values/Property.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace HostTest {

inline int RunQuiet(const std::string& command)
{
    return system(("(" + command + ") >/dev/null 2>&1").c_str());
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A test CA and a server certificate it signed for 127.0.0.1 (P-256 keys: quick to make).
class TestPki {
public:
    TestPki()
    {
        const auto f = [&](const char* name) { return "'" + m_folder.File(name) + "'"; };
        WriteWhole(m_folder.File("san.cnf"), "subjectAltName=IP:127.0.0.1\n");
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        m_made = RunQuiet("openssl req -x509" + ec + "-days 1 -subj /CN=Test-CA -keyout " + f("ca.key") + " -out " + f("ca.pem")) == 0
            && RunQuiet("openssl req" + ec + "-subj /CN=127.0.0.1 -keyout " + f("server.key") + " -out " + f("server.csr")) == 0
            && RunQuiet("openssl x509 -req -days 1 -in " + f("server.csr") + " -CA " + f("ca.pem") + " -CAkey " + f("ca.key")
                   + " -CAcreateserial -extfile " + f("san.cnf") + " -out " + f("server.pem"))
                == 0;
    }
    bool IsMade() const { return m_made; }
    std::string File(const char* name) const { return m_folder.File(name); }

private:
    TempDir m_folder;
    bool m_made = false;
};

// The mock host with a script of replies (JSON text: "METHOD /path" to a list of replies).
class MockHost {
public:
    MockHost(const TestPki& pki, const std::string& script)
    {
        for (const char* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv(name);
        const char* source = getenv("QS_SOURCE_DIR");
        if (!source)
            return;
        WriteWhole(m_folder.File("script.json"), script);
        const std::vector<std::string> args { "python3", std::string(source) + "/Tests/Hosts/Net/MockHost.py",
            m_folder.File("script.json"), m_folder.File("requests.log"), pki.File("server.pem"), pki.File("server.key") };
        int output = -1;
        if (m_process.Start(args, output) != 0)
            return;
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos) {
            pollfd entry { output, POLLIN, 0 };
            if (poll(&entry, 1, 15000) <= 0 || read(output, &c, 1) != 1)
                break;
            line += c;
        }
        close(output);
        if (line.rfind("PORT ", 0) == 0)
            m_port = atoi(line.c_str() + 5);
    }

    bool IsRunning() const { return m_port > 0; }
    std::string GetEndpoint() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The logged requests, one JSON text each, of the given phase ("headers" or "done").
    std::vector<std::string> GetRequests(const char* phase = "done") const
    {
        std::vector<std::string> lines;
        std::istringstream log(ReadWhole(m_folder.File("requests.log")));
        const std::string mark = std::string("\"phase\": \"") + phase + "\"";
        for (std::string line; std::getline(log, line);)
            if (line.find(mark) != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    // Waits (bounded, for a hung run only) until the log holds that many requests of the phase.
    std::vector<std::string> WaitForRequests(size_t count, const char* phase = "done") const
    {
        std::vector<std::string> lines = GetRequests(phase);
        for (int i = 0; i < 1000 && lines.size() < count; ++i) {
            usleep(20000);
            lines = GetRequests(phase);
        }
        return lines;
    }
    std::string GetLogPath() const { return m_folder.File("requests.log"); }

private:
    TempDir m_folder;
    TestServerProcess m_process { std::chrono::milliseconds(20) };
    int m_port = 0;
};

// Points the host type's settings at the mock host; the CA becomes the only one trusted.
inline void UseHost(const char* type, const MockHost& host, const TestPki& pki)
{
    N::Element* group = N::Config::Get(true)->GetGroup(UString("Hosts"), UString(type));
    const std::pair<const char*, std::string> values[] = {
        { "Endpoint", host.GetEndpoint() },
        { "Website", "127.0.0.1" },
        { "RedirectPage", "https://127.0.0.1/oauth?x=1" },
        { "AppId", "6048" },
        { "ClientId", "client-1" },
        { "ClientSecret", "s3cret&x=y" },
    };
    for (const auto& [name, value] : values) {
        N::Property property(UString(value.c_str()));
        group->SetValue(UString(name), &property);
    }
    CurlExchange::SetCAFile(pki.File("ca.pem"));
}

// A progress display driven on the reporting thread: records every message and answers false
// (cancel) from the given step on (-1: never).
class RecordingProgress : public ProgressHandler {
public:
    explicit RecordingProgress(int cancelAtStep = -1) : m_cancelAt(cancelAtStep) { }
    bool Update(int, const wxString& message) override
    {
        if (!message.empty() && (m_messages.empty() || m_messages.back() != message))
            m_messages.push_back(message);
        ++m_steps;
        return m_cancelAt < 0 || m_steps < m_cancelAt;
    }
    void Finish() override { m_finished = true; }
    bool IsDrivenByReports() const override { return true; }

    std::vector<wxString> m_messages;
    int m_steps = 0;
    int m_cancelAt;
    bool m_finished = false;
};

} // namespace HostTest
