// The export's progress dialog over the real main window: Cancel, clicked on the display, stops a
// long export; the run ends without its finished state, the end-of-progress event still reaches
// the main window and the dialog goes.
#include "App/MainFrame/FileCommandHooks.h"
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"
#include "PromptAnswers.h"

#include "AudioFiles/Markers/Markers.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Prompts/ProgressDlg.h"
#include "Session/Document/Session.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A session of one region of a tone as long as the session.
std::string WriteToneSession(const std::string& folder, const std::string& name, int seconds)
{
    std::filesystem::create_directories(folder + "/Audio");
    const std::string tone = folder + "/Audio/" + name + ".wav";
    // A low rate and one channel keep a long tone small: 1800 seconds take 1800 x 8000 x 2 bytes,
    // about 29 MB. The folder must exist by now, since sox does not create it. A failure is only
    // recorded, as a function that returns a value cannot use the ASSERT macros.
    EXPECT_EQ(AppTest::Run("sox -n -r 8000 -c 1 -b 16 '" + tone + "' synth " + std::to_string(seconds) + " sine 440"), 0);
    const std::string path = folder + "/" + name + ".qstx";
    // The region refers to the file by id 1 and is as long as the tone: 1800 seconds give the
    // length "1800.000".
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
                           "Samplerate=\"44100\"><AudioPool Path=\"Audio\"><File Id=\"1\" Name=\""
                        << name << ".wav\"/></AudioPool><Tracks Count=\"1\"><Track Name=\"One\"><Region Ref=\"1\" "
                        << "Start=\"00.000\" Length=\"" << seconds << ".000\" Name=\"Tone\"/></Track></Tracks></Session>\n";
    return path;
}

// Null when no progress dialog is open, which the test also uses to see that it has gone.
ProgressDlg* FindProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<ProgressDlg*>(window))
            return dialog;
    return nullptr;
}

// The middle of the window in screen pixels, as "x y" for xdotool. The window must already be
// shown in its final place, or the click lands elsewhere.
std::string Centre(wxWindow* window)
{
    const wxPoint at = window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
    return std::to_string(at.x) + " " + std::to_string(at.y);
}

} // namespace

TEST(ProgressFrame, CancelStopsALongExportAndTheFrameStillHearsTheEnd)
{
    TempDir dir;
    TestAudioStream::Next() = {};
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    AppTest::PromptAnswers answers;
    answers.Install();
    Session::GetCurrent()->Reset(true);
    Markers::Get()->Clear();
    auto* frame = new MainFrame;
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    ASSERT_TRUE(AppTest::WaitFor([frame] { return frame->IsShownOnScreen(); }));
    // Keeps the periodic work from running in the middle of the export.
    frame->GetHousekeepingTimer().Stop();
    int ended = 0;
    frame->Bind(ProgressFinishedEvent, [&](wxCommandEvent& event) {
        ++ended;
        // The count is only an observer: skipping passes the event on to the frame's own handler.
        event.Skip();
    });

    // Half an hour of a tone: far more than the export renders before Cancel.
    const std::string path = WriteToneSession(dir.Path(), "Long", 1800);
    ASSERT_TRUE(Session::GetCurrent()->Open(UString(path), UString(dir.Path()), false));
    const std::string out = dir.File("Long export.wav");
    // Stands in for the export dialog and answers with the path at once. It refers to variables of
    // this test, so the hooks are put back before the test ends.
    GetFileCommandHooks().RunExport = [&](wxWindow*, const wxString&, int, wxString*, int) {
        ExportChoice choice;
        choice.path = wxString::FromUTF8(out);
        return choice;
    };
    // A finished state would wait for Close: it is noted and left.
    bool finishedShown = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // While the export runs the dialog is not modal in the sense of IsModal, so this matches
        // the finished state only. That state would otherwise block in its own loop, where the
        // timer still fires and can end it.
        if (ProgressDlg* dialog = FindProgressDialog(); dialog && dialog->IsModal()) {
            finishedShown = true;
            dialog->EndModal(0);
        }
    });
    watch.Start(50);

    wxCommandEvent command(wxEVT_MENU, 6005);
    command.SetEventObject(frame);
    // Processed directly: when the call returns, the export is running and its dialog exists, as
    // the next checks require.
    frame->ProcessWindowEvent(command);
    ProgressDlg* dialog = FindProgressDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(AudioEngine::Get() && AudioEngine::Get()->IsExporting());
    // Waiting for some progress makes sure that Cancel meets a running export and not one about to
    // start.
    ASSERT_TRUE(AppTest::WaitFor([&] { return dialog->IsShownOnScreen() && dialog->GetValue() > 0; }));
    EXPECT_FALSE(frame->IsEnabled()) << "the dialog is application-modal";
    ASSERT_EQ(AppTest::Run("xdotool mousemove " + Centre(dialog->FindWindow(wxID_CANCEL)) + " click 1"), 0);

    EXPECT_TRUE(AppTest::WaitFor([] { return !AudioEngine::Get()->IsExporting(); }, 60000)) << "the export stops";
    EXPECT_TRUE(AppTest::WaitFor([&] { return ended == 1 && !FindProgressDialog(); }, 30000))
        << "events " << ended << ", dialog " << (FindProgressDialog() ? "still there" : "gone");
    // Leaves time for a second end event or a late finished state to turn up before they are ruled
    // out below.
    AppTest::Pump(200);
    watch.Stop();
    EXPECT_FALSE(finishedShown) << "a cancelled run shows no \"Done.\"";
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(IsProgressActive());
    EXPECT_TRUE(frame->IsEnabled());
    // Nothing near the whole half hour was written.
    if (std::filesystem::exists(out))
        EXPECT_LT(std::filesystem::file_size(out), uintmax_t(1800) * 44100 * 4 / 2);

    GetFileCommandHooks() = FileCommandHooks();
    // The application must not keep a pointer to the frame that is deleted next.
    wxTheApp->SetTopWindow(nullptr);
    delete frame;
    Markers::Get()->Clear();
    // Session and markers are shared by the whole process, so both are emptied and the session is
    // marked unmodified for the tests after this one.
    Session::GetCurrent()->Reset(true);
    Session::GetCurrent()->SetModified(false);
    answers.Uninstall();
    AudioEngine::SetStreamFactory(nullptr);
}
