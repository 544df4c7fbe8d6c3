/*
 * Checks a SoundCloud client against a mock host: the multipart upload part by part, the reading
 * of replies, and the granting, refreshing and dropping of tokens. Replies are scripted by method
 * and path and taken in order, and a lone entry answers as often as it is asked. The tests put
 * tokens and options into the target element, call the client, then read the host's log and the
 * target back. Later steps build on replies and tokens left by earlier ones, so calls within such
 * a test cannot change places.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/SoundCloud.h"
#include "MockHostSupport.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace HostTest;

namespace {

class SoundCloudNet : public HostNetTest {
protected:
    SoundCloudNet()
        : HostNetTest("SoundCloud")
    {
    }
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const std::string& line : m_host->GetRequests())
            paths.push_back(Logged(line).Get({ "method" }) + " " + Logged(line).Get({ "path" }));
        return paths;
    }
};

// The size "<width>x<height>" and format of an image file, as ImageMagick's identify reads it.
std::string Identify(const std::string& path)
{
    // The shell starts even where identify is missing, so that case gives an empty string and not
    // (no identify); the comparison fails either way. The single quotes let the path hold spaces.
    FILE* pipe = popen(("identify -format '%wx%h %m' '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return "(no identify)";
    // One byte less than the buffer is read, and the count sets the length of the string. The
    // result is compared exactly, so the format asks for no newline.
    char line[64] = {};
    const size_t count = fread(line, 1, sizeof line - 1, pipe);
    pclose(pipe);
    return std::string(line, count);
}

// An empty errors list is a plain success, and the permalink becomes the result link. FieldRules
// uploads four times against this one entry.
const char* const kTrack
    = R"("POST /tracks": [{"status": 201, "json": {"errors": [], "permalink_url": "https://example.test/t/1"}}])";

} // namespace

TEST_F(SoundCloudNet, UploadSendsTheFieldsInOrderThenTheAudioThenTheArtwork)
{
    Start(kTrack);
    Set(m_target, "SCAT", "at-1");
    Set(m_target, "Sharing", "Public");
    Set(m_target, "Downloadable", "Yes");
    Set(m_target, "License", "cc-by");
    Set(m_metadata, "Title", "From metadata");
    Set(m_metadata, "Description", "About it");
    Set(m_metadata, "Genre", "Talk");
    Set(m_metadata, "RefrerenceID", "REF-7");
    // Twelve characters without dashes are split 2-3-2-5, which gives US-RC1-76-07839.
    Set(m_metadata, "Identifier", "USRC17607839");
    Set(m_metadata, "TrackType", "podcast");
    // Tags are joined by spaces, so one that holds a space itself is put in quotes: jazz "live
    // music" talk. The empty entry leaves no trace here.
    Set(m_metadata, "Keywords", "jazz, live music,,talk");
    // The date is trimmed and split into three fields without leading zeros, so 05 goes out as 5.
    Set(m_metadata, "Date", " 2023-05-17 ");
    const std::string path = File("show.mp3", 300000);
    // Neither side is 300 and the shape is not square, so the 300x300 found below shows that the
    // cover was resized and not sent as it is.
    wxImage cover(400, 600);
    cover.SetRGB(wxRect(0, 0, 400, 600), 200, 30, 30);
    RecordingProgress progress;

    SoundCloud client(&m_target);
    // The title in the metadata wins over the Session given here.
    ASSERT_TRUE(client.UploadTrack(path, UString("Session"), &m_target, &m_metadata, &cover));
    EXPECT_EQ(client.GetResultLink(), "https://example.test/t/1");
    EXPECT_TRUE(progress.m_finished);

    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    const Logged upload(requests[0]);
    EXPECT_EQ(upload.Get({ "path" }), "/tracks?consumer_key=client-1");
    EXPECT_EQ(upload.Header("Authorization"), "OAuth at-1");
    EXPECT_EQ(upload.Header("User-Agent"), "Quillstone");
    // The length is announced before the body goes out, so it has to equal the bytes the host
    // counted, cover included.
    EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));
    EXPECT_EQ(upload.Get({ "closed" }), "true");
    // The names are compared in order: text fields, then the audio, then the artwork. The
    // cancelled upload further down relies on the artwork coming last.
    EXPECT_EQ(upload.Parts("name"),
        (std::vector<std::string> { "track[title]", "track[description]", "track[genre]", "track[release]",
            "track[isrc]", "track[track_type]", "track[tag_list]", "track[release_year]",
            "track[release_month]", "track[release_day]", "track[sharing]", "track[downloadable]",
            "track[license]", "track[asset_data]", "track[artwork_data]" }));
    EXPECT_EQ(upload.Part("track[title]", "text"), "From metadata");
    EXPECT_EQ(upload.Part("track[release]", "text"), "REF-7");
    EXPECT_EQ(upload.Part("track[isrc]", "text"), "US-RC1-76-07839");
    EXPECT_EQ(upload.Part("track[tag_list]", "text"), "jazz \"live music\" talk");
    EXPECT_EQ(upload.Part("track[release_year]", "text"), "2023");
    EXPECT_EQ(upload.Part("track[release_month]", "text"), "5");
    EXPECT_EQ(upload.Part("track[release_day]", "text"), "17");
    EXPECT_EQ(upload.Part("track[sharing]", "text"), "public");
    EXPECT_EQ(upload.Part("track[downloadable]", "text"), "true");
    EXPECT_EQ(upload.Part("track[license]", "text"), "cc-by");
    EXPECT_EQ(upload.Part("track[asset_data]", "filename"), "show.mp3");
    EXPECT_EQ(upload.Part("track[asset_data]", "sha256"), Sha256Hex(ReadWhole(path)));
    EXPECT_EQ(upload.Part("track[artwork_data]", "filename"), "track.jpg");
    EXPECT_EQ(upload.Part("track[artwork_data]", "type"), "application/octet-stream");
    // The host saved this part to a file, so size and format are read from the picture itself and
    // not taken from its name.
    EXPECT_EQ(Identify(upload.Part("track[artwork_data]", "saved")), "300x300 JPEG");
}

TEST_F(SoundCloudNet, FieldRules)
{
    Start(kTrack);
    Set(m_target, "SCAT", "t");
    // In the first row lower-case public and yes do not count, ABC is too short for an ISRC, the
    // blank entry leaves two spaces between a and b, and 2024 gives a year alone. In the second a
    // code that has its dashes passes unchanged. In the third eleven characters give no ISRC, bare
    // commas give no tags, and 2021-12 gives day 1.
    const struct {
        const char* sharing;
        const char* downloadable;
        const char* identifier;
        const char* keywords;
        const char* date;
        const char* isrc;
        const char* tags;
        const char* year;
        const char* month;
        const char* day;
    } cases[] = {
        { "public", "yes", "ABC", "a, ,b", "2024", "(none)", "a  b", "2024", "(none)", "(none)" },
        { "", "", "US-RC1-76-07839", " solo ", "", "US-RC1-76-07839", "solo", "(none)", "(none)", "(none)" },
        { "Public", "Yes", "USRC1760783", ",,", "2021-12", "(none)", "(none)", "2021", "12", "1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sharing) + "|" + c.date);
        Set(m_target, "Sharing", c.sharing);
        Set(m_target, "Downloadable", c.downloadable);
        Set(m_metadata, "Identifier", c.identifier);
        Set(m_metadata, "Keywords", c.keywords);
        Set(m_metadata, "Date", c.date);
        SoundCloud client(&m_target);
        ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString(), &m_target, &m_metadata, nullptr));
        // The log grows from row to row, so the upload just made is its last entry.
        const Logged upload(m_host->GetRequests().back());
        // One flag stands for both fields, so a row has to pair Public with Yes or hold neither.
        const bool isPublic = std::string(c.sharing) == "Public";
        EXPECT_EQ(upload.Part("track[sharing]", "text"), isPublic ? "public" : "private");
        EXPECT_EQ(upload.Part("track[downloadable]", "text"), isPublic ? "true" : "false");
        EXPECT_EQ(upload.Part("track[title]", "text"), "Untitled");
        EXPECT_EQ(upload.Part("track[isrc]", "text"), c.isrc);
        EXPECT_EQ(upload.Part("track[tag_list]", "text"), c.tags);
        EXPECT_EQ(upload.Part("track[release_year]", "text"), c.year);
        EXPECT_EQ(upload.Part("track[release_month]", "text"), c.month);
        EXPECT_EQ(upload.Part("track[release_day]", "text"), c.day);
        EXPECT_EQ(upload.Part("track[artwork_data]", "size"), "(none)");
    }
    // Without a metadata element: the given title and only the target's fields.
    SoundCloud client(&m_target);
    // m_metadata still holds the last row's date, but with a null element passed no date field may
    // be sent. Sharing and Downloadable come from the target and stay.
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 100), UString("Run name"), &m_target, nullptr, nullptr));
    const Logged upload(m_host->GetRequests().back());
    EXPECT_EQ(upload.Parts("name"),
        (std::vector<std::string> {
            "track[title]", "track[sharing]", "track[downloadable]", "track[asset_data]" }));
    EXPECT_EQ(upload.Part("track[title]", "text"), "Run name");
}

TEST_F(SoundCloudNet, RepliesAndRefusals)
{
    // One reply is used up per upload, so the order of the calls below picks the case: a link in
    // XML, JSON with errors, a 422 and a 401.
    Start(R"("POST /tracks": [
        {"status": 201, "content_type": "application/xml", "text": "<?xml version=\"1.0\"?><track><id>5</id><permalink-url>https://example.test/x</permalink-url></track>"},
        {"status": 200, "json": {"errors": [{"error_message": "Too long"}], "permalink_url": "https://example.test/ignored"}},
        {"status": 422, "content_type": "application/xml", "text": "<?xml version=\"1.0\"?><errors><error>No minutes</error><error>Second</error></errors>"},
        {"status": 401, "text": ""}])");
    Set(m_target, "SCAT", "t");
    // One client serves the whole test, because the link it keeps from the first upload is checked
    // again after the second.
    SoundCloud client(&m_target);
    LogCapture log;
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
    EXPECT_EQ(client.GetResultLink(), "https://example.test/x");
    // A JSON reply with errors leaves the link as it was and logs the first error.
    ASSERT_TRUE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
    EXPECT_EQ(client.GetResultLink(), "https://example.test/x");
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "Too long"));

    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
    // The message is a fixed text with the status. The host's own errors go to the log, and from
    // this XML reply both of them do.
    EXPECT_EQ(client.GetErrorMessage(), "Failed to upload track. Out of minutes...? (Code: 422)");
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "No minutes"));
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "Second"));
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr));
    EXPECT_EQ(client.GetErrorMessage(), "Failed to upload track. Unauthorized (Code: 401)");

    // A short or missing file sends nothing and says nothing.
    const size_t before = m_host->GetRequests().size();
    EXPECT_FALSE(client.UploadTrack(File("short.mp3", 99), UString("T"), &m_target, &m_metadata, nullptr));
    EXPECT_FALSE(
        client.UploadTrack(m_files.File("missing.mp3"), UString("T"), &m_target, &m_metadata, nullptr));
    // The text of the 401 is gone, so a call that stops at the file clears the message as well.
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_EQ(m_host->GetRequests().size(), before);
}

TEST_F(SoundCloudNet, CheckAccountTriesUpToThreeTimesAndRefreshesOn401)
{
    // With permalink_url empty, the page that ReadAccount gives is the uri.
    const char* const account
        = R"({"status": 200, "json": {"username": "ann", "uri": "https://api.test/users/1", "permalink_url": ""}})";
    // accountReplies is pasted between brackets, so it can hold several replies with commas
    // between them. In "401 refreshed" the first try gets the 401, a refresh follows and the
    // second try gets the account, which makes 2 requests and 1 refresh. A 400 or a 201 is tried
    // up to the limit of 3, a 404 ends at once, and a missing access token leads to a refresh
    // before the first try.
    const struct {
        const char* name;
        const char* accessToken;
        const char* refreshToken;
        std::string accountReplies;
        const char* tokenReply;
        size_t accountRequests;
        size_t refreshes;
        bool found;
    } cases[] = {
        { "no tokens", "", "", R"({"status": 200, "json": {}})", R"({"status": 200, "json": {}})", 0, 0,
            false },
        { "400 again", "t", "", R"({"status": 400, "text": ""})", R"({"status": 200, "json": {}})", 3, 0,
            false },
        { "201 again", "t", "", R"({"status": 201, "text": ""})", R"({"status": 200, "json": {}})", 3, 0,
            false },
        { "404 stops", "t", "", R"({"status": 404, "text": ""})", R"({"status": 200, "json": {}})", 1, 0,
            false },
        { "200 first", "t", "", account, R"({"status": 200, "json": {}})", 1, 0, true },
        { "401 refreshed", "t", "r", R"({"status": 401, "text": ""}, )" + std::string(account),
            R"({"status": 200, "json": {"access_token": "t2", "refresh_token": "r2"}})", 2, 1, true },
        { "401 refused refresh", "t", "r", R"({"status": 401, "text": ""})", R"({"status": 400, "text": ""})",
            1, 1, false },
        { "no access token", "", "r", account,
            R"({"status": 200, "json": {"access_token": "t2", "refresh_token": "r2"}})", 1, 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A host started per case begins with an empty log, so the counts below belong to this
        // case alone. GET /me needs a route because a refresh is followed by that request.
        Start(R"("GET /me.json": [)" + c.accountReplies + R"(], "POST /oauth2/token": [)" + c.tokenReply
            + R"(], "GET /me": [{"status": 200, "text": ""}])");
        Set(m_target, "SCAT", c.accessToken);
        Set(m_target, "SCRT", c.refreshToken);
        SoundCloud client(&m_target);
        N::Property* result = client.CheckAccount();
        EXPECT_EQ(result != nullptr, c.found);
        size_t accountRequests = 0, refreshes = 0;
        for (const std::string& line : m_host->GetRequests()) {
            const Logged request(line);
            // The path is compared whole, so the /me request after a refresh does not count as a
            // try.
            if (request.Get({ "path" }) == "/me.json") {
                ++accountRequests;
                EXPECT_EQ(request.Header("User-Agent"), "");
                EXPECT_EQ(request.Header("Authorization").rfind("OAuth ", 0), 0u);
            }
            refreshes += request.Get({ "path" }) == "/oauth2/token";
        }
        EXPECT_EQ(accountRequests, c.accountRequests);
        EXPECT_EQ(refreshes, c.refreshes);
        if (result) {
            UString page, user;
            SoundCloud::ReadAccount(result, page, user);
            EXPECT_EQ(Text(page), "https://api.test/users/1");
            EXPECT_EQ(Text(user), "ann");
        }
    }
}

TEST_F(SoundCloudNet, GrantsAndTheirRefusals)
{
    // The token replies go to the first Authorize that has a code, to RefreshToken and to the last
    // Authorize. The "me" replies go to that first Authorize, to RefreshToken and to GetMe.
    Start(R"("POST /oauth2/token": [{"status": 200, "json": {"access_token": "a1", "refresh_token": "r1"}},
        {"status": 201, "json": {"access_token": "a2", "refresh_token": "r2"}}, {"status": 400, "text": "no"}],
        "GET /me": [{"status": 200, "text": ""}, {"status": 200, "text": ""}, {"status": 401, "text": ""}])");
    SoundCloud client(&m_target);
    // The address has a state but no code, and 0 is the result when no request was made.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=s1")), 0);
    EXPECT_TRUE(m_host->GetRequests().empty());

    // The code is read beside a state, whatever its place, and sent percent-encoded.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?code=c%2B1;x&state=s1")), 200);
    std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Logged(requests[0]).Get({ "form" }),
        "grant_type=authorization_code&client_id=client-1&client_secret=s3cret%26x%3Dy"
        "&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1&code=c%2B1%3Bx");
    const Logged me(requests[1]);
    EXPECT_EQ(me.Get({ "path" }), "/me");
    EXPECT_EQ(me.Header("Authorization"), "OAuth a1");
    EXPECT_EQ(me.Header("Accept"), "application/json; charset=utf-8");
    EXPECT_EQ(me.Header("User-Agent"), "Quillstone");
    EXPECT_EQ(Secret("SCAT"), "a1");
    EXPECT_EQ(Secret("SCRT"), "r1");

    // The check uses the held tokens; a refused "me" empties the access token only, and the
    // refresh that follows renews both.
    EXPECT_EQ(client.RefreshToken(), 200);
    EXPECT_EQ(Logged(m_host->GetRequests()[2]).Get({ "form" }),
        "client_id=client-1&client_secret=s3cret%26x%3Dy&grant_type=refresh_token&refresh_token=r1");
    EXPECT_EQ(Secret("SCAT"), "a2");
    EXPECT_EQ(client.GetMe(), 401);
    EXPECT_EQ(Secret("SCAT"), "");
    EXPECT_EQ(Secret("SCRT"), "r2");
    // A refused grant empties both.
    EXPECT_EQ(client.Authorize(UString()), 400);
    EXPECT_EQ(Secret("SCAT"), "");
    EXPECT_EQ(Secret("SCRT"), "");
}

TEST_F(SoundCloudNet, CancelledUploadSendsNoClosingText)
{
    Start(kTrack);
    Set(m_target, "SCAT", "t");
    RecordingProgress progress(30);
    // The artwork would follow the audio, so a cover is given to check that cancelling keeps it
    // from being sent.
    wxImage cover(50, 50);
    SoundCloud client(&m_target);
    EXPECT_FALSE(
        client.UploadTrack(File("a.mp3", 4 * 1024 * 1024), UString("T"), &m_target, &m_metadata, &cover));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_GE(progress.m_steps, 30);
    // The host may log the broken-off request after the client has returned, so the test waits for
    // it.
    const std::vector<std::string> requests = m_host->WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    const Logged upload(requests[0]);
    EXPECT_EQ(upload.Get({ "closed" }), "false");
    EXPECT_EQ(upload.Part("track[artwork_data]", "size"), "(none)");
    // The header announced the whole body. Fewer bytes arrived, and without the closing boundary
    // the host cannot take them for a complete form.
    EXPECT_LT(std::stoull(upload.Get({ "received" })), std::stoull(upload.Header("Content-Length")));
}
