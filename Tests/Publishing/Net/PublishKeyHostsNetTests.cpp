#include "Foundation/Network/CurlExchange.h"
#include "Hosts/MockHostSupport.h"
#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"
#include "Platform/SecretStore.h"
#include "Publishing/PublishDialog.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

std::string Get(const N::Element* element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(key))).c_str();
}

void Set(N::Element* element, const char* key, const char* value)
{
    N::Property property(value);
    element->SetValue(UString(key), &property);
}

class PublishKeyHosts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pki.IsMade())
            GTEST_SKIP() << "openssl could not make the test certificates";
        GetHostHooks().Pause = [](int) { };
        m_host = std::make_unique<MockHost>(m_pki, R"({
            "GET /rest/shows": [{"status": 200, "json": [{"showId": "a1", "title": "Acast show"}]}],
            "GET /api/42/episodes.json": [{"status": 201, "json": []}, {"status": 200, "json": []}],
            "POST /authenticate/token": [{"status": 200, "json": {"user": {"token": "tk"}}}],
            "GET /users/u1": [{"status": 200, "json": {}}],
            "GET /users/u1/shows": [{"status": 200, "json": {"shows": [{"id": "c1", "title": "Captivate show"}]}}],
            "GET /": [{"status": 503, "text": ""}, {"status": 200, "text": ""}],
            "POST /api/42/episodes.json": [{"status": 201, "json": {}}]})");
        ASSERT_TRUE(m_host->IsRunning());
        for (const char* type : { "Acast", "Buzzsprout", "Captivate", "Headliner" })
            UseHost(type, *m_host, m_pki);
    }
    void TearDown() override
    {
        GetHostHooks().Pause = nullptr;
        PublishDialog::ReleaseClients();
        CurlExchange::SetCAFile(std::string());
        remove(SecretStore::GetFilePath().c_str());
    }
    N::Ref<N::Element> Target(const char* type)
    {
        N::Ref<N::Element> target(PublishDialog::NewTarget(UString(type)));
        EXPECT_TRUE(target);
        return target;
    }
    TestPki m_pki;
    std::unique_ptr<MockHost> m_host;
};

} // namespace

TEST_F(PublishKeyHosts, ChecksNeedTheirValuesAndStoreTheShows)
{
    LogCapture log;
    // Acast: no key, no request; a key answered 200 lists the shows.
    N::Ref<N::Element> acast = Target("Acast");
    EXPECT_EQ(Get(acast.get(), "Format"), "MP3");
    EXPECT_FALSE(PublishDialog::VerifyConnection(acast.get()));
    EXPECT_TRUE(m_host->GetRequests().empty());
    ASSERT_TRUE(TargetSecrets::Write(acast.get(), "ApiKey", UString("key-1")));
    ASSERT_TRUE(PublishDialog::VerifyConnection(acast.get()));
    auto* shows = dynamic_cast<N::Collection*>(acast->GetValue(UString("Destinations")));
    ASSERT_NE(shows, nullptr);
    EXPECT_EQ(Text(WriteJson(shows)), R"([{"showId":"a1","title":"Acast show"}])");
    EXPECT_EQ(m_host->GetRequests().size(), 2u);

    // Buzzsprout: both the token and the podcast id; only 200 passes.
    N::Ref<N::Element> buzzsprout = Target("Buzzsprout");
    ASSERT_TRUE(TargetSecrets::Write(buzzsprout.get(), "Token", UString("tok")));
    EXPECT_FALSE(PublishDialog::VerifyConnection(buzzsprout.get()));
    EXPECT_EQ(m_host->GetRequests().size(), 2u);
    Set(buzzsprout.get(), "PodcastId", "42");
    EXPECT_FALSE(PublishDialog::VerifyConnection(buzzsprout.get()));
    EXPECT_TRUE(PublishDialog::VerifyConnection(buzzsprout.get()));
    EXPECT_EQ(m_host->GetRequests().size(), 4u);

    // Captivate: the user id and the key sign in, then the shows are listed.
    N::Ref<N::Element> captivate = Target("Captivate");
    Set(captivate.get(), "UserId", "u1");
    EXPECT_FALSE(PublishDialog::VerifyConnection(captivate.get()));
    ASSERT_TRUE(TargetSecrets::Write(captivate.get(), "ApiKey", UString("ck")));
    ASSERT_TRUE(PublishDialog::VerifyConnection(captivate.get()));
    shows = dynamic_cast<N::Collection*>(captivate->GetValue(UString("Destinations")));
    ASSERT_NE(shows, nullptr);
    EXPECT_EQ(shows->GetCount(), 1u);
    EXPECT_EQ(m_host->GetRequests().size(), 7u);

    // Headliner: the server check, 200 only.
    N::Ref<N::Element> headliner = Target("Headliner");
    EXPECT_FALSE(PublishDialog::VerifyConnection(headliner.get()));
    EXPECT_TRUE(PublishDialog::VerifyConnection(headliner.get()));

    EXPECT_EQ(log.Texts(wxLOG_Error),
        (std::vector<std::string> { "Can not connect to \"Acast\".", "Can not connect to \"Buzzsprout\".",
            "Can not connect to \"Buzzsprout\".\n(Code: 201)", "Can not connect to \"Captivate\".",
            "Can not connect to \"Headliner\".\nService Unavailable (Code: 503)" }));
}

TEST_F(PublishKeyHosts, TheUploadHandsTheCoverToTheHostsThatTakeOne)
{
    N::Ref<N::Element> target = Target("Buzzsprout");
    ASSERT_TRUE(TargetSecrets::Write(target.get(), "Token", UString("tok")));
    Set(target.get(), "PodcastId", "42");
    N::Ref<N::Element> metadata(new N::Element(UString("MetaData")));
    TempDir files;
    const std::string path = files.File("a.mp3");
    WriteWhole(path, MakeBytes(1000));
    wxImage cover(64, 64);
    wxString link, error;
    ASSERT_TRUE(PublishDialog::UploadTrack(target.get(), path, UString("Run name"), metadata.get(), {}, link, error, &cover));
    const Logged upload(m_host->GetRequests().back());
    EXPECT_EQ(upload.Parts("name").back(), "artwork_file");
    EXPECT_EQ(upload.Part("title", "text"), "Run name");
}
