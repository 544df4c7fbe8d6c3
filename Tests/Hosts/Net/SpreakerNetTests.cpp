/*
 * Checks a Spreaker client against a mock host with test certificates: its tokens, the user id,
 * the list of shows and the multipart upload of an episode. The fixture starts the host, points
 * Spreaker at it and afterwards resets the certificate setting and deletes the secret store's
 * file, as both outlast a single test. An upload first asks for v2/me with the access token and
 * posts the episode after a good answer, so the episode is the second request in the log. The
 * tests judge a run by that log, the stored tokens and the client's message and status.
 */
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Text/TextUtils.h"
#include "Hosts/Spreaker.h"
#include "Hosts/TargetSecrets.h"
#include "MockHostSupport.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "Platform/SecretStore.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace HostTest;

namespace {

// This is a bare JSON member without braces or a trailing comma, so that tests can join more
// routes to it. The id is a number here and is read back as the text 77.
const char* const kMe = R"("GET /v2/me": [{"status": 200, "json": {"response": {"user": {"user_id": 77}}}}])";

class SpreakerNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, while TearDown still follows.
        if (!m_pki.IsMade())
            GTEST_SKIP() << "openssl could not make the test certificates";
        Set(m_metadata, "Description", "About this episode");
    }
    void TearDown() override
    {
        // The CA file is set through a static call and the store is a file, so neither goes away
        // with the fixture. Left alone, they would carry this test's certificates and tokens into
        // the next one.
        CurlExchange::SetCAFile(std::string());
        remove(SecretStore::GetFilePath().c_str());
    }
    // Starts the host with the routes (JSON members) and points Spreaker at it.
    void Start(const std::string& routes)
    {
        m_host = std::make_unique<MockHost>(m_pki, "{" + routes + "}");
        // A failed ASSERT leaves this helper and not the calling test, so UseHost is skipped but
        // the test goes on.
        ASSERT_TRUE(m_host->IsRunning());
        UseHost("Spreaker", *m_host, m_pki);
    }
    static void Set(N::Element& element, const char* key, const char* value)
    {
        N::Property property(value);
        element.SetValue(UString(key), &property);
    }
    // Reads through TargetSecrets to get the token itself, since the element may hold just a
    // marker, as UID does after an upload.
    std::string Token(const char* key) { return Text(TargetSecrets::Read(&m_target, key)); }
    std::string File(const char* name, size_t size)
    {
        const std::string path = m_files.File(name);
        WriteWhole(path, MakeBytes(size));
        return path;
    }

    // Members are destroyed in reverse order, so the host goes before the folder and before the
    // certificates it was built with.
    TestPki m_pki;
    TempDir m_files;
    std::unique_ptr<MockHost> m_host;
    N::Element m_target { UString("Target") };
    N::Element m_metadata { UString("MetaData") };
};

} // namespace

