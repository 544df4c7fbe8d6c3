/*
 * Runs WideOrbit over real HTTP and TLS against a MockHost that answers from scripted JSON routes.
 * A test calls Start() with its routes, writes the host's endpoint into the target's "Server",
 * then calls Connect() or CheckMediaAsset(). It judges the outcome by the returned status, the
 * children left on the target, the captured warnings and the requests the host recorded. XML
 * bodies travel inside JSON text, so they must be escaped or free of special characters before
 * they are joined to a route.
 */
#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Text/ProductInfo.h"
#include "Hosts/WideOrbit.h"
#include "MockHostSupport.h"
#include "ObjectModel/Text/TextElement.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

// NODESC has no description and is expected to be dropped. Silent has no other kind of category,
// so the whole station is expected to go, which leaves two of the three. The &amp; in the first
// description must come out as a plain "&".
const char* const kStations = R"(<?xml version="1.0" encoding="UTF-8"?>
<getAllRadioStationsReply><status>Success</status><radioStations>
 <station><stationName>KQST</stationName><categories>
  <category><name>NEWS</name><description>News &amp; talk</description></category>
  <category><name>NODESC</name></category></categories></station>
 <station><stationName>Silent</stationName><categories><category><name>X</name></category></categories></station>
 <station><stationName>WQST</stationName><categories><category><name>PODS</name><description>Podcasts</description></category></categories></station>
</radioStations></getAllRadioStationsReply>)";

// A text as a JSON string.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        // Quotes, backslashes and line feeds are the characters escaped here, so the text must
        // hold no other control characters, which JSON forbids inside a string. For example, a"b
        // becomes "a\"b".
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return quoted + "\"";
}

// The reply in pieces of the given size, as a JSON array of strings.
std::string Chunked(const std::string& text, size_t size)
{
    std::string list = "[";
    // The size must not be 0, or the loop would never advance. substr() shortens the last piece:
    // 200 bytes at size 97 give pieces of 97, 97 and 6. The comma goes in front of every piece but
    // the first, where "at" is still 0.
    for (size_t at = 0; at < text.size(); at += size)
        list += (at ? ", " : "") + Quoted(text.substr(at, size));
    return list + "]";
}

std::string Tag(const N::Property* element)
{
    return N::Property::ToString(N::Element::GetValue(dynamic_cast<const N::Element*>(element), N::Names::Tag())).c_str();
}

class WideOrbitNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, but TearDown() still runs.
        if (!m_pki.IsMade())
            GTEST_SKIP() << "openssl could not make the test certificates";
        // libcurl reads its proxies from these variables, and a proxy set on the developer's
        // machine would draw the requests away from the local host. The change lasts for the rest
        // of the process.
        for (const char* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv(name);
    }
    // The CA file is set on the class, not on one client, so it would otherwise carry over into
    // the next test.
    void TearDown() override { CurlExchange::SetCAFile(std::string()); }
    void Start(const std::string& routes, bool tls)
    {
        // A second call replaces the host: the new one is built before the old one is destroyed,
        // so SetServer() must follow with the new endpoint. The routes come without their outer
        // braces, which are added here.
        m_host = std::make_unique<MockHost>(m_pki, "{" + routes + "}", tls);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(m_host->IsRunning());
        if (tls)
            CurlExchange::SetCAFile(m_pki.File("ca.pem"));
    }
    void SetServer(const std::string& server)
    {
        N::Property value(UString(server.c_str()));
        m_target.SetValue(UString("Server"), &value);
    }
    std::vector<std::string> Stations()
    {
        std::vector<std::string> names;
        const N::Collection* children = m_target.GetChildren();
        // Each child becomes one line of the form "Tag:Name Id=Description ...". No children at
        // all give an empty list, and a child without a name or categories ends at the colon, as
        // in "Note:".
        for (size_t i = 0; children && i < children->GetCount(); ++i) {
            const auto* child = dynamic_cast<const N::Element*>(children->Item(i));
            std::string line = Tag(child) + ":" + N::Property::ToString(child->GetValue(UString("Name"))).c_str();
            const N::Collection* categories = child->GetChildren();
            for (size_t j = 0; categories && j < categories->GetCount(); ++j) {
                const auto* category = dynamic_cast<const N::Element*>(categories->Item(j));
                line += std::string(" ") + N::Property::ToString(category->GetValue(UString("Id"))).c_str() + "="
                    + N::Property::ToString(category->GetValue(UString("Description"))).c_str();
            }
            names.push_back(line);
        }
        return names;
    }
    TestPki m_pki;
    // Declared after m_pki, from which it is built, so that it is destroyed first.
    std::unique_ptr<MockHost> m_host;
    N::Element m_target { UString("Target") };
};

} // namespace

