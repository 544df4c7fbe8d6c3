#include "Foundation/Text/TextUtils.h"
#include "Hosts/Buzzsprout.h"
#include "MockHostSupport.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace HostTest;

namespace {

class BuzzsproutNet : public HostNetTest {
protected:
    BuzzsproutNet() : HostNetTest("Buzzsprout") { }
};

// The size "<width>x<height>" of an image file, as ImageMagick's identify reads it.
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

wxImage MakeCover(int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRGB(x, y, (unsigned char)(x * 255 / width), (unsigned char)(y * 255 / height), 90);
    return image;
}

} // namespace

TEST_F(BuzzsproutNet, UploadSendsTheFieldsTheFileAndTheArtworkInOrder)
{
    Start(R"("POST /api/12%2F3/episodes.json": [{"status": 201, "text": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><track><permalink-url>https://host/e/9</permalink-url></track>"}])");
    Set(m_target, "Token", EncodeStoredValue(UString("tok&1")).c_str());
    Set(m_target, "PodcastId", "12/3");
    Set(m_metadata, "Author", "The Author");
    Set(m_metadata, "Description", "About it");
    Set(m_metadata, "Explicit", "Yes");
    Set(m_metadata, "Track", "4");
    Set(m_metadata, "Keywords", "news, long talk ,,x");
    const struct {
        int width, height;
        const char* sent;
    } covers[] = { { 1000, 700, "600x600" }, { 400, 300, "300x300" } };
    for (const auto& cover : covers) {
        SCOPED_TRACE(cover.sent);
        const wxImage image = MakeCover(cover.width, cover.height);
        const std::string path = File("episode.mp3", 300000);
        RecordingProgress progress;
        Buzzsprout client(&m_target);
        ASSERT_TRUE(client.UploadTrack(path, UString("Given"), &m_target, &m_metadata, &image));
        EXPECT_TRUE(client.GetErrorMessage().empty());
        EXPECT_EQ(client.GetResultLink(), "https://host/e/9");
        EXPECT_TRUE(progress.m_finished);

        const Logged upload(m_host->GetRequests().back());
        EXPECT_EQ(upload.Header("Authorization"), "Bearer tok&1");
        EXPECT_EQ(upload.Header("User-Agent"), "Quillstone");
        EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));
        EXPECT_EQ(upload.Get({ "closed" }), "true");
        EXPECT_EQ(upload.Parts("name"),
            (std::vector<std::string> { "title", "artist", "description", "explicit", "episode_number",
                "email_user_after_audio_processed", "tags", "audio_file", "artwork_file" }));
        EXPECT_EQ(upload.Part("title", "text"), "Given");
        EXPECT_EQ(upload.Part("explicit", "text"), "true");
        EXPECT_EQ(upload.Part("episode_number", "text"), "4");
        EXPECT_EQ(upload.Part("email_user_after_audio_processed", "text"), "false");
        EXPECT_EQ(upload.Part("tags", "text"), "news \"long talk\"  x");
        EXPECT_EQ(upload.Part("audio_file", "type"), "audio/mpeg");
        EXPECT_EQ(upload.Part("audio_file", "sha256"), Sha256Hex(ReadWhole(path)));
        EXPECT_EQ(upload.Part("artwork_file", "filename"), "filename");
        EXPECT_EQ(upload.Part("artwork_file", "type"), "image/jpeg");
        EXPECT_EQ(Identify(upload.Part("artwork_file", "saved")), cover.sent);
    }
}

