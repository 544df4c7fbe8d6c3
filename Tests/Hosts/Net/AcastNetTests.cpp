/*
 * Runs the Acast client against the scripted mock host and judges it by the requests the host
 * logged. A test first calls Start with its routes, which also points the "Acast" settings at that
 * host, then puts key and show on m_target and makes a client. The uploads, the show list and the
 * key check each send a different User-Agent, so the tests compare it per call. Replies in a
 * route's list are used in order, and the tests count on the last one being repeated.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Acast.h"
#include "MockHostSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

class AcastNet : public HostNetTest {
protected:
    AcastNet() : HostNetTest("Acast") { }
};

const char* const kShows = R"("GET /rest/shows": [{"status": 200, "json": [{"showId": "s1", "title": "One"}]}])";

} // namespace

TEST_F(AcastNet, UploadCarriesTheKeyItsOwnAgentAndTheFieldRules)
{
    // The show id "a/b" must travel as one path segment, so its slash arrives as %2F; an unescaped
    // slash would miss this route.
    Start(R"("POST /rest/shows/a%2Fb/episodes": [{"status": 201, "json": {}}])");
    // The key is stored encoded here and as plain text in other tests; the header must carry the
    // readable key in both cases.
    Set(m_target, "Token", EncodeStoredValue(UString("key 1")).c_str());
    Set(m_target, "Show", "a/b");
    Set(m_metadata, "Subtitle", "The subtitle");
    // "(none)" is what Part returns when the request has no such part. Yes is matched with its
    // case: a draft of "yes" is published. The episode number is sent for 7 but left out for 0,
    // -3, "x" and an empty track.
    const struct {
        const char* explicitValue;
        const char* track;
        const char* draft;
        const char* sentExplicit;
        const char* sentNumber;
        const char* sentStatus;
    } cases[] = {
        { "Yes", "7", "Yes", "(none)", "7", "draft" },
        { "No", "0", "yes", "false", "(none)", "published" },
        { "", "", "", "false", "(none)", "published" },
        { "yes", "x", "No", "false", "(none)", "published" },
        { "Yes", "-3", "Yes", "(none)", "(none)", "draft" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.explicitValue) + "/" + c.track + "/" + c.draft);
        Set(m_metadata, "Explicit", c.explicitValue);
        Set(m_metadata, "Track", c.track);
        Set(m_target, "Draft", c.draft);
        const std::string path = File("episode.wav", 70000);
        // The display is not handed to the client, yet it receives the client's messages, so it
        // has to be alive before UploadTrack starts.
        RecordingProgress progress;
        Acast client(&m_target);
        ASSERT_TRUE(client.UploadTrack(path, UString("Given title"), &m_target, &m_metadata));
        EXPECT_TRUE(client.GetErrorMessage().empty());
        EXPECT_TRUE(progress.m_finished);
        // No "Start uploading." step.
        ASSERT_FALSE(progress.m_messages.empty());
        EXPECT_EQ(progress.m_messages[0], "Uploading episode.wav ...");

        // One host serves all the passes and its log keeps growing, so this pass's upload is the
        // last entry.
        const Logged upload(m_host->GetRequests().back());
        EXPECT_EQ(upload.Header("x-api-key"), "key 1");
        EXPECT_EQ(upload.Header("User-Agent"), "Quillstone Tidewater");
        // The length is announced before the body is streamed, so it must equal the bytes the host
        // counted, part headers and closing text included.
        EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));
        EXPECT_EQ(upload.Get({ "closed" }), "true");
        EXPECT_EQ(upload.Part("title", "text"), "Given title");
        EXPECT_EQ(upload.Part("subtitle", "text"), "The subtitle");
        EXPECT_EQ(upload.Part("status", "text"), c.sentStatus);
        EXPECT_EQ(upload.Part("episode_number", "text"), c.sentNumber);
        EXPECT_EQ(upload.Part("explicit", "text"), c.sentExplicit);
        EXPECT_EQ(upload.Part("audio", "filename"), "episode.wav");
        // The type does not follow the file name: a .wav is announced as audio/mpeg too.
        EXPECT_EQ(upload.Part("audio", "type"), "audio/mpeg");
        EXPECT_EQ(upload.Part("audio", "sha256"), Sha256Hex(ReadWhole(path)));
        // The audio part comes after the text fields.
        EXPECT_EQ(upload.Parts("name").back(), "audio");
    }
    // The metadata's title wins; without either, "Untitled".
    Set(m_metadata, "Title", "Meta title");
    Acast client(&m_target);
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString("Given"), &m_target, &m_metadata));
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Part("title", "text"), "Meta title");
    // Null metadata is a valid argument: the title then falls back to the given one, and to
    // "Untitled" when that is empty as well.
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString(), &m_target, nullptr));
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Part("title", "text"), "Untitled");
}

TEST_F(AcastNet, ShowsAreAskedAsOftenAsTheStatusesSay)
{
    // A 400 or 401 is asked again, up to three requests in all, while 500 and 402 end at once. For
    // example 400, 401, 200 gives the list on the third request. Without a key nothing is sent and
    // the status is 401, although the host would have answered 200.
    const struct {
        const char* replies;
        bool withKey;
        size_t requests;
        int status;
        bool list;
    } cases[] = {
        { R"([{"status": 500, "text": ""}])", true, 1, 500, false },
        { R"([{"status": 402, "text": ""}])", true, 1, 402, false },
        { R"([{"status": 401, "text": ""}])", true, 3, 401, false },
        { R"([{"status": 400, "text": ""}, {"status": 401, "text": ""}, {"status": 200, "json": [{"showId": "s1"}]}])", true, 3, 200, true },
        { R"([{"status": 401, "text": ""}, {"status": 200, "json": [{"showId": "s1"}]}])", true, 2, 200, true },
        { R"([{"status": 200, "json": [{"showId": "s1"}]}])", false, 0, 401, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replies);
        // Each case gets a new host with an empty log, so the request count below belongs to this
        // case alone.
        Start(std::string(R"("GET /rest/shows": )") + c.replies);
        // m_target outlives the case, so the key of the case before must be removed explicitly.
        if (c.withKey)
            Set(m_target, "Token", "plain-key");
        else
            Unset(m_target, "Token");
        Acast client(&m_target);
        N::Property* shows = client.GetShows();
        EXPECT_EQ(shows != nullptr, c.list);
        // GetResult must give the very same pointer, which includes null after a failure.
        EXPECT_EQ(client.GetResult(), shows);
        EXPECT_EQ(client.GetLastStatus(), c.status);
        const std::vector<std::string> requests = m_host->GetRequests();
        ASSERT_EQ(requests.size(), c.requests);
        for (const std::string& line : requests) {
            const Logged request(line);
            EXPECT_EQ(request.Get({ "path" }), "/rest/shows");
            EXPECT_EQ(request.Header("x-api-key"), "plain-key");
            // The list request names no agent, unlike the upload and the key check.
            EXPECT_EQ(request.Header("User-Agent"), "");
        }
        if (c.list)
            EXPECT_EQ(Text(WriteJson(shows)), R"([{"showId":"s1"}])");
    }
}

TEST_F(AcastNet, OnlyAKeyAnswered200IsTaken)
{
    // The two GET replies answer the two key checks in turn. The 201 shows that a success status
    // other than 200 does not get a key accepted.
    Start(R"("GET /rest/shows": [{"status": 201, "json": []}, {"status": 200, "json": []}],
        "POST /rest/shows/5/episodes": [{"status": 200, "json": {}}])");
    Set(m_target, "Token", "old-key");
    Set(m_target, "Show", "5");
    // One client is used throughout, because an accepted key lives in the client and a second one
    // would start from the stored "old-key".
    Acast client(&m_target);
    // The check returns its status and leaves the last status alone.
    EXPECT_EQ(client.CheckToken(EncodeStoredValue(UString("new-key"))), 201);
    EXPECT_EQ(client.GetLastStatus(), 0);
    // This upload shows which key is in use after the refused check.
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString("T"), &m_target, &m_metadata));
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Header("x-api-key"), "old-key");

    EXPECT_EQ(client.CheckToken(EncodeStoredValue(UString("new-key"))), 200);
    EXPECT_EQ(client.GetLastStatus(), 200);
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString("T"), &m_target, &m_metadata));
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Header("x-api-key"), "new-key");

    const std::vector<std::string> requests = m_host->GetRequests();
    // Two checks and two uploads, in the order they were called, so the first entry is the refused
    // check.
    ASSERT_EQ(requests.size(), 4u);
    const Logged check(requests[0]);
    EXPECT_EQ(check.Get({ "path" }), "/rest/shows");
    EXPECT_EQ(check.Header("x-api-key"), "new-key");
    EXPECT_EQ(check.Header("User-Agent"), "Quillstone");
    // The accepted key stays in the client: nothing is written back.
    EXPECT_EQ(Secret("Token"), "old-key");
}

TEST_F(AcastNet, RefusalsAndShortFiles)
{
    // A message in the JSON reply is shown as it is. When the reply is not JSON or its message is
    // empty, a text for the status with the code takes its place, as "Internal Server Error (Code:
    // 500)" does for the third case.
    const struct {
        const char* reply;
        const char* message;
    } cases[] = {
        { R"({"status": 422, "json": {"message": "Show is archived"}})", "Failed to upload track. Show is archived" },
        { R"({"status": 422, "text": "<html>no</html>"})", "Failed to upload track. Out of minutes... (Code: 422)" },
        { R"({"status": 500, "json": {"message": ""}})", "Failed to upload track. Internal Server Error (Code: 500)" },
    };
    Set(m_target, "Token", "k");
    Set(m_target, "Show", "5");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Start(std::string(R"("POST /rest/shows/5/episodes": [)") + c.reply + "]");
        RecordingProgress progress;
        Acast client(&m_target);
        EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata));
        EXPECT_EQ(client.GetErrorMessage(), c.message);

        // A file of 99 bytes, or none, fails with no message and no request.
        EXPECT_FALSE(client.UploadTrack(File("b.mp3", 99), UString("T"), &m_target, &m_metadata));
        // TempDir's File only gives a path here; nothing writes this file, so the client meets a
        // missing one.
        EXPECT_FALSE(client.UploadTrack(m_files.File("missing.mp3"), UString("T"), &m_target, &m_metadata));
        // The refusal's message from the first upload must be gone, so a new attempt clears it
        // even when it fails early.
        EXPECT_TRUE(client.GetErrorMessage().empty());
        EXPECT_EQ(m_host->GetRequests().size(), 1u);
    }
}

TEST_F(AcastNet, CancelledUploadEndsWithoutAMessage)
{
    Start(R"("POST /rest/shows/5/episodes": [{"status": 201, "json": {}}])");
    Set(m_target, "Token", "k");
    Set(m_target, "Show", "5");
    // Update answers true nine times and false from the tenth call on; the 2 MB file is there so
    // that the upload is still running by then.
    RecordingProgress progress(10);
    Acast client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 2 * 1024 * 1024), UString("T"), &m_target, &m_metadata));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    // The client returns as soon as it is cancelled, possibly before the host has logged the
    // broken request, so the log is polled for up to about 20 seconds.
    const std::vector<std::string> requests = m_host->WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Logged(requests[0]).Get({ "closed" }), "false");
}
