/*
 * Runs the Auphonic client against the scripted mock host: sign-in, the upload form and its
 * failures. Authorize trades the code from a redirect address for a token, keeps it as the
 * target's secret "AT" and then checks it with a GET; UploadTrack sends that token with one
 * multipart POST. The tests put a token on m_target when they skip the sign-in, and they read the
 * logged requests to compare part names, their order, lengths and hashes.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Auphonic.h"
#include "MockHostSupport.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

class AuphonicNet : public HostNetTest {
protected:
    AuphonicNet()
        : HostNetTest("Auphonic")
    {
    }
};

// This route would let a token check succeed, but the upload tests expect the POST alone, so an
// added check would show up in their request counts.
const char* const kCheck = R"("GET /api/simple/productions.json": [{"status": 200, "json": {"data": []}}])";
// The edit_page of this reply is what GetResultLink returns after an upload.
const char* const kProduction
    = R"("POST /api/simple/productions.json": [{"status": 200, "json": {"data": {"uuid": "u", "edit_page": "https://example.test/edit/u"}}}])";

} // namespace

TEST_F(AuphonicNet, TheCodeExchangeIsAMultipartFormAndARefusedCheckForgetsTheToken)
{
    // The 200 answers the check that follows the code exchange, and the 401 answers the later
    // check made with the stored token.
    Start(
        R"("POST /oauth2/token": [{"status": 200, "json": {"access_token": "au-1", "refresh_token": "unused"}}],
        "GET /api/simple/productions.json": [{"status": 200, "json": {}}, {"status": 401, "text": ""}])");
    Auphonic client(&m_target);
    // An address without a code gives 0 and sends nothing.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=s")), 0);
    EXPECT_TRUE(m_host->GetRequests().empty());

    // The state may follow the code: it never becomes part of it.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?code=c1&state=s")), 200);
    std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    const Logged token(requests[0]);
    EXPECT_EQ(token.Get({ "path" }), "/oauth2/token");
    EXPECT_EQ(token.Header("User-Agent"), "Quillstone");
    EXPECT_EQ(token.Header("Content-Type"), "multipart/form-data; boundary=--------xXx--------");
    // The announced length must match the body exactly, or the host would wait for more bytes or
    // cut the form short.
    EXPECT_EQ(token.Header("Content-Length"), token.Get({ "received" }));
    EXPECT_EQ(token.Parts("name"),
        (std::vector<std::string> { "client_id", "client_secret", "redirect_uri", "grant_type", "code" }));
    // The secret holds "&" and "=" on purpose: in a multipart form they travel unescaped, whereas
    // URL encoding would change them.
    EXPECT_EQ(token.Part("client_secret", "text"), "s3cret&x=y");
    EXPECT_EQ(token.Part("redirect_uri", "text"), "https://127.0.0.1/oauth?x=1");
    EXPECT_EQ(token.Part("code", "text"), "c1");
    const Logged check(requests[1]);
    EXPECT_EQ(check.Get({ "path" }), "/api/simple/productions.json");
    EXPECT_EQ(check.Header("Authorization"), "Bearer au-1");
    EXPECT_EQ(check.Header("User-Agent"), "Quillstone");
    EXPECT_EQ(Secret("AT"), "au-1");

    // The check has no refresh: a refusal forgets the token.
    EXPECT_EQ(client.Authorize(UString()), 401);
    EXPECT_EQ(Secret("AT"), "");
    EXPECT_EQ(m_host->GetRequests().size(), 3u);
    // After a reset there is a result object to fill, not null, and the 401 of the last check is
    // gone.
    auto* result = client.ResetResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(client.GetResult(), result);
    EXPECT_EQ(client.GetLastStatus(), 0);
}

TEST_F(AuphonicNet, ARefusedExchangeEmptiesTheToken)
{
    // No GET route is given, since a refused exchange must end without a check; the single logged
    // request confirms it. The old token is dropped as well, so a failed sign-in leaves the target
    // signed out.
    Start(R"("POST /oauth2/token": [{"status": 400, "text": "invalid_grant"}])");
    Set(m_target, "AT", "old");
    Auphonic client(&m_target);
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=s&code=c1")), 400);
    EXPECT_EQ(Secret("AT"), "");
    EXPECT_EQ(m_host->GetRequests().size(), 1u);
}

TEST_F(AuphonicNet, UploadSendsTheFieldsChaptersAudioAndCover)
{
    Start(std::string(kCheck) + ", " + kProduction);
    Set(m_target, "AT", "t");
    Set(m_metadata, "Artist", "Ann");
    Set(m_metadata, "Album", "Show");
    Set(m_metadata, "Track", "4");
    Set(m_metadata, "Subtitle", "Sub");
    Set(m_metadata, "Description", "About");
    Set(m_metadata, "Genre", "Talk");
    // A date in this form is cut to its year, "2023", for the year part.
    Set(m_metadata, "Date", "2023-05-17");
    Set(m_metadata, "Link", "https://example.test/");
    Set(m_metadata, "Keywords", "a, b");
    const std::string path = File("show.mp3", 200000);
    wxImage cover(200, 100);
    // Chapter starts are in milliseconds: 3723004 is 1 hour, 2 minutes, 3 seconds and 4
    // milliseconds, written as 01:02:03.004.
    const std::vector<HostChapter> chapters { { 0, UString("Intro") }, { 3723004, UString("Deep dive") } };
    Auphonic client(&m_target);
    ASSERT_TRUE(client.UploadTrack(path, UString("Episode 4"), &m_target, &m_metadata, &cover, chapters));
    EXPECT_EQ(client.GetResultLink(), "https://example.test/edit/u");

    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    const Logged upload(requests[0]);
    EXPECT_EQ(upload.Get({ "path" }), "/api/simple/productions.json");
    EXPECT_EQ(upload.Header("User-Agent"), "Quillstone Tidewater");
    EXPECT_EQ(upload.Header("Authorization"), "Bearer t");
    EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));
    EXPECT_EQ(upload.Get({ "closed" }), "true");
    // The order matters to the cancel test: input_file comes before image, so an upload stopped
    // within the audio has no image part.
    EXPECT_EQ(upload.Parts("name"),
        (std::vector<std::string> { "title", "action", "artist", "album", "track", "subtitle", "summary",
            "genre", "year", "url", "tags", "chapters", "input_file", "image" }));
    EXPECT_EQ(upload.Part("title", "text"), "Episode 4");
    EXPECT_EQ(upload.Part("action", "text"), "save");
    EXPECT_EQ(upload.Part("year", "text"), "2023");
    EXPECT_EQ(upload.Part("chapters", "text"), "00:00:00.000 Intro\n01:02:03.004 Deep dive\n");
    EXPECT_EQ(upload.Part("input_file", "sha256"), Sha256Hex(ReadWhole(path)));
    EXPECT_EQ(upload.Part("image", "filename"), "cover_image");
    // The cover, enlarged to a 1400-pixel square, is the image part.
    const std::string jpeg = HostClient::MakeJpeg(&cover, -1400);
    // Comparing hashes works because encoding the same picture with the same size gives the same
    // bytes. The expected JPEG is then decoded, since the hash alone would not show that a 200 by
    // 100 cover became a square.
    EXPECT_EQ(upload.Part("image", "sha256"), Sha256Hex(jpeg));
    wxMemoryInputStream in(jpeg.data(), jpeg.size());
    wxImage sent(in, wxBITMAP_TYPE_JPEG);
    EXPECT_EQ(sent.GetWidth(), 1400);
    EXPECT_EQ(sent.GetHeight(), 1400);
}

TEST_F(AuphonicNet, WithoutCoverOrChaptersTheirPartsAndLengthsAreLeftOut)
{
    // The 201 with empty data answers the first upload and the 403 answers the second, so their
    // order here must follow the calls below.
    Start(std::string(kCheck)
        + R"(, "POST /api/simple/productions.json": [{"status": 201, "json": {"data": {}}},
        {"status": 403, "text": "{\"error_message\": \"no credits\"}"}])");
    Set(m_target, "AT", "t");
    // A text that does not begin with a year is passed on whole.
    Set(m_metadata, "Date", "Spring 2024");
    Auphonic client(&m_target);
    ASSERT_TRUE(
        client.UploadTrack(File("show.final.mp3", 100), UString(), &m_target, &m_metadata, nullptr, {}));
    // The upload counts as done although the reply has no edit_page; the link is just empty.
    EXPECT_EQ(client.GetResultLink(), "");
    const Logged upload(m_host->GetRequests().back());
    // Metadata fields that are not set get no part at all, not an empty one.
    EXPECT_EQ(upload.Parts("name"), (std::vector<std::string> { "title", "action", "year", "input_file" }));
    // With no title given, the file name serves, without its last extension only: "show.final.mp3"
    // becomes "show.final".
    EXPECT_EQ(upload.Part("title", "text"), "show.final");
    EXPECT_EQ(upload.Part("year", "text"), "Spring 2024");
    EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));

    // A refusal gives the host's text as it came, and nothing goes to the log.
    LogCapture log;
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, nullptr, {}));
    EXPECT_EQ(client.GetErrorMessage(), "Auphonic error message: {\"error_message\": \"no credits\"}");
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty());
    // The two uploads above are already in the log, so the short file is judged by the count not
    // growing.
    const size_t before = m_host->GetRequests().size();
    EXPECT_FALSE(
        client.UploadTrack(File("short.mp3", 99), UString("T"), &m_target, &m_metadata, nullptr, {}));
    // The text of the refused upload must not linger after an attempt that fails before sending.
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_EQ(m_host->GetRequests().size(), before);
}

TEST_F(AuphonicNet, CancelledUploadSendsNoClosingText)
{
    Start(std::string(kCheck) + ", " + kProduction);
    Set(m_target, "AT", "t");
    // The thirtieth report answers false, early enough in a 4 MB file that the audio is still
    // being sent.
    RecordingProgress progress(30);
    // A cover is passed so that the missing image part below proves the upload stopped, not that
    // there was nothing to send.
    wxImage cover(20, 20);
    Auphonic client(&m_target);
    EXPECT_FALSE(
        client.UploadTrack(File("a.mp3", 4 * 1024 * 1024), UString("T"), &m_target, &m_metadata, &cover, {}));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_EQ(client.GetResultLink(), "");
    // The host may log the broken request after UploadTrack has returned, so the test waits for
    // the entry.
    const std::vector<std::string> requests = m_host->WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    const Logged upload(requests[0]);
    EXPECT_EQ(upload.Get({ "closed" }), "false");
    EXPECT_EQ(upload.Part("image", "size"), "(none)");
}
