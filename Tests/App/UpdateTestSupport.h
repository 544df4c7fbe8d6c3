// Helpers of the update module's tests: the loopback update service (UpdateServer.py beside this
// file) serving the files of a folder, an Ed25519 signing key made with openssl, the "Update"
// settings of the test HOME, and a fresh module state for each test.
#pragma once

#include "App/Update/AutoUpdateDialog.h"
#include "App/Update/UpdateState.h"
#include "App/Update/UpdateThread.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Network/Net/TestServerProcess.h"
#include "ObjectModel/Data/Config.h"
#include "Platform/DesktopServices.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace UpdateTest {

// Runs a shell command line quietly; its own redirections still apply.
inline int RunCommand(const std::string& command)
{
    return system(("(" + command + ") >/dev/null 2>&1").c_str());
}

// The update service for one test, serving the files of its folder.
class UpdateServer {
public:
    // With a certificate and key, a second port speaks TLS with them.
    explicit UpdateServer(const std::string& certFile = std::string(), const std::string& keyFile = std::string())
    {
        for (const char* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv(name);
        const char* source = getenv("QS_SOURCE_DIR");
        if (!source)
            return;
        std::vector<std::string> args { "python3", std::string(source) + "/Tests/App/UpdateServer.py", m_root.Path() };
        if (!certFile.empty())
            args.insert(args.end(), { "--tls", certFile, keyFile });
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
        if (line.rfind("PORTS ", 0) == 0) {
            std::istringstream ports(line.substr(6));
            for (int port; ports >> port;)
                m_ports.push_back(port);
        }
    }

    bool IsRunning() const { return !m_ports.empty(); }
    std::string GetUrl() const { return "http://127.0.0.1:" + std::to_string(m_ports.at(0)); }
    std::string GetTlsUrl() const { return "https://127.0.0.1:" + std::to_string(m_ports.at(1)); }
    // A file it serves at /<name>.
    void Serve(const std::string& name, const std::string& bytes) const { WriteFile(m_root.File(name), bytes); }
    std::string GetRequests() const { return ReadFile(m_root.File("requests.log")); }

private:
    TempDir m_root;
    TestServerProcess m_process { std::chrono::milliseconds(20) };
    std::vector<int> m_ports;
};

// An Ed25519 key pair made by openssl, and signatures made with it.
class SigningKey {
public:
    SigningKey()
    {
        const std::string key = m_folder.File("key.pem");
        if (RunCommand("openssl genpkey -algorithm ed25519 -out '" + key + "'") != 0)
            return;
        const std::string der = m_folder.File("public.b64");
        if (RunCommand("openssl pkey -in '" + key + "' -pubout -outform DER | base64 -w0 > '" + der + "'") != 0)
            return;
        m_public = ReadFile(der);
    }
    bool IsOk() const { return !m_public.empty(); }
    // Base64 of the DER public key, as the "PublicKey" setting holds it.
    const std::string& GetPublicKey() const { return m_public; }
    // The detached signature of the bytes (64 bytes).
    std::string Sign(const std::string& bytes) const
    {
        const std::string in = m_folder.File("message"), out = m_folder.File("signature");
        WriteFile(in, bytes);
        if (RunCommand("openssl pkeyutl -sign -rawin -inkey '" + m_folder.File("key.pem") + "' -in '" + in + "' -out '" + out
                + "'")
            != 0)
            return std::string();
        return ReadFile(out);
    }

private:
    TempDir m_folder;
    std::string m_public;
};

inline N::Element* UpdateSettings() { return N::Config::Get(true)->GetGroup(UString("Update"), UString()); }

inline void SetSetting(const char* key, const std::string& value)
{
    N::Property property { UString(value.c_str()) };
    UpdateSettings()->SetValue(UString(key), &property);
}

inline void RemoveSetting(const char* key)
{
    N::Property none { static_cast<const char*>(nullptr) };
    UpdateSettings()->SetValue(UString(key), &none);
}

inline std::string GetSetting(const char* key)
{
    return N::Property::ToString(N::Element::GetValue(UpdateSettings(), UString(key))).c_str();
}

// The files of the private download folders ($XDG_CACHE_HOME/Quillstone/update-*).
inline std::vector<std::string> DownloadedFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    const std::string cache = GetUserCacheFolder(true).c_str();
    for (const auto& folder : std::filesystem::directory_iterator(cache, error)) {
        if (folder.path().filename().string().rfind("update-", 0) != 0)
            continue;
        files.push_back(folder.path().string() + "/");
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), error))
            files.push_back(file.path().string());
    }
    return files;
}

// The launches the desktop hook was asked for, one argument vector joined by spaces each.
inline std::vector<std::string>& Launches()
{
    static std::vector<std::string> launches;
    return launches;
}

inline bool RecordLaunch(const char* const* argv)
{
    std::string line;
    for (const char* const* arg = argv; *arg; ++arg)
        line += std::string(line.empty() ? "" : " ") + *arg;
    Launches().push_back(line);
    return true;
}

// A clean module state, fresh "Update" settings and a recorded launch hook for every test; the
// worker is joined and the download folders removed at the end.
class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UpdateState::Get().Reset();
        for (const char* key : { "Mode", "LastManual", "LastCheck", "Server", "PublicKey" })
            RemoveSetting(key);
        Launches().clear();
        GetDesktopHooks().Launch = &RecordLaunch;
    }
    void TearDown() override
    {
        UpdateThread::Join(true);
        GetDesktopHooks().Launch = nullptr;
        GetUpdateHooks().Now = nullptr;
        CurlExchange::SetCAFile(std::string());
        std::error_code error;
        for (const std::string& path : DownloadedFiles())
            if (path.back() == '/')
                std::filesystem::remove_all(path, error);
        UpdateState::Get().Reset();
    }

    // Runs a job of the worker to its end, as the dialog starts it (busy set for the user's).
    static void RunJob(int mode)
    {
        if (mode >= 0)
            UpdateState::Get().busy = true;
        ASSERT_TRUE(AutoUpdateDialog::IsCheckDue(mode));
        UpdateThread::Join(false);
        AutoUpdateDialog::StoreCheckDates();
    }
};

} // namespace UpdateTest
