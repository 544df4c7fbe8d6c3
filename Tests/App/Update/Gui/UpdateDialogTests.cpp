// The "Automatic Updates" dialog under a display: its buttons through the states of a check and
// a download (against a loopback update service), the mode setting, and the main window's update
// command, which runs it modally with the modal marker set.
#include "App/MainFrame/MainFrame.h"

#include "GuiSupport.h"
#include "UpdateTestSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Prompts/InfoDialog.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace UpdateTest;

namespace {

// Clicks through a real AutoUpdateDialog and reads its labels, status and gauge back while a
// worker thread talks to the loopback server. The fixture writes the server address and public key
// into the settings, and a test registers its replies with Serve before the click that fetches
// them. Progress, URI and status travel through the shared UpdateState, so a dialog opened later
// carries on where the last one stopped. Cancel frees the buttons before the worker has ended, so
// the tests join it before they look for leftover files.
const char* const kNotes = "<?xml version=\"1.0\"?><Update URI=\"/get/q.deb\">Version 2.1\nFaster export</Update>";

class UpdateDialogTest : public UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        ASSERT_TRUE(m_server.IsRunning());
        ASSERT_TRUE(m_key.IsOk());
        SetSetting("Server", m_server.GetUrl());
        SetSetting("PublicKey", m_key.GetPublicKey());
        // Today's date makes the dialog open with "Last time checked: Today"; with no date stored,
        // a background check would be due.
        SetSetting("LastCheck", wxDateTime::Now().Format("%Y-%m-%d").utf8_string());
        m_frame = new wxFrame(nullptr, wxID_ANY, "top");
        // No id is given, so any menu command is caught, and without Skip it goes no further:
        // wxID_EXIT is recorded here and the test program keeps running.
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_commands.push_back(event.GetId()); });
        m_previousTop = wxTheApp->GetTopWindow();
        wxTheApp->SetTopWindow(m_frame);
        m_frame->Show();
    }
    void TearDown() override
    {
        // The application lets go of m_frame before it is destroyed. Destroy only queues the
        // deletion, which the pump then carries out before the base fixture takes its part down.
        wxTheApp->SetTopWindow(m_previousTop);
        m_frame->Destroy();
        AppTest::Pump(50);
        UpdateFixture::TearDown();
    }

    // The cast is unchecked: the id must belong to a button that exists in the dialog.
    wxButton* Button(wxDialog& dialog, int id) { return static_cast<wxButton*>(dialog.FindWindow(id)); }
    wxString Status(wxDialog& dialog)
    {
        return static_cast<wxTextCtrl*>(dialog.FindWindow(AutoUpdateDialog::kStatusId))->GetValue();
    }
    // ProcessEvent runs the handlers before it returns, so the next line of a test can already
    // check their effect. The event reaches a disabled button as well, so a test has to wait for
    // idle before it clicks OK again.
    void Click(wxDialog& dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(Button(dialog, id));
        Button(dialog, id)->GetEventHandler()->ProcessEvent(click);
    }
    // An enabled OK button is the sign that the job is over. Click has already disabled it when it
    // returns, so a wait straight after a click cannot succeed on the state before it. False means
    // the time ran out.
    bool WaitIdle(wxDialog& dialog, int timeoutMs = 10000)
    {
        return AppTest::WaitFor([&] { return Button(dialog, wxID_OK)->IsEnabled(); }, timeoutMs);
    }

    UpdateServer m_server;
    SigningKey m_key;
    wxFrame* m_frame = nullptr;
    wxWindow* m_previousTop = nullptr;
    std::vector<int> m_commands;
};

} // namespace

