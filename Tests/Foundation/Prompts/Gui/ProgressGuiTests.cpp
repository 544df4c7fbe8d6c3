// The progress dialog on a display of its own: a run shows it, its completion shows "Done.",
// "Close" and the link to the result, and Cancel or the close box stop a worker that steps.
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Prompts/ProgressDlg.h"

#include "Prompts/Gui/OutsideInput.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

wxGenericProgressDialog* FindProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window); dialog && dialog->IsShown())
            return dialog;
    return nullptr;
}

} // namespace

TEST(ProgressDialog, ARunShowsTheDialogAndItsEndTakesItAway)
{
    SetProgressPasses(1);
    BeginProgress(10, "");
    ASSERT_TRUE(IsProgressActive());
    EXPECT_TRUE(StepProgress(5, "Copying: take"));
    ProcessProgressOnIdle();
    wxGenericProgressDialog* dialog = FindProgressDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetTitle(), "Quillstone");
    EXPECT_EQ(dialog->GetValue(), 500);
    EXPECT_EQ(dialog->GetMessage(), "Copying: take");

    // Completed: "Done." until the user closes it.
    bool done = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wxGenericProgressDialog* shown = FindProgressDialog(); shown && shown->GetMessage() == "Done.") {
            done = true;
            timer.Stop();
            shown->Close();
        }
    });
    timer.Start(20);
    EXPECT_TRUE(FinishProgress(false));
    ProcessProgressOnIdle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(IsProgressActive());
    EXPECT_FALSE(StepProgress(1, "")) << "no display after the run";
    // The dialog goes at the next idle time, before another dialog runs its own loop.
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(FindProgressDialog());
}

// The close box pressed as the run completes, while the completion lets the display catch up
// before its modal wait: no wait begins, and the dialog goes only after the run's end (it was
// destroyed at the wait's first idle time, with the completion still using it).
TEST(ProgressDialog, ACloseJustBeforeTheFinishedWaitEndsTheRun)
{
    SetProgressPasses(1);
    BeginProgress(10, "");
    EXPECT_TRUE(StepProgress(5, "Copying: take"));
    ProcessProgressOnIdle();
    auto* dialog = dynamic_cast<ProgressDlg*>(FindProgressDialog());
    ASSERT_TRUE(dialog);
    // A timer already due when the completion begins fires in its first display update.
    bool closed = false, waited = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dialog->IsModal()) {
            waited = true;
            dialog->EndModal(0);
        } else if (dialog->IsFinished() && !closed) {
            closed = true;
            dialog->Close();
        }
    });
    timer.Start(5);
    EXPECT_TRUE(FinishProgress(false));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ProcessProgressOnIdle();
    timer.Stop();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(waited);
    EXPECT_FALSE(IsProgressActive());
    EXPECT_FALSE(FindProgressDialog());
    // The run's end queued the request that destroys it.
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    bool left = false;
    for (wxWindow* window : wxTopLevelWindows)
        left = left || window == dialog;
    EXPECT_FALSE(left);
}

namespace {

using namespace OutsideInput;

std::vector<std::string> g_opened;
std::vector<bool> g_armNotices;

// A main window for the runs (the dialog's parent and the end-of-progress event's receiver),
// hooks that record what the dialog hands on, and the screenshots of the run.
class ProgressDialogScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        g_armNotices.clear();
        GetProgressHooks().OpenWithSystem = [](const wxString& target) {
            g_opened.push_back(target.utf8_string());
            return true;
        };
        GetProgressHooks().NotifyRecordArm = [](bool armed) { g_armNotices.push_back(armed); };
        m_frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(50, 50), wxSize(500, 400));
        m_frame->Bind(ProgressFinishedEvent, [this](wxCommandEvent&) { ++m_ended; });
        wxTheApp->SetTopWindow(m_frame);
        m_frame->Show();
        WaitFor([&] { return m_frame->IsShownOnScreen(); });
        SetProgressPasses(1);
        Xdo("mousemove 0 0");
        // A dialog of an earlier run goes once its close request is handled.
        ASSERT_TRUE(WaitFor([] { return Dialog() == nullptr; }));
    }
    void TearDown() override
    {
        GetProgressHooks() = ProgressHooks();
        wxTheApp->SetTopWindow(nullptr);
        m_frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxImage Shot(const std::string& name)
    {
        const wxImage image = Screenshot(m_dir.File(name + ".png"));
        if (const char* keep = getenv("QS_SCREENSHOT_DIR"))
            image.SaveFile(wxString::FromUTF8(std::string(keep) + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
        return image;
    }
    static ProgressDlg* Dialog()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<ProgressDlg*>(window))
                return dialog;
        return nullptr;
    }

    TempDir m_dir;
    wxFrame* m_frame = nullptr;
    int m_ended = 0;
};