TEST_F(WideOrbitNet, AChunkedStationListOverPlainHttpReplacesTheStations)
{
    // Pieces of 97 bytes end in the middle of tags, so the reply makes sense only once they are
    // joined in order. The route lists one reply for three Connect() calls, so the test counts on
    // the host giving it again.
    Start(std::string(R"("POST /inv/ras/configuration": [{"status": 200, "content_type": "text/xml; charset=utf-8", "chunks": )")
            + Chunked(kStations, 97) + "}]",
        false);
    SetServer("http://" + m_host->GetEndpoint() + "/inv/");
    // A child that is no station must survive both rounds and keep its place in front of the new
    // stations.
    N::Ref<N::Element> other(new N::Element(UString("Note")));
    m_target.GetChildren(true)->Add(other.get());

    WideOrbit client(&m_target);
    // The second round expects the same list again: stations added to the old ones instead of
    // replacing them would show up twice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        LogCapture log;
        EXPECT_EQ(client.Connect(UString("user"), UString("pw")), 200);
        EXPECT_TRUE(log.Texts(wxLOG_Warning).empty());
        EXPECT_EQ(Stations(), (std::vector<std::string> { "Note:", "Station:KQST NEWS=News & talk", "Station:WQST PODS=Podcasts" }));
    }
    EXPECT_EQ(Text(N::Property::ToString(m_target.GetValue(UString("Path")))), "\\\\127.0.0.1\\Import");

    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    const Logged request(requests[0]);
    // The base path "/inv/" of the "Server" text comes before the service's own
    // "ras/configuration".
    EXPECT_EQ(request.Get({ "path" }), "/inv/ras/configuration");
    EXPECT_EQ(request.Header("Content-Type"), "text/xml");
    EXPECT_EQ(request.Header("Accept"), "text/xml");
    EXPECT_EQ(request.Header("User-Agent"), Text(GetProductVersion()));
    EXPECT_EQ(request.Get({ "xml" }), Text(WideOrbit::MakeStationsRequest(WideOrbit::GetClientId())));

    // An existing "Path" stays.
    N::Property path(UString("/mnt/import"));
    m_target.SetValue(UString("Path"), &path);
    EXPECT_EQ(client.Connect(UString("user"), UString("pw")), 200);
    EXPECT_EQ(Text(N::Property::ToString(m_target.GetValue(UString("Path")))), "/mnt/import");
}

TEST_F(WideOrbitNet, HttpsUsesTlsOnItsOwnPort)
{
    Start(std::string(R"("POST /ras/configuration": [{"status": 200, "content_type": "text/xml", "text": )") + Quoted(kStations) + "}]", true);
    // The host's certificate is accepted because Start() has set the test CA; the port is the one
    // in the endpoint, not 443.
    SetServer("https://" + m_host->GetEndpoint() + "/");
    WideOrbit client(&m_target);
    EXPECT_EQ(client.Connect(UString(), UString("pw")), 200);
    EXPECT_EQ(Stations().size(), 2u);
    // Plain http to the TLS port gets no answer it can read.
    SetServer("http://" + m_host->GetEndpoint() + "/");
    EXPECT_NE(client.Connect(UString(), UString("pw")), 200);
}

