/*
 * Runs the PodcastCo client against a scripted mock host with an API side and a storage side. An
 * upload tests the token by reading the accounts, creates a media slot, puts the file at the
 * slot's storage address, makes the episode with the media id, and last sends the artwork if there
 * is a cover. The ids in the replies lead to the next addresses, so the scripted routes have to
 * agree with one another. API bodies are JSON and are compared member by member, while storage and
 * artwork bodies are compared by their hash.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/PodcastCo.h"
#include "MockHostSupport.h"
#include "ObjectModel/Data/Json.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

class PodcastCoNet : public HostNetTest {
protected:
    PodcastCoNet()
        : HostNetTest("PodcastCo")
    {
    }
    // The podcast id holds a space on purpose: it has to appear as p%201 in the paths, or the
    // scripted routes are not met.
    void SetUp() override
    {
        HostNetTest::SetUp();
        Set(m_target, "AT", "at-1");
        Set(m_target, "RT", "rt-1");
        Set(m_target, "Podcast", "p 1");
    }
    // Each logged request as "origin METHOD path".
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
    // The JSON body of a logged request, parsed.
    static std::string Member(const std::string& line, const char* name)
    {
        // The reference keeps the parsed tree alive; the value found below points into it and has
        // to be written out before the function returns.
        N::Ref<N::Property> body(ParseJson(UString(Logged(line).Get({ "json" }).c_str())));
        const N::Property* value
            = N::Element::GetValue(dynamic_cast<const N::Element*>(body.get()), UString(name));
        return value ? Text(WriteJson(value)) : "(none)";
    }
};

// Scripts an upload in which every stage before the artwork succeeds. The destination goes inside
// a JSON string, the artwork argument is a complete reply object. The ids "m1" and "e1" come back
// in later requests.
std::string Routes(const char* destination, const char* artwork)
{
    return std::string(R"("GET /accounts": [{"status": 200, "json": {}}],
        "POST /podcasts/p%201/media": [{"status": 201, "json": {"data": {"id": "m1", "destination_url": ")")
        + destination + R"("}}}],
        "STORAGE PUT /bucket/m1.mp3": [{"status": 200, "text": ""}],
        "POST /podcasts/p%201/episodes": [{"status": 201, "json": {"data": {"id": "e1"}}}],
        "PUT /episodes/e1/artwork": [)"
        + artwork + "]";
}

// The encoded slash in the query has to arrive at the storage as it is.
const char* const kStorage = "https://@STORAGE@/bucket/m1.mp3?sig=a%2Fb&x=1";

} // namespace

TEST_F(PodcastCoNet, UploadGoesToTheSlotsStorageThenMakesTheEpisodeAndItsArtwork)
{
    Start(Routes(kStorage, R"({"status": 204, "text": ""})"));
    // Differs from the title passed to UploadTrack, so the test can tell the name of the media
    // from the title of the episode.
    Set(m_metadata, "Title", "Media name");
    Set(m_metadata, "Description", "About");
    Set(m_metadata, "Author", "Ann");
    Set(m_metadata, "Explicit", "Yes");
    // Begins with a digit but is no plain number: the episode gets 3.
    Set(m_metadata, "Track", "3rd");
    const std::string path = File("show.mp3", 1200000);
    wxImage cover(500, 300);
    RecordingProgress progress;
    PodcastCo client(&m_target);
    ASSERT_TRUE(client.UploadTrack(path, UString("Episode title"), &m_target, &m_metadata, &cover));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_TRUE(client.GetResultLink().empty());

    // The whole path is compared, query included, as the presigned part must not change. The
    // artwork comes last because its address needs the episode's id.
    EXPECT_EQ(Requests(),
        (std::vector<std::string> { "api GET /accounts", "api POST /podcasts/p%201/media",
            "storage PUT /bucket/m1.mp3?sig=a%2Fb&x=1", "api POST /podcasts/p%201/episodes",
            "api PUT /episodes/e1/artwork" }));
    const std::vector<std::string> lines = m_host->GetRequests();
    EXPECT_EQ(Member(lines[1], "name"), "\"Media name\"");
    // The slot is asked for as "audio/mp3", but the file itself is sent as "audio/mpeg".
    EXPECT_EQ(Member(lines[1], "content_type"), "\"audio/mp3\"");
    EXPECT_EQ(Logged(lines[1]).Header("Authorization"), "Bearer at-1");

    const Logged storage(lines[2]);
    // The storage is another host, so neither the bearer token nor a cookie may go there.
    EXPECT_EQ(storage.Header("Authorization"), "");
    EXPECT_EQ(storage.Header("Cookie"), "");
    EXPECT_EQ(storage.Header("Content-Type"), "audio/mpeg");
    EXPECT_EQ(storage.Header("User-Agent"), "Quillstone");
    EXPECT_EQ(storage.Get({ "received" }), "1200000");
    EXPECT_EQ(storage.Get({ "sha256" }), Sha256Hex(ReadWhole(path)));

    EXPECT_EQ(Member(lines[3], "title"), "\"Episode title\"");
    // The id from the media reply ties the episode to the stored file.
    EXPECT_EQ(Member(lines[3], "media"), "\"m1\"");
    EXPECT_EQ(Member(lines[3], "description"), "\"About\"");
    EXPECT_EQ(Member(lines[3], "author"), "\"Ann\"");
    EXPECT_EQ(Member(lines[3], "content_rating"), "\"explicit\"");
    EXPECT_EQ(Member(lines[3], "number"), "3");

    const Logged artwork(lines[4]);
    EXPECT_EQ(artwork.Header("Content-Type"), "image/jpeg");
    // The expected bytes come from the client's own MakeJpeg, so this shows that its result is
    // sent unchanged, not what size it has.
    EXPECT_EQ(artwork.Get({ "sha256" }), Sha256Hex(HostClient::MakeJpeg(&cover, -1400)));
    EXPECT_EQ(Pauses(), (std::vector<int> { 4000, 4000 }));
    // "Start uploading." stays until the first rate message, then "Creating podcast.".
    ASSERT_GE(progress.m_messages.size(), 3u);
    EXPECT_EQ(progress.m_messages[0], "Start uploading.");
    EXPECT_TRUE(progress.m_messages[1].Matches("Uploading: show.mp3 ... (* kb/s)")) << progress.m_messages[1];
    EXPECT_EQ(progress.m_messages.back(), "Creating podcast.");
}

TEST_F(PodcastCoNet, EpisodeFieldsAndTheArtworksOutcomes)
{
    // A 201 is a success for the other creating steps, but the artwork step takes it as a failure.
    Start(Routes(kStorage, R"({"status": 201, "text": ""})"));
    const struct {
        const char* explicitValue;
        const char* track;
        bool cover;
        const char* rating;
        const char* number;
        const char* message;
        size_t requests;
    } cases[] = {
        { "yes", "", false, "\"clean\"", "(none)", "", 4 },
        { "Yes", "0", true, "\"explicit\"", "(none)", "Failed to upload track. (Code: 201)", 5 },
        { "", "abc", false, "\"clean\"", "(none)", "", 4 },
        { "No", "12", false, "\"clean\"", "12", "", 4 },
    };
    wxImage cover(40, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        Set(m_metadata, "Explicit", c.explicitValue);
        Set(m_metadata, "Track", c.track);
        // One host serves all rows, so the requests of a row are counted from here.
        const size_t before = m_host->GetRequests().size();
        PodcastCo client(&m_target);
        ASSERT_TRUE(client.UploadTrack(
            File("Show.2024.mp3", 100), UString("T"), &m_target, &m_metadata, c.cover ? &cover : nullptr));
        EXPECT_EQ(client.GetErrorMessage(), c.message);
        const std::vector<std::string> lines = m_host->GetRequests();
        ASSERT_EQ(lines.size(), before + c.requests);
        // Without a "Title" the media takes the file name less its last extension. Offset 1 is the
        // media slot and offset 3 the episode, after the accounts check and around the storage
        // request.
        EXPECT_EQ(Member(lines[before + 1], "name"), "\"Show.2024\"");
        EXPECT_EQ(Member(lines[before + 3], "content_rating"), c.rating);
        EXPECT_EQ(Member(lines[before + 3], "number"), c.number);
    }
}

TEST_F(PodcastCoNet, StorageAddressesOtherThanHttpsAndRefusalsSendNothingFurther)
{
    // Same address as usual but with "http", so the slot is created and then nothing is sent to
    // the storage.
    Start(Routes("http://@STORAGE@/bucket/m1.mp3", R"({"status": 204, "text": ""})"));
    PodcastCo client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
    // This ending is silent: false, and no message.
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_EQ(
        Requests(), (std::vector<std::string> { "api GET /accounts", "api POST /podcasts/p%201/media" }));

    // A short file: nothing after the token check.
    EXPECT_FALSE(client.UploadTrack(File("short.mp3", 99), UString("T"), &m_target, &m_metadata, nullptr));
    // Two requests from the first upload and one token check from this one.
    EXPECT_EQ(m_host->GetRequests().size(), 3u);
}

TEST_F(PodcastCoNet, RefusedStagesGiveTheirMessages)
{
    // Three uploads: the first is refused by the storage, the second and third pass it and are
    // refused at the episode, once with a "detail" and once without.
    Start(R"("GET /accounts": [{"status": 200, "json": {}}],
        "POST /podcasts/p%201/media": [{"status": 201, "json": {"data": {"id": "m1", "destination_url": "https://@STORAGE@/bucket/m1.mp3"}}}],
        "STORAGE PUT /bucket/m1.mp3": [{"status": 403, "text": "denied"}, {"status": 200, "text": ""}],
        "POST /podcasts/p%201/episodes": [{"status": 400, "json": {"detail": "Title taken"}}, {"status": 500, "json": {}}])");
    PodcastCo client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
    EXPECT_EQ(client.GetErrorMessage(), "Failed to upload track. Forbidden (Code: 403)");
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
    // A "detail" from the host is preferred; when there is none, as in the next upload, the status
    // text is used.
    EXPECT_EQ(client.GetErrorMessage(), "PodcastCo error message: Title taken");
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
    EXPECT_EQ(client.GetErrorMessage(), "Failed to upload track. Internal Server Error (Code: 500)");
}

TEST_F(PodcastCoNet, CancelledUploadGivesFalseAndMakesNoEpisode)
{
    Start(Routes(kStorage, R"({"status": 204, "text": ""})"));
    // Has to be alive during the upload to cancel it; the client is not given it.
    RecordingProgress progress(30);
    PodcastCo client(&m_target);
    EXPECT_FALSE(
        client.UploadTrack(File("a.mp3", 4 * 1024 * 1024), UString("T"), &m_target, &m_metadata, nullptr));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    // The host may log the interrupted request late, so the test waits for the third.
    const std::vector<std::string> lines = m_host->WaitForRequests(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_LT(std::stoull(Logged(lines[2]).Get({ "received" })), 4u * 1024 * 1024);
    // The storage request is the last one, so a cancelled upload leaves a media slot but no
    // episode.
    EXPECT_EQ(Requests().back(), "storage PUT /bucket/m1.mp3?sig=a%2Fb&x=1");
}

TEST_F(PodcastCoNet, TokensAuthorizationAndThePodcastList)
{
    // The first token reply refuses the code exchange, the second grants the refresh. The accounts
    // reply serves both the sign-in check and the list of podcasts.
    Start(
        R"("POST /oauth/v2/token": [{"status": 403, "text": ""}, {"status": 200, "json": {"access_token": "a2", "refresh_token": "r2"}}],
        "GET /accounts": [{"status": 200, "json": {"data": [{"podcasts": [{"podcast": "p1"}, {"podcast": ""}]},
            {"podcasts": [{"podcast": "p2"}, {"podcast": "p3"}]}]}}],
        "GET /podcasts/p1": [{"status": 200, "json": {"data": {"title": "One"}}}],
        "GET /podcasts/p2": [{"status": 404, "text": ""}],
        "GET /podcasts/p3": [{"status": 200, "json": {"data": {"title": "Three"}}}])");
    Unset(m_target, "AT");
    PodcastCo client(&m_target);
    // The 400 comes from the client itself, as there is no token to send.
    EXPECT_EQ(client.GetAccounts(), 400);
    EXPECT_TRUE(m_host->GetRequests().empty());

    // A refused exchange says "Auth error" and empties "AT" (403); the stored refresh token then
    // signs in, and the accounts are tested again.
    Set(m_target, "AT", "old");
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?code=k1&state=s9")), 200);
    // The message of the refused exchange stays, although the sign-in succeeded in the end with
    // 200.
    EXPECT_EQ(client.GetErrorMessage(), "Auth error");
    EXPECT_EQ(Requests(),
        (std::vector<std::string> {
            "api POST /oauth/v2/token", "api POST /oauth/v2/token", "api GET /accounts" }));
    const std::vector<std::string> lines = m_host->GetRequests();
    EXPECT_EQ(Member(lines[0], "grant_type"), "\"authorization_code\"");
    EXPECT_EQ(Member(lines[0], "code"), "\"k1\"");
    // In a JSON body the secret goes as it is; the "&" and "=" need no percent-encoding as they
    // would in a form.
    EXPECT_EQ(Member(lines[0], "client_secret"), "\"s3cret&x=y\"");
    EXPECT_EQ(Member(lines[0], "redirect_uri"), "\"https://127.0.0.1/oauth?x=1\"");
    EXPECT_EQ(Member(lines[1], "grant_type"), "\"refresh_token\"");
    EXPECT_EQ(Member(lines[1], "refresh_token"), "\"rt-1\"");
    EXPECT_EQ(Secret("AT"), "a2");
    EXPECT_EQ(Secret("RT"), "r2");

    // Podcasts without an id or a title are left out.
    auto* podcasts = dynamic_cast<N::Collection*>(client.GetPodcasts());
    ASSERT_NE(podcasts, nullptr);
    EXPECT_EQ(Text(WriteJson(podcasts)).find("p2"), std::string::npos);
    ASSERT_EQ(podcasts->GetCount(), 2u);
    EXPECT_EQ(Text(N::Property::ToString(
                  N::Element::GetValue(dynamic_cast<N::Element*>(podcasts->Item(1)), UString("title")))),
        "Three");
}
