// The publish window and the target dialog against the loopback host: a target's key typed into
// the dialog goes to the secret store and never into "Publish.xml", the check fills the shows and
// keeps the chosen id, and a run renders, checks and uploads to the chosen show.
#include "Foundation/Network/CurlExchange.h"
#include "Hosts/MockHostSupport.h"
#include "Hosts/TargetSecrets.h"
#include "Platform/SecretStore.h"
#include "Publishing/PublishDialog.h"
#include "Publishing/PublishTargets.h"
#include "Publishing/TargetDialog.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

using namespace HostTest;

namespace {

std::string Get(const N::Element* element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(key))).c_str();
}

class PublishWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pki.IsMade())
            GTEST_SKIP() << "openssl could not make the test certificates";
        GetHostHooks().Pause = [](int) { };
        m_host = std::make_unique<MockHost>(m_pki, R"({
            "GET /rest/shows": [{"status": 200, "json": [{"showId": "a1", "title": "First show"},
                {"showId": "b2", "title": "Second show"}]}],
            "POST /rest/shows/b2/episodes": [{"status": 201, "json": {}}]})");
        ASSERT_TRUE(m_host->IsRunning());
        UseHost("Acast", *m_host, m_pki);
    }
    void TearDown() override
    {
        GetHostHooks().Pause = nullptr;
        PublishDialog::RenderHook() = nullptr;
        PublishDialog::ReleaseClients();
        CurlExchange::SetCAFile(std::string());
        remove(SecretStore::GetFilePath().c_str());
    }
    TestPki m_pki;
    std::unique_ptr<MockHost> m_host;
    TempDir m_files;
};

} // namespace

TEST_F(PublishWindow, TheTargetDialogStoresTheKeyAwayAndKeepsTheChosenShow)
{
    N::Ref<N::Element> target(PublishDialog::NewTarget(UString("Acast")));
    {
        TargetDialog dialog(nullptr, target.get());
        ASSERT_NE(dialog.GetField("ApiKey"), nullptr);
        EXPECT_TRUE(dialog.GetField("ApiKey")->HasFlag(wxTE_PASSWORD));
        dialog.GetField("Name")->SetValue("My Acast");
        dialog.GetField("ApiKey")->SetValue("key-secret-1");
        ASSERT_TRUE(dialog.Check());
        // The key left the field once stored; the shows are offered, the first one chosen.
        EXPECT_TRUE(dialog.GetField("ApiKey")->GetValue().empty());
        ASSERT_EQ(dialog.GetDestinationChoice()->GetCount(), 2u);
        EXPECT_EQ(dialog.GetDestinationChoice()->GetString(1), "Second show");
        EXPECT_EQ(Get(target.get(), "Show"), "a1");
        dialog.ChooseDestination(1);
        EXPECT_EQ(Get(target.get(), "Show"), "b2");
        EXPECT_EQ(Get(target.get(), "Status"), "Connection verified");
    }
    EXPECT_EQ(Get(target.get(), "Name"), "My Acast");
    EXPECT_EQ(Get(target.get(), "ApiKey"), TargetSecrets::kSecretMarker);
    EXPECT_EQ(Text(TargetSecrets::Read(target.get(), "ApiKey")), "key-secret-1");
    const Logged check(m_host->GetRequests().front());
    EXPECT_EQ(check.Header("x-api-key"), "key-secret-1");

    // The saved file holds the marker, the choice and no key; it reads back.
    const std::string path = m_files.File("Publish.xml");
    ASSERT_TRUE(PublishTargets::Save(UString(path.c_str()), { target }));
    const std::string saved = ReadWhole(path);
    EXPECT_EQ(saved.find("key-secret-1"), std::string::npos);
    EXPECT_EQ(saved.find("Second show"), std::string::npos); // the list is asked for afresh
    const PublishTargets::TargetList loaded = PublishTargets::Load(UString(path.c_str()));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(Get(loaded[0].get(), "Show"), "b2");
    EXPECT_EQ(Text(TargetSecrets::Read(loaded[0].get(), "ApiKey")), "key-secret-1");
}

TEST_F(PublishWindow, ARunRendersChecksAndUploadsOnItsThread)
{
    N::Ref<N::Element> target(PublishDialog::NewTarget(UString("Acast")));
    ASSERT_TRUE(TargetSecrets::Write(target.get(), "ApiKey", UString("key-2")));
    N::Property show(UString("b2"));
    target->SetValue(UString("Show"), &show);
    const std::string path = m_files.File("Publish.xml");
    ASSERT_TRUE(PublishTargets::Save(UString(path.c_str()), { target }));

    std::string rendered;
    PublishDialog::RenderHook() = [&](const wxString& file) {
        rendered = file.ToStdString();
        WriteWhole(rendered, MakeBytes(5000));
        return true;
    };
    PublishDialog dialog(nullptr, UString(path.c_str()));
    ASSERT_EQ(dialog.GetTargets().size(), 1u);
    // Shown modally, as the program shows it: the run starts inside the dialog's loop, which
    // ends once the run has reported (bounded only against a hung run).
    bool started = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (started && dialog.IsRunning() && std::chrono::steady_clock::now() < limit)
            return;
        // The progress display's finished state waits for its user: closed as the user would.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* progress = dynamic_cast<wxGenericProgressDialog*>(window); progress && progress->IsShown()) {
                progress->Close();
                return;
            }
        poll.Stop();
        dialog.EndModal(wxID_CLOSE);
    });
    dialog.CallAfter([&] {
        started = dialog.StartRun(0);
        poll.Start(20);
    });
    dialog.ShowModal();
    ASSERT_TRUE(started);
    ASSERT_FALSE(dialog.IsRunning());
    EXPECT_EQ(dialog.GetRunError(), "");
    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 3u); // the check asks twice
    const Logged upload(requests.back());
    EXPECT_EQ(upload.Get({ "path" }), "/rest/shows/b2/episodes");
    // The rendered file was removed after the run.
    EXPECT_FALSE(rendered.empty());
    EXPECT_FALSE(wxFileExists(rendered));
}

TEST_F(PublishWindow, ARunThatCannotConnectSendsNoUpload)
{
    N::Ref<N::Element> target(PublishDialog::NewTarget(UString("Acast")));
    const std::string path = m_files.File("Publish.xml");
    ASSERT_TRUE(PublishTargets::Save(UString(path.c_str()), { target }));
    PublishDialog::RenderHook() = [&](const wxString& file) {
        WriteWhole(file.ToStdString(), MakeBytes(5000));
        return true;
    };
    LogCapture log;
    PublishDialog dialog(nullptr, UString(path.c_str()));
    EXPECT_FALSE(dialog.StartRun(0));
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(dialog.GetRunError(), "Can not connect to \"Acast\".");
    EXPECT_TRUE(m_host->GetRequests().empty());
}
