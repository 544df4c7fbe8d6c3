// Downloads. The HttpNetDownload suite runs against the loopback test server (HttpTestServer.py).
#include "Foundation/Network/DownloadTask.h"
#include "Foundation/Tasks/TaskManager.h"
#include "HttpTestServer.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The catcher binds to this event type and the tasks are given the same one; with different values
// no event would reach the catcher.
constexpr int kDownloadEvent = 0x10000867;

// Builds the body expected from the server's /bytes path. The values repeat every 251 bytes, so a
// lost, doubled or shifted block of a common buffer size shows up as a mismatch.
std::string Pattern(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// Lists everything in the folder, so a leftover partial file is noticed too. Directory order is
// unspecified, hence the sort.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Collects the completion events queued to it.
class EventCatcher : public wxEvtHandler {
public:
    // The event type is a plain number, so the tag tells Bind which event class the handler takes.
    EventCatcher() { Bind(wxEventTypeTag<wxCommandEvent>(kDownloadEvent), &EventCatcher::OnEvent, this); }
    std::vector<std::pair<int, std::string>> events;

private:
    // Keeps the number and text of each event: 0 with the file's path after a download, -1 with no
    // text for an empty body.
    void OnEvent(wxCommandEvent& event) { events.emplace_back(event.GetInt(), event.GetString().utf8_string()); }
};

// Set as the product version hook during the fixture's tests; its text is expected back in the
// User-Agent header.
UString ProductVersion()
{
    return "Quillstone 9.01.234";
}

class HttpNetDownload : public testing::Test {
public:
    // One server serves the whole suite, so it is started once and not for each test.
    static void SetUpTestSuite() { s_server = new HttpTestServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test tries to reach a
        // server that is not there.
        ASSERT_TRUE(s_server->IsRunning()) << "the loopback test server did not start";
        GetDownloadHooks().GetProductVersion = ProductVersion;
    }
    // The hook is shared by the whole program and would otherwise stay set for later tests.
    void TearDown() override { GetDownloadHooks().GetProductVersion = nullptr; }

    // Queued events wait until the application object processes them. No event loop runs in these
    // tests, so this must be called before looking at the catcher.
    void Deliver()
    {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
    }

    std::string Url(const std::string& path) const { return s_server->GetUrl() + path; }

    // Steps the task the way the installer does, until it ends.
    double Run(DownloadTask& task)
    {
        double progress = 0;
        // A value from 0 up to but not including 1 means there is more to do, 1 means finished and
        // a negative value means failed. The step limit turns a task that never ends into a failed
        // expectation instead of a hang.
        for (int step = 0; step < 100000 && progress >= 0 && progress < 1; ++step)
            progress = task.Do();
        // Events queued during the last step are handed out here, so callers can check the catcher
        // as soon as Run returns.
        Deliver();
        return progress;
    }

    static HttpTestServer* s_server;
    TempDir m_folder;
    EventCatcher m_catcher;
};

HttpTestServer* HttpNetDownload::s_server = nullptr;

} // namespace

TEST(DownloadTask, FileNamesFromUrlsAreDecodedAndCleaned)
{
    // The last path segment is taken before decoding, without query or fragment. Decoded slashes,
    // backslashes and control characters then become spaces, and leading dots and spaces go:
    // "..%2F..%2Fetc%2Fpasswd" ends as "etc passwd". When nothing is left, as with "%2e%2e", the
    // name is "download".
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        { "https://example.org/a/b/sound.wav?x=1", "sound.wav" },
        { "http://example.org/dir/My%20Song.mp3", "My Song.mp3" },
        { "http://example.org/x/..%2F..%2Fetc%2Fpasswd", "etc passwd" },
        { "http://example.org/.hidden", "hidden" },
        { "http://example.org/%2e%2e", "download" },
        { "http://example.org/a%0Ab%09c.txt", "a b c.txt" },
        { "http://example.org/a%5Cb.txt#part", "a b.txt" },
        { "http://example.org/dir/", "download" },
        { "http://example.org/100%25.txt", "100%.txt" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadTask::FileNameFromUrl(c.url), c.name) << c.url;
}

