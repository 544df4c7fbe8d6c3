// A preset made in the export options dialog and set as the default of its format is what the
// session's Export writes afterwards: the file read back with ffprobe.
#include "App/MainFrame/FileCommandHooks.h"
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"
#include "PromptAnswers.h"

#include "AudioFiles/Export/ExportFormat.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Markers/Markers.h"
#include "Dialogs/ExportDialog.h"
#include "Dialogs/ExportOptionsDialog.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Prompts/Progress.h"
#include "Platform/WindowFocus.h"
#include "Session/Document/Session.h"
#include "Support/ModalDriver.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include <wx/button.h>

#include <filesystem>
#include <fstream>
#include <string>

// After gtest: Xlib defines None.
#include "Support/GtkWindows.h"

namespace {

// Runs exports on a shown MainFrame and checks the written file with ffprobe. A test writes a tone
// session, makes a preset in the options dialog, sends the export command and waits for the engine
// to finish. ExportFormats, the session, the markers and the prompt hooks are shared by the
// process, so SetUp and TearDown both put them back.
class ExportPresetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        // Drops the formats held in memory, so the next Get builds them from the stored settings
        // and no preset is carried over in the object.
        ExportFormats::Destroy();
        answers.Install();
        Session::GetCurrent()->Reset(true);
        Session::GetCurrent()->SetModified(false);
        Markers::Get()->Clear();
        frame = new MainFrame;
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        ASSERT_TRUE(AppTest::WaitFor([this] { return frame->IsShownOnScreen(); }));
        // The timer's periodic work would otherwise run between the steps of a test.
        frame->GetHousekeepingTimer().Stop();
    }
    void TearDown() override
    {
        // The frame goes first, while the scripted answers are still installed, so a question
        // asked on the way out would not open a real dialog. The hooks and the stream factory
        // follow once the session is reset.
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
        frame = nullptr;
        Markers::Get()->Clear();
        Session::GetCurrent()->Reset(true);
        Session::GetCurrent()->SetModified(false);
        answers.Uninstall();
        GetPromptHooks().CreateProgressHandler = nullptr;
        AudioEngine::SetStreamFactory(nullptr);
        ExportFormats::Destroy();
    }
    // A session of one region of a three-second stereo tone at 44100 Hz.
    std::string WriteToneSession()
    {
        std::filesystem::create_directories(dir.File("Audio"));
        // With -n sox needs no input file and makes the tone itself. Stereo at 44100 Hz differs on
        // purpose from the mono 22050 Hz of the presets, so a preset that was ignored would show
        // in the result.
        EXPECT_EQ(AppTest::Run("sox -n -r 44100 -c 2 -b 16 '" + dir.File("Audio/Tone.wav") + "' synth 3 sine 440"), 0);
        const std::string path = dir.File("Tone.qstx");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the path is handed out.
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
                               "Samplerate=\"44100\"><AudioPool><AudioFile Id=\"1\" Path=\"Audio/Tone.wav\"/></AudioPool>"
                               "<Tracks Count=\"1\"><Track Name=\"One\"><Region Ref=\"1\" Start=\"00.000\" "
                               "Length=\"3.000\" Name=\"Tone\"/></Track></Tracks></Session>\n";
        return path;
    }
    std::string Probe(const std::string& file, const std::string& entries)
    {
        // Returns one key=value line for each entry of the first audio stream, in ffprobe's own
        // order: sample_rate comes before channels even when asked for after it. If the tool
        // cannot be run, the text is empty and the comparison fails.
        std::string text;
        const std::string command = "ffprobe -v error -select_streams a:0 -show_entries " + entries
            + " -of default=nw=1 '" + file + "' 2>/dev/null";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            // A line longer than the buffer comes in pieces, which the appending joins again.
            while (fgets(buffer, sizeof buffer, pipe))
                text += buffer;
            pclose(pipe);
        }
        return text;
    }
    bool Send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        return frame->ProcessWindowEvent(event);
    }

    TempDir dir;
    AppTest::PromptAnswers answers;
    MainFrame* frame = nullptr;
};

} // namespace

