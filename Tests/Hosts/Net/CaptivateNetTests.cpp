#include "Foundation/Text/TextUtils.h"
#include "Hosts/Captivate.h"
#include "MockHostSupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace HostTest;

namespace {

class CaptivateNet : public HostNetTest {
protected:
    CaptivateNet() : HostNetTest("Captivate") { }
    std::string Stored(const char* key) { return Text(N::Property::ToString(m_target.GetValue(UString(key)))); }
};

std::string Identify(const std::string& path)
{
    FILE* pipe = popen(("identify -format '%wx%h' '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return "(no identify)";
    char line[64] = {};
    const size_t count = fread(line, 1, sizeof line - 1, pipe);
    pclose(pipe);
    return std::string(line, count);
}

const char* const kMedia = R"("POST /shows/s%201/media": [{"status": 201, "json": {"media": {"id": "m-9"}}}])";
const char* const kEpisode = R"("POST /episodes": [{"status": 200, "json": {"success": true}}])";

} // namespace

TEST_F(CaptivateNet, AnEmptyLoginReplyIsReadOnceMoreAfterAPause)
{
    Start(R"("POST /authenticate/token": [{"status": 200, "text": ""}, {"status": 201, "json": {"user": {"token": "tk-1"}}}])");
    Captivate client(&m_target);
    EXPECT_EQ(client.Authenticate(UString("user 1"), UString("key&1")), 200);
    EXPECT_EQ(Pauses(), (std::vector<int> { 600, 1000 }));
    EXPECT_EQ(Secret("AT"), "");
    EXPECT_EQ(client.GetLastStatus(), 200);

    Pauses().clear();
    EXPECT_EQ(client.Authenticate(UString("user 1"), UString("key&1")), 201);
    EXPECT_EQ(Pauses(), (std::vector<int> { 600 }));
    EXPECT_EQ(Secret("AT"), "tk-1");
    EXPECT_EQ(Stored("AT"), TargetSecrets::kSecretMarker);

    const Logged login(m_host->GetRequests().back());
    EXPECT_EQ(login.Parts("name"), (std::vector<std::string> { "username", "token" }));
    EXPECT_EQ(login.Part("username", "text"), "user 1");
    EXPECT_EQ(login.Part("token", "text"), "key&1");
    EXPECT_EQ(login.Get({ "closed" }), "true");
    EXPECT_EQ(login.Header("Content-Length"), login.Get({ "received" }));
    EXPECT_EQ(login.Header("User-Agent"), "Quillstone");
}

TEST_F(CaptivateNet, AStoredTokenIsOnlyTestedAndARefusalMakesTheNextAuthorizeLogIn)
{
    Start(R"("GET /users/u%2F1": [{"status": 200, "text": ""}, {"status": 401, "text": ""}, {"status": 200, "text": ""}],
        "POST /authenticate/token": [{"status": 200, "json": {"user": {"token": "fresh"}}}])");
    Set(m_target, "AT", EncodeStoredValue(UString("old-token")).c_str());
    Captivate client(&m_target);
    EXPECT_EQ(client.Authorize(UString("u/1"), UString("the key")), 200);
    std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    const Logged user(requests[0]);
    EXPECT_EQ(user.Get({ "path" }), "/users/u%2F1");
    EXPECT_EQ(user.Header("Authorization"), "Bearer old-token");
    EXPECT_EQ(user.Header("Content-type"), "application/json");
    EXPECT_EQ(user.Header("User-Agent"), "");
    // The user id, the key and the token are in the secret store; the target keeps markers.
    EXPECT_EQ(Secret("UI"), "u/1");
    EXPECT_EQ(Secret("APK"), "the key");
    EXPECT_EQ(Secret("AT"), "old-token");
    for (const char* key : { "UI", "APK", "AT" })
        EXPECT_EQ(Stored(key), TargetSecrets::kSecretMarker) << key;

    // The token is refused: it is emptied, and the next Authorize logs in first.
    EXPECT_EQ(client.Authorize(UString("u/1"), UString("the key")), 401);
    EXPECT_EQ(Secret("AT"), "");
    EXPECT_EQ(client.Authorize(UString("u/1"), UString("the key")), 200);
    requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(Logged(requests[2]).Get({ "path" }), "/authenticate/token");
    EXPECT_EQ(Logged(requests[2]).Part("token", "text"), "the key");
    EXPECT_EQ(Logged(requests[3]).Header("Authorization"), "Bearer fresh");
    EXPECT_EQ(Secret("AT"), "fresh");
}

TEST_F(CaptivateNet, ShowsBecomeIdAndTitleItems)
{
    Start(R"("GET /users/u1/shows": [{"status": 200, "json": {"shows": [{"id": "a", "title": "One", "extra": 1}, {"id": 7, "title": "Two"}]}}, {"status": 404, "text": ""}])");
    Set(m_target, "UI", "u1");
    Set(m_target, "AT", "tok");
    Captivate client(&m_target);
    N::Property* shows = client.GetShows();
    ASSERT_NE(shows, nullptr);
    EXPECT_EQ(Text(WriteJson(shows)), R"([{"title":"One","id":"a"}, {"title":"Two","id":"7"}])");
    EXPECT_EQ(client.GetLastStatus(), 0);
    const Logged request(m_host->GetRequests().back());
    EXPECT_EQ(request.Header("User-Agent"), "Quillstone");
    EXPECT_EQ(request.Header("Authorization"), "Bearer tok");
    EXPECT_EQ(client.GetShows(), nullptr);
    EXPECT_EQ(client.GetResult(), nullptr);
}

TEST_F(CaptivateNet, WithoutACoverTheMediaAndTheEpisodeAreTheOnlyRequests)
{
    Start(std::string(kMedia) + ", " + kEpisode);
    Set(m_target, "AT", "tok");
    Set(m_target, "Show", "s 1");
    Set(m_metadata, "Subtitle", "Sub");
    Set(m_metadata, "Author", "Ann");
    Set(m_metadata, "Description", "Notes");
    const struct {
        const char* explicitValue;
        const char* draft;
        const char* sentExplicit;
        const char* sentStatus;
    } cases[] = {
        { "Yes", "Yes", "explicit", "Draft" },
        { "No", "", "clean", "(none)" },
        { "Clean", "yes", "clean", "(none)" },
        { "", "No", "(none)", "(none)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.explicitValue);
        Set(m_metadata, "Explicit", c.explicitValue);
        Set(m_target, "Draft", c.draft);
        Pauses().clear();
        const size_t before = m_host->GetRequests().size();
        const std::string path = File("episode.mp3", 100000);
        RecordingProgress progress;
        Captivate client(&m_target);
        ASSERT_TRUE(client.UploadTrack(path, UString("Ep \"1\""), &m_target, &m_metadata, nullptr));
        EXPECT_TRUE(client.GetErrorMessage().empty());
        EXPECT_TRUE(client.GetResultLink().empty());
        EXPECT_EQ(Pauses(), (std::vector<int> { 2000 }));
        EXPECT_EQ(progress.m_messages, (std::vector<wxString> { "Start uploading.", "Uploading episode.mp3 ...", "Creating episode" }));

        const std::vector<std::string> requests = m_host->GetRequests();
        ASSERT_EQ(requests.size(), before + 2);
        const Logged media(requests[before]);
        EXPECT_EQ(media.Get({ "path" }), "/shows/s%201/media");
        EXPECT_EQ(media.Header("Accept"), "*/*");
        EXPECT_EQ(media.Header("Authorization"), "Bearer tok");
        EXPECT_EQ(media.Header("Content-Length"), media.Get({ "received" }));
        // The tail ends with the closing boundary, without a line break after it.
        EXPECT_EQ(media.Get({ "closed" }), "false");
        EXPECT_EQ(media.Parts("name"), (std::vector<std::string> { "file" }));
        EXPECT_EQ(media.Part("file", "type"), "audio/mpeg");
        EXPECT_EQ(media.Part("file", "sha256"), Sha256Hex(ReadWhole(path)));

        const Logged episode(requests[before + 1]);
        EXPECT_EQ(episode.Get({ "path" }), "/episodes");
        EXPECT_EQ(episode.Header("Content-Length"), episode.Get({ "received" }));
        std::vector<std::string> names { "media_id", "shows_id", "title", "itunes_title", "itunes_subtitle", "summary", "author", "shownotes" };
        if (*c.explicitValue)
            names.push_back("explicit");
        if (std::string(c.draft) == "Yes")
            names.push_back("status");
        EXPECT_EQ(episode.Parts("name"), names);
        EXPECT_EQ(episode.Part("media_id", "text"), "m-9");
        EXPECT_EQ(episode.Part("shows_id", "text"), "s 1");
        EXPECT_EQ(episode.Part("itunes_title", "text"), "Ep \"1\"");
        EXPECT_EQ(episode.Part("summary", "text"), "Sub");
        EXPECT_EQ(episode.Part("explicit", "text"), c.sentExplicit);
        EXPECT_EQ(episode.Part("status", "text"), c.sentStatus);
        EXPECT_EQ(episode.Part("episode_art", "text"), "(none)");
    }
}

TEST_F(CaptivateNet, TheCoverGoesUpAtFourteenHundredPixelsAndNamesTheEpisodesArt)
{
    Start(std::string(kMedia) + ", " + kEpisode
        + R"(, "POST /shows/s%201/artwork": [{"status": 200, "json": {"artwork": {"artwork_url": "https://cdn/a.jpg"}}}, {"status": 500, "text": ""}])");
    Set(m_target, "AT", "tok");
    Set(m_target, "Show", "s 1");
    wxImage cover(500, 300);
    cover.SetRGB(wxRect(0, 0, 500, 300), 200, 40, 40);
    RecordingProgress progress;
    Captivate client(&m_target);
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, &cover));
    std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 3u);
    const Logged artwork(requests[1]);
    EXPECT_EQ(artwork.Get({ "path" }), "/shows/s%201/artwork");
    EXPECT_EQ(artwork.Header("Content-Length"), artwork.Get({ "received" }));
    EXPECT_EQ(artwork.Part("file", "filename"), "artwork.jpg");
    EXPECT_EQ(artwork.Part("file", "type"), "image/jpeg");
    EXPECT_EQ(Identify(artwork.Part("file", "saved")), "1400x1400");
    EXPECT_EQ(Logged(requests[2]).Part("episode_art", "text"), "https://cdn/a.jpg");
    EXPECT_NE(std::find(progress.m_messages.begin(), progress.m_messages.end(), "Uploading image"), progress.m_messages.end());

    // A refused artwork leaves the episode without it.
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, &cover));
    requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(Logged(requests[5]).Part("episode_art", "text"), "(none)");
}

