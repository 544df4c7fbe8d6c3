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
#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Session/Document/Session.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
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

// Answers the WideOrbit delivery question when it shows: the category row (or -1 to keep what is
// filled in), the cut id (or null to keep it) and OK or Cancel. Records the cut id it found.
class DeliveryAnswer {
public:
    DeliveryAnswer(int row, const char* cut, bool ok) : m_row(row), m_cut(cut), m_ok(ok)
    {
        m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(window);
                if (!dialog || dialog->GetName() != "Delivery" || !dialog->IsModal())
                    continue;
                m_poll.Stop();
                auto* category = dynamic_cast<wxComboBox*>(dialog->FindWindow("Category"));
                auto* cutField = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("CutId"));
                m_categories = category ? int(category->GetCount()) : -1;
                m_foundCut = cutField ? cutField->GetValue().ToStdString() : std::string();
                m_foundCategory = category ? category->GetValue().ToStdString() : std::string();
                if (category && m_row >= 0) {
                    category->SetSelection(m_row);
                    wxCommandEvent chosen(wxEVT_COMBOBOX, category->GetId());
                    chosen.SetEventObject(category);
                    category->GetEventHandler()->ProcessEvent(chosen);
                }
                if (cutField && m_cut)
                    cutField->SetValue(m_cut);
                wxWindow* ok = dialog->FindWindow(wxID_OK);
                m_okEnabled = ok && ok->IsEnabled();
                dialog->EndModal(m_ok ? wxID_OK : wxID_CANCEL);
                return;
            }
        });
        m_poll.Start(20);
    }
    int m_categories = -1;
    std::string m_foundCut, m_foundCategory;
    bool m_okEnabled = false;

private:
    int m_row;
    const char* m_cut;
    bool m_ok;
    wxTimer m_poll;
};