// The text of the dialog's static texts, in order.
std::vector<std::string> Texts(wxWindow* dialog)
{
    std::vector<std::string> texts;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->IsShown())
            texts.push_back(text->GetLabel().utf8_string());
    return texts;
}

} // namespace

TEST_F(ProgressDialogScreen, AFinishedRunShowsDoneCloseAndTheLinkToItsResult)
{
    const std::string file = m_dir.File("Show & Tell <1>.wav");
    std::ofstream(file) << "RIFF";
    const wxString url = wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(file)));
    const struct {
        wxString finalMessage;
        const char* label; // null: no link
    } cases[] = {
        { "Done.  <a href=\"" + url + "\">Show &amp; Tell &lt;1&gt;.wav</a>", "Show & Tell <1>.wav" },
        { "Done.", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finalMessage.utf8_string());
        g_opened.clear();
        g_armNotices.clear();
        m_ended = 0;
        BeginProgress(10, "", c.finalMessage);
        ProgressDlg* dialog = Dialog();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(WaitFor([&] { return dialog->IsShownOnScreen(); }));
        EXPECT_EQ(dialog->GetParent(), m_frame);
        EXPECT_EQ(dialog->GetTitle(), "Quillstone");
        EXPECT_EQ(dialog->GetMessage(), "Performing Operation...");
        EXPECT_EQ(dialog->GetRange(), 1000);
        EXPECT_FALSE(m_frame->IsEnabled()) << "application-modal";
        EXPECT_EQ(dialog->FindWindow(ProgressDlg::kLinkId), dialog->GetLink());
        EXPECT_FALSE(dialog->GetLink()->IsShown()) << "the link line is hidden during the run";
        EXPECT_EQ(wxStripMenuCodes(dialog->FindWindow(wxID_CANCEL)->GetLabel()), "Cancel");
        // "Performing Operation..." on the screen before the first step.
        if (c.label) {
            wxStaticText* line = nullptr;
            for (wxWindow* child : dialog->GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == "Performing Operation...")
                    line = text;
            ASSERT_TRUE(line);
            EXPECT_TRUE(WaitFor([&] {
                const wxImage screen = Shot("progress-running");
                for (int x = 0; x < line->GetSize().x; ++x)
                    for (int y = 0; y < line->GetSize().y; ++y)
                        if (PixelAt(screen, line, x, y) == "0,0,0" || PixelAt(screen, line, x, y).rfind("4", 0) == 0)
                            return true;
                return false;
            })) << "the message line is drawn";
        }
        StepProgress(5, "Writing: Show");
        ProcessProgressOnIdle();
        EXPECT_EQ(dialog->GetValue(), 500);

        // Completed: the finished state waits for Close.
        std::vector<std::string> finished;
        std::string close;
        bool closeFocused = false;
        bool linkShown = false;
        std::string label, address;
        int linkY = 0, messageY = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!dialog->IsModal())
                return;
            timer.Stop();
            WaitFor([&] { return dialog->IsShownOnScreen(); });
            finished = Texts(dialog);
            close = wxStripMenuCodes(dialog->FindWindow(wxID_CANCEL)->GetLabel()).utf8_string();
            closeFocused = wxWindow::FindFocus() == dialog->FindWindow(wxID_CANCEL);
            wxHyperlinkCtrl* link = dialog->GetLink();
            linkShown = link->IsShown();
            label = link->GetLabelText().utf8_string();
            address = link->GetURL().utf8_string();
            linkY = link->GetPosition().y;
            for (wxWindow* child : dialog->GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == "Done.")
                    messageY = text->GetPosition().y;
            if (linkShown) {
                EXPECT_GE(link->GetPosition().x + link->GetSize().x, link->GetPosition().x + 10);
                Shot("progress-done");
                // The link's line comes with a new layout (Layout and Fit), which reaches the
                // screen some frames later; a click before that lands on the old layout's message
                // or bar, which do nothing, so the click is made again at the link's place until
                // the link has handed its file on.
                WaitFor([&] {
                    Xdo("mousemove " + Centre(link) + " click 1");
                    return WaitFor([&] { return !g_opened.empty(); }, 500);
                }, 20000);
            } else if (!c.label) {
                Shot("progress-done-plain");
            }
            Xdo("mousemove " + Centre(dialog->FindWindow(wxID_CANCEL)) + " click 1");
        });
        timer.Start(20);
        EXPECT_TRUE(FinishProgress(false));
        ProcessProgressOnIdle();
        timer.Stop();

        EXPECT_EQ(close, "Close");
        EXPECT_TRUE(closeFocused) << "Return closes it";
        ASSERT_FALSE(finished.empty());
        EXPECT_EQ(finished[0], "Done.");
        EXPECT_EQ(linkShown, c.label != nullptr);
        if (c.label) {
            EXPECT_EQ(label, c.label);
            EXPECT_EQ(address, url.utf8_string());
            EXPECT_GT(linkY, messageY) << "the link lies under the message line";
            // A click made again while a slow first one was still on its way opens it twice.
            ASSERT_FALSE(g_opened.empty()) << "the click hands the file's path on";
            EXPECT_EQ(g_opened, std::vector<std::string>(g_opened.size(), file));
        }
        // The end's event is queued to the main window; a quick Close can end the finished
        // state's loop before that loop handled it.
        EXPECT_TRUE(WaitFor([&] { return m_ended > 0; }));
        EXPECT_EQ(m_ended, 1);
        EXPECT_FALSE(IsProgressActive());
        ASSERT_TRUE(WaitFor([&] { return Dialog() == nullptr; }, 10000)) << "the dialog goes";
        EXPECT_EQ(g_armNotices, std::vector<bool> { false });
        EXPECT_TRUE(m_frame->IsEnabled());
    }
}

