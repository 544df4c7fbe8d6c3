/*
 * Runs a Podigee client against a mock host and checks what it sent, what it returned and which
 * tokens it kept. A test scripts replies by method and path, which are used up in order, and fills
 * the target and metadata elements before it calls the client. The host logs requests in order of
 * arrival, and the fixture cuts them down to short strings or picks out one JSON member. An upload
 * talks to two origins, the API and the storage, so many checks are about which of them got what.
 */
#include "AudioFiles/Markers/Markers.h"
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Podigee.h"
#include "MockHostSupport.h"
#include "ObjectModel/Data/Json.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

class PodigeeNet : public HostNetTest {
protected:
    PodigeeNet()
        : HostNetTest("Podigee")
    {
    }
    // The base call comes first, since the endpoint cannot be asked for before m_host exists.
    // Server then leads the client's API calls to the mock.
    void Start(const std::string& routes)
    {
        HostNetTest::Start(routes);
        Set(m_target, "Server", m_host->GetEndpoint().c_str());
        Set(m_target, "AT", "at-1");
        Set(m_target, "Podcast", "42");
    }
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_host->GetRequests()) {
            const Logged request(line);
            lines.push_back(
                request.Get({ "origin" }) + " " + request.Get({ "method" }) + " " + request.Get({ "path" }));
        }
        return lines;
    }
    // Gives the member written back as JSON, so text keeps its quotes and a number has none. An
    // absent member gives (none). The value points into the parsed tree, which body keeps alive
    // until the text is made.
    static std::string Member(const std::string& line, const char* name)
    {
        N::Ref<N::Property> body(ParseJson(UString(Logged(line).Get({ "json" }).c_str())));
        const N::Property* value
            = N::Element::GetValue(dynamic_cast<const N::Element*>(body.get()), UString(name));
        return value ? Text(WriteJson(value)) : "(none)";
    }
};

// The upload slots name the storage origin with JSON escapes in the address.
std::string Routes(const char* episodes, const char* created)
{
    return std::string(R"("GET /api/v1/episodes": [)") + episodes + R"(],
        "POST /api/v1/episodes": [)"
        + created + R"(],
        "POST /api/v1/uploads": [{"status": 200, "text": "{\"upload_url\": \"https:\\/\\/@STORAGE@\\/uploads\\/img?sig=a\\u0026b=1\", \"content_type\": \"image\\/png\", \"file_url\": \"https:\\/\\/cdn.test\\/img.png\"}"},
            {"status": 201, "text": "{\"upload_url\": \"https:\\/\\/@STORAGE@\\/uploads\\/audio?sig=c\\u0026d=2\", \"content_type\": \"audio\\/mpeg\", \"file_url\": \"https:\\/\\/cdn.test\\/audio.mp3\"}"}],
        "STORAGE PUT /uploads/img": [{"status": 200, "text": ""}],
        "STORAGE PUT /uploads/audio": [{"status": 200, "text": ""}],
        "POST /api/v1/productions": [{"status": 201, "json": {}}])";
}

} // namespace