TEST_F(UpdateDialogTest, ButtonsFollowTheCheckAndTheDownload)
{
    // Large and paced so that the transfer can be caught halfway. The pace is in milliseconds per
    // piece: 30 here, while 1000 with a one-byte piece gives the byte a second of the next test.
    const std::string package(1500000, 'p');
    m_server.Serve("updatecheck", kNotes);
    m_server.Serve("get/q.deb", package);
    m_server.Serve("get/q.deb.sig", m_key.Sign(package));
    m_server.Serve("get/q.deb.pace", "30");

    auto* dialog = new AutoUpdateDialog(m_frame);
    dialog->Show();
    EXPECT_EQ(dialog->GetTitle(), "Automatic Updates");
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_TRUE(static_cast<wxStaticText*>(dialog->FindWindow("staticText"))->GetLabel().StartsWith("Current version: "));
    // With no "Mode" stored the dialog selects entry 1, automatic; entry 0 is manual.
    EXPECT_EQ(static_cast<wxRadioBox*>(dialog->FindWindow(AutoUpdateDialog::kModeId))->GetSelection(), 1);
    auto* gauge = static_cast<wxGauge*>(dialog->FindWindow("gauge"));
    EXPECT_FALSE(gauge->IsShown());
    // Progress is counted in thousandths: half a package would stand at 500, a whole one at 1000.
    EXPECT_EQ(gauge->GetRange(), 1000);
    EXPECT_EQ(Status(*dialog), "Last time checked: Today");
    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Check for update");
    EXPECT_EQ(Button(*dialog, wxID_CANCEL)->GetLabel(), "Close");
    EXPECT_TRUE(Button(*dialog, wxID_OK)->IsEnabled());

    // Working: the check runs, Close has become Cancel.
    Click(*dialog, wxID_OK);
    // Nothing is pumped between the click and these checks: the click handler itself switches the
    // buttons and the status.
    EXPECT_FALSE(Button(*dialog, wxID_OK)->IsEnabled());
    EXPECT_EQ(Button(*dialog, wxID_CANCEL)->GetLabel(), "Cancel");
    EXPECT_EQ(Status(*dialog), "Checking update...");
    ASSERT_TRUE(WaitIdle(*dialog));
    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Download update");
    EXPECT_EQ(Button(*dialog, wxID_CANCEL)->GetLabel(), "Close");
    // Only the two ends are compared, because the state joins the lines of the notes with "\r\n"
    // and the text control may hold the break in another form.
    EXPECT_TRUE(Status(*dialog).StartsWith("Version 2.1")) << Status(*dialog);
    EXPECT_TRUE(Status(*dialog).EndsWith("Faster export")) << Status(*dialog);

    // The download shows the gauge; the first Cancel only stops it, the dialog stays.
    Click(*dialog, wxID_OK);
    EXPECT_TRUE(gauge->IsShown());
    EXPECT_EQ(Status(*dialog), "Downloading update...");
    // Cancel must meet a transfer that is already moving, or the check for leftover files below
    // would prove little.
    ASSERT_TRUE(AppTest::WaitFor([&] { return gauge->GetValue() > 0; }, 10000));
    EXPECT_FALSE(Button(*dialog, wxID_OK)->IsEnabled());
    Click(*dialog, wxID_CANCEL);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(Button(*dialog, wxID_OK)->IsEnabled());
    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Download update");
    EXPECT_EQ(Button(*dialog, wxID_CANCEL)->GetLabel(), "Close");
    // The buttons were free again at once, but the worker may still be stopping and removing its
    // partial file.
    UpdateThread::Join(false);
    EXPECT_TRUE(DownloadedFiles().empty());

    // A whole download offers the install at exit.
    m_server.Serve("get/q.deb.pace", "0");
    // The URI outlived the cancel, so this click downloads again without a new check.
    Click(*dialog, wxID_OK);
    ASSERT_TRUE(WaitIdle(*dialog));
    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Exit and update");
    EXPECT_EQ(Status(*dialog), "Downloaded. Select 'Close' to continue working and update on quit.");
    EXPECT_EQ(gauge->GetValue(), 1000);

    // Close leaves the package for the quit.
    Click(*dialog, wxID_CANCEL);
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
    AppTest::Pump(20);

    // A new dialog starts at the install step, since the finished package is remembered outside
    // the dialog that fetched it.
    dialog = new AutoUpdateDialog(m_frame);
    dialog->Show();
    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Exit and update");
    Click(*dialog, wxID_OK);
    EXPECT_FALSE(dialog->IsShown());
    AppTest::WaitFor([this] { return !m_commands.empty(); });
    EXPECT_EQ(m_commands, std::vector<int>({ wxID_EXIT }));
    dialog->Destroy();
    // Asking to exit launches nothing by itself. The frame only recorded the command, so the test
    // makes the call that belongs to the end of the program.
    EXPECT_TRUE(Launches().empty());
    AutoUpdateDialog::InstallOnQuit();
    EXPECT_EQ(Launches(), std::vector<std::string>({ "xdg-open " + AutoUpdateDialog::GetPackagePath().utf8_string() }));
}