TEST_F(BuzzsproutNet, WithoutMetadataOnlyTheTitleIsSentAndFieldRulesHold)
{
    Start(R"("POST /api/7/episodes.json": [{"status": 200, "json": {"id": 1}}])");
    Set(m_target, "Token", "plain-token");
    Set(m_target, "PodcastId", "7");
    Buzzsprout client(&m_target);
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString(), &m_target, nullptr, nullptr));
    Logged upload(m_host->GetRequests().back());
    EXPECT_EQ(upload.Parts("name"), (std::vector<std::string> { "title", "audio_file" }));
    EXPECT_EQ(upload.Part("title", "text"), "Untitled");
    EXPECT_EQ(upload.Header("Authorization"), "Bearer plain-token");
    EXPECT_TRUE(client.GetResultLink().empty());

    // "Track" 0 or no number: no episode number; an empty "Explicit" is "false"; no keywords, no tags.
    for (const char* track : { "0", "seven" }) {
        Set(m_metadata, "Track", track);
        ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString("T"), &m_target, &m_metadata, nullptr));
        upload = Logged(m_host->GetRequests().back());
        EXPECT_EQ(upload.Parts("name"),
            (std::vector<std::string> { "title", "explicit", "email_user_after_audio_processed", "audio_file" }));
        EXPECT_EQ(upload.Part("explicit", "text"), "false");
    }
}

TEST_F(BuzzsproutNet, RefusalsGiveTheFieldErrorOrTheStatusAndLogTheXmlErrors)
{
    const struct {
        const char* reply;
        const char* message;
        std::vector<std::string> warnings;
    } cases[] = {
        { R"({"status": 422, "json": {"audio_file": ["is too big"]}})", "Failed to upload track. audio_file is too big", {} },
        { R"({"status": 422, "text": "<?xml version=\"1.0\"?><errors><error>Bad title</error><error>Bad file</error></errors>"})",
            "Failed to upload track. Out of minutes... (Code: 422)", { "Bad title", "Bad file" } },
        { R"({"status": 500, "text": "<html>oops</html>"})", "Failed to upload track. Internal Server Error (Code: 500)", {} },
    };
    Set(m_target, "Token", "t");
    Set(m_target, "PodcastId", "7");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Start(std::string(R"("POST /api/7/episodes.json": [)") + c.reply + "]");
        LogCapture log;
        Buzzsprout client(&m_target);
        EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
        EXPECT_EQ(client.GetErrorMessage(), c.message);
        EXPECT_EQ(log.Texts(wxLOG_Warning), c.warnings);
        EXPECT_FALSE(client.UploadTrack(File("b.mp3", 99), UString("T"), &m_target, &m_metadata, nullptr));
        EXPECT_TRUE(client.GetErrorMessage().empty());
        EXPECT_EQ(m_host->GetRequests().size(), 1u);
    }
}

TEST_F(BuzzsproutNet, OnlyATestAnswered200AdoptsTokenAndPodcast)
{
    Start(R"("GET /api/new%20id/episodes.json": [{"status": 201, "json": []}, {"status": 200, "json": []}],
        "POST /api/old/episodes.json": [{"status": 201, "json": {}}],
        "POST /api/new%20id/episodes.json": [{"status": 201, "json": {}}])");
    Set(m_target, "Token", "old-token");
    Set(m_target, "PodcastId", "old");
    Buzzsprout client(&m_target);
    EXPECT_EQ(client.GetEpisodes(EncodeStoredValue(UString("new-token")), UString("new id")), 201);
    EXPECT_EQ(client.GetLastStatus(), 0);
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString("T"), &m_target, nullptr, nullptr));
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Header("Authorization"), "Bearer old-token");

    EXPECT_EQ(client.GetEpisodes(EncodeStoredValue(UString("new-token")), UString("new id")), 200);
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString("T"), &m_target, nullptr, nullptr));
    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 4u);
    const Logged test(requests[0]);
    EXPECT_EQ(test.Header("Authorization"), "Bearer new-token");
    EXPECT_EQ(test.Header("User-Agent"), "Quillstone");
    const Logged upload(requests[3]);
    EXPECT_EQ(upload.Get({ "path" }), "/api/new%20id/episodes.json");
    EXPECT_EQ(upload.Header("Authorization"), "Bearer new-token");
    // Nothing is written back to the target.
    EXPECT_EQ(Secret("Token"), "old-token");
    EXPECT_EQ(Text(N::Property::ToString(m_target.GetValue(UString("PodcastId")))), "old");
}
