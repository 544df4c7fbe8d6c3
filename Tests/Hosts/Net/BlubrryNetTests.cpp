#include "Foundation/Text/TextUtils.h"
#include "Hosts/Blubrry.h"
#include "MockHostSupport.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

class BlubrryNet : public HostNetTest {
protected:
    BlubrryNet() : HostNetTest("Blubrry") { }
    // The media index as the dialog keeps it under "Destinations".
    void SetDestinations(const char* json)
    {
        N::Ref<N::Property> index(ParseJson(UString(json)));
        m_target.SetValue(UString("Destinations"), index.get());
    }
};

const char* const kPut = "PUT /2/media/my%20show/My%20Show%20%231.mp3";
const char* const kPublish = "GET /2/media/my%20show/My%20Show%20%231.mp3";

} // namespace

TEST_F(BlubrryNet, TheFileGoesUpBareAndIsPublishedUnlessADraft)
{
    Start(std::string("\"") + kPut + R"(": [{"status": 201, "json": {"post": {"url": "https://blubrry.test/p/1"}}}], ")" + kPublish
        + R"(": [{"status": 200, "json": {}}, {"status": 500, "text": ""}])");
    Set(m_target, "LSAT", ScrambleString(UString("bare-token")).c_str());
    SetDestinations(R"({"Children": [{"program_id": 11, "program_keyword": "other"}, {"program_id": 12, "program_keyword": "my show"}]})");
    Set(m_target, "Show", "12");
    const std::string path = File("My Show #1.mp3", 100000);
    const struct {
        const char* draft;
        size_t requests;
        std::vector<std::string> warnings;
    } cases[] = {
        { "Yes", 1, {} },
        { "No", 2, {} },
        // The publish request answered 500: the file is on the host, the run says so.
        { "", 2, { "Failed to publish track. Internal Server Error (Code: 500)" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draft);
        Set(m_target, "Draft", c.draft);
        const size_t before = m_host->GetRequests().size();
        LogCapture log;
        RecordingProgress progress;
        Blubrry client(&m_target);
        ASSERT_TRUE(client.UploadTrack(path, UString("Session"), &m_target, &m_metadata));
        EXPECT_EQ(client.GetResultLink(), "https://blubrry.test/p/1");
        EXPECT_TRUE(client.GetErrorMessage().empty());
        EXPECT_EQ(log.Texts(wxLOG_Warning), c.warnings);
        EXPECT_EQ(progress.m_messages[0], "Start uploading.");

        const std::vector<std::string> requests = m_host->GetRequests();
        ASSERT_EQ(requests.size(), before + c.requests);
        const Logged put(requests[before]);
        EXPECT_EQ(put.Get({ "method" }), "PUT");
        EXPECT_EQ(put.Get({ "path" }), "/2/media/my%20show/My%20Show%20%231.mp3?format=json");
        EXPECT_EQ(put.Header("Content-Length"), "100000");
        EXPECT_EQ(put.Header("Content-Type"), "");
        EXPECT_EQ(put.Header("Authorization"), "Bearer bare-token");
        EXPECT_EQ(put.Header("Accept"), "application/json");
        EXPECT_EQ(put.Header("User-Agent"), "Quillstone");
        EXPECT_EQ(put.Get({ "sha256" }), Sha256Hex(ReadWhole(path)));
        if (c.requests == 2)
            EXPECT_EQ(Logged(requests[before + 1]).Get({ "path" }), "/2/media/my%20show/My%20Show%20%231.mp3?format=json&publish=true");
    }
}

TEST_F(BlubrryNet, DestinationsAndRefusals)
{
    Start(R"("PUT /2/media/kw/a.mp3": [{"status": 404, "json": {"text": "No such program here"}}, {"status": 201, "text": "{\"short\":1}"}],
        "GET /2/media/kw/a.mp3": [{"status": 200, "json": {}}])");
    Set(m_target, "LSAT", ScrambleString(UString("t")).c_str());
    Set(m_target, "Draft", "Yes");
    const std::string path = File("a.mp3", 100);
    // Unknown, missing or keyword-less destinations: status 500, the text, no request.
    for (const char* destinations : { R"([{"program_id": "5", "program_keyword": "kw"}])", R"([{"program_id": "7"}])", "null" }) {
        SCOPED_TRACE(destinations);
        SetDestinations(destinations);
        Set(m_target, "Show", "7");
        Blubrry client(&m_target);
        EXPECT_FALSE(client.UploadTrack(path, UString(), &m_target, nullptr));
        EXPECT_EQ(client.GetLastStatus(), 500);
        EXPECT_EQ(client.GetErrorMessage(), "Missing or unknown destination");
    }
    EXPECT_TRUE(m_host->GetRequests().empty());

    SetDestinations(R"([{"program_id": "7", "program_keyword": "kw"}])");
    LogCapture log;
    Blubrry client(&m_target);
    EXPECT_FALSE(client.UploadTrack(path, UString(), &m_target, nullptr));
    EXPECT_EQ(client.GetErrorMessage(), "Failed to upload track. Not Found (Code: 404)");
    EXPECT_EQ(log.Texts(wxLOG_Warning), (std::vector<std::string> { "No such program here" }));
    // A reply shorter than 21 bytes is not read: success, the link unchanged.
    EXPECT_TRUE(client.UploadTrack(path, UString(), &m_target, nullptr));
    EXPECT_TRUE(client.GetResultLink().empty());
    EXPECT_FALSE(client.UploadTrack(File("b.mp3", 99), UString(), &m_target, nullptr));
    EXPECT_EQ(m_host->GetRequests().size(), 2u);
}