// WideOrbit: before a run the category and cut id are asked (the stations' categories offered,
// the session's values filled in and replaced by the answers); an asset the server already has is
// named and replaced only when the user agrees. The run copies the rendered file into the folder
// of its "Path" (no partial file is left); a folder that cannot be reached is told.
TEST(PublishWideOrbit, TheRunAsksForTheCutAndCopiesTheFileIntoThePathFolder)
{
    TestPki pki;
    MockHost host(pki, R"({"POST /ras/configuration": [{"status": 200, "content_type": "text/xml", "text":
        "<getAllRadioStationsReply><status>Success</status><radioStations><Station><stationName>KQST</stationName><categories><Category><name>PROMO</name><description>Promotions</description></Category><Category><name>NEWS</name><description>News</description></Category></categories></Station></radioStations></getAllRadioStationsReply>"}],
        "POST /ras/inventory": [
            {"status": 200, "content_type": "text/xml", "text": "<getMediaAssetReply><status>Success</status><asset><info><desc1>Morning promo</desc1></info></asset></getMediaAssetReply>"},
            {"status": 200, "content_type": "text/xml", "text": "<getMediaAssetReply><status>NotFound</status></getMediaAssetReply>"},
            {"status": 200, "content_type": "text/xml", "text": "<getMediaAssetReply><status>Success</status><asset><desc1>Evening news</desc1></asset></getMediaAssetReply>"}]})", false);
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
    static std::vector<std::string> questions;
    static int answer = wxYES;
    questions.clear();
    GetPromptHooks().AskQuestion = [](const wxString& text, const wxString&, long) {
        questions.push_back(text.ToStdString());
        return answer;
    };
    MetaData* metadata = Session::GetCurrent()->GetMetaData();
    const auto meta = [&](const char* key) { return Get(metadata, key); };
    const auto copiedFiles = [&] {
        std::vector<std::string> copied;
        for (const auto& entry : std::filesystem::directory_iterator(import.Path()))
            copied.push_back(entry.path().string());
        return copied;
    };
    {
        PublishDialog dialog(nullptr, UString(path.c_str()));
        {
            // The offered categories, a chosen one and a cut id; the server has that asset:
            // replaced after a Yes.
            DeliveryAnswer delivery(0, "C123", true);
            ASSERT_TRUE(RunModally(dialog, 0)) << dialog.GetRunError() << " questions " << questions.size() << " categories "
                                               << delivery.m_categories << " ok " << delivery.m_okEnabled;
            EXPECT_EQ(delivery.m_categories, 2);
            EXPECT_TRUE(delivery.m_okEnabled);
        }
        EXPECT_EQ(dialog.GetRunError(), "");
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], "The cut \"C123\" in category \"PROMO\" exists already as \"Morning promo\". Do you want to replace it?");
        EXPECT_EQ(meta("TrackType"), "PROMO");
        EXPECT_EQ(meta("Identifier"), "C123");
        EXPECT_TRUE(Session::GetCurrent()->IsModified());
        const std::vector<std::string> copied = copiedFiles();
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].substr(copied[0].size() - 4), ".wav");
        EXPECT_EQ(ReadWhole(copied[0]), bytes);
        // The check request names the category and cut id.
        bool asked = false;
        for (const std::string& line : host.GetRequests()) {
            const Logged request(line);
            if (request.Get({ "path" }) == "/ras/inventory" && request.Get({ "phase" }) == "done") {
                asked = true;
                EXPECT_NE(request.Get({ "xml" }).find("<category>PROMO</category><cartName>C123</cartName>"), std::string::npos)
                    << request.Get({ "xml" });
            }
        }
        EXPECT_TRUE(asked);

        // The next run starts from the session's answers; a cut the server lacks asks nothing.
        LogCapture log;
        {
            DeliveryAnswer delivery(-1, nullptr, true);
            ASSERT_TRUE(RunModally(dialog, 1));
            EXPECT_EQ(delivery.m_foundCut, "C123");
            EXPECT_EQ(delivery.m_foundCategory, "PROMO");
        }
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_EQ(dialog.GetRunError(), "The folder \"\\\\server\\Import\" can not be reached.");

        // An existing asset the user keeps, and a cancelled question, start no run.
        answer = wxNO;
        {
            DeliveryAnswer delivery(1, "C9", true);
            EXPECT_FALSE(RunModally(dialog, 0));
        }
        EXPECT_EQ(questions.size(), 2u);
        {
            DeliveryAnswer delivery(-1, "", true);
            EXPECT_FALSE(RunModally(dialog, 0));
            EXPECT_FALSE(delivery.m_okEnabled); // no cut id: no OK
        }
        EXPECT_EQ(copiedFiles().size(), 1u);
        EXPECT_EQ(meta("Identifier"), "C123");
    }
    GetPromptHooks().AskQuestion = nullptr;
    N::Property none { UString() };
    metadata->SetValue(UString("TrackType"), &none);
    metadata->SetValue(UString("Identifier"), &none);
    Session::GetCurrent()->SetModified(false);
    PublishDialog::RenderHook() = nullptr;
    PublishDialog::ReleaseClients();
    remove(SecretStore::GetFilePath().c_str());
}

// SoundCloud's target dialog offers what its upload reads: public sharing, downloads and the
// licence, kept in the target and shown again.
TEST(PublishSoundCloud, TheTargetDialogKeepsSharingDownloadsAndLicence)
{
    N::Ref<N::Element> target(PublishDialog::NewTarget(UString("SoundCloud")));
    {
        TargetDialog dialog(nullptr, target.get());
        ASSERT_NE(dialog.GetField("License"), nullptr);
        EXPECT_FALSE(dialog.GetField("License")->HasFlag(wxTE_PASSWORD));
        ASSERT_NE(dialog.GetOption("Downloadable"), nullptr);
        ASSERT_NE(dialog.GetOption("Sharing"), nullptr);
        dialog.GetField("License")->SetValue("cc-by");
        dialog.GetOption("Downloadable")->SetValue(true);
        dialog.GetOption("Sharing")->SetValue(true);
        ASSERT_TRUE(dialog.Apply());
    }
    EXPECT_EQ(Get(target.get(), "License"), "cc-by");
    EXPECT_EQ(Get(target.get(), "Downloadable"), "Yes");
    EXPECT_EQ(Get(target.get(), "Sharing"), "Public");
    {
        TargetDialog dialog(nullptr, target.get());
        EXPECT_EQ(dialog.GetField("License")->GetValue(), "cc-by");
        EXPECT_TRUE(dialog.GetOption("Downloadable")->GetValue());
        dialog.GetOption("Downloadable")->SetValue(false);
        dialog.GetOption("Sharing")->SetValue(false);
        ASSERT_TRUE(dialog.Apply());
    }
    EXPECT_EQ(Get(target.get(), "Downloadable"), "");
    EXPECT_EQ(Get(target.get(), "Sharing"), "");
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
