/*
 * Signs six host types in through the browser against a loopback host, using one table of routes,
 * expected addresses and expected token requests. Each row goes from the recorded launch to a
 * redirect with its state, then to the token request, the stored tokens and the connection check.
 * The tokens are looked up in the keyring with an outside tool, while the target's XML must not
 * contain them. A second test writes tokens directly and looks at what the check leaves in the
 * target. The keyring lasts for the whole suite, so tests blank the tokens they put there.
 */
#include "Foundation/Network/CurlExchange.h"
#include "Hosts/KeyringSupport.h"
#include "Hosts/MockHostSupport.h"
#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "Platform/DesktopServices.h"
#include "Platform/SecretStore.h"
#include "Publishing/PublishDialog.h"

#include <gtest/gtest.h>

#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <fstream>
#include <string>
#include <vector>

using namespace HostTest;

namespace {

std::vector<std::string>& Launches()
{
    static std::vector<std::string> launches;
    return launches;
}

// Records the full command line, arguments joined by single spaces, and starts nothing. The
// program's name stays in, which is why the expected addresses are compared behind "xdg-open ".
bool RecordLaunch(const char* const* argv)
{
    std::string line;
    for (const char* const* arg = argv; *arg; ++arg)
        line += std::string(line.empty() ? "" : " ") + *arg;
    Launches().push_back(line);
    return true;
}

// The text is copied into the returned string before any temporary it points into is destroyed.
std::string Get(const N::Element* element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(key))).c_str();
}

// Writes the target to XML in memory, so the test can search the text for tokens without a file.
// The document takes ownership of the root node in SetRoot() and deletes it, so it must not be
// deleted here.
std::string SavedXml(const N::Element* target)
{
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Targets");
    N::Element::ToXmlNode(root, target);
    wxXmlDocument document;
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out);
    return out.GetString().utf8_str().data();
}

// The browser hosts signed in from the dialog's authorisation to tokens in a keyring of the
// suite's own.
class PublishBrowserHosts : public ::testing::Test {
protected:
    // One keyring serves the whole suite instead of being started for each test. What a test
    // writes to it therefore stays until it is overwritten or the suite ends.
    static void SetUpTestSuite() { KeyringHolder() = std::make_unique<KeyringSetup>(); }
    static void TearDownTestSuite() { KeyringHolder().reset(); }
    void SetUp() override
    {
        if (!m_pki.IsMade())
            GTEST_SKIP() << "openssl could not make the test certificates";
        // Where no keyring runs, the tests are skipped with the reason it gives, since the lookups
        // further down could not succeed.
        if (!Keyring().running)
            GTEST_SKIP() << Keyring().why;
        Launches().clear();
        GetDesktopHooks().Launch = &RecordLaunch;
    }
    // Runs after skipped and failed tests as well, so the hook, the clients, the certificate
    // setting and the store's file are put back in each case.
    void TearDown() override
    {
        GetDesktopHooks().Launch = nullptr;
        PublishDialog::ReleaseClients();
        CurlExchange::SetCAFile(std::string());
        remove(SecretStore::GetFilePath().c_str());
    }
    TestPki m_pki;
};

} // namespace

