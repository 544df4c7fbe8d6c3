/*
 * Runs the Libsyn client against a scripted mock host: signing in, listing shows and uploading an
 * episode with its thumbnail. The tokens "LSAT" and "LSRT" are stored scrambled, so tests scramble
 * what they put into m_target, while Secret gives the plain text back. Start scripts the replies
 * by route, the client is called, and the logged requests are then compared field by field. The
 * thumbnail is measured with an outside program from the copy the host saved.
 */
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Libsyn.h"
#include "MockHostSupport.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace HostTest;

namespace {

class LibsynNet : public HostNetTest {
protected:
    LibsynNet() : HostNetTest("Libsyn") { }
};

// Gives the pixel size of an image as text such as "600x600", using ImageMagick's identify. Its
// error output is dropped, so a missing program or an unreadable image gives an empty or different
// text and the comparison fails instead of the test stopping.
std::string Identify(const std::string& path)
{
    FILE* pipe = popen(("identify -format '%wx%h' '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return "(no identify)";
    char line[64] = {};
    // One byte of the buffer is left unread, and the length comes from the count, so the text
    // needs no line end.
    const size_t count = fread(line, 1, sizeof line - 1, pipe);
    pclose(pipe);
    return std::string(line, count);
}

} // namespace

TEST_F(LibsynNet, LoginSendsNothingForADashAndEncodesTheUserName)
{
    // The 201 carries complete tokens, so only its status can be the reason they are not stored.
    Start(R"("POST /oauth": [{"status": 201, "json": {"access_token": "a", "refresh_token": "r", "error": "created, not granted"}},
        {"status": 200, "json": {"access_token": "a1", "refresh_token": "r1"}}])");
    Set(m_target, "LSAT", ScrambleString(UString("kept")).c_str());
    Libsyn client(&m_target);
    // A password of "-" is answered with 401 by the client itself.
    EXPECT_EQ(client.Login(UString("ann"), UString("-")), 401);
    EXPECT_TRUE(m_host->GetRequests().empty());
    // Only 200 grants: a 201 keeps the tokens and gives the host's "error".
    EXPECT_EQ(client.Login(UString("a&b"), UString("pw")), 201);
    EXPECT_EQ(client.GetErrorMessage(), "created, not granted");
    EXPECT_EQ(Secret("LSAT"), "kept");
    EXPECT_EQ(client.Login(UString("a&b"), UString("pw")), 200);
    EXPECT_EQ(Secret("LSAT"), "a1");
    const Logged login(m_host->GetRequests().back());
    // The "&" in "a&b" becomes %26; unencoded it would end the username field after "a".
    EXPECT_EQ(login.Get({ "form" }), "grant_type=password&client_id=client-1&client_secret=s3cret%26x%3Dy&username=a%26b&password=pw");
    EXPECT_EQ(login.Header("User-Agent"), "");
}

TEST_F(LibsynNet, ShowsRefreshAnExpiredTokenOnceAndStopAtA500)
{
    const struct {
        const char* shows;
        const char* refresh;
        size_t requests;
        bool list;
    } cases[] = {
        { R"([{"status": 401, "text": ""}, {"status": 200, "json": {"_embedded": {"user-shows": [{"show_id": 3, "show_title": "Three"}]}}}])",
            R"([{"status": 200, "json": {"access_token": "fresh", "refresh_token": "r2"}}])", 3, true },
        { R"([{"status": 401, "text": ""}])", R"([{"status": 400, "json": {"error": "expired"}}])", 2, false },
        { R"([{"status": 500, "text": ""}])", R"([])", 1, false },
        { R"([{"status": 302, "text": ""}])", R"([])", 3, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // Each row starts the host anew, so the counts below begin at zero.
        Start(std::string(R"("GET /user-shows": )") + c.shows + R"(, "POST /oauth": )" + c.refresh);
        // Set again for each row, because the first row's refresh replaces the stored tokens.
        Set(m_target, "LSAT", ScrambleString(UString("old")).c_str());
        Set(m_target, "LSRT", ScrambleString(UString("rt")).c_str());
        Libsyn client(&m_target);
        N::Property* shows = client.GetShows();
        EXPECT_EQ(shows != nullptr, c.list);
        const std::vector<std::string> requests = m_host->GetRequests();
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(Logged(requests[0]).Header("Authorization"), "Bearer old");
        EXPECT_EQ(Logged(requests[0]).Header("User-Agent"), "");
        if (c.list) {
            EXPECT_EQ(Logged(requests[1]).Get({ "form" }), "grant_type=refresh_token&client_id=client-1&client_secret=s3cret%26x%3Dy&refresh_token=rt");
            EXPECT_EQ(Logged(requests[2]).Header("Authorization"), "Bearer fresh");
            // The client gives the inner "user-shows" list, without the objects around it. The
            // members are written with "show_title" first, although the host sent "show_id" first.
            EXPECT_EQ(Text(WriteJson(shows)), R"([{"show_title":"Three","show_id":3}])");
        }
    }
}

TEST_F(LibsynNet, TheEpisodeCarriesItsFieldsTheFileAndTheThumbnail)
{
    Start(R"("POST /post": [{"status": 201, "json": {"post": {"url": "https://libsyn.test/e/1"}}}])");
    Set(m_target, "LSAT", ScrambleString(UString("tok")).c_str());
    Set(m_target, "Show", "3");
    Set(m_target, "Draft", "Yes");
    Set(m_metadata, "Description", "Body");
    Set(m_metadata, "Keywords", "a, b");
    Set(m_metadata, "Subtitle", "Sub");
    // The date is expected as midnight, so the time zone is fixed to keep the result the same on
    // any machine.
    ScopedEnv zone("TZ", "UTC");
    // Makes the C library take up the changed TZ.
    tzset();
    const struct {
        const char* explicitValue;
        const char* date;
        const char* sentExplicit;
        const char* sentDate;
    } cases[] = {
        { "Yes", "", "yes", "now" },
        { "Clean", "not a date at all", "clean", "now" },
        { "", " 2024-05-06 ", "(none)", "2024-05-06 00:00:00" },
    };
    // Neither square nor large, so the size check shows both the shaping and the limit.
    wxImage cover(600, 800);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.explicitValue);
        Set(m_metadata, "Explicit", c.explicitValue);
        Set(m_metadata, "Date", c.date);
        const std::string path = File("ep.mp3", 50000);
        RecordingProgress progress;
        Libsyn client(&m_target);
        ASSERT_TRUE(client.UploadTrack(path, UString("Session"), &m_target, &m_metadata, &cover));
        EXPECT_EQ(client.GetResultLink(), "https://libsyn.test/e/1");
        const Logged upload(m_host->GetRequests().back());
        EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));
        EXPECT_EQ(upload.Get({ "closed" }), "true");
        EXPECT_EQ(upload.Header("User-Agent"), "Quillstone");
        EXPECT_EQ(upload.Header("Authorization"), "Bearer tok");
        // The order matters, since the names are compared as a list. The optional
        // "itunes_explicit" comes between the subtitle and the release date.
        std::vector<std::string> names { "item_title", "show_id", "is_draft", "item_body", "item_keywords", "item_subtitle" };
        if (*c.explicitValue)
            names.push_back("itunes_explicit");
        for (const char* name : { "release_date", "primary_content", "thumbnail" })
            names.push_back(name);
        EXPECT_EQ(upload.Parts("name"), names);
        EXPECT_EQ(upload.Part("item_title", "text"), "Session");
        EXPECT_EQ(upload.Part("is_draft", "text"), "true");
        EXPECT_EQ(upload.Part("itunes_explicit", "text"), c.sentExplicit);
        EXPECT_EQ(upload.Part("release_date", "text"), c.sentDate);
        // The audio part states no type, while the thumbnail is sent as plain bytes in spite of
        // its .jpg name.
        EXPECT_EQ(upload.Part("primary_content", "type"), "");
        EXPECT_EQ(upload.Part("primary_content", "sha256"), Sha256Hex(ReadWhole(path)));
        EXPECT_EQ(upload.Part("thumbnail", "filename"), "thumb.jpg");
        EXPECT_EQ(upload.Part("thumbnail", "type"), "application/octet-stream");
        // Never enlarged: a 600-pixel side goes at 600.
        EXPECT_EQ(Identify(upload.Part("thumbnail", "saved")), "600x600");
    }
}