TEST(DownloadTask, TextNamesTheFileWithoutExtension)
{
    // A given file name wins over the one in the URL, but only its last path segment counts. Only
    // the last extension is dropped, so take.two.aiff shows as take.two.
    const struct {
        const char* url;
        const char* fileName;
        const char* text;
    } cases[] = {
        { "https://example.org/a/b/sound.wav?x=1", "", "Downloading: sound" },
        { "https://example.org/x", "take.two.aiff", "Downloading: take.two" },
        { "https://example.org/x", "plain", "Downloading: plain" },
        { "https://example.org/x", "../../escape.wav", "Downloading: escape" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadTask(c.url, "/tmp", c.fileName, nullptr, 0).GetText(), c.text) << c.url;
}

TEST_F(HttpNetDownload, FetchesIntoTheFolderAndReplacesAnExistingFile)
{
    WriteFile(m_folder.File("sound.wav"), "an older download");
    // The empty file name makes the task take the name from the URL, which is that of the file
    // already there.
    DownloadTask task(Url("/echo/a/b/sound.wav?x=1").c_str(), m_folder.Path().c_str(), "", &m_catcher, kDownloadEvent);
    EXPECT_EQ(Run(task), 1.0);
    EXPECT_EQ(task.GetText(), "Downloading: sound");
    const std::string path = m_folder.File("sound.wav");
    EXPECT_EQ(task.GetFileName(), path.c_str());
    // The server answers with a description of the request, so the downloaded file shows what was
    // sent. The query is part of the request though it is cut from the file name.
    const std::string echo = ReadFile(path);
    EXPECT_NE(echo.find("method: GET\npath: /echo/a/b/sound.wav?x=1\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("header User-Agent: Quillstone 9.01.234\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("header Accept: */*\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("header Date: "), std::string::npos) << echo;
    ASSERT_EQ(m_catcher.events.size(), 1u);
    EXPECT_EQ(m_catcher.events[0], std::make_pair(0, path));
    // A single entry shows that the old file was replaced and that no temporary file stayed beside
    // it.
    EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string> { "sound.wav" });
}

TEST_F(HttpNetDownload, BodiesOfEveryFormArriveWhole)
{
    // The end of the body is marked by a length, by closing the connection or by chunks, so the
    // total size is not announced in every case. The mode also serves as the file name.
    for (const char* mode : { "length", "close", "chunked" }) {
        DownloadTask task(Url(std::string("/bytes?n=300000&mode=") + mode).c_str(), m_folder.Path().c_str(),
            mode, nullptr, 0);
        EXPECT_EQ(Run(task), 1.0) << mode;
        EXPECT_EQ(task.GetDone(), 300000u) << mode;
        EXPECT_EQ(ReadFile(m_folder.File(mode)), Pattern(300000)) << mode;
    }
    // The target's question mark and equals sign are encoded so that n=10 belongs to the redirect
    // target and not to the outer query.
    DownloadTask redirected(Url("/redirect?code=302&to=/bytes%3Fn%3D10").c_str(), m_folder.Path().c_str(),
        "redirected", nullptr, 0);
    EXPECT_EQ(Run(redirected), 1.0);
    EXPECT_EQ(ReadFile(m_folder.File("redirected")), Pattern(10));
}

TEST_F(HttpNetDownload, FromOutsideNeverReplacesAnExistingFile)
{
    WriteFile(m_folder.File("bytes"), "mine");
    WriteFile(m_folder.File("bytes (2)"), "mine too");
    // The last argument marks the download as coming from outside. Both "bytes" and "bytes (2)"
    // are taken, so the third name is used, and the event must carry that name.
    DownloadTask task(Url("/bytes?n=1000").c_str(), m_folder.Path().c_str(), "", &m_catcher, kDownloadEvent, true);
    EXPECT_EQ(Run(task), 1.0);
    EXPECT_EQ(ReadFile(m_folder.File("bytes")), "mine");
    EXPECT_EQ(ReadFile(m_folder.File("bytes (2)")), "mine too");
    EXPECT_EQ(ReadFile(m_folder.File("bytes (3)")), Pattern(1000));
    ASSERT_EQ(m_catcher.events.size(), 1u);
    EXPECT_EQ(m_catcher.events[0], std::make_pair(0, m_folder.File("bytes (3)")));
}

TEST_F(HttpNetDownload, FailuresLeaveNoFileAndKeepTheOldOne)
{
    // A reply cut short fails either while the body is read or, when the connection is gone
    // before the status was asked for, with the lost connection's code.
    const struct {
        const char* path;
        const char* text;
        const char* orText;
    } cases[] = {
        { "/status?code=404", "Download failed (Code: 404", "Download failed (Code: 404" },
        { "/short?n=100000&send=1000", "Connection failed", "Download failed (Code: -1005" },
    };
    for (const auto& c : cases) {
        // Written anew for each case, so every failure meets an old file that it must leave as it
        // was.
        WriteFile(m_folder.File("kept.wav"), "old");
        DownloadTask task(Url(c.path).c_str(), m_folder.Path().c_str(), "kept.wav", &m_catcher, kDownloadEvent);
        EXPECT_EQ(Run(task), -1.0) << c.path;
        EXPECT_TRUE(task.GetText() == c.text || task.GetText() == c.orText) << c.path << ": " << task.GetText();
        EXPECT_EQ(ReadFile(m_folder.File("kept.wav")), "old") << c.path;
        // In the second case 1000 of 100000 bytes are sent before the failure, and these must not
        // stay behind under another name.
        EXPECT_EQ(Names(m_folder.Path()), std::vector<std::string> { "kept.wav" }) << c.path;
        // Such failures are told only by the return value and the text; no event is sent.
        EXPECT_TRUE(m_catcher.events.empty()) << c.path;
    }
}

TEST_F(HttpNetDownload, EmptyBodySendsMinusOne)
{
    for (const char* path : { "/bytes?n=0", "/bytes?n=0&mode=close" }) {
        // The catcher lives through both rounds, so the first round's event must not be counted in
        // the second.
        m_catcher.events.clear();
        DownloadTask task(Url(path).c_str(), m_folder.Path().c_str(), "empty", &m_catcher, kDownloadEvent);
        // An empty body ends like a failure and leaves no file, but unlike other failures it does
        // send an event.
        EXPECT_EQ(Run(task), -1.0) << path;
        ASSERT_EQ(m_catcher.events.size(), 1u) << path;
        EXPECT_EQ(m_catcher.events[0], std::make_pair(-1, std::string())) << path;
        EXPECT_TRUE(Names(m_folder.Path()).empty()) << path;
    }
}

TEST_F(HttpNetDownload, RunsOnTheTaskManager)
{
    TaskManager::Get()->AddTask(
        new DownloadTask(Url("/bytes?n=200000").c_str(), m_folder.Path().c_str(), "queued.bin", &m_catcher, kDownloadEvent));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The test never steps the task itself; it only delivers events, on this thread, so the
    // catcher's list needs no lock. After 20 seconds without an event the size check below fails.
    while (m_catcher.events.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Deliver();
    }
    ASSERT_EQ(m_catcher.events.size(), 1u);
    EXPECT_EQ(m_catcher.events[0], std::make_pair(0, m_folder.File("queued.bin")));
    // The file is read as soon as the event has come, so the task may send it only when the file
    // is complete under its final name.
    EXPECT_EQ(ReadFile(m_folder.File("queued.bin")), Pattern(200000));
    TaskManager::Shutdown();
}