// Against a service that answers one byte a second: Cancel ends the transfer itself (the server
// sees its client go) and says so; after a package that failed its signature the button offers
// a new check. The bounds only fail a hung run: uncancelled, the check would take ten minutes.
TEST_F(UpdateDialogTest, CancelStopsTheTransferAndTheButtonSaysWhatComesNext)
{
    // Blanks after the root element keep the reply well-formed while adding 600 seconds at one
    // byte a second.
    m_server.Serve("updatecheck", std::string(kNotes) + std::string(600, ' '));
    m_server.Serve("updatecheck.piece", "1");
    m_server.Serve("updatecheck.pace", "1000");
    auto* dialog = new AutoUpdateDialog(m_frame);
    dialog->Show();
    Click(*dialog, wxID_OK);
    // Without this wait Cancel could come before the worker connects, and the server would have no
    // client to lose.
    ASSERT_TRUE(AppTest::WaitFor(
        [&] { return m_server.GetRequests().find("GET /updatecheck ") != std::string::npos; }, 10000));
    Click(*dialog, wxID_CANCEL);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(Status(*dialog), "Cancelled");
    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Check for update");
    EXPECT_TRUE(Button(*dialog, wxID_OK)->IsEnabled());
    EXPECT_TRUE(AppTest::WaitFor([] { return !UpdateThread::IsRunning(); }, 10000));
    // The server may notice the closed connection only when it sends its next byte, up to a second
    // later.
    EXPECT_TRUE(AppTest::WaitFor(
        [&] { return m_server.GetRequests().find("gone /updatecheck") != std::string::npos; }, 10000))
        << m_server.GetRequests();
    // The timer's next tick leaves the field as it is.
    AppTest::Pump(700);
    EXPECT_EQ(Status(*dialog), "Cancelled");

    // A package signed with another key is refused; the button then checks again.
    SigningKey other;
    ASSERT_TRUE(other.IsOk());
    const std::string package(5000, 'p');
    m_server.Serve("updatecheck", kNotes);
    // Settings of a served name last until they are replaced, so the slow pace and one-byte piece
    // must be undone. At 16384 bytes a piece the notes go out in one.
    m_server.Serve("updatecheck.pace", "0");
    m_server.Serve("updatecheck.piece", "16384");
    m_server.Serve("get/q.deb", package);
    // The signature is well made, but the settings hold the public half of m_key, not of this key.
    m_server.Serve("get/q.deb.sig", other.Sign(package));
    Click(*dialog, wxID_OK);
    ASSERT_TRUE(WaitIdle(*dialog));
    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Download update");
    Click(*dialog, wxID_OK);
    ASSERT_TRUE(WaitIdle(*dialog));
    EXPECT_EQ(Status(*dialog), "The update package failed its signature check.");
    // A refused package also loses its URI, so the button cannot offer the same download again.
    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Check for update");
    EXPECT_TRUE(DownloadedFiles().empty());
    dialog->Destroy();
    AppTest::Pump(20);
}

