#include "Hosts/Headliner.h"
#include "MockHostSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

class HeadlinerNet : public HostNetTest {
protected:
    HeadlinerNet() : HostNetTest("Headliner") { }
    void StartWithKey(const std::string& routes)
    {
        Start(routes);
        N::Property key(UString("Key0123456789abcdefghijKL"));
        N::Config::Get(true)->GetGroup(UString("Hosts"), UString("Headliner"))->SetValue(UString("WidgetKey"), &key);
    }
};

const char* const kForm = "POST /api/v1/url-generator/audio-wizard/form-redirect";

} // namespace

TEST_F(HeadlinerNet, TheFormCarriesTheKeyTheTitleAndTheFileWithTheLengthItAnnounces)
{
    StartWithKey(std::string("\"") + kForm + R"(": [{"status": 200, "json": {}}])");
    const std::string path = File("clip.wav", 200000);
    RecordingProgress progress;
    Headliner client(&m_target);
    ASSERT_TRUE(client.UploadTrack(path, UString(), &m_target, nullptr));
    EXPECT_TRUE(client.GetResultLink().empty());
    EXPECT_TRUE(progress.m_finished);
    EXPECT_EQ(progress.m_messages[0], "Uploading clip.wav ...");

    const Logged upload(m_host->GetRequests().back());
    EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));
    EXPECT_EQ(upload.Get({ "closed" }), "true");
    EXPECT_EQ(upload.Header("User-Agent"), "Quillstone");
    EXPECT_EQ(upload.Header("Accept"), "application/json");
    EXPECT_EQ(upload.Parts("name"), (std::vector<std::string> { "widgetKey", "clipTitle", "audioFile" }));
    EXPECT_EQ(upload.Part("widgetKey", "text"), "Key0123456789abcdefghijKL");
    EXPECT_EQ(upload.Part("clipTitle", "text"), "Untitled");
    EXPECT_EQ(upload.Part("audioFile", "filename"), "clip.wav");
    EXPECT_EQ(upload.Part("audioFile", "type"), "audio/mpeg");
    EXPECT_EQ(upload.Part("audioFile", "sha256"), Sha256Hex(ReadWhole(path)));

    Set(m_metadata, "Title", "Meta");
    ASSERT_TRUE(client.UploadTrack(File("clip.wav", 100), UString("Given"), &m_target, &m_metadata));
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Part("clipTitle", "text"), "Meta");
}

TEST_F(HeadlinerNet, RepliesDecideTheLinkOrTheMessage)
{
    const struct {
        const char* reply;
        bool uploaded;
        const char* link;
        const char* message;
    } cases[] = {
        { R"({"status": 303, "text": "", "headers": {"Location": "https://app.test/clip?a=1&amp;b=2&amp;c"}})", true,
            "https://app.test/clip?a=1&b=2&c", "" },
        // Without "href=" the link of the upload before stays.
        { R"({"status": 303, "text": "See elsewhere"})", true, "https://app.test/before", "" },
        { R"({"status": 201, "json": {"url": "ignored"}})", true, "https://app.test/before", "" },
        { R"({"status": 400, "json": {"message": "Unknown widget"}})", false, "https://app.test/before",
            "Failed to upload track. Unknown widget" },
        { R"({"status": 500, "text": "<html><body>Broken</body></html>"})", false, "https://app.test/before",
            "Failed to upload track. Internal Server Error (Code: 500)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        StartWithKey(std::string("\"") + kForm + R"(": [{"status": 303, "text": "", "headers": {"Location": "https://app.test/before"}}, )"
            + c.reply + "]");
        Headliner client(&m_target);
        ASSERT_TRUE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, nullptr));
        ASSERT_EQ(client.GetResultLink(), "https://app.test/before");
        EXPECT_EQ(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, nullptr), c.uploaded);
        EXPECT_EQ(client.GetResultLink(), c.link);
        EXPECT_EQ(client.GetErrorMessage(), c.message);
    }
}

TEST_F(HeadlinerNet, TheServerCheckReturnsItsStatusOnly)
{
    StartWithKey(std::string(R"("GET /": [{"status": 200, "text": "<html></html>"}, {"status": 503, "text": ""}], ")") + kForm
        + R"(": [{"status": 400, "text": ""}])");
    Headliner client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, nullptr));
    EXPECT_EQ(client.GetLastStatus(), 400);
    EXPECT_EQ(client.CheckServer(), 200);
    EXPECT_EQ(client.CheckServer(), 503);
    EXPECT_EQ(client.GetLastStatus(), 400);
    const Logged check(m_host->GetRequests().back());
    EXPECT_EQ(check.Get({ "path" }), "/");
    EXPECT_EQ(check.Header("User-Agent"), "Quillstone");

    // A short file sends nothing.
    EXPECT_FALSE(client.UploadTrack(File("b.mp3", 99), UString("T"), &m_target, nullptr));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_EQ(m_host->GetRequests().size(), 3u);
}

TEST_F(HeadlinerNet, ACancelWaitsForTheRequestAndGivesNoMessage)
{
    StartWithKey(std::string("\"") + kForm + R"(": [{"status": 200, "json": {}}])");
    RecordingProgress progress(5);
    Headliner client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1024 * 1024), UString("T"), &m_target, nullptr));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    const std::vector<std::string> requests = m_host->WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Logged(requests[0]).Get({ "closed" }), "false");
}
