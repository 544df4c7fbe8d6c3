// The host clients' loopback host (Net/MockHost.py beside the tests) on TLS from a certificate
// authority the test makes with openssl, the "Hosts" settings pointing a client type at it, and
// a progress display that records its messages and can cancel the run; the logged requests read
// back, and test files of known bytes.
#pragma once

#include "Foundation/Network/CurlExchange.h"
#include "Hosts/HostClient.h"
#include "Hosts/TargetSecrets.h"
#include "Platform/SecretStore.h"
#include "Foundation/Network/Net/TestServerProcess.h"
#include "Foundation/Prompts/Progress.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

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

// The mock host with a script of replies (JSON text: "METHOD /path" to a list of replies), on TLS
// from the test CA or, without tls, on plain HTTP.
class MockHost {
public:
    MockHost(const TestPki& pki, const std::string& script, bool tls = true)
    {
        for (const char* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv(name);
        const char* source = getenv("QS_SOURCE_DIR");
        if (!source)
            return;
        WriteWhole(m_folder.File("script.json"), script);
        const std::vector<std::string> args { "python3", std::string(source) + "/Tests/Hosts/Net/MockHost.py",
            m_folder.File("script.json"), m_folder.File("requests.log"), tls ? pki.File("server.pem") : "-", pki.File("server.key") };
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
        if (const size_t at = line.find(" STORAGE "); at != std::string::npos)
            m_storagePort = atoi(line.c_str() + at + 9);
    }

    bool IsRunning() const { return m_port > 0; }
    std::string GetEndpoint() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The second origin, which plays a storage host ("STORAGE" routes).
    std::string GetStorageEndpoint() const { return "127.0.0.1:" + std::to_string(m_storagePort); }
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
    int m_storagePort = 0;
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

inline std::string Text(const UString& text)
{
    return text.c_str();
}

// One logged request, read with the program's own JSON reader.
class Logged {
public:
    explicit Logged(const std::string& line) : m_root(ParseJson(UString(line.c_str()))) { }
    std::string Get(std::initializer_list<const char*> path) const
    {
        const N::Property* value = m_root.get();
        for (const char* name : path)
            value = N::Element::GetValue(dynamic_cast<const N::Element*>(value), UString(name));
        return Text(N::Property::ToString(value));
    }
    std::string Header(const char* name) const { return Get({ "headers", name }); }
    // The parts' values of one member, in order.
    std::vector<std::string> Parts(const char* member) const
    {
        std::vector<std::string> values;
        auto* parts = dynamic_cast<const N::Collection*>(
            N::Element::GetValue(dynamic_cast<const N::Element*>(m_root.get()), UString("parts")));
        for (size_t i = 0; parts && i < parts->GetCount(); ++i)
            values.push_back(Text(N::Property::ToString(
                N::Element::GetValue(dynamic_cast<const N::Element*>(parts->Item(i)), UString(member)))));
        return values;
    }
    std::string Part(const char* name, const char* member) const
    {
        const std::vector<std::string> names = Parts("name"), values = Parts(member);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return values[i];
        return "(none)";
    }

private:
    N::Ref<N::Property> m_root;
};

inline std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    for (unsigned char byte : digest) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

inline std::string MakeBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    return bytes;
}

// A host client's tests: the test CA, a target and a metadata element, scratch files, and the
// mock host started for the host type with the given routes.
class HostNetTest : public ::testing::Test {
protected:
    explicit HostNetTest(const char* type) : m_type(type) { }
    void SetUp() override
    {
        if (!m_pki.IsMade())
            GTEST_SKIP() << "openssl could not make the test certificates";
        GetHostHooks().Pause = [](int milliseconds) { Pauses().push_back(milliseconds); };
        Pauses().clear();
    }
    void TearDown() override
    {
        GetHostHooks().Pause = nullptr;
        CurlExchange::SetCAFile(std::string());
        remove(SecretStore::GetFilePath().c_str());
    }
    // Starts the host with the routes (JSON members) and points the host type at it.
    void Start(const std::string& routes)
    {
        m_host = std::make_unique<MockHost>(m_pki, "{" + routes + "}");
        ASSERT_TRUE(m_host->IsRunning());
        UseHost(m_type, *m_host, m_pki);
    }
    static void Set(N::Element& element, const char* key, const char* value)
    {
        N::Property property(value);
        element.SetValue(UString(key), &property);
    }
    static void Unset(N::Element& element, const char* key)
    {
        N::Property none(static_cast<const char*>(nullptr));
        element.SetValue(UString(key), &none);
    }
    std::string Secret(const char* key) { return Text(TargetSecrets::Read(&m_target, key)); }
    std::string File(const char* name, size_t size)
    {
        const std::string path = m_files.File(name);
        WriteWhole(path, MakeBytes(size));
        return path;
    }
    // The pauses the clients asked for, in order.
    static std::vector<int>& Pauses()
    {
        static std::vector<int> pauses;
        return pauses;
    }

    const char* m_type;
    TestPki m_pki;
    TempDir m_files;
    std::unique_ptr<MockHost> m_host;
    N::Element m_target { UString("Target") };
    N::Element m_metadata { UString("MetaData") };
};

} // namespace HostTest