TEST_F(LibsynNet, ARefusalGivesTheStatusAndTheFirstValidationMessage)
{
    // The list holds two messages, so the test can show that just the first is logged.
    Start(R"("POST /post": [{"status": 422, "json": {"validation_messages": {"primary_content": ["File type not allowed", "x"]}}},
        {"status": 200, "text": "{}"}])");
    Set(m_target, "LSAT", ScrambleString(UString("tok")).c_str());
    LogCapture log;
    Libsyn client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString(), &m_target, nullptr, nullptr));
    // The error message is made from the status; the host's own words go to the log as a warning.
    EXPECT_EQ(client.GetErrorMessage(), "Failed to upload track. Unprocessable Entity (Code: 422)");
    EXPECT_EQ(log.Texts(wxLOG_Warning), (std::vector<std::string> { "File type not allowed" }));
    // Without metadata: the title, show, draft flag and date only; a short reply leaves no link.
    EXPECT_TRUE(client.UploadTrack(File("a.mp3", 1000), UString(), &m_target, nullptr, nullptr));
    EXPECT_TRUE(client.GetResultLink().empty());
    // No "Show" is set in this test, so "show_id" is missing from the list, while "is_draft" goes
    // out without a setting.
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Parts("name"),
        (std::vector<std::string> { "item_title", "is_draft", "release_date", "primary_content" }));
}