TEST_F(SpreakerNet, UploadSendsTheFieldsInOrderAndTheWholeFile)
{
    // The slash in the show 12/3 has to be encoded, or it would add a segment to the path.
    Start(std::string(kMe) + R"(, "POST /v2/shows/12%2F3/episodes": [{"status": 201, "json": {}}])");
    Set(m_target, "AT", "legacy-plain-token");
    Set(m_target, "Show", "12/3");
    Set(m_target, "Sharing", "Private");
    // news and sport go out, both followed by a comma. The entry with nothing in it ends the list,
    // so music is not sent.
    Set(m_metadata, "Keywords", "news, sport ,,music");
    Set(m_metadata, "Explicit", "Yes");
    // The 17 extra bytes keep the size from being a multiple of any even chunk size, so a last
    // chunk that is not full is covered too.
    const std::string path = File("episode.mp3", 2 * 1024 * 1024 + 17);
    RecordingProgress progress;

    Spreaker client(&m_target);
    // The start 61500 goes out as JSON text and not as a number. Quotes are escaped inside the
    // chapters' JSON but stay bare in the title part, which is plain text.
    ASSERT_TRUE(client.UploadTrack(path, UString("My \"title\""), &m_target, &m_metadata,
        { { 0, UString("Intro") }, { 61500, UString("Part \"2\"") } }));
    EXPECT_TRUE(client.GetErrorMessage().empty());

    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    const Logged upload(requests[1]);
    EXPECT_EQ(upload.Get({ "path" }), "/v2/shows/12%2F3/episodes");
    EXPECT_EQ(upload.Header("Authorization"), "Bearer legacy-plain-token");
    EXPECT_EQ(upload.Header("User-Agent"), "Quillstone");
    EXPECT_EQ(upload.Header("Content-Type"), "multipart/form-data; boundary=--------xXx--------");
    EXPECT_EQ(upload.Header("Content-Length"), upload.Get({ "received" }));
    EXPECT_EQ(upload.Get({ "closed" }), "true");
    EXPECT_EQ(upload.Parts("name"),
        (std::vector<std::string> { "title", "description", "hidden", "tags", "explicit", "chapters", "media_file" }));
    EXPECT_EQ(upload.Part("title", "text"), "My \"title\"");
    EXPECT_EQ(upload.Part("hidden", "text"), "true");
    EXPECT_EQ(upload.Part("tags", "text"), "news,sport,");
    EXPECT_EQ(upload.Part("explicit", "text"), "true");
    EXPECT_EQ(upload.Part("chapters", "text"),
        R"([{"starts_at":"0","title":"Intro"}, {"starts_at":"61500","title":"Part \"2\""}])");
    EXPECT_EQ(upload.Part("media_file", "filename"), "episode.mp3");
    EXPECT_EQ(upload.Part("media_file", "type"), "application/octet-stream");
    EXPECT_EQ(upload.Part("media_file", "sha256"), Sha256Hex(ReadWhole(path)));

    // The user id of "v2/me" is kept, and the legacy token moved into the store.
    EXPECT_EQ(Token("UID"), "77");
    EXPECT_EQ(Text(N::Property::ToString(m_target.GetValue(UString("UID")))), TargetSecrets::kSecretMarker);
    // The rate shows from chunk 30 on (64 chunks here: at 30, 35, ... 60).
    int rates = 0;
    // In Matches the star takes any text, so the rate itself does not matter. From 30 to 60 in
    // steps of five there are 7 messages.
    for (const wxString& message : progress.m_messages)
        rates += message.Matches("Uploading episode.mp3 ... (* kb/s)");
    EXPECT_EQ(rates, 7);
    EXPECT_TRUE(progress.m_finished);
}

TEST_F(SpreakerNet, FieldRulesAndFileSizes)
{
    Start(std::string(kMe) + R"(, "POST /v2/shows/5/episodes": [{"status": 200, "json": {}}])");
    // 99 bytes are refused and 100 accepted. With no title given, the file name without its last
    // extension is used, so episode.final.mp3 gives episode.final. Public, an empty value and an
    // unset one all give hidden as false. A blank first keyword is skipped, but an empty one ends
    // the list, so ",a" gives no tags.
    const struct {
        const char* file;
        size_t size;
        const char* sharing; // null: unset
        const char* keywords;
        const char* explicitValue;
        bool uploaded;
        const char* title;
        const char* hidden;
        const char* tags;
    } cases[] = {
        { "short.mp3", 99, "Private", "a", "Yes", false, "", "", "" },
        { "episode.final.mp3", 100, "Public", " , talk", "yes", true, "episode.final", "false", "talk," },
        { "noext", 100, nullptr, "", "No", true, "noext", "false", "(none)" },
        { "x.mp3", 100, "", ",a", "", true, "x", "false", "(none)" },
    };
    Set(m_target, "AT", "t");
    Set(m_target, "Show", "5");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.sharing)
            Set(m_target, "Sharing", c.sharing);
        else {
            // The rows share one target, so the Public of the row before has to be replaced. The
            // cast names the constructor that takes a C string.
            N::Property none(static_cast<const char*>(nullptr));
            m_target.SetValue(UString("Sharing"), &none);
        }
        Set(m_metadata, "Keywords", c.keywords);
        Set(m_metadata, "Explicit", c.explicitValue);
        const size_t before = m_host->GetRequests().size();
        Spreaker client(&m_target);
        EXPECT_EQ(client.UploadTrack(File(c.file, c.size), UString(), &m_target, &m_metadata, {}), c.uploaded);
        EXPECT_TRUE(client.GetErrorMessage().empty());
        const std::vector<std::string> requests = m_host->GetRequests();
        if (!c.uploaded) {
            EXPECT_EQ(requests.size(), before);
            continue;
        }
        // An uploaded row adds two requests, because the new client asks for v2/me again before it
        // posts.
        ASSERT_EQ(requests.size(), before + 2);
        const Logged upload(requests.back());
        EXPECT_EQ(upload.Part("title", "text"), c.title);
        EXPECT_EQ(upload.Part("hidden", "text"), c.hidden);
        EXPECT_EQ(upload.Part("tags", "text"), c.tags);
        // None of yes, No and an empty value sends this part, while the exact Yes does so in the
        // test above.
        EXPECT_EQ(upload.Part("explicit", "text"), "(none)");
        // The chapters part goes out even when there are none, whereas a row without tags has no
        // tags part.
        EXPECT_EQ(upload.Part("chapters", "text"), "[]");
        EXPECT_EQ(upload.Part("media_file", "size"), "100");
    }
}