TEST_F(PublishBrowserHosts, EachSignsInFromTheBrowserToKeyringTokensAndIsChecked)
{
    // One row for each host. Routes are written without the outer braces, which the loop adds, and
    // a leading "@" in launchStart stands for the loopback host's endpoint, which is known only
    // once that host runs.
    const struct {
        const char* type;
        std::string routes;
        const char* launchStart; // after "xdg-open https://"
        // Picks the order of code and state in the redirect, so that both orders are covered
        // across the rows.
        bool codeFirst;
        // The key under which the target keeps a token, with the value the row's token route hands
        // out.
        std::vector<std::pair<const char*, const char*>> tokens;
        const char* tokenPath;
        // For a JSON body this is the grant type and the decoded code with a space between them,
        // such as "authorization_code c/1".
        const char* tokenRequest; // the form, or the multipart fields' names
    } cases[] = {
        { "SoundCloud",
            R"("POST /oauth2/token": [{"status": 200, "json": {"access_token": "sc-at", "refresh_token": "sc-rt"}}],
              "GET /me": [{"status": 200, "text": ""}],
              "GET /me.json": [{"status": 200, "json": {"username": "ann", "permalink_url": "https://example.test/ann"}}])",
            "@/"
            "connect?client_id=6048&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1&response_type=code&"
            "state=",
            true, { { "SCAT", "sc-at" }, { "SCRT", "sc-rt" } }, "/oauth2/token",
            "grant_type=authorization_code&client_id=client-1&client_secret=s3cret%26x%3Dy"
            "&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1&code=c%2F1" },
        { "Iono",
            R"("POST /v1/token": [{"status": 200, "json": {"token": "io-at"}}],
              "GET /v1/channels": [{"status": 200, "json": [{"id": "c1", "name": "One"}]}])",
            "127.0.0.1/"
            "auth?client_id=6048&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1&response_type=code&"
            "scope=publish&state=",
            false, { { "AT", "io-at" } }, "/v1/token",
            "client_id=client-1&client_secret=s3cret%26x%3Dy&grant_type=authorization_code&code=c%2F1"
            "&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1" },
        { "Auphonic",
            R"("POST /oauth2/token": [{"status": 200, "json": {"access_token": "au-at"}}],
              "GET /api/simple/productions.json": [{"status": 200, "json": {"data": []}}])",
            "@/oauth2/authorize/"
            "?client_id=6048&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1&response_type=code&state=",
            true, { { "AT", "au-at" } }, "/oauth2/token",
            "client_id client_secret redirect_uri grant_type code" },
        { "PodcastCo",
            R"("POST /oauth/v2/token": [{"status": 200, "json": {"access_token": "pc-at", "refresh_token": "pc-rt"}}],
              "GET /accounts": [{"status": 200, "json": {"data": [{"podcasts": [{"podcast": "p1"}]}]}}],
              "GET /podcasts/p1": [{"status": 200, "json": {"data": {"title": "One"}}}])",
            "127.0.0.1/"
            "authorize?response_type=code&client_id=6048&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%"
            "3D1&state=",
            false, { { "AT", "pc-at" }, { "RT", "pc-rt" } }, "/oauth/v2/token", "authorization_code c/1" },
        { "Podbean",
            R"("POST /v1/oauth/token": [{"status": 200, "json": {"access_token": "pb-at", "refresh_token": "pb-rt"}}],
              "GET /v1/oauth/debugToken": [{"status": 200, "text": ""}])",
            "@/v1/dialog/oauth?redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1"
            "&scope=podcast_read+podcast_update+episode_publish+episode_read&response_type=code&client_id="
            "6048&state=",
            true, { { "AT", "pb-at" }, { "RT", "pb-rt" } }, "/v1/oauth/token",
            "grant_type=authorization_code&code=c%2F1&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1" },
        { "Podigee",
            R"("POST /oauth/token": [{"status": 200, "json": {"access_token": "pg-at"}}],
              "GET /api/v1/podcasts": [{"status": 200, "json": [{"id": 3, "title": "Three"}]}])",
            "@/oauth/"
            "authorize?client_id=6048&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1&response_type="
            "code&state=",
            false, { { "AT", "pg-at" } }, "/oauth/token",
            "client_id=client-1&client_secret=s3cret%26x%3Dy&code=c%2F1&grant_type=authorization_code"
            "&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The list is shared by all rows; without this the count of one launch would fail from the
        // second row on.
        Launches().clear();
        // A new host for each row starts with an empty request log, so requests[0] below is this
        // row's token request.
        MockHost host(m_pki, "{" + c.routes + "}");
        ASSERT_TRUE(host.IsRunning());
        UseHost(c.type, host, m_pki);

        N::Ref<N::Element> target(PublishDialog::NewTarget(UString(c.type)));
        ASSERT_TRUE(target);
        ASSERT_TRUE(PublishDialog::StartAuthorization(target.get()));
        ASSERT_EQ(Launches().size(), 1u);
        std::string start = c.launchStart;
        // "@/oauth2/authorize/" becomes the endpoint followed by "/oauth2/authorize/". Rows
        // without the "@" are compared as they stand.
        if (start[0] == '@')
            start = host.GetEndpoint() + start.substr(1);
        const std::string launched = Launches()[0];
        // rfind() with position 0 tests for a prefix: it matches at the very start or not at all.
        ASSERT_EQ(launched.rfind("xdg-open https://" + start, 0), 0u) << launched;
        // Each expected address ends in "state=", so whatever follows is the state. A further
        // parameter behind it would break the length of 32.
        const std::string state = launched.substr(launched.find("&state=") + 7);
        EXPECT_EQ(state.size(), 32u);

        // The redirect carries the code and the state, in either order.
        const std::string redirect = c.codeFirst ? "quillstone://oauth?code=c%2F1&state=" + state
                                                 : "quillstone://oauth?state=" + state + "&code=c%2F1";
        ASSERT_TRUE(PublishDialog::OnAuthorizationUrl(wxString(redirect)));
        EXPECT_EQ(Get(target.get(), "Status"), "Authorization granted");

        // The target's own id is part of the lookup, so equal keys such as "AT" in different
        // targets do not collide in the keyring.
        const std::string id = Get(target.get(), "SecretId");
        for (const auto& [key, value] : c.tokens) {
            // Asking from a separate process shows that the token really reached the keyring and
            // is not just held in this program's memory. The target itself keeps the marker in its
            // place.
            const DBusTest::ToolResult found
                = DBusTest::RunTool({ "secret-tool", "lookup", "target", id, "key", key });
            EXPECT_EQ(found.status, 0) << key;
            EXPECT_EQ(found.output, value) << key;
            EXPECT_EQ(Get(target.get(), key), TargetSecrets::kSecretMarker) << key;
        }
        const std::string saved = SavedXml(target.get());
        for (const auto& [key, value] : c.tokens)
            EXPECT_EQ(saved.find(value), std::string::npos) << saved;
        // The stream is good only if the file could be opened, so this expects that no store file
        // was written while the keyring held the tokens.
        EXPECT_FALSE(std::ifstream(SecretStore::GetFilePath().c_str()).good());

        const std::vector<std::string> requests = host.GetRequests();
        ASSERT_GE(requests.size(), 1u);
        // Only the first request is the exchange; some hosts are asked for more once the token is
        // there, so the count above is a minimum.
        const Logged token(requests[0]);
        EXPECT_EQ(token.Get({ "path" }), c.tokenPath);
        // The hosts take the exchange in three shapes, told apart by the content type that was
        // sent. JSON is parsed and two members are picked out, so the order of its members does
        // not matter.
        if (token.Header("Content-Type") == "application/json") {
            N::Ref<N::Property> body(ParseJson(UString(token.Get({ "json" }).c_str())));
            const auto member = [&](const char* name) {
                return std::string(N::Property::ToString(
                    N::Element::GetValue(dynamic_cast<N::Element*>(body.get()), UString(name)))
                                       .c_str());
            };
            EXPECT_EQ(member("grant_type") + " " + member("code"), c.tokenRequest);
        } else if (token.Header("Content-Type").rfind("multipart/", 0) == 0) {
            // The names are joined in the order sent, so a missing, added or moved field fails. Of
            // the contents just the code is compared, and it is plain "c/1" because multipart text
            // is not percent-encoded.
            std::string names;
            for (const std::string& name : token.Parts("name"))
                names += (names.empty() ? "" : " ") + name;
            EXPECT_EQ(names, c.tokenRequest);
            EXPECT_EQ(token.Part("code", "text"), "c/1");
        } else {
            // The raw form is compared as a whole, so field order and encoding count. An "&" or
            // "=" inside a value has to arrive as %26 or %3D, or it would split the field.
            EXPECT_EQ(token.Get({ "form" }), c.tokenRequest);
        }

        // The connection check with the stored tokens.
        ASSERT_TRUE(PublishDialog::VerifyConnection(target.get()));
        // The keyring outlives this row, so its tokens are overwritten before the next one.
        for (const auto& [key, value] : c.tokens)
            TargetSecrets::Write(target.get(), key, UString());
        // The host and the target both end with this pass, so the clients are released while the
        // two still exist.
        PublishDialog::ReleaseClients();
    }
}