TEST_F(ProgressDialogScreen, CancelStopsTheWorkerAndTheRunEndsWithoutDone)
{
    BeginProgress(1000000, "", "Done.  <a href=\"file:///tmp/x.wav\">x.wav</a>");
    ProgressDlg* dialog = Dialog();
    ASSERT_TRUE(dialog);
    std::atomic<int> steps { 0 };
    std::atomic<bool> stopped { false };
    std::thread worker([&] {
        while (StepProgress(1, "Writing: x.wav")) {
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FinishProgress(false);
        stopped = true;
    });
    ASSERT_TRUE(WaitFor([&] { return dialog->IsShownOnScreen() && steps > 20; }));
    bool modal = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // A finished state would wait here; say so and leave it.
        if (Dialog() && Dialog()->IsModal()) {
            modal = true;
            Dialog()->EndModal(0);
        }
    });
    watch.Start(50);
    Xdo("mousemove " + Centre(dialog->FindWindow(wxID_CANCEL)) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return stopped.load(); }));
    worker.join();
    EXPECT_TRUE(WaitFor([&] { return m_ended == 1 && Dialog() == nullptr; })) << m_ended;
    watch.Stop();
    EXPECT_FALSE(modal) << "no finished state after Cancel";
    EXPECT_FALSE(IsProgressActive());
    EXPECT_LT(GetProgressValue(), 1000 + 1);
    EXPECT_EQ(g_armNotices, std::vector<bool> { false });
}

TEST_F(ProgressDialogScreen, TheCloseBoxWhileAWorkerStepsEndsTheRunWithoutItsEvent)
{
    BeginProgress(1000000, "", "Done.");
    ProgressDlg* dialog = Dialog();
    ASSERT_TRUE(dialog);
    std::atomic<int> steps { 0 };
    std::atomic<bool> stopped { false };
    std::thread worker([&] {
        // Steps as fast as it can, each one against the dialog being closed.
        while (StepProgress(1, "") && SetProgressFraction(steps + 1))
            ++steps;
        EndProgress(false);
        stopped = true;
    });
    ASSERT_TRUE(WaitFor([&] { return dialog->IsShownOnScreen() && steps > 100; }));
    ASSERT_TRUE(CloseBox(WindowNamed("Quillstone")));
    EXPECT_TRUE(WaitFor([&] { return stopped.load(); }));
    worker.join();
    EXPECT_TRUE(WaitFor([&] { return Dialog() == nullptr; }));
    // Idle passes for any event the end would have queued.
    for (int i = 0; i < 5; ++i)
        wxTheApp->ProcessIdle();
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(m_ended, 0) << "a run whose dialog was closed ends without its event";
    EXPECT_FALSE(IsProgressActive());
    EXPECT_FALSE(StepProgress(1, ""));
    EXPECT_EQ(g_armNotices, std::vector<bool> { false });
    EXPECT_TRUE(m_frame->IsEnabled());
}