TEST_F(SpreakerNet, RefusedUploadKeepsTheHostsTextAndAMissingFileSendsNothing)
{
    Start(std::string(kMe) + R"(, "POST /v2/shows/5/episodes": [{"status": 422, "text": "{\"error\":\"bad show\"}"}])");
    Set(m_target, "AT", "t");
    Set(m_target, "Show", "5");
    Spreaker client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, {}));
    // The body of the reply is added to the message as it came, JSON and all.
    EXPECT_EQ(client.GetErrorMessage(), "Spreaker error message: {\"error\":\"bad show\"}");
    EXPECT_EQ(client.GetLastStatus(), 422);

    const size_t before = m_host->GetRequests().size();
    EXPECT_FALSE(client.UploadTrack(m_files.File("missing.mp3"), UString("T"), &m_target, &m_metadata, {}));
    // The new call clears the text of the 422, and the missing file stops it before v2/me is asked
    // for.
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_EQ(m_host->GetRequests().size(), before);
}

TEST_F(SpreakerNet, RefusedMeEmptiesAccessTokenAndUserIdAndTheUploadNeverStarts)
{
    Start(R"("GET /v2/me": [{"status": 401, "text": "no"}])");
    Set(m_target, "AT", "old");
    // A user id that is already held does not spare the v2/me request, and the refusal empties it.
    Set(m_target, "UID", "9");
    Set(m_target, "Show", "5");
    Spreaker client(&m_target);
    // No refresh token: no refresh request either.
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 1000), UString("T"), &m_target, &m_metadata, {}));
    EXPECT_EQ(client.GetErrorMessage(), "Failed to upload track. Unauthorized (Code: 401)");
    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Logged(requests[0]).Get({ "path" }), "/v2/me");
    EXPECT_EQ(Token("AT"), "");
    EXPECT_EQ(Token("UID"), "");
}

TEST_F(SpreakerNet, ExpiredTokenIsRefreshed)
{
    Start(R"("GET /v2/me": [{"status": 401, "text": ""}, {"status": 200, "json": {"response": {"user": {"user_id": "u5"}}}}],
        "POST /oauth2/token": [{"status": 201, "json": {"access_token": "new-at", "refresh_token": "new-rt"}}])");
    Set(m_target, "AT", "expired");
    // The refresh token is given in its stored form, while AT above is plain text. It reads as old
    // rt+/ and goes into the form as old%20rt%2B%2F, with the space as %20 and not as a plus sign.
    Set(m_target, "RT", EncodeStoredValue(UString("old rt+/")).c_str());
    Spreaker client(&m_target);
    // Without a redirect address the held access token is tried first. v2/me answers 401, the
    // refresh brings new tokens, and the second v2/me gives the 200 returned here, as the token
    // reply was a 201.
    EXPECT_EQ(client.Authorize(UString()), 200);
    EXPECT_EQ(Token("AT"), "new-at");
    EXPECT_EQ(Token("RT"), "new-rt");
    EXPECT_EQ(Token("UID"), "u5");
    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 3u);
    const Logged token(requests[1]);
    EXPECT_EQ(token.Get({ "form" }),
        "client_id=client-1&client_secret=s3cret%26x%3Dy&grant_type=refresh_token&refresh_token=old%20rt%2B%2F");
    EXPECT_EQ(token.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(Logged(requests[2]).Header("Authorization"), "Bearer new-at");
}

TEST_F(SpreakerNet, RedirectCodeIsExchangedAndARefusedGrantEmptiesEveryToken)
{
    Start(R"("POST /oauth2/token": [{"status": 200, "json": {"access_token": "a1", "refresh_token": "r1"}}, {"status": 400, "text": "invalid_grant"}], )"
        + std::string(kMe));
    Spreaker client(&m_target);
    // Without a code nothing is sent.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=abc")), 0);
    EXPECT_TRUE(m_host->GetRequests().empty());

    // The code is found wherever it stands and is sent percent-encoded.
    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?state=abc&code=a%2Bb%26c")), 200);
    std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Logged(requests[0]).Get({ "form" }), "client_id=client-1&client_secret=s3cret%26x%3Dy&grant_type=authorization_code"
                                                   "&code=a%2Bb%26c&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1");
    EXPECT_EQ(Token("AT"), "a1");
    EXPECT_EQ(Token("RT"), "r1");
    EXPECT_EQ(Token("UID"), "77");

    EXPECT_EQ(client.Authorize(UString("quillstone://oauth?code=zz&state=abc")), 400);
    EXPECT_EQ(Token("AT"), "");
    EXPECT_EQ(Token("RT"), "");
    EXPECT_EQ(Token("UID"), "");
}