TEST_F(BlubrryNet, TheGrantsEncodeTheirValuesAndStoreOnlyBothTokens)
{
    Start(R"("POST /oauth2/authorize": [{"status": 200, "text": "{\"access_token\":\"a\\\"1\",\"refresh_token\":\"r/1\"}"},
            {"status": 200, "json": {"access_token": "only-access"}}, {"status": 400, "json": {"error": "invalid_grant"}}],
        "POST /oauth2/token": [{"status": 200, "json": {"access_token": "a2", "refresh_token": "r 2"}}])");
    Blubrry client(&m_target);
    // "-": nothing sent, 401 while nothing was asked.
    EXPECT_EQ(client.Login(UString("ann"), UString("-")), 401);
    EXPECT_TRUE(m_host->GetRequests().empty());

    EXPECT_EQ(client.Login(UString("a&b c"), EncodeStoredValue(UString("p@ss=1"))), 200);
    EXPECT_EQ(Secret("LSAT"), "a\"1");
    EXPECT_EQ(Secret("LSRT"), "r/1");
    for (const char* key : { "LSAT", "LSRT" })
        EXPECT_EQ(Text(N::Property::ToString(m_target.GetValue(UString(key)))), TargetSecrets::kSecretMarker);
    const Logged login(m_host->GetRequests().back());
    EXPECT_EQ(login.Get({ "path" }), "/oauth2/authorize");
    EXPECT_EQ(login.Get({ "form" }), "grant_type=password&client_id=client-1&client_secret=s3cret%26x%3Dy&username=a%26b%20c&password=p%40ss%3D1");
    EXPECT_EQ(login.Header("User-Agent"), "");
    EXPECT_EQ(login.Header("Accept"), "application/json");

    // A reply without both tokens stores nothing; a refusal gives the host's "error".
    EXPECT_EQ(client.Login(UString("ann"), UString("pw")), 200);
    EXPECT_EQ(Secret("LSAT"), "a\"1");
    EXPECT_EQ(client.Login(UString("ann"), UString("pw")), 400);
    EXPECT_EQ(client.GetErrorMessage(), "invalid_grant");
    EXPECT_EQ(Secret("LSRT"), "r/1");
    EXPECT_EQ(client.Login(UString("ann"), UString("-")), 400);

    EXPECT_EQ(client.RefreshToken(), 200);
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Get({ "form" }),
        "grant_type=refresh_token&client_id=client-1&client_secret=s3cret%26x%3Dy&refresh_token=r%2F1");
    EXPECT_EQ(Secret("LSRT"), "r 2");
}

TEST_F(BlubrryNet, TheMediaIndexRefreshesOn401AndStopsFrom402)
{
    const struct {
        const char* index;
        const char* at;
        const char* rt;
        size_t requests;
        bool list;
        int status;
    } cases[] = {
        { R"([{"status": 200, "json": []}])", "", "", 0, false, 401 },
        { R"([{"status": 401, "text": ""}, {"status": 200, "json": [{"program_id": 1}]}])", "old", "rt", 3, true, 200 },
        { R"([{"status": 402, "text": ""}])", "old", "rt", 1, false, 402 },
        { R"([{"status": 400, "text": ""}])", "old", "rt", 3, false, 400 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Start(std::string(R"("GET /2/media/index.json": )") + c.index
            + R"(, "POST /oauth2/token": [{"status": 200, "json": {"access_token": "new", "refresh_token": "rt2"}}])");
        Set(m_target, "LSAT", ScrambleString(UString(c.at)).c_str());
        Set(m_target, "LSRT", ScrambleString(UString(c.rt)).c_str());
        Blubrry client(&m_target);
        EXPECT_EQ(client.GetMediaIndex() != nullptr, c.list);
        EXPECT_EQ(client.GetLastStatus(), c.status);
        const std::vector<std::string> requests = m_host->GetRequests();
        ASSERT_EQ(requests.size(), c.requests);
        if (c.list)
            EXPECT_EQ(Logged(requests[2]).Header("Authorization"), "Bearer new");
    }
}
