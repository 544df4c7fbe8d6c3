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
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace HostTest;

namespace {

std::string Get(const N::Element* element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(key))).c_str();
}

// Shows the dialog modally, as the program does, and publishes to the row inside its loop, which
// ends once the run has reported (bounded only against a hung run). False when no run started.
bool RunModally(PublishDialog& dialog, int row)
{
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
        started = dialog.StartRun(row);
        poll.Start(20);
    });
    dialog.ShowModal();
    return started && !dialog.IsRunning();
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
        ASSERT_NE(dialog.GetOption("Draft"), nullptr);
        dialog.GetOption("Draft")->SetValue(true);
        ASSERT_TRUE(dialog.Check());
        EXPECT_EQ(Get(target.get(), "Draft"), "Yes");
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
    ASSERT_TRUE(RunModally(dialog, 0));
    ASSERT_FALSE(dialog.IsRunning());
    EXPECT_EQ(dialog.GetRunError(), "");
    const std::vector<std::string> requests = m_host->GetRequests();
    ASSERT_EQ(requests.size(), 3u); // the check asks twice
    const Logged upload(requests.back());
    EXPECT_EQ(upload.Get({ "path" }), "/rest/shows/b2/episodes");
    // The file was asked for in the target's format, its name sent, and it went with its
    // private folder after the run.
    ASSERT_GT(rendered.size(), 4u);
    EXPECT_EQ(rendered.substr(rendered.size() - 4), ".mp3");
    EXPECT_EQ(upload.Part("audio", "filename"), std::filesystem::path(rendered).filename().string());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(rendered).parent_path()));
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

// WideOrbit's run copies the rendered file into the folder of its "Path" (no partial file is left);
// a folder that cannot be reached is told.
TEST(PublishWideOrbit, TheRunCopiesTheFileIntoThePathFolder)
{
    TestPki pki;
    MockHost host(pki, R"({"POST /ras/configuration": [{"status": 200, "content_type": "text/xml", "text":
        "<getAllRadioStationsReply><status>Success</status><radioStations/></getAllRadioStationsReply>"}]})", false);
    ASSERT_TRUE(host.IsRunning());
    TempDir files, import;
    N::Ref<N::Element> target(PublishDialog::NewTarget(UString("WideOrbit")));
    const auto set = [&](const char* key, const std::string& value) {
        N::Property property(UString(value.c_str()));
        target->SetValue(UString(key), &property);
    };
    set("Server", "http://" + host.GetEndpoint() + "/");
    set("User", "producer");
    set("Path", import.Path());
    ASSERT_TRUE(TargetSecrets::Write(target.get(), "Password", UString("pw")));
    N::Ref<N::Element> unreachable(target->CloneShallow());
    N::Property share(UString("\\\\server\\Import"));
    unreachable->SetValue(UString("Path"), &share);
    const std::string path = files.File("Publish.xml");
    ASSERT_TRUE(PublishTargets::Save(UString(path.c_str()), { target, unreachable }));
    const std::string bytes = MakeBytes(7000);
    PublishDialog::RenderHook() = [&](const wxString& file) {
        WriteWhole(file.ToStdString(), bytes);
        return true;
    };
    {
        PublishDialog dialog(nullptr, UString(path.c_str()));
        ASSERT_TRUE(RunModally(dialog, 0));
        EXPECT_EQ(dialog.GetRunError(), "");
        std::vector<std::string> copied;
        for (const auto& entry : std::filesystem::directory_iterator(import.Path()))
            copied.push_back(entry.path().string());
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].substr(copied[0].size() - 4), ".wav");
        EXPECT_EQ(ReadWhole(copied[0]), bytes);

        LogCapture log;
        ASSERT_TRUE(RunModally(dialog, 1));
        EXPECT_EQ(dialog.GetRunError(), "The folder \"\\\\server\\Import\" can not be reached.");
    }
    PublishDialog::RenderHook() = nullptr;
    PublishDialog::ReleaseClients();
    remove(SecretStore::GetFilePath().c_str());
}

// Remove takes the target out of the saved file and its secrets out of the store.
TEST_F(PublishWindow, RemovingATargetForgetsItsSecrets)
{
    N::Ref<N::Element> kept(PublishDialog::NewTarget(UString("Acast"))), removed(PublishDialog::NewTarget(UString("Captivate")));
    ASSERT_TRUE(TargetSecrets::Write(kept.get(), "ApiKey", UString("kept-key")));
    ASSERT_TRUE(TargetSecrets::Write(removed.get(), "ApiKey", UString("gone-key")));
    const std::string path = m_files.File("Publish.xml");
    ASSERT_TRUE(PublishTargets::Save(UString(path.c_str()), { kept, removed }));
    {
        PublishDialog dialog(nullptr, UString(path.c_str()));
        auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow("Targets"));
        ASSERT_NE(list, nullptr);
        list->SetSelection(1);
        wxCommandEvent press(wxEVT_BUTTON, dialog.FindWindow("Remove")->GetId());
        press.SetEventObject(dialog.FindWindow("Remove"));
        dialog.FindWindow("Remove")->GetEventHandler()->ProcessEvent(press);
        ASSERT_EQ(dialog.GetTargets().size(), 1u);
        EXPECT_EQ(Get(dialog.GetTargets()[0].get(), "Type"), "Acast");
    }
    const PublishTargets::TargetList saved = PublishTargets::Load(UString(path.c_str()));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(Text(TargetSecrets::Read(saved[0].get(), "ApiKey")), "kept-key");
    // The removed target's store item is gone, whichever copy of the element asks.
    EXPECT_TRUE(TargetSecrets::Read(removed.get(), "ApiKey").IsEmpty());
}