TEST_F(PodigeeNet, UploadStoresCoverAndAudioAndJoinsThemToANewEpisode)
{
    Start(Routes(R"({"status": 200, "json": [{"id": 5, "title": "Older"}]})",
        R"({"status": 200, "json": {"id": 77, "title": "x"}})"));
    Set(m_metadata, "Title", "Morning");
    Set(m_metadata, "Subtitle", "Sub");
    Set(m_metadata, "Description", "About");
    Set(m_metadata, "Author", "Ann");
    // The entry of blanks is skipped and b loses its blanks. The expected list ends at the entry
    // with nothing between its commas, so c is not in it.
    Set(m_metadata, "Keywords", " , a, b ,,c");
    Markers markers;
    // 3723000 ms is 1 h, 2 min and 3 s, hence 01:02:03. 360000000 ms is 100 hours, which has to
    // come out as 99:00:00. The marker added with false must stay out of the chapter marks.
    markers.Add(3723000, -1, "One", true);
    markers.Add(4000, -1, "Not a chapter", false);
    markers.Add(360000000, -1, "Late", true);
    const std::string path = File("Café Ünder.mp3", 70000);
    wxImage cover(30, 20);
    Podigee client(&m_target);
    ASSERT_TRUE(client.UploadTrack(
        path, UString("ignored"), &m_target, &m_metadata, HostClient::CopyChapters(&markers), &cover));
    EXPECT_TRUE(client.GetErrorMessage().empty());

    // The order follows from what later calls carry: the cover's address goes into the new
    // episode, and the production needs both the episode's id and the audio's address.
    EXPECT_EQ(Requests(),
        (std::vector<std::string> { "api POST /api/v1/uploads?filename=image.png",
            "storage PUT /uploads/img?sig=a&b=1", "api GET /api/v1/episodes", "api POST /api/v1/episodes",
            "api POST /api/v1/uploads?filename=Caf_nder.mp3", "storage PUT /uploads/audio?sig=c&d=2",
            "api POST /api/v1/productions" }));
    const std::vector<std::string> lines = m_host->GetRequests();
    ASSERT_EQ(lines.size(), 7u);
    // The bearer token is for the API alone. A storage request must carry no Authorization header,
    // as its address brings its own sig value.
    for (const std::string& line : lines) {
        const Logged request(line);
        EXPECT_EQ(request.Header("User-Agent"), "");
        EXPECT_EQ(
            request.Header("Authorization"), request.Get({ "origin" }) == "storage" ? "" : "Bearer at-1");
    }
    EXPECT_EQ(Logged(lines[1]).Header("Content-Type"), "image/png");
    EXPECT_EQ(Logged(lines[2]).Get({ "json" }), R"({"podcast_id":"42"})");
    EXPECT_EQ(Member(lines[3], "title"), "\"Morning\"");
    EXPECT_NE(Logged(lines[3]).Get({ "json" }).find(R"("keywords":["a","b"])"), std::string::npos)
        << Logged(lines[3]).Get({ "json" });
    EXPECT_EQ(Member(lines[3], "chapter_marks"),
        R"([{"start_time":"01:02:03","title":"One"}, {"start_time":"99:00:00","title":"Late"}])");
    EXPECT_EQ(Member(lines[3], "authors"), "\"Ann\"");
    EXPECT_EQ(Member(lines[3], "cover_image"), "\"https://cdn.test/img.png\"");
    const Logged audio(lines[5]);
    EXPECT_EQ(audio.Header("Content-Type"), "audio/mpeg");
    EXPECT_EQ(audio.Get({ "sha256" }), Sha256Hex(ReadWhole(path)));
    // 77 is the id from the reply to the creation, not the 5 of the listed episode, whose title
    // differs.
    EXPECT_EQ(Member(lines[6], "episode_id"), "77");
    EXPECT_EQ(Member(lines[6], "files"), R"([{"url":"https://cdn.test/audio.mp3"}])");
}

TEST_F(PodigeeNet, AnEpisodeOfTheSameTitleIsReusedAndRefusalsFail)
{
    Start(Routes(
        R"({"status": 200, "json": [{"id": 5, "title": "Older"}, {"id": 9, "title": "Morning"}]}, {"status": 201, "json": []})",
        R"({"status": 200, "json": {}})"));
    Set(m_metadata, "Title", "Morning");
    Podigee client(&m_target);
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 1000), UString(), &m_target, &m_metadata, {}, nullptr));
    std::vector<std::string> requests = Requests();
    // Search, upload slot, storage and production make four: there is no cover and no episode is
    // created. The test must stop here on another count, since index 3 is read below.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "api GET /api/v1/episodes");
    EXPECT_EQ(Member(m_host->GetRequests()[3], "episode_id"), "9");

    // A search answered with 201 fails the run with no message and sends nothing more.
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString(), &m_target, &m_metadata, {}, nullptr));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_EQ(Requests().size(), 5u);
    // 99 bytes are too few for an upload, and the count stays at 5, so not even the search is
    // sent.
    EXPECT_FALSE(client.UploadTrack(File("short.mp3", 99), UString(), &m_target, &m_metadata, {}, nullptr));
    EXPECT_EQ(Requests().size(), 5u);
}

