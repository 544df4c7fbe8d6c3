/*
 * Takes a Spreaker target through a browser sign-in without any dialog, from the launched address
 * to the stored token and the list of shows. A launch hook records the command line, the test cuts
 * the state out of it and hands redirects back as the desktop would, and a loopback host answers
 * the exchange and the account requests. The hook, the list of launches and the clients are shared
 * by the whole process, so the fixture sets them up and resets them around the test.
 */
#include "Foundation/Network/CurlExchange.h"
#include "Hosts/MockHostSupport.h"
#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "Platform/DesktopServices.h"
#include "Platform/SecretStore.h"
#include "Publishing/PublishDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

std::vector<std::string>& Launches()
{
    static std::vector<std::string> launches;
    return launches;
}

bool RecordLaunch(const char* const* argv)
{
    std::string line;
    for (const char* const* arg = argv; *arg; ++arg)
        line += std::string(line.empty() ? "" : " ") + *arg;
    Launches().push_back(line);
    return true;
}

std::string Get(const N::Element* element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(key))).c_str();
}

class PublishAuthorization : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pki.IsMade())
            GTEST_SKIP() << "openssl could not make the test certificates";
        Launches().clear();
        GetDesktopHooks().Launch = &RecordLaunch;
    }
    // GoogleTest calls this after a skip or a failed assertion too, so the process-wide settings
    // and the store's file do not leak into the next test.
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

TEST_F(PublishAuthorization, TheBrowserGetsAFreshStateAndOnlyItsRedirectExchangesTheCode)
{
    MockHost host(m_pki, R"({"POST /oauth2/token": [{"status": 200, "json": {"access_token": "a1", "refresh_token": "r1"}}],
        "GET /v2/me": [{"status": 200, "json": {"response": {"user": {"user_id": 42}}}}],
        "GET /v2/users/42/shows": [{"status": 200, "json": {"response": {"items": [{"show_id": 7, "title": "Seven"}]}}}]})");
    ASSERT_TRUE(host.IsRunning());
    UseHost("Spreaker", host, m_pki);

    N::Ref<N::Element> target(PublishDialog::NewTarget(UString("Spreaker")));
    ASSERT_TRUE(target);
    EXPECT_EQ(Get(target.get(), "Format"), "MP3");
    // The address kept in the target ends in the literal "state=state". The launched one must
    // carry a fresh value there, which is checked below.
    EXPECT_EQ(Get(target.get(), "LaunchWebsite"),
        "https://127.0.0.1/oauth2/authorize?client_id=6048&redirect_uri=https%3A%2F%2F127.0.0.1%2Foauth%3Fx%3D1"
        "&response_type=code&scope=basic&state=state");

    ASSERT_TRUE(PublishDialog::StartAuthorization(target.get()));
    EXPECT_EQ(Get(target.get(), "Status"), "Awaiting authorization response");
    ASSERT_EQ(Launches().size(), 1u);
    const std::string launched = Launches()[0];
    const size_t at = launched.find("&state=");
    ASSERT_NE(at, std::string::npos);
    // 7 is the length of "&state=". The state is the last parameter, so the rest of the line is
    // the state, and the length check would notice anything after it.
    const std::string state = launched.substr(at + 7);
    EXPECT_EQ(state.size(), 32u);
    EXPECT_EQ(launched.rfind("xdg-open https://127.0.0.1/oauth2/authorize?client_id=6048&", 0), 0u) << launched;
    EXPECT_EQ(launched.find("state=state"), std::string::npos);

    // A redirect with another state reaches nobody and sends nothing.
    EXPECT_FALSE(PublishDialog::OnAuthorizationUrl("quillstone://oauth?code=stolen&state=0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(host.GetRequests().empty());

    ASSERT_TRUE(PublishDialog::OnAuthorizationUrl(wxString("quillstone://oauth?state=") + state + "&code=c%2F1"));
    EXPECT_EQ(Get(target.get(), "Status"), "Authorization granted");
    std::vector<std::string> requests = host.GetRequests();
    // Counted before VerifyConnection(), so both requests come from the redirect.
    ASSERT_EQ(requests.size(), 2u);
    // The code is decoded from the redirect and encoded once for the form. Encoding it twice would
    // give "c%252F1", and the "&" on both sides pins the whole value.
    EXPECT_NE(requests[0].find("&code=c%2F1&"), std::string::npos);
    EXPECT_EQ(TargetSecrets::Read(target.get(), "AT"), "a1");
    // Replayed, the same redirect reaches nobody.
    EXPECT_FALSE(PublishDialog::OnAuthorizationUrl(wxString("quillstone://oauth?state=") + state + "&code=c%2F1"));

    // The check stores the shows as the target's destinations.
    ASSERT_TRUE(PublishDialog::VerifyConnection(target.get()));
    auto* destinations = dynamic_cast<N::Collection*>(target->GetValue(UString("Destinations")));
    ASSERT_NE(destinations, nullptr);
    EXPECT_EQ(destinations->GetCount(), 1u);
}