TEST_F(SpreakerNet, ShowsAreKeptFromTheLastFullAnswer)
{
    Start(R"("GET /v2/users/77/shows": [{"status": 200, "json": {"response": {"items": [{"show_id": 1, "title": "One"}, {"show_id": 2, "title": "Two"}]}}},
        {"status": 201, "json": {"response": {"items": []}}}])");
    Spreaker client(&m_target);
    // No user id: no request, no list.
    Set(m_target, "AT", "t");
    Spreaker noUser(&m_target);
    EXPECT_EQ(noUser.GetShows(), nullptr);
    EXPECT_TRUE(m_host->GetRequests().empty());

    Set(m_target, "UID", "77");
    Spreaker withUser(&m_target);
    // The second GetShows below returns this same pointer, so the list belongs to the client and
    // is not for the caller to delete.
    auto* shows = dynamic_cast<N::Collection*>(withUser.GetShows());
    ASSERT_NE(shows, nullptr);
    // Item counts from 0, so the count has to be checked before Item(1), the second show, is read.
    ASSERT_EQ(shows->GetCount(), 2u);
    EXPECT_EQ(Text(N::Property::ToString(N::Element::GetValue(dynamic_cast<N::Element*>(shows->Item(1)), UString("show_id")))), "2");
    // 201 is no list answer: the list from before stays.
    EXPECT_EQ(withUser.GetShows(), shows);
    EXPECT_EQ(withUser.GetLastStatus(), 201);
    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Logged(requests[0]).Header("Accept"), "application/json");
}

TEST_F(SpreakerNet, CancelledUploadSendsNoClosingText)
{
    Start(std::string(kMe) + R"(, "POST /v2/shows/5/episodes": [{"status": 201, "json": {}}])");
    Set(m_target, "AT", "t");
    Set(m_target, "Show", "5");
    RecordingProgress progress(40);
    Spreaker client(&m_target);
    EXPECT_FALSE(client.UploadTrack(File("a.mp3", 4 * 1024 * 1024), UString("T"), &m_target, &m_metadata, {}));
    EXPECT_TRUE(client.GetErrorMessage().empty());
    EXPECT_EQ(progress.m_steps, 40);
    // The first entry is the v2/me request, so the broken-off upload is the second. It may be
    // logged after the client has returned, hence the wait.
    const std::vector<std::string> requests = m_host->WaitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    const Logged upload(requests[1]);
    EXPECT_EQ(upload.Get({ "closed" }), "false");
    EXPECT_LT(std::stoull(upload.Get({ "received" })), std::stoull(upload.Header("Content-Length")));
}

TEST_F(SpreakerNet, AHugeSparseFileAnnouncesItsWholeLength)
{
    Start(std::string(kMe) + R"(, "POST /v2/shows/5/episodes": [{"status": 201, "json": {}}])");
    Set(m_target, "AT", "t");
    Set(m_target, "Show", "5");
    const std::string path = m_files.File("huge.wav");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 5 GiB is 5368709120 bytes, more than 32 bits can hold; a length cut to 32 bits would come
    // out as 1073741824. The ull suffix makes the shift run in 64 bits.
    const uint64_t size = 5ull << 30;
    // ftruncate sets the length without writing data, so the file takes next to no disk space. The
    // File helper would have to make all of the bytes first.
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    close(fd);
    // Cancels at step 20, since the announced length is all this test needs and sending 5 GiB
    // would take long.
    RecordingProgress progress(20);
    Spreaker client(&m_target);
    EXPECT_FALSE(client.UploadTrack(path, UString("T"), &m_target, &m_metadata, {}));
    // Waits for the logged headers and not for finished requests, because the body stays
    // incomplete.
    const std::vector<std::string> heads = m_host->WaitForRequests(2, "headers");
    ASSERT_EQ(heads.size(), 2u);
    const uint64_t announced = std::stoull(Logged(heads[1]).Header("Content-Length"));
    // The body is longer than the file by the text parts, the part headers and the boundaries,
    // which have to stay under 2000 bytes.
    EXPECT_GT(announced, size);
    EXPECT_LT(announced, size + 2000);
}
