/*
 * Runs the Podbean client against a scripted mock host that plays two parts, the API and the file
 * storage. An upload checks the token, asks for a presigned address, puts the bare file there,
 * checks the token again and makes the episode. Tests script the replies with Start or Routes,
 * then compare the logged requests, the stored tokens and the recorded pauses. Tokens are emptied
 * or replaced by the calls, so tests that call more than once depend on the order of the replies.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Podbean.h"
#include "MockHostSupport.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

class PodbeanNet : public HostNetTest {
protected:
    PodbeanNet()
        : HostNetTest("Podbean")
    {
    }
    // Gives every test a signed-in account; the base has to be set up before the settings are
    // written.
    void SetUp() override
    {
        HostNetTest::SetUp();
        Set(m_target, "AT", "at-1");
        Set(m_target, "RT", "rt-1");
    }
    // Gives the log as "origin METHOD path" with the query cut off, so the order of the steps can
    // be compared without tokens or file names.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_host->GetRequests()) {
            const Logged request(line);
            // With no "?" find gives npos, and substr then keeps the whole path.
            lines.push_back(request.Get({ "origin" }) + " " + request.Get({ "method" }) + " "
                + request.Get({ "path" }).substr(0, request.Get({ "path" }).find('?')));
        }
        return lines;
    }
    // Counts the requests whose path begins with the given text, so a query after it does no harm.
    // "/v1/oauth/token" does not count "/v1/oauth/debugToken", as the two differ after "oauth/".
    size_t Count(const char* path) const
    {
        size_t count = 0;
        for (const std::string& line : m_host->GetRequests())
            count += Logged(line).Get({ "path" }).rfind(path, 0) == 0;
        return count;
    }
};

// Basic authorisation takes the id and secret as they are, joined by a colon, with no
// percent-encoding before the Base64.
const std::string kBasic = "Basic " + std::string(Base64Encode(UString("client-1:s3cret&x=y")).c_str());

// Scripts the whole upload. The address is placed inside a JSON string, while the other two
// arguments are complete reply objects. The space in the file key "k 1" makes its encoding visible
// later.
std::string Routes(const char* presigned, const char* storage, const char* episode)
{
    return std::string(R"("GET /v1/oauth/debugToken": [{"status": 200, "text": ""}],
        "GET /v1/files/uploadAuthorize": [{"status": 200, "json": {"presigned_url": ")")
        + presigned + R"(", "file_key": "k 1"}}],
        "STORAGE PUT /up/k1.mp3": [)"
        + storage + R"(],
        "POST /v1/episodes": [)"
        + episode + "]";
}

// The query holds an encoded slash, which has to reach the storage unchanged or a signed address
// would no longer match.
const char* const kPresigned = "https://@STORAGE@/up/k1.mp3?X-Sig=a%2Fb&e=1";
const char* const kOk = R"({"status": 200, "json": {}})";

} // namespace

TEST_F(PodbeanNet, UploadStoresTheBareFileAtThePresignedAddressThenMakesTheEpisode)
{
    Start(Routes(kPresigned, kOk, kOk));
    Set(m_target, "Draft", "Yes");
    Set(m_metadata, "Description", "About & more");
    const std::string path = File("show.final.mp3", 300000);
    RecordingProgress progress;
    Podbean client(&m_target);
    ASSERT_TRUE(client.UploadTrack(path, UString("ignored"), &m_target, &m_metadata, nullptr));
    EXPECT_TRUE(client.GetResultLink().empty());
    EXPECT_EQ(client.GetLastStatus(), 0);
    // The token is checked twice, before the upload and again before the episode is made.
    EXPECT_EQ(Requests(),
        (std::vector<std::string> { "api GET /v1/oauth/debugToken", "api GET /v1/files/uploadAuthorize",
            "storage PUT /up/k1.mp3", "api GET /v1/oauth/debugToken", "api POST /v1/episodes" }));
    const std::vector<std::string> lines = m_host->GetRequests();
    EXPECT_EQ(Logged(lines[0]).Header("Authorization"), kBasic);
    EXPECT_EQ(Logged(lines[0]).Get({ "path" }), "/v1/oauth/debugToken?access_token=at-1");
    // The size is the file's real length, and the slash in the content type stays unencoded.
    EXPECT_EQ(Logged(lines[1]).Get({ "path" }),
        "/v1/files/"
        "uploadAuthorize?access_token=at-1&filename=show.final.mp3&filesize=300000&content_type=audio/mpeg");
    const Logged storage(lines[2]);
    EXPECT_EQ(storage.Get({ "path" }), "/up/k1.mp3?X-Sig=a%2Fb&e=1");
    // The account's credentials must not go to the storage; the address alone carries the
    // permission.
    EXPECT_EQ(storage.Header("Authorization"), "");
    EXPECT_EQ(storage.Header("Content-Type"), "audio/mpeg");
    EXPECT_EQ(storage.Get({ "sha256" }), Sha256Hex(ReadWhole(path)));
    // The title passed to UploadTrack does not appear; "show.final" is the file name without its
    // last extension. "About & more" becomes About%20%26%20more, and the key "k 1" becomes k%201.
    EXPECT_EQ(Logged(lines[4]).Get({ "form" }),
        "access_token=at-1&title=show.final&content=About%20%26%20more&status=draft&type=public&media_key=k%"
        "201");
    EXPECT_EQ(Pauses(), (std::vector<int> { 4000 }));
    EXPECT_EQ(progress.m_messages.front(), "Start uploading.");
    EXPECT_EQ(progress.m_messages.back(), "Creating podcast.");
}

TEST_F(PodbeanNet, DebugTokenChecksAndRefreshesAsManyTimesAsItsRetries)
{
    const struct {
        const char* refresh;
        bool result;
        size_t checks;
        size_t refreshes;
        std::vector<int> pauses;
    } cases[] = {
        { R"({"status": 400, "text": ""})", false, 4, 3, {} },
        { R"({"status": 200, "json": {"access_token": "a2", "refresh_token": "unread"}})", true, 1, 1,
            { 2000 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // The list of pauses outlives a restart of the host, so it is cleared for each row.
        Pauses().clear();
        Start(R"("GET /v1/oauth/debugToken": [{"status": 401, "text": ""}], "POST /v1/oauth/token": [)"
            + std::string(c.refresh) + "]");
        // The refused row empties both tokens, so they are filled again.
        Set(m_target, "AT", "at-1");
        Set(m_target, "RT", "rt-1");
        Podbean client(&m_target);
        EXPECT_EQ(client.DebugToken(3), c.result);
        EXPECT_EQ(Count("/v1/oauth/debugToken"), c.checks);
        EXPECT_EQ(Count("/v1/oauth/token"), c.refreshes);
        EXPECT_EQ(Pauses(), c.pauses);
        for (const std::string& line : m_host->GetRequests())
            EXPECT_EQ(Logged(line).Header("Authorization"), kBasic);
        // A good refresh keeps the refresh token; a refused one empties both.
        EXPECT_EQ(Secret("RT"), c.result ? "rt-1" : "");
        EXPECT_EQ(Secret("AT"), c.result ? "a2" : "");
    }
}

TEST_F(PodbeanNet, AuthorizeExchangesTheCodeAndFailsWhenAFreshTokenStillFails)
{
    Start(R"("POST /v1/oauth/token": [{"status": 200, "json": {"access_token": "a1", "refresh_token": "r1"}},
        {"status": 200, "json": {"access_token": "a2"}}],
        "GET /v1/oauth/debugToken": [{"status": 401, "text": ""}])");
    Podbean client(&m_target);
    // Just the exchange is sent; request 1 in the log already belongs to the second call.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?code=c%2F1&state=s")), 200);
    const Logged token(m_host->GetRequests()[0]);
    EXPECT_EQ(token.Header("Authorization"), kBasic);
    EXPECT_EQ(token.Get({ "form" }),
        "grant_type=authorization_code&code=c%2F1&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1");
    EXPECT_EQ(Secret("AT"), "a1");
    EXPECT_EQ(Secret("RT"), "r1");

    // Without a code: the check fails, the refresh succeeds, the check still fails.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=s")), 401);
    EXPECT_EQ(Secret("AT"), "");
    EXPECT_EQ(Secret("RT"), "r1");
    EXPECT_EQ(Logged(m_host->GetRequests()[1]).Get({ "path" }), "/v1/oauth/debugToken?access_token=a1");
    EXPECT_EQ(Logged(m_host->GetRequests()[2]).Get({ "form" }), "grant_type=refresh_token&refresh_token=r1");
}

TEST_F(PodbeanNet, RefusedStagesGiveTheirMessages)
{
    // Five uploads use up these replies, each getting one stage further or failing there in a new
    // way: refused address, "http" address, refused storage, then two refused episodes. The last
    // reply of a route serves the remaining uploads.
    Start(R"("GET /v1/oauth/debugToken": [{"status": 200, "text": ""}],
        "GET /v1/files/uploadAuthorize": [{"status": 400, "json": {"error_description": "bad file"}},
            {"status": 200, "json": {"presigned_url": "http://@STORAGE@/up/k1.mp3", "file_key": "k"}},
            {"status": 200, "json": {"presigned_url": "https://@STORAGE@/up/k1.mp3", "file_key": "k"}}],
        "STORAGE PUT /up/k1.mp3": [{"status": 403, "content_type": "application/xml",
            "text": "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code><Message>Request expired</Message></Error>"}, {"status": 200, "text": ""}],
        "POST /v1/episodes": [{"status": 400, "json": {"error": "error_limit_reached"}}, {"status": 400, "json": {"error_description": "no title"}}])");
    Podbean client(&m_target);
    LogCapture log;
    // The second message reads "OK" because the last status was the 200 that brought the "http"
    // address. The third adds the text of the storage's XML message, and the fourth has its own
    // wording for "error_limit_reached".
    const std::vector<std::string> messages {
        "Podbean error message: bad file",
        "Failed to upload track. OK (Code: 200)",
        "Failed to upload track. Forbidden (Code: 403) Request expired",
        "Failed to upload track. Exceeds Max 3 posts per day limit.",
        "Podbean error message: no title",
    };
    for (const std::string& message : messages) {
        EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString(), &m_target, &m_metadata, nullptr));
        EXPECT_EQ(client.GetErrorMessage(), message);
    }
    // These refusals are given through GetErrorMessage and not logged as errors.
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty());
    // The "http" address reached nobody: one storage request per "https" address.
    size_t atStorage = 0;
    for (const std::string& line : m_host->GetRequests())
        atStorage += Logged(line).Get({ "origin" }) == "storage";
    EXPECT_EQ(atStorage, 3u);
}

TEST_F(PodbeanNet, CancelledUploadGivesFalseAndMakesNoEpisode)
{
    Start(Routes(kPresigned, kOk, kOk));
    // Cancels the upload; it works by being alive during UploadTrack and is not passed in.
    RecordingProgress progress(30);
    Podbean client(&m_target);
    EXPECT_FALSE(
        client.UploadTrack(File("a.mp3", 4 * 1024 * 1024), UString(), &m_target, &m_metadata, nullptr));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    // The cut-off storage request may be logged late, hence the wait. Exactly three requests also
    // means that no second token check and no episode followed.
    const std::vector<std::string> lines = m_host->WaitForRequests(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_LT(std::stoull(Logged(lines[2]).Get({ "received" })), 4u * 1024 * 1024);
}
