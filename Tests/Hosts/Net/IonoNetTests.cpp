/*
 * Runs the Iono client against a scripted mock host and checks both what it returns and what it
 * sent. A test passes Start a table of routes with their replies; successive requests to a route
 * take successive replies, and the last one goes on serving. Account settings and tokens live in
 * m_target, which the client reads and changes, so a test sets them before the call and reads them
 * back afterwards. The host's request log grows through a test, which is why several checks count
 * from a remembered size.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Iono.h"
#include "MockHostSupport.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

// The name given to the base picks the host under test.
class IonoNet : public HostNetTest {
protected:
    IonoNet()
        : HostNetTest("Iono")
    {
    }
};

// One good reply for the route that checks the token. It has no braces or trailing comma, so tests
// can join it with further routes.
const char* const kChannels
    = R"("GET /v1/channels": [{"status": 200, "json": [{"id": "c1", "name": "One"}]}])";

} // namespace

TEST_F(IonoNet, TheCodeExchangeReadsTokenAndARefusalEmptiesEveryKey)
{
    // The reply carries both "token" and "access_token", so the test shows which one is read. Its
    // "refresh_token" must not be stored either. The second reply is for the refused exchange at
    // the end.
    Start(
        R"("POST /v1/token": [{"status": 200, "json": {"token": "i-at", "access_token": "wrong", "refresh_token": "rt"}},
        {"status": 400, "text": "bad code"}], )"
        + std::string(kChannels));
    // An old value here lets the last loop show that a refusal empties "UID" as well.
    Set(m_target, "UID", "u-old");
    Iono client(&m_target);
    // No "?" or no code: nothing is sent.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth")), 0);
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=s&scope=publish")), 0);
    EXPECT_TRUE(m_host->GetRequests().empty());

    // The code is found after a state too.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=s&code=k%26y")), 200);
    const std::vector<std::string> requests = m_host->GetRequests();
    // Two requests: the exchange, then a channel check with the new token.
    ASSERT_EQ(requests.size(), 2u);
    const Logged token(requests[0]);
    EXPECT_EQ(token.Get({ "path" }), "/v1/token");
    // The code goes out as k%26y, not as k%2526y. The secret s3cret&x=y has to be encoded, or its
    // "&" and "=" would split the form into extra fields.
    EXPECT_EQ(token.Get({ "form" }),
        "client_id=client-1&client_secret=s3cret%26x%3Dy&grant_type=authorization_code&code=k%26y"
        "&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1");
    EXPECT_EQ(token.Header("User-Agent"), "Quillstone");
    EXPECT_EQ(Logged(requests[1]).Header("Authorization"), "Bearer i-at");
    EXPECT_EQ(Secret("AT"), "i-at");
    EXPECT_EQ(Secret("RT"), "");

    // The exchange left "RT" empty, so it is filled by hand; otherwise the check below would pass
    // without anything being emptied.
    Set(m_target, "RT", "r-old");
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?code=zz&state=s")), 400);
    for (const char* key : { "AT", "RT", "UID" })
        EXPECT_EQ(Secret(key), "") << key;
}

TEST_F(IonoNet, ARefusedCheckRefreshesAndARefusedRefreshEmptiesEveryKey)
{
    // Replies in order of use: the check gets 401, the refresh 200, the second check 200; then
    // CheckToken gets 403 and the last refresh 401.
    Start(
        R"("GET /v1/channels": [{"status": 401, "text": ""}, {"status": 200, "json": []}, {"status": 403, "text": ""}],
        "POST /oauth2/token": [{"status": 200, "json": {"access_token": "a2", "refresh_token": "r2"}}, {"status": 401, "text": ""}])");
    Set(m_target, "AT", "a1");
    Set(m_target, "RT", "r1");
    Iono client(&m_target);
    // With no link there is no code to exchange, so Authorize tests the stored token. The 401
    // leads to a refresh, and the 200 returned is that of the repeated check.
    EXPECT_EQ(client.Authorize(UString()), 200);
    EXPECT_EQ(Secret("AT"), "a2");
    EXPECT_EQ(Secret("RT"), "r2");
    // Request 1 is the refresh, between the two checks. It must carry the old "r1", as "r2" only
    // comes with its reply.
    EXPECT_EQ(Logged(m_host->GetRequests()[1]).Get({ "form" }),
        "client_id=client-1&client_secret=s3cret%26x%3Dy&grant_type=refresh_token&refresh_token=r1");
    // A refused check empties "AT" only, then the refused refresh empties all three.
    EXPECT_EQ(client.CheckToken(), 403);
    EXPECT_EQ(Secret("AT"), "");
    EXPECT_EQ(Secret("RT"), "r2");
    EXPECT_EQ(client.RefreshToken(), 401);
    EXPECT_EQ(Secret("RT"), "");
    // Without a refresh token the refresh sends nothing.
    const size_t before = m_host->GetRequests().size();
    EXPECT_EQ(client.RefreshToken(), 0);
    EXPECT_EQ(m_host->GetRequests().size(), before);
}

TEST_F(IonoNet, ChannelsAreKeptFromTheLastExactly200)
{
    Start(
        R"("GET /v1/channels": [{"status": 200, "json": [{"id": "c1", "name": "One"}, {"id": "c2", "name": "Two"}]},
        {"status": 201, "json": []}, {"status": 500, "text": ""}])");
    // Without "AT" the client gives null and does not ask the host.
    Iono empty(&m_target);
    EXPECT_EQ(empty.GetChannels(), nullptr);
    EXPECT_TRUE(m_host->GetRequests().empty());

    Set(m_target, "AT", "t");
    Iono client(&m_target);
    N::Property* channels = client.GetChannels();
    ASSERT_NE(channels, nullptr);
    auto* list = dynamic_cast<N::Collection*>(channels);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u);
    // Items count from 0, so Item(1) is the second channel.
    EXPECT_EQ(Text(N::Property::ToString(
                  N::Element::GetValue(dynamic_cast<N::Element*>(list->Item(1)), UString("id")))),
        "c2");
    // The 201 brings a valid empty list, yet the same pointer comes back: the kept list is neither
    // replaced nor freed. GetLastStatus is what tells a new answer from a kept one.
    EXPECT_EQ(client.GetChannels(), channels);
    EXPECT_EQ(client.GetLastStatus(), 201);
    EXPECT_EQ(client.GetChannels(), channels);
    EXPECT_EQ(client.GetLastStatus(), 500);
    const Logged request(m_host->GetRequests()[0]);
    EXPECT_EQ(request.Header("Accept"), "application/json");
    EXPECT_EQ(request.Header("Authorization"), "Bearer t");
}

TEST_F(IonoNet, UploadSendsTitleChannelDescriptionAndTheAudio)
{
    Start(std::string(kChannels) + R"(, "POST /v1/episodes": [{"status": 201, "json": {}}])");
    Set(m_target, "AT", "t");
    // The space shows that a form part carries the id as it is, without percent-encoding.
    Set(m_target, "Channel", "c 1");
    const struct {
        const char* file;
        size_t size;
        const char* title;
        const char* description;
        bool uploaded;
        std::vector<std::string> parts;
        const char* sentTitle;
    } cases[] = {
        { "short.mp3", 99, "T", "", false, {}, "" },
        { "show.final.mp3", 100, "", "", true, { "title", "channel_id", "audio" }, "show.final" },
        { "ep.mp3", 70000, "Episode", "About", true, { "title", "channel_id", "description", "audio" },
            "Episode" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Set(m_metadata, "Description", c.description);
        // The host is started once for all rows, so each row counts from here.
        const size_t before = m_host->GetRequests().size();
        const std::string path = File(c.file, c.size);
        Iono client(&m_target);
        EXPECT_EQ(client.UploadTrack(path, UString(c.title), &m_target, &m_metadata), c.uploaded);
        EXPECT_TRUE(client.GetErrorMessage().empty());
        const std::vector<std::string> requests = m_host->GetRequests();
        if (!c.uploaded) {
            EXPECT_EQ(requests.size(), before);
            continue;
        }
        // The authorisation's check, then the upload.
        ASSERT_EQ(requests.size(), before + 2);
        const Logged upload(requests.back());
        EXPECT_EQ(upload.Get({ "path" }), "/v1/episodes");
        EXPECT_EQ(upload.Header("Authorization"), "Bearer t");
        EXPECT_EQ(upload.Header("User-Agent"), "Quillstone");
        // The announced length has to match the bytes that arrived, and "closed" tells that the
        // closing boundary came too.
        EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));
        EXPECT_EQ(upload.Get({ "closed" }), "true");
        EXPECT_EQ(upload.Parts("name"), c.parts);
        EXPECT_EQ(upload.Part("title", "text"), c.sentTitle);
        EXPECT_EQ(upload.Part("channel_id", "text"), "c 1");
        EXPECT_EQ(upload.Part("audio", "type"), "audio/mpeg");
        EXPECT_EQ(upload.Part("audio", "filename"), c.file);
        EXPECT_EQ(upload.Part("audio", "sha256"), Sha256Hex(ReadWhole(path)));
    }
    // The headers go in the host's order.
    const std::string line = m_host->GetRequests().back();
    // These are positions in the raw log line, so a smaller one means an earlier header.
    const size_t authorization = line.find("\"Authorization\""), agent = line.find("\"User-Agent\""),
                 length = line.find("\"Content-Length\""), type = line.find("\"Content-Type\"");
    EXPECT_LT(authorization, agent);
    EXPECT_LT(agent, length);
    EXPECT_LT(length, type);
}

TEST_F(IonoNet, RefusalsGiveTheirMessagesAlsoInTheLog)
{
    // The first upload passes the check and is refused with 413; the second meets the 401 at the
    // check.
    Start(R"("GET /v1/channels": [{"status": 200, "json": []}, {"status": 401, "text": ""}],
        "POST /v1/episodes": [{"status": 413, "text": "{\"error\": \"file too big\"}"}])");
    Set(m_target, "AT", "t");
    Iono client(&m_target);
    LogCapture log;
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata));
    // The host's body is quoted whole, not just its "error" member.
    EXPECT_EQ(client.GetErrorMessage(), "Iono error message: {\"error\": \"file too big\"}");
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Iono error message: {\"error\": \"file too big\"}"));

    // An account that cannot be authorised: the status text, no upload.
    const size_t before = m_host->GetRequests().size();
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata));
    EXPECT_EQ(client.GetErrorMessage(), "Failed to upload track. Unauthorized (Code: 401)");
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Failed to upload track. Unauthorized (Code: 401)"));
    // One request more, the check. No refresh follows, since "RT" was never set.
    EXPECT_EQ(m_host->GetRequests().size(), before + 1);
}

TEST_F(IonoNet, CancelledUploadSendsNoClosingText)
{
    Start(std::string(kChannels) + R"(, "POST /v1/episodes": [{"status": 201, "json": {}}])");
    Set(m_target, "AT", "t");
    // The progress is not passed to the client; it has to be alive while UploadTrack runs to
    // cancel it.
    RecordingProgress progress(30);
    Iono client(&m_target);
    // The file is 4194304 bytes long, so the upload can be stopped part-way.
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 4 * 1024 * 1024), UString("T"), &m_target, &m_metadata));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    // The host may log the broken request after the client has returned, so the test waits for it.
    const std::vector<std::string> requests = m_host->WaitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    const Logged upload(requests[1]);
    EXPECT_EQ(upload.Get({ "closed" }), "false");
    // The full length was announced but fewer bytes came, so the body really stopped early.
    EXPECT_LT(std::stoull(upload.Get({ "received" })), std::stoull(upload.Header("Content-Length")));
}