TEST_F(ExportPresetTest, TheDefaultPresetMadeInTheOptionsDialogIsWhatTheExportWrites)
{
    const std::string path = WriteToneSession();
    ASSERT_TRUE(Session::GetCurrent()->Open(UString(path), UString(dir.Path()), false));
    // The session was opened directly and not through the frame, so the frame has to be told its
    // path.
    frame->SetDocumentPath(wxString::FromUTF8(path));
    const int mp3 = ExportFormats::Get()->FindFormat(UString("MP3"));
    {
        // The dialog is never run modally: the test sets the controls and hands their events to it
        // directly.
        ExportOptionsDialog dialog(frame, mp3, 1, false, true);
        auto* combo = static_cast<wxComboBox*>(dialog.FindWindow(ExportOptionsDialog::kPresetCombo));
        // Setting a control from code sends no event in wxWidgets, so the dialog learns of a
        // change only through this.
        auto send = [&](wxWindow* control, wxEventType type) {
            wxCommandEvent event(type, control->GetId());
            event.SetEventObject(control);
            dialog.ProcessWindowEvent(event);
        };
        combo->SetSelection(4); // "Add new..."
        send(combo, wxEVT_COMBOBOX);
        // The new preset has index 3, behind presets 0 to 2; the checks further down look for it
        // under that number.
        ASSERT_EQ(dialog.GetCurrentPreset(), 3);
        auto* channels = static_cast<wxChoice*>(dialog.FindWindow(ExportOptionsDialog::kChannelsChoice));
        channels->SetSelection(0);
        send(channels, wxEVT_CHOICE);
        auto* rate = static_cast<wxChoice*>(dialog.FindWindow(ExportOptionsDialog::kSamplerateChoice));
        ASSERT_TRUE(rate->SetStringSelection("22050 Hz"));
        send(rate, wxEVT_CHOICE);
        auto* bitrate = static_cast<wxChoice*>(dialog.FindWindow(ExportOptionsDialog::kBitrateChoice));
        // Sent without an event, as is the name below: the dialog picks both up when OK arrives.
        ASSERT_TRUE(bitrate->SetStringSelection("48 kbps"));
        combo->ChangeValue("Speech");
        // Looks for the id on a check box among the direct children. If none is found nothing is
        // ticked, and the default-format checks below fail.
        for (wxWindow* child : dialog.GetChildren())
            if (auto* box = dynamic_cast<wxCheckBox*>(child); box && box->GetId() == ExportOptionsDialog::kSetDefaultBox) {
                box->SetValue(true);
                send(box, wxEVT_CHECKBOX);
            }
        send(dialog.FindWindow(wxID_OK), wxEVT_BUTTON);
    }
    ASSERT_EQ(ExportFormats::Get()->m_defaultFormat, uint32_t(mp3));
    ASSERT_EQ(ExportFormats::Get()->GetExportFormat(mp3)->m_defaultPreset, 3);
    // The settings read again, as at the next start: the default is the format's current preset.
    ExportFormats::Destroy();
    ASSERT_EQ(ExportFormats::Get()->GetCount(false), 9u);
    ASSERT_EQ(ExportFormats::Get()->m_defaultFormatCopy, uint32_t(mp3));
    ASSERT_EQ(ExportFormats::Get()->GetExportFormat(mp3)->GetPreset(3)->GetLabel(), "Speech");

    std::filesystem::create_directories(dir.File("Out"));
    answers.chooser = wxID_OK;
    answers.chosenPath = dir.File("Out/Speech.mp3");
    GetPromptHooks().CreateProgressHandler = [](const wxString& finalMessage) { new ConsoleProgress(finalMessage); };
    Send(6005);
    // The wait below dereferences the engine on every turn, so it has to exist first.
    ASSERT_NE(AudioEngine::Get(), nullptr);
    ASSERT_TRUE(AppTest::WaitFor([] { return !AudioEngine::Get()->IsExporting(); }, 30000));
    const std::string file = dir.File("Out/Speech.mp3");
    ASSERT_TRUE(std::filesystem::exists(file));
    // The source is stereo at 44100 Hz, so each of these values can only come from the preset; 48
    // kbps reads as 48000 bits a second.
    EXPECT_EQ(Probe(file, "stream=codec_name,channels,sample_rate,bit_rate"),
        "codec_name=mp3\nsample_rate=22050\nchannels=1\nbit_rate=48000\n");
}