TEST_F(PodigeeNet, AStorageAddressOtherThanHttpsReachesNobody)
{
    Start(R"("GET /api/v1/episodes": [{"status": 200, "json": [{"id": 9, "title": "a"}]}],
        "POST /api/v1/uploads": [{"status": 200, "json": {"upload_url": "http://@STORAGE@/uploads/audio", "content_type": "audio/mpeg", "file_url": "https://cdn.test/a"}}])");
    Podigee client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString(), &m_target, &m_metadata, {}, nullptr));
    for (const std::string& request : Requests())
        EXPECT_EQ(request.rfind("api ", 0), 0u) << request;
}

TEST_F(PodigeeNet, CancelledUploadGivesFalseWithoutAMessage)
{
    Start(Routes(R"({"status": 200, "json": [{"id": 9, "title": "a"}]})", R"({"status": 200, "json": {}})"));
    // The progress is not passed to the client, so it has to exist before the upload starts. It
    // cancels at step 30, which falls inside the transfer of a 4 MiB file.
    RecordingProgress progress(30);
    Podigee client(&m_target);
    EXPECT_FALSE(
        client.UploadTrack(File("a.mp3", 4 * 1024 * 1024), UString(), &m_target, &m_metadata, {}, nullptr));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    for (const std::string& request : Requests())
        EXPECT_EQ(request.find("productions"), std::string::npos);
}

TEST_F(PodigeeNet, TheCodeGoesInTheFormAndTheTokenCheckKeepsThePodcasts)
{
    Start(
        R"("POST /oauth/token": [{"status": 200, "json": {"access_token": "pg-1"}}, {"status": 401, "text": ""}],
        "GET /api/v1/podcasts": [{"status": 200, "json": [{"id": 3, "title": "Three"}, {"id": "x4", "title": "Four"}]}, {"status": 500, "text": ""}])");
    Podigee client(&m_target);
    // The code is decoded from the redirect address and encoded again for the form: k%261 is read
    // as k&1, and a bare & would split the field.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?code=k%261&state=s")), 200);
    const Logged token(m_host->GetRequests()[0]);
    EXPECT_EQ(token.Get({ "path" }), "/oauth/token");
    EXPECT_EQ(token.Get({ "form" }),
        "client_id=client-1&client_secret=s3cret%26x%3Dy&code=k%261&grant_type=authorization_code"
        "&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1");
    EXPECT_EQ(Secret("AT"), "pg-1");
    // The list comes from the kept reply: no request.
    auto* podcasts = dynamic_cast<N::Collection*>(client.GetPodcasts());
    ASSERT_NE(podcasts, nullptr);
    EXPECT_EQ(Text(WriteJson(podcasts)).find("\"id\":3"), Text(WriteJson(podcasts)).find("\"id\":3"));
    EXPECT_NE(Text(WriteJson(podcasts)).find("\"id\":3"), std::string::npos);
    EXPECT_NE(Text(WriteJson(podcasts)).find("\"id\":\"x4\""), std::string::npos);
    EXPECT_EQ(m_host->GetRequests().size(), 2u);
    // A refused exchange empties "AT" and is returned at once.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=s&code=k2")), 401);
    EXPECT_EQ(Secret("AT"), "");
    // One more request and not two: after the 401 the podcasts are not asked for, so the scripted
    // 500 stays unused.
    EXPECT_EQ(m_host->GetRequests().size(), 3u);
}

TEST(PodigeeNames, SafeFileNames)
{
    // In the first row é, the space and Ü together shrink to one underscore. A space is not barred
    // as such, since the one before b stays. At the end of a name the é goes without a
    // replacement, and the space before it goes too.
    const std::pair<const char*, const char*> cases[] = {
        { "Café Ünder.mp3", "Caf_nder.mp3" },
        { "plain.mp3", "plain.mp3" },
        { "a __ b_.mp3", "a_ b_.mp3" },
        { "ends é", "ends" },
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(Text(Podigee::SafeFileName(wxString::FromUTF8(name))), safe) << name;
}