TEST_F(PublishBrowserHosts, TheChecksStoreWhatEachHostGives)
{
    // One host can serve all three types because their paths do not overlap. There is no token
    // route: the tokens are written straight into the store below.
    MockHost host(m_pki, R"({"GET /me": [{"status": 200, "text": ""}],
        "GET /me.json": [{"status": 200, "json": {"username": "ann", "uri": "https://api.test/users/1", "permalink_url": ""}}],
        "GET /v1/channels": [{"status": 200, "json": [{"id": "c1", "name": "One"}]}],
        "GET /api/simple/productions.json": [{"status": 200, "json": {"data": []}}]})");
    ASSERT_TRUE(host.IsRunning());
    for (const char* type : { "SoundCloud", "Iono", "Auphonic" })
        UseHost(type, host, m_pki);

    N::Ref<N::Element> soundCloud(PublishDialog::NewTarget(UString("SoundCloud")));
    EXPECT_EQ(Get(soundCloud.get(), "Name"), "SoundCloud");
    // The new target already points at the loopback host, which is why UseHost() has to come
    // before NewTarget().
    EXPECT_EQ(Get(soundCloud.get(), "Server"), host.GetEndpoint());
    ASSERT_TRUE(TargetSecrets::Write(soundCloud.get(), "SCAT", UString("t")));
    ASSERT_TRUE(PublishDialog::VerifyConnection(soundCloud.get()));
    // The link expected here is the reply's "uri" and the name its "username".
    EXPECT_EQ(Get(soundCloud.get(), "AccountLink"), "https://api.test/users/1");
    EXPECT_EQ(Get(soundCloud.get(), "AccountName"), "ann");

    N::Ref<N::Element> iono(PublishDialog::NewTarget(UString("Iono")));
    EXPECT_EQ(Get(iono.get(), "Format"), "MP3");
    ASSERT_TRUE(TargetSecrets::Write(iono.get(), "AT", UString("t")));
    ASSERT_TRUE(PublishDialog::VerifyConnection(iono.get()));
    auto* channels = dynamic_cast<N::Collection*>(iono->GetValue(UString("Destinations")));
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetCount(), 1u);

    N::Ref<N::Element> auphonic(PublishDialog::NewTarget(UString("Auphonic")));
    ASSERT_TRUE(TargetSecrets::Write(auphonic.get(), "AT", UString("t")));
    ASSERT_TRUE(PublishDialog::VerifyConnection(auphonic.get()));
    // The host lists no productions, yet the target must still have a "Destinations" element after
    // the check. Its content is not looked at.
    EXPECT_NE(dynamic_cast<N::Element*>(auphonic->GetValue(UString("Destinations"))), nullptr);

    // Without tokens each check fails and sends what its host's rules send.
    N::Ref<N::Element> signedOut(PublishDialog::NewTarget(UString("SoundCloud")));
    // Counted here because the earlier checks have already filled the log. The first SoundCloud
    // target's token is still stored at this point, so the failing check also shows that a new
    // target does not pick up another one's token.
    const size_t before = host.GetRequests().size();
    EXPECT_FALSE(PublishDialog::VerifyConnection(signedOut.get()));
    // Each target is paired with the key its token was written under, as SoundCloud uses "SCAT"
    // where the other two use "AT".
    for (const auto& [key, target] : { std::pair<const char*, N::Element*> { "SCAT", soundCloud.get() },
             { "AT", iono.get() }, { "AT", auphonic.get() } })
        TargetSecrets::Write(target, key, UString());
    // "me" with the empty token, then no account try (no refresh token, so no request).
    EXPECT_EQ(host.GetRequests().size(), before + 1);
}
