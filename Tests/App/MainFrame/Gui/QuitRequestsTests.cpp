#include "App/MainFrame/MainFrame.h"
#include "App/MainFrame/QuitRequests.h"

#include "GuiSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs an event loop until the condition holds (or a bound that only a hung run reaches passes).
// Its events are dispatched from the toolkit's main context, as the program's main loop does: a
// loop nested in a handler (a clipboard read waiting for its data) is then seen as nested by the
// quit requests, which must not close the frame under it. Pumped from outside any dispatch, as
// wxYield does, the frame could go while an idle handler still reads the clipboard.
bool RunLoopUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    wxGUIEventLoop loop;
    wxTimer check;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Only the loop's own run is ended, never a modal one running inside it.
        if ((condition() || std::chrono::steady_clock::now() > end) && wxEventLoopBase::GetActive() == &loop)
            loop.Exit();
    });
    check.Start(10);
    loop.Run();
    check.Stop();
    return condition();
}

// A main frame, the top window, with the quit requests watched; the steps of the quit recorded.
class QuitRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        frame = new MainFrame;
        alive = frame;
        frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            steps.push_back(event.CanVeto() ? "frame asked" : "frame closed by force");
            event.Skip();
        });
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        ASSERT_TRUE(AppTest::WaitFor([this] { return frame->IsShownOnScreen(); }));
        ASSERT_TRUE(quit.Start());
    }
    void TearDown() override
    {
        if (alive)
            delete frame;
        MainFrameClosing() = false;
        AudioEngine::SetStreamFactory(nullptr);
    }

    // Runs a dialog modally over the frame, registered as the marker says, and sends SIGTERM to
    // the process once it is shown. Returns what the modal run gave.
    int RunDialogAndTerminate(bool native)
    {
        wxDialog dialog(frame, wxID_ANY, "Preferences");
        wxTimer signal;
        signal.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!dialog.IsShownOnScreen()) {
                signal.StartOnce(20);
                return;
            }
            steps.push_back("signal");
            kill(getpid(), SIGTERM);
        });
        signal.StartOnce(20);
        int result = 0;
        if (native) {
            ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
            result = dialog.ShowModal();
        } else {
            ModalDialogMarker::Scope marker(&dialog);
            result = dialog.ShowModal();
        }
        steps.push_back("dialog ended");
        return result;
    }

    void ExpectDialogThenFrame(bool native)
    {
        int result = 0;
        frame->CallAfter([&] { result = RunDialogAndTerminate(native); });
        ASSERT_TRUE(RunLoopUntil([&] { return !alive; }));
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(steps, (std::vector<std::string> { "signal", "dialog ended", "frame closed by force" }));
        EXPECT_TRUE(MainFrameClosing());
        EXPECT_FALSE(quit.IsPending());
    }

    ScopedEnv noSystemBus { "DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillstone-system-bus" };
    MainFrame* frame = nullptr;
    wxWeakRef<MainFrame> alive;
    QuitRequests quit;
    std::vector<std::string> steps;
};

} // namespace

TEST_F(QuitRequestsTest, SigtermClosesTheRegisteredDialogThenTheFrame)
{
    ExpectDialogThenFrame(false);
}

TEST_F(QuitRequestsTest, SigtermCancelsTheNativePanelThenClosesTheFrame)
{
    ExpectDialogThenFrame(true);
}

TEST_F(QuitRequestsTest, SigtermDismissesAMessageBoxThenClosesTheFrame)
{
    // A message box runs the toolkit's own loop, which no wx call ends.
    frame->CallAfter([&] {
        wxMessageDialog box(frame, "Could not load resources.", "Quillstone Warning", wxOK | wxICON_WARNING);
        wxTimer signal;
        signal.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            steps.push_back("signal");
            kill(getpid(), SIGTERM);
        });
        signal.StartOnce(300);
        box.ShowModal();
        steps.push_back("dialog ended");
    });
    ASSERT_TRUE(RunLoopUntil([&] { return !alive; }));
    EXPECT_EQ(steps, (std::vector<std::string> { "signal", "dialog ended", "frame closed by force" }));
}

TEST_F(QuitRequestsTest, WithoutAModalDialogTheFrameClosesAtOnce)
{
    quit.Request(QuitRequestWatch::kSignal);
    EXPECT_EQ(steps, std::vector<std::string> { "frame closed by force" });
    EXPECT_TRUE(RunLoopUntil([&] { return !alive; }));
}

namespace {

// The messages a log target got, in order.
class RecordingLog : public wxLog {
public:
    explicit RecordingLog(std::vector<std::string>& messages)
        : m_messages(messages)
    {
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        m_messages.push_back(message.ToStdString());
    }

private:
    std::vector<std::string>& m_messages;
};

// True when a message box is shown: the toolkit's own for one message, a wx dialog for several.
// It is then dismissed, so that a fault ends the test instead of hanging it.
bool DismissModalBox()
{
    bool shown = false;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
            shown = true;
            dialog->EndModal(wxID_CANCEL);
        }
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWidget* widget = GTK_WIDGET(item->data);
        if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget)) {
            shown = true;
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
        }
    }
    g_list_free(windows);
    return shown;
}

} // namespace

// The program's log: message boxes shown at the next idle pass, chained to a target that writes
// every message at once (the standard error). A warning logged just before the request, whose box
// would open only once the frame is closing, and one logged while it closes, show no box: both
// reach the chained target, and the frame goes.
TEST_F(QuitRequestsTest, AMessageLoggedAsTheRequestComesOpensNoBox)
{
    std::vector<std::string> written;
    wxLog* before = wxLog::SetActiveTarget(new wxLogGui);
    new wxLogChain(new RecordingLog(written));
    frame->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        wxLogWarning("Closing warning.");
        event.Skip();
    });
    bool boxShown = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { boxShown = DismissModalBox() || boxShown; });
    watch.Start(10);
    frame->CallAfter([&] {
        wxLogWarning("Refused to open the link.");
        quit.Request(QuitRequestWatch::kSignal);
    });
    EXPECT_TRUE(RunLoopUntil([&] { return !alive; }));
    // Idle passes after the frame went would show what is still held.
    wxTheApp->ProcessIdle();
    delete wxLog::SetActiveTarget(before);
    watch.Stop();
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(written, (std::vector<std::string> { "Refused to open the link.", "Closing warning." }));
}
