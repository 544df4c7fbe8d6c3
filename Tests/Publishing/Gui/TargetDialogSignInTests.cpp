// The target dialog's sign-ins. The browser sign-in: the browser gets the address with a fresh state, the
// program's redirect with that state reaches the open dialog, which shows the granted status, and
// the check then offers the account's shows.
#include "Foundation/Network/CurlExchange.h"
#include "Hosts/MockHostSupport.h"
#include "Platform/DesktopServices.h"
#include "Platform/SecretStore.h"
#include "Publishing/PublishDialog.h"
#include "Publishing/TargetDialog.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <string>
#include <vector>

using namespace HostTest;

namespace {

// The list lives in a static because the launch hook is a plain function pointer and can carry no
// state of its own. It outlasts a test, so the test empties it before it counts launches.
std::vector<std::string>& Launches()
{
    static std::vector<std::string> launches;
    return launches;
}

bool RecordLaunch(const char* const* argv)
{
    for (const char* const* arg = argv; *arg; ++arg)
        if (std::string(*arg).rfind("https://", 0) == 0)
            Launches().push_back(*arg);
    return true;
}

// Finds the label by its window name. A missing label gives an empty string, which fails the
// comparison in the test instead of crashing it.
std::string StatusShown(const TargetDialog& dialog)
{
    auto* status = dynamic_cast<wxStaticText*>(dialog.FindWindow("Status"));
    return status ? status->GetLabel().ToStdString() : std::string();
}

} // namespace

TEST(TargetDialogSignIn, TheRedirectReachesTheOpenDialogAndTheCheckOffersTheShows)
{
    TestPki pki;
    if (!pki.IsMade())
        GTEST_SKIP() << "openssl could not make the test certificates";
    // The replies build on each other: the account reply gives user_id 42, and that number is part
    // of the path that lists the shows.
    MockHost host(pki, R"({"POST /oauth2/token": [{"status": 200, "json": {"access_token": "a1", "refresh_token": "r1"}}],
        "GET /v2/me": [{"status": 200, "json": {"response": {"user": {"user_id": 42}}}}],
        "GET /v2/users/42/shows": [{"status": 200, "json": {"response": {"items": [{"show_id": 7, "title": "Seven"},
            {"show_id": 8, "title": "Eight"}]}}}]})");
    ASSERT_TRUE(host.IsRunning());
    UseHost("Spreaker", host, pki);
    Launches().clear();
    GetDesktopHooks().Launch = &RecordLaunch;
    {
        // The target is declared before the dialog, so it outlives the dialog that works on its
        // plain pointer. Both are gone before the clients are released below.
        N::Ref<N::Element> target(PublishDialog::NewTarget(UString("Spreaker")));
        TargetDialog dialog(nullptr, target.get());
        ASSERT_NE(dialog.FindWindow("SignIn"), nullptr);
        ASSERT_TRUE(dialog.SignIn());
        EXPECT_EQ(StatusShown(dialog), "Awaiting authorization response");
        ASSERT_EQ(Launches().size(), 1u);
        // The state differs for each sign-in, so it is read back from the launched address instead
        // of being compared with a fixed text.
        const std::string state = PublishDialog::StateOf(Launches()[0]).ToStdString();
        ASSERT_EQ(state.size(), 32u);

        // Another state reaches nobody; the right one is exchanged and shown at once.
        EXPECT_FALSE(PublishDialog::OnAuthorizationUrl("quillstone://oauth?code=c0&state=0123"));
        // An unchanged label shows that the refused redirect did not end the waiting sign-in; the
        // next redirect can still complete it.
        EXPECT_EQ(StatusShown(dialog), "Awaiting authorization response");
        // The code is percent-encoded: "c%2B1" stands for "c+1", as a bare plus can be read as a
        // space in a query.
        ASSERT_TRUE(PublishDialog::OnAuthorizationUrl("quillstone://oauth?code=c%2B1&state=" + state));
        EXPECT_EQ(StatusShown(dialog), "Authorization granted");
        // Looked at before Check() runs, so the exchange must have been set off by the redirect
        // itself.
        EXPECT_EQ(Logged(host.GetRequests().front()).Get({ "path" }), "/oauth2/token");

        ASSERT_TRUE(dialog.Check());
        ASSERT_EQ(dialog.GetDestinationChoice()->GetCount(), 2u);
        EXPECT_EQ(dialog.GetDestinationChoice()->GetString(0), "Seven");
        dialog.ChooseDestination(1);
        // Row 1 is "Eight". The target keeps its show_id 8 as text, neither the row number nor the
        // title.
        EXPECT_EQ(Text(N::Property::ToString(target->GetValue(UString("Show")))), "8");
    }
    GetDesktopHooks().Launch = nullptr;
    PublishDialog::ReleaseClients();
    CurlExchange::SetCAFile(std::string());
    remove(SecretStore::GetFilePath().c_str());
}

// A host signed in with a password: the refused sign-in asks for the password again, the answer
// goes to the store and the check goes on with it.
TEST(TargetDialogPassword, ARefusedPasswordIsAskedForAgain)
{
    TestPki pki;
    if (!pki.IsMade())
        GTEST_SKIP() << "openssl could not make the test certificates";
    MockHost host(pki, R"({"POST /oauth": [{"status": 200, "json": {"access_token": "l1", "refresh_token": "lr"}}],
        "GET /user-shows": [{"status": 200, "json": {"_embedded": {"user-shows": [{"show_id": 3, "show_title": "Three"}]}}}]})");
    ASSERT_TRUE(host.IsRunning());
    UseHost("Libsyn", host, pki);
    // Declared outside the block so that the errors logged by Check() can still be read once the
    // dialog is gone.
    LogCapture log;
    {
        N::Ref<N::Element> target(PublishDialog::NewTarget(UString("Libsyn")));
        TargetDialog dialog(nullptr, target.get());
        dialog.GetField("User")->SetValue("user@example.org");
        // "-" is refused as unauthorised without a request.
        dialog.GetField("Password")->SetValue("-");
        bool asked = false;
        wxTimer answer;
        // Check() blocks inside the modal password prompt, so the answer has to come from a timer
        // that fires in the prompt's own event loop. It looks every 20 ms, waits until the prompt
        // is really modal, since EndModal() needs that, and stops itself first so that the prompt
        // is answered once.
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* ask = dynamic_cast<wxPasswordEntryDialog*>(window); ask && ask->IsModal()) {
                    answer.Stop();
                    asked = true;
                    ask->SetValue("second try");
                    ask->EndModal(wxID_OK);
                    return;
                }
        });
        answer.Start(20);
        ASSERT_TRUE(dialog.Check());
        answer.Stop();
        EXPECT_TRUE(asked);
        EXPECT_EQ(Text(TargetSecrets::Read(target.get(), "Password")), "second try");
        EXPECT_EQ(Text(N::Property::ToString(target->GetValue(UString("Show")))), "3");
        EXPECT_EQ(dialog.GetDestinationChoice()->GetString(0), "Three");
        const std::vector<std::string> requests = host.GetRequests();
        // One sign-in and one show list, both made after the second password. A request for the
        // first one would make it three.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(Logged(requests[0]).Get({ "path" }), "/oauth");
    }
    // The whole list is compared, so the first refusal must be logged exactly once and the
    // successful retry must add no error.
    EXPECT_EQ(log.Texts(wxLOG_Error), (std::vector<std::string> { "Can not connect to \"Libsyn\".\nUnauthorized (Code: 401)" }));
    PublishDialog::ReleaseClients();
    CurlExchange::SetCAFile(std::string());
    remove(SecretStore::GetFilePath().c_str());
}