TEST_F(CaptivateNet, FailuresGiveTheirMessages)
{
    const struct {
        const char* routes;
        const char* show;
        size_t fileSize;
        const char* message;
        size_t requests;
    } cases[] = {
        { R"("POST /shows/5/media": [{"status": 201, "json": {"media": {"id": 1}}}], "POST /episodes": [{"status": 200, "json": {"success": false, "error": ["Title taken", "Other"]}}])",
            "5", 1000, "Failed to create episode. Captivate error: Title taken", 2 },
        { R"("POST /shows/5/media": [{"status": 201, "json": {"media": {"id": 1}}}], "POST /episodes": [{"status": 200, "json": {"success": "no"}}])",
            "5", 1000, "Failed to create episode. Captivate error: ", 2 },
        { R"("POST /shows/5/media": [{"status": 201, "json": {"media": {"id": 1}}}], "POST /episodes": [{"status": 500, "text": ""}])",
            "5", 1000, "Failed to create episode. Internal Server Error (Code: 500)", 2 },
        { R"("POST /shows/5/media": [{"status": 401, "text": ""}])", "5", 1000, "Failed to upload track. Unauthorized (Code: 401)", 1 },
        { R"("POST /shows/5/media": [{"status": 200, "json": {"media": {}}}])", "5", 1000,
            "Failed to upload track. No media id returned from host.", 1 },
        { R"("POST /shows/5/media": [{"status": 200, "json": {}}])", "", 1000, "Failed to upload track. No show specified.", 0 },
        { R"("POST /shows/5/media": [{"status": 200, "json": {}}])", "5", 99, "", 0 },
    };
    Set(m_target, "AT", "tok");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Start(c.routes);
        Set(m_target, "Show", c.show);
        Captivate client(&m_target);
        EXPECT_FALSE(client.UploadTrack(File("a.mp3", c.fileSize), UString("T"), &m_target, &m_metadata, nullptr));
        EXPECT_EQ(client.GetErrorMessage(), c.message);
        EXPECT_EQ(m_host->GetRequests().size(), c.requests);
    }
}