TEST_F(UpdateDialogTest, TheModeIsStoredAndClosingStopsTheWork)
{
    m_server.Serve("updatecheck", kNotes);
    m_server.Serve("get/q.deb", std::string(1500000, 'p'));
    m_server.Serve("get/q.deb.pace", "30");
    // With a URI already in the state the dialog opens at "Download update" and needs no check
    // first.
    UpdateState::Get().SetUpdateUri("/get/q.deb");
    auto* dialog = new AutoUpdateDialog(m_frame);
    dialog->Show();
    auto* mode = static_cast<wxRadioBox*>(dialog->FindWindow(AutoUpdateDialog::kModeId));
    mode->SetSelection(0);
    // SetSelection sends no event, so the one a user's choice would cause is built by hand, with
    // the chosen index as its int.
    wxCommandEvent chosen(wxEVT_RADIOBOX, AutoUpdateDialog::kModeId);
    chosen.SetInt(0);
    chosen.SetEventObject(mode);
    mode->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(GetSetting("Mode"), "Manual");
    EXPECT_FALSE(UpdateState::Get().automatic.load());
    EXPECT_TRUE(N::Config::Get(true)->IsModified());

    EXPECT_EQ(Button(*dialog, wxID_OK)->GetLabel(), "Download update");
    Click(*dialog, wxID_OK);
    ASSERT_TRUE(AppTest::WaitFor([] { return UpdateState::Get().progress.load() > 0; }, 10000));
    // Destroying the dialog stops the download.
    dialog->Destroy();
    AppTest::Pump(20);
    // The dialog's end clears the flag, and the worker stops on seeing it; the join below covers
    // the time it needs for that.
    EXPECT_FALSE(UpdateState::Get().busy.load());
    UpdateThread::Join(false);
    EXPECT_TRUE(AutoUpdateDialog::GetPackagePath().empty());
    EXPECT_TRUE(DownloadedFiles().empty());
}

TEST_F(UpdateDialogTest, TheMainWindowRunsTheDialogModally)
{
    // Set before MainFrame is built and removed only after it is deleted, so a stream the window
    // opens is a test stream.
    TestAudioStream::Next() = {};
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    auto* frame = new MainFrame;
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    ASSERT_TRUE(AppTest::WaitFor([frame] { return frame->IsShownOnScreen(); }));

    // Inside the modal run: the marker names the dialog, which is then closed by force.
    struct Seen {
        bool marked = false;
        wxString status, okLabel;
        int runs = 0;
    } seen;
    // The modal run blocks its caller in a nested event loop. A timer still fires there, so it can
    // inspect the dialog and end the run.
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&seen](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<AutoUpdateDialog*>(window);
            if (!dialog || !dialog->IsModal())
                continue;
            seen.marked = ModalDialogMarker::Get() == static_cast<void*>(dialog);
            seen.status = static_cast<wxTextCtrl*>(dialog->FindWindow(AutoUpdateDialog::kStatusId))->GetValue();
            seen.okLabel = dialog->FindWindow(wxID_OK)->GetLabel();
            ++seen.runs;
            // Ends the modal run; otherwise the dialog would wait for a user and the test would
            // never get on.
            ModalDialogMarker::CloseByForce();
        }
    });
    watch.Start(50);

    // The background poll's finding opens the dialog with the notes and the download.
    UpdateState& state = UpdateState::Get();
    AutoUpdateDialog::LoadSettings();
    // The finding is written straight into the state, with no request sent: text and URI first,
    // then the flag that announces them.
    state.SetStatusText("Version 2.1");
    state.SetUpdateUri("/get/q.deb");
    state.updateFound = true;
    EXPECT_TRUE(AutoUpdateDialog::IsCheckDue(-1));
    ASSERT_TRUE(AppTest::WaitFor([&seen] { return seen.runs == 1; }, 5000));
    EXPECT_TRUE(seen.marked);
    EXPECT_EQ(seen.status, "Version 2.1");
    EXPECT_EQ(seen.okLabel, "Download update");
    // Lets the modal call return to the main window, which takes the marker away.
    AppTest::Pump(100);
    EXPECT_EQ(ModalDialogMarker::Get(), nullptr);

    // The program event asks for the same.
    wxCommandEvent request(CheckForUpdateEvent);
    // Queued rather than processed, so this call returns at once and the dialog runs from the
    // event loop inside WaitFor.
    frame->GetEventHandler()->AddPendingEvent(request);
    ASSERT_TRUE(AppTest::WaitFor([&seen] { return seen.runs == 2; }, 5000));
    EXPECT_TRUE(seen.marked);
    watch.Stop();
    AppTest::Pump(100);
    EXPECT_EQ(ModalDialogMarker::Get(), nullptr);

    // m_frame is the top window again before the main window goes, as TearDown expects.
    wxTheApp->SetTopWindow(m_frame);
    delete frame;
    AudioEngine::SetStreamFactory(nullptr);
}