TEST_F(WideOrbitNet, RepliesThatAreNoStationListGive580AndWarnings)
{
    // Holds no quote, backslash or line feed, so it can go into the JSON below without Quoted().
    const std::string longBody = "<other>" + std::string(300, 'x') + "</other>";
    // A 200 reply with the wrong content or type becomes 580, while a 503 is passed on without a
    // warning. The first row shows that the warning joins the texts of the child elements with
    // nothing between them: "17" and "Client not known". In the last row the right root element is
    // enough to keep the 200, although the status is not "Success" and no station follows.
    const struct {
        const char* reply;
        int status;
        std::vector<std::string> warnings;
    } cases[] = {
        { R"({"status": 200, "content_type": "text/xml", "text": "<errorReply><code>17</code><text>Client not known</text></errorReply>"})", 580,
            { "Unexpected server response: '17Client not known'" } },
        { R"({"status": 200, "content_type": "text/plain", "text": "hello"})", 580, { "Unexpected content type: 'text/plain'" } },
        { R"({"status": 503, "content_type": "text/plain", "text": "busy"})", 503, {} },
        { R"({"status": 200, "content_type": "application/xml", "text": "<getAllRadioStationsReply><status>Degraded</status></getAllRadioStationsReply>"})",
            200, { "Unexpected server response: 'Degraded'", "No stations in response" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Start(std::string(R"("POST /ras/configuration": [)") + c.reply + "]", false);
        SetServer(m_host->GetEndpoint());
        // Made anew for each case, so that the warnings of one reply are not counted for the next.
        LogCapture log;
        WideOrbit client(&m_target);
        EXPECT_EQ(client.Connect(UString(), UString("pw")), c.status);
        std::vector<std::string> warnings = log.Texts(wxLOG_Warning);
        // A second warning with the response headers is allowed but not required after a 580. It
        // is dropped before the comparison because its text depends on what the host sends.
        if (c.status == 580 && warnings.size() == 2 && warnings[1].rfind("Response headers: '", 0) == 0)
            warnings.pop_back();
        EXPECT_EQ(warnings, c.warnings);
    }

    // Another root: the body, cut to 200 bytes.
    Start(R"("POST /ras/configuration": [{"status": 200, "content_type": "text/xml", "text": ")" + longBody + "\"}]", false);
    SetServer(m_host->GetEndpoint());
    LogCapture log;
    WideOrbit client(&m_target);
    EXPECT_EQ(client.Connect(UString(), UString("pw")), 580);
    ASSERT_FALSE(log.Texts(wxLOG_Warning).empty());
    // The body has 7 + 300 + 8 = 315 bytes, so the warning shows "<other>" and 193 of the x's,
    // then the dots.
    EXPECT_EQ(log.Texts(wxLOG_Warning)[0], "Unexpected server response: '" + longBody.substr(0, 200) + "...'");

    // "Server" "-" and a password "-" send nothing.
    const size_t before = m_host->GetRequests().size();
    // The same call gives 580 on the client whose last try ended that way and 401 on a fresh one,
    // so the result depends on what the object has been through.
    EXPECT_EQ(client.Connect(UString(), UString("-")), 580);
    WideOrbit fresh(&m_target);
    EXPECT_EQ(fresh.Connect(UString(), UString("-")), 401);
    SetServer("-");
    EXPECT_EQ(fresh.Connect(UString(), UString("pw")), 200);
    EXPECT_EQ(m_host->GetRequests().size(), before);
}

TEST_F(WideOrbitNet, AnExistingAssetIsReturned)
{
    // The replies are used in order: the first call finds the asset, the second gets NotFound.
    // Both have HTTP status 200, so the null result at the end must come from the status element
    // in the XML.
    Start(R"("POST /ras/inventory": [{"status": 200, "content_type": "text/xml", "text": "<getMediaAssetReply><status>Success</status><asset><desc1>Morning show</desc1></asset></getMediaAssetReply>"},
        {"status": 200, "content_type": "text/xml", "text": "<getMediaAssetReply><status>NotFound</status></getMediaAssetReply>"}])",
        false);
    SetServer(m_host->GetEndpoint());
    WideOrbit client(&m_target);
    N::Ref<N::Element> asset(client.CheckMediaAsset(UString("A<B"), UString("12")));
    ASSERT_TRUE(asset);
    EXPECT_EQ(Tag(asset.get()), "getMediaAssetReply");
    N::Property tag(UString("desc1"));
    // "desc1" lies inside "asset", below the children of the returned root, so the search has to
    // go down more than one level.
    EXPECT_EQ(Text(TextElement::GetText(asset->FindElement(N::Names::Tag(), &tag, true))), "Morning show");
    // back() is the latest request. The category is passed unescaped on both sides, as escaping is
    // the builder's work.
    EXPECT_EQ(Logged(m_host->GetRequests().back()).Get({ "xml" }),
        Text(WideOrbit::MakeMediaAssetRequest(WideOrbit::GetClientId(), UString("A<B"), UString("12"))));
    EXPECT_FALSE(client.CheckMediaAsset(UString("A"), UString("13")));
}