// Goes through the real GTK chooser. The export command blocks in the chooser's modal loop, so a
// driver does the work from inside it: each step has a condition to wait for and an action, and
// most actions are xdotool commands for the pointer or the keys.
TEST_F(ExportPresetTest, APresetAddedThroughTheChoosersOptionsIsWhatTheExportWrites)
{
    UseSystemDataForGtk();
    answers.Uninstall(); // the real chooser
    const std::string path = WriteToneSession();
    ASSERT_TRUE(Session::GetCurrent()->Open(UString(path), UString(dir.Path()), false));
    frame->SetDocumentPath(wxString::FromUTF8(path));
    std::filesystem::create_directories(dir.File("Out"));
    MainFrame::GetExportPath() = wxString::FromUTF8(dir.File("Out"));
    const int mp3 = ExportFormats::Get()->FindFormat(UString("MP3"));
    // Asked anew each time, because the dialog does not exist until the export command opens it.
    auto chooser = [] { return ExportDialog::GetCurrent(); };
    auto click = [](GtkWidget* widget) {
        const wxPoint at = ScreenCentre(widget);
        return "xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
    };
    // Returns the options dialog only while it is modal and mapped. The steps use it both to wait
    // for the dialog and, when it gives null, to see that it has closed.
    auto options = []() -> ExportOptionsDialog* {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<ExportOptionsDialog*>(window); dialog && dialog->IsModal() && Mapped(dialog))
                return dialog;
        return nullptr;
    };
    wxChoice* encodings = nullptr;
    wxButton* optionsButton = nullptr;
    ModalDriver driver([&] {
        // The options dialog runs inside the chooser's modal loop, so the inner one is ended
        // before the outer.
        if (ExportOptionsDialog* shown = options())
            shown->EndModal(wxID_CANCEL);
        if (chooser() && chooser()->IsModal())
            chooser()->EndModal(wxID_CANCEL);
    });
    driver.Then("the chooser shows its panel", [&] {
        if (!chooser() || !Mapped(chooser()) || !FilterCombo(chooser()) || !chooser()->GetExtraControl())
            return false;
        // Keeps the panel's choice and button for later steps. The step is not ready until both
        // are found and the button is mapped, since a click needs a position on screen.
        for (wxWindow* child : chooser()->GetExtraControl()->GetChildren()) {
            if (auto* choice = dynamic_cast<wxChoice*>(child))
                encodings = choice;
            if (auto* button = dynamic_cast<wxButton*>(child))
                optionsButton = button;
        }
        return encodings && optionsButton && Mapped(optionsButton);
    }, [&] { TakeDisplayFocus(chooser()); });
    driver.ThenRun("open the filter combo", [] { return true; }, [&] { return click(FilterCombo(chooser())); });
    driver.ThenRun("choose MP3", [&] { return PopupMenuItem(1) != nullptr; }, [&] { return click(PopupMenuItem(1)); });
    // The filter index equals the format's index. The popup must be gone as well, or the click
    // would land on the menu instead of the button.
    driver.ThenRun("press Options...", [&] { return chooser()->GetFilterIndex() == mp3 && !PopupMenuMapped(); },
        [&] { return click(optionsButton->GetHandle()); });
    driver.Then("a mono 22050 Hz preset at 48 kbps, confirmed", [&] { return options() != nullptr; }, [&] {
        ExportOptionsDialog* shown = options();
        auto send = [&](wxWindow* control, wxEventType type) {
            wxCommandEvent event(type, control->GetId());
            event.SetEventObject(control);
            shown->ProcessWindowEvent(event);
        };
        auto* presets = static_cast<wxComboBox*>(shown->FindWindow(ExportOptionsDialog::kPresetCombo));
        presets->SetSelection(4); // "Add new..."
        send(presets, wxEVT_COMBOBOX);
        auto* channels = static_cast<wxChoice*>(shown->FindWindow(ExportOptionsDialog::kChannelsChoice));
        channels->SetSelection(0);
        send(channels, wxEVT_CHOICE);
        auto* rate = static_cast<wxChoice*>(shown->FindWindow(ExportOptionsDialog::kSamplerateChoice));
        rate->SetStringSelection("22050 Hz");
        send(rate, wxEVT_CHOICE);
        static_cast<wxChoice*>(shown->FindWindow(ExportOptionsDialog::kBitrateChoice))->SetStringSelection("48 kbps");
        presets->ChangeValue("Talk");
        // Comes last: OK ends the dialog, so its controls must not be touched afterwards.
        send(shown->FindWindow(wxID_OK), wxEVT_BUTTON);
    });
    driver.ThenRun("the new preset is the chooser's encoding", [&] { return !options() && encodings->GetCount() == 4; },
        [&] {
            EXPECT_EQ(encodings->GetStringSelection(), "Talk");
            // With the name entry focused, Ctrl+A selects the suggested name, so that typing
            // replaces it instead of adding to it.
            gtk_widget_grab_focus(NameEntry(chooser()));
            return "xdotool windowfocus --sync " + std::to_string(Xid(chooser())) + " key ctrl+a type Talk";
        });
    driver.Then("confirm", [] { return true; },
        [&] { std::system(("xdotool windowfocus --sync " + std::to_string(Xid(chooser())) + " key Return").c_str()); });
    GetPromptHooks().CreateProgressHandler = [](const wxString& finalMessage) { new ConsoleProgress(finalMessage); };
    // Started before the command, because Send returns only when the chooser has closed.
    driver.Start();
    Send(6005);
    EXPECT_TRUE(driver.Finished());
    ASSERT_NE(AudioEngine::Get(), nullptr);
    ASSERT_TRUE(AppTest::WaitFor([] { return !AudioEngine::Get()->IsExporting(); }, 30000));
    const std::string file = dir.File("Out/Talk.mp3");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Probe(file, "stream=codec_name,channels,sample_rate,bit_rate"),
        "codec_name=mp3\nsample_rate=22050\nchannels=1\nbit_rate=48000\n");
    // Only the folder is remembered, without the name typed in the chooser.
    EXPECT_EQ(MainFrame::GetExportPath(), wxString::FromUTF8(dir.File("Out")));
}
