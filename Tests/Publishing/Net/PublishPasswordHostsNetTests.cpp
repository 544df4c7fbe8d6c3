#include "Foundation/Network/CurlExchange.h"
#include "Hosts/MockHostSupport.h"
#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "Platform/SecretStore.h"
#include "Publishing/PublishDialog.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

void Set(N::Element* element, const char* key, const std::string& value)
{
    N::Property property(UString(value.c_str()));
    element->SetValue(UString(key), &property);
}

class PublishPasswordHosts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pki.IsMade())
            GTEST_SKIP() << "openssl could not make the test certificates";
    }
    void TearDown() override
    {
        PublishDialog::ReleaseClients();
        CurlExchange::SetCAFile(std::string());
        remove(SecretStore::GetFilePath().c_str());
    }
    void Start(const std::string& routes)
    {
        m_host = std::make_unique<MockHost>(m_pki, "{" + routes + "}");
        ASSERT_TRUE(m_host->IsRunning());
        for (const char* type : { "Blubrry", "Libsyn" })
            UseHost(type, *m_host, m_pki);
    }
    // A new target of the type with its user name and (stored) password.
    N::Ref<N::Element> Target(const char* type)
    {
        N::Ref<N::Element> target(PublishDialog::NewTarget(UString(type)));
        EXPECT_TRUE(target);
        Set(target.get(), "User", "ann");
        EXPECT_TRUE(TargetSecrets::Write(target.get(), "Password", UString("pw")));
        return target;
    }
    std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        for (const std::string& line : m_host->GetRequests())
            paths.push_back(Logged(line).Get({ "method" }) + " " + Logged(line).Get({ "path" }));
        return paths;
    }
    TestPki m_pki;
    std::unique_ptr<MockHost> m_host;
};

} // namespace

TEST_F(PublishPasswordHosts, WithoutAListTheCheckSignsInAndListsAgain)
{
    Start(R"("POST /oauth2/authorize": [{"status": 200, "json": {"access_token": "b1", "refresh_token": "br"}}],
        "GET /2/media/index.json": [{"status": 200, "json": [{"program_id": 5, "program_keyword": "kw"}]}],
        "POST /oauth": [{"status": 200, "json": {"access_token": "l1", "refresh_token": "lr"}}],
        "GET /user-shows": [{"status": 200, "json": {"_embedded": {"user-shows": [{"show_id": 3}]}}}])");
    N::Ref<N::Element> blubrry = Target("Blubrry");
    ASSERT_TRUE(PublishDialog::VerifyConnection(blubrry.get()));
    EXPECT_EQ(Paths(), (std::vector<std::string> { "POST /oauth2/authorize", "GET /2/media/index.json" }));
    EXPECT_NE(Logged(m_host->GetRequests()[0]).Get({ "form" }).find("&username=ann&password=pw"), std::string::npos);
    EXPECT_EQ(Text(WriteJson(blubrry->GetValue(UString("Destinations")))), R"([{"program_id":5,"program_keyword":"kw"}])");

    N::Ref<N::Element> libsyn = Target("Libsyn");
    ASSERT_TRUE(PublishDialog::VerifyConnection(libsyn.get()));
    EXPECT_EQ(Paths(), (std::vector<std::string> { "POST /oauth2/authorize", "GET /2/media/index.json", "POST /oauth", "GET /user-shows" }));
    EXPECT_EQ(Text(WriteJson(libsyn->GetValue(UString("Destinations")))), R"([{"show_id":3}])");
    EXPECT_EQ(TargetSecrets::Read(libsyn.get(), "LSAT"), "l1");
}

TEST_F(PublishPasswordHosts, AnIndexWithAnErrorIsToldAndNotStored)
{
    Start(R"("GET /2/media/index.json": [{"status": 200, "json": {"error": "Account on hold"}}])");
    N::Ref<N::Element> blubrry = Target("Blubrry");
    ASSERT_TRUE(TargetSecrets::Write(blubrry.get(), "LSAT", UString("t")));
    LogCapture log;
    EXPECT_FALSE(PublishDialog::VerifyConnection(blubrry.get()));
    EXPECT_EQ(log.Texts(wxLOG_Error), (std::vector<std::string> { "Please contact Blubrry to resolve the error.\n\nAccount on hold" }));
    EXPECT_EQ(blubrry->GetValue(UString("Destinations")), nullptr);

    // A password of "-" sends nothing: the check fails as unauthorised.
    N::Ref<N::Element> libsyn = Target("Libsyn");
    ASSERT_TRUE(TargetSecrets::Write(libsyn.get(), "Password", UString("-")));
    EXPECT_FALSE(PublishDialog::VerifyConnection(libsyn.get()));
    EXPECT_EQ(log.Texts(wxLOG_Error).back(), "Can not connect to \"Libsyn\".\nUnauthorized (Code: 401)");
    EXPECT_EQ(m_host->GetRequests().size(), 1u);
}
