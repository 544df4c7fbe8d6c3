// The main window's frame events and housekeeping from inside: the audio and MIDI device events
// and the ticks that follow them, the close (during a take, with unsaved changes, deferred by
// background tasks, one that cannot be refused), the keys that move the focus, the keypad Enter,
// the floating-pane places, the sample-rate question, the transcription switch, the end of the
// command-line export's own progress run, and a quit while a backup is being written.
#include "App/MainFrame/MainFrame.h"
#include "App/MainFrame/QuitRequests.h"
#include "App/Startup/Startup.h"
#include "DeliveringInput.h"
#include "GuiSupport.h"

#include "Docking/Manager/PaneManager.h"
#include "Docking/ToolBar/ToolBar.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Devices/AudioDevices.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/NowPlaying.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Tasks/TaskManager.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Data/Config.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "TrackView/State/TrackView.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string PreferencesText()
{
    std::ifstream in(TestSupport::GetTestHome() + "/config/Quillstone.conf");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::string BackupPath() { return std::string(GetUserDataFolder().c_str()) + "/Quillstone.backup"; }

class Step : public wxCommand {
public:
    Step() : wxCommand(true, "Step") { }
    bool Do() override { return true; }
    bool Undo() override { return true; }
};

// A background task that runs until it is let go.
class HeldTask : public TaskManager::Task {
public:
    explicit HeldTask(std::atomic<bool>& release) : m_release(release) { }
    double Do() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_release ? 1.0 : 0.5;
    }

private:
    std::atomic<bool>& m_release;
};

struct Asked {
    int answer = wxCANCEL;
    std::vector<std::string> texts;
    std::function<void()> whenAsked;
};
Asked* g_asked = nullptr;

int Answer(const wxString& text, const wxString& caption, long)
{
    g_asked->texts.push_back(caption.utf8_string() + ": " + text.utf8_string());
    if (g_asked->whenAsked)
        g_asked->whenAsked();
    return g_asked->answer;
}

// Makes "<folder>/<name>.qstx", one track with a region over all of "Audio/<name>.wav", a stereo
// tone of that many seconds, and opens it; the tone's path.
std::string OpenToneSession(const std::string& folder, const std::string& name, int seconds)
{
    std::filesystem::create_directories(folder + "/Audio");
    const std::string tone = folder + "/Audio/" + name + ".wav";
    EXPECT_EQ(AppTest::Run("sox -n -r 44100 -c 2 -b 16 '" + tone + "' synth " + std::to_string(seconds) + " sine 440"), 0);
    std::ofstream(folder + "/" + name + ".qstx")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
        << "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"" << name << ".wav\"/></AudioPool>"
        << "<Tracks Count=\"1\"><Track Name=\"One\"><Region Ref=\"1\" Start=\"00.000\" Length=\"0" << seconds
        << ".000\" Name=\"Tone\"/></Track></Tracks></Session>\n";
    EXPECT_TRUE(Session::GetCurrent()->Open(UString(folder + "/" + name + ".qstx"), UString(folder), false));
    return tone;
}

class FrameEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        g_asked = &asked;
        GetPromptHooks().AskQuestion = &Answer;
        Session::GetCurrent()->SetModified(false);
        frame = new MainFrame;
        alive = frame;
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        frame->Raise();
        ASSERT_TRUE(AppTest::WaitFor([this] { return frame->IsShownOnScreen(); }));
        // The start-up tick is run by hand, so its timing does not matter.
        frame->GetHousekeepingTimer().Stop();
    }
    void TearDown() override
    {
        if (alive)
            delete frame;
        GetPromptHooks().AskQuestion = nullptr;
        g_asked = nullptr;
        MainFrameClosing() = false;
        CommandLineExportPath().clear();
        std::filesystem::remove(BackupPath());
        Session::GetCurrent()->SetModified(false);
        AudioEngine::SetStreamFactory(nullptr);
    }

    // One housekeeping tick now.
    void Tick()
    {
        wxTimerEvent tick(frame->GetHousekeepingTimer());
        frame->GetEventHandler()->ProcessEvent(tick);
    }
    void Post(const wxEventTypeTag<wxCommandEvent>& type, int value)
    {
        wxCommandEvent event(type);
        event.SetInt(value);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    // The timer's schedule: "<ms> once" or "<ms> repeating", "stopped".
    std::string Schedule()
    {
        wxTimer& timer = frame->GetHousekeepingTimer();
        if (!timer.IsRunning())
            return "stopped";
        return std::to_string(timer.GetInterval()) + (timer.IsOneShot() ? " once" : " repeating");
    }
    void Edit() { frame->GetTrackView()->GetCommandProcessor(true)->Submit(new Step); }

    Asked asked;
    MainFrame* frame = nullptr;
    wxWeakRef<MainFrame> alive;
};

} // namespace

TEST_F(FrameEventsTest, DeviceEventsAskForARestartThatTheNextTickMakes)
{
    // The first tick sets audio up.
    ASSERT_EQ(frame->GetAudioState(), 32767);
    Tick();
    EXPECT_EQ(frame->GetAudioState(), 0);
    EXPECT_NE(frame->GetTransport().GetEngine(), nullptr);
    EXPECT_EQ(Schedule(), "5000 once");

    const bool followsDefault = AudioDevices::FollowsDefaultDevice();
    struct Case {
        const char* what;
        int value;
        bool recording;
        int32_t state;
        const char* schedule;
    } cases[] = {
        { "the default device changed", 0, false, followsDefault ? 2 : 1,
            followsDefault ? "200 repeating" : "3000 repeating" },
        { "a device came or went", 1, false, 1, "3000 repeating" },
        { "the default device changed during a take", 0, true, 1, "3000 repeating" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.recording)
            ASSERT_TRUE(frame->GetTransport().SetState(CommandCenter::kRecord));
        Post(AudioDeviceChangedEvent, c.value);
        EXPECT_EQ(frame->GetAudioState(), c.state);
        EXPECT_EQ(Schedule(), c.schedule);
        // A second notice while one waits changes nothing.
        Post(AudioDeviceChangedEvent, 1);
        EXPECT_EQ(frame->GetAudioState(), c.state);
        EXPECT_EQ(Schedule(), c.schedule);
        if (c.recording) {
            // The take holds the restart back.
            Tick();
            EXPECT_EQ(frame->GetAudioState(), c.state);
            EXPECT_EQ(Schedule(), "10000 once");
            frame->GetTransport().Stop();
        }
        Tick();
        EXPECT_EQ(frame->GetAudioState(), 0);
        EXPECT_EQ(Schedule(), "5000 once");
    }

    // An inactive frame waits longer and restarts once it is active again.
    Post(AudioDeviceChangedEvent, 1);
    wxActivateEvent off(wxEVT_ACTIVATE, false);
    frame->GetEventHandler()->ProcessEvent(off);
    Tick();
    EXPECT_EQ(frame->GetAudioState(), 1);
    EXPECT_EQ(Schedule(), "30000 once");
    wxActivateEvent on(wxEVT_ACTIVATE, true);
    frame->GetEventHandler()->ProcessEvent(on);
    EXPECT_EQ(Schedule(), "5000 once");
    Tick();
    EXPECT_EQ(frame->GetAudioState(), 0);

    // A MIDI set-up change holds the normal ticks back until a tick takes it.
    Post(MidiSetupChangedEvent, 0);
    EXPECT_EQ(frame->GetMidiChanged(), 1);
    EXPECT_EQ(Schedule(), "3000 repeating");
    const int32_t ticks = frame->GetNormalTicks();
    Tick();
    EXPECT_EQ(frame->GetMidiChanged(), 0);
    EXPECT_EQ(frame->GetNormalTicks(), ticks);
    Tick();
    EXPECT_EQ(frame->GetNormalTicks(), ticks + 1);
    EXPECT_EQ(Schedule(), "60000 once");
}

TEST_F(FrameEventsTest, QuitDuringATakeChangesNothing)
{
    Tick();
    Edit();
    // The take goes on while nothing else may happen: its input delivers meanwhile.
    DeliveringInput input;
    ASSERT_TRUE(frame->GetTransport().SetState(CommandCenter::kRecord));
    EXPECT_FALSE(frame->Close());
    AppTest::Pump(300);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTransport().GetState(), CommandCenter::kRecord);
    EXPECT_TRUE(asked.texts.empty());
    frame->GetTransport().Stop();
}

TEST_F(FrameEventsTest, CancelKeepsTheProgramAndNoWritesThePreferencesAndCloses)
{
    Edit();
    asked.answer = wxCANCEL;
    frame->Close();
    AppTest::Pump(200);
    ASSERT_TRUE(alive);
    ASSERT_EQ(asked.texts.size(), 1u);
    EXPECT_EQ(asked.texts[0], "Quillstone: Do you want to save changes to the 'Untitled' session?");

    frame->Maximize();
    const bool maximised = AppTest::WaitFor([&] { return frame->IsMaximized(); }, 1000);
    asked.answer = wxNO;
    frame->Close();
    EXPECT_TRUE(AppTest::WaitFor([&] { return !alive; }));
    EXPECT_EQ(asked.texts.size(), 2u);
    const std::string preferences = PreferencesText();
    EXPECT_NE(preferences.find("EditLayout2="), std::string::npos) << preferences;
    EXPECT_NE(preferences.find("FramePos="), std::string::npos) << preferences;
    const size_t position = preferences.find("FramePos=");
    const std::string framePos = preferences.substr(position, preferences.find('\n', position) - position);
    // Without a window manager the display may refuse to maximise.
    if (maximised)
        EXPECT_EQ(framePos.substr(framePos.size() - 3), ", 1") << framePos;
}

TEST_F(FrameEventsTest, BackgroundTasksQueuedByTheCloseDisableTheFrameUntilTheyEnd)
{
    Edit();
    std::atomic<bool> release { false };
    // The pool copies the close queues stand in for this task, queued while it runs.
    asked.whenAsked = [&] { TaskManager::Get()->AddTask(new HeldTask(release)); };
    asked.answer = wxNO;
    frame->GetHousekeepingTimer().Stop();
    frame->Close();
    AppTest::Pump(200);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(frame->IsClosePending());
    EXPECT_FALSE(frame->IsEnabled());
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabledTop(0));
    EXPECT_EQ(Schedule(), "1000 once");
    // The waiting tick keeps waiting while the task runs.
    Tick();
    EXPECT_EQ(Schedule(), "1000 once");
    ASSERT_TRUE(alive);

    release = true;
    EXPECT_TRUE(AppTest::WaitFor([] { return TaskManager::Get()->IsEmpty(); }, 5000));
    EXPECT_TRUE(AppTest::WaitFor([&] { return !alive; }, 5000));
    EXPECT_EQ(asked.texts.size(), 1u) << "the deferred close asks nothing again";
}

TEST_F(FrameEventsTest, ACloseThatCannotBeRefusedStopsPlayAndKeepsTheBackupOfUnsavedChanges)
{
    Tick();
    Edit();
    ASSERT_TRUE(frame->GetTransport().SetState(CommandCenter::kPlaying));
    frame->Close(true);
    EXPECT_TRUE(AppTest::WaitFor([&] { return !alive; }, 5000));
    EXPECT_TRUE(asked.texts.empty());
    EXPECT_TRUE(std::filesystem::exists(BackupPath()));
    EXPECT_NE(PreferencesText().find("Backup="), std::string::npos);
}

TEST_F(FrameEventsTest, QuittingWhileABackupIsWrittenWaitsForIt)
{
    Tick();
    for (int i = 0; i < 50; ++i)
        Edit();
    frame->Autosave();
    ASSERT_TRUE(frame->IsBackupWriting());
    frame->Close(true);
    EXPECT_TRUE(AppTest::WaitFor([&] { return !alive; }, 5000));
    EXPECT_FALSE(Session::IsSaving());
    EXPECT_TRUE(std::filesystem::exists(BackupPath()));
}

TEST_F(FrameEventsTest, EscapeAndControlTabMoveTheFocusBetweenPanes)
{
    TrackView* view = frame->GetTrackView();
    PaneManager* manager = frame->GetPaneManager();
    view->SetFocus();
    ASSERT_TRUE(AppTest::WaitFor([&] { return wxWindow::FindFocus() == view; }));
    // Backwards from the track view: the last pane, then the one before it; forwards again
    // returns to the last.
    SyntheticKeys::Tap(view, GDK_KEY_Tab, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    ASSERT_TRUE(AppTest::WaitFor([&] { return manager->GetActivePane() != view; }));
    wxWindow* last = manager->GetActivePane();
    SyntheticKeys::Tap(wxWindow::FindFocus(), GDK_KEY_Tab, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    ASSERT_TRUE(AppTest::WaitFor([&] { return manager->GetActivePane() != last; }));
    wxWindow* before = manager->GetActivePane();
    SyntheticKeys::Tap(wxWindow::FindFocus(), GDK_KEY_Tab, GDK_CONTROL_MASK);
    EXPECT_TRUE(AppTest::WaitFor([&] { return manager->GetActivePane() == last; }));
    // Escape from another pane brings the focus back to the track view. The manuscript keeps its
    // Escape (it ends its edits and selections with it), so the pane is another one.
    wxWindow* next = before != Manuscript::GetInstance() ? before : last;
    ASSERT_NE(next, Manuscript::GetInstance());
    next->SetFocus();
    ASSERT_TRUE(AppTest::WaitFor([&] { return wxWindow::FindFocus() != view; }));
    SyntheticKeys::Tap(wxWindow::FindFocus(), GDK_KEY_Escape);
    EXPECT_TRUE(AppTest::WaitFor([&] { return wxWindow::FindFocus() == view; }));
}

TEST_F(FrameEventsTest, KeypadEnterReachesTheTrackViewAsAKeyPress)
{
    TrackView* view = frame->GetTrackView();
    std::vector<int> downs;
    view->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        downs.push_back(event.GetKeyCode());
        event.Skip();
    });
    view->SetFocus();
    ASSERT_TRUE(AppTest::WaitFor([&] { return wxWindow::FindFocus() == view; }));
    SyntheticKeys::Tap(view, GDK_KEY_KP_Enter);
    EXPECT_TRUE(AppTest::WaitFor([&] { return !downs.empty(); }));
    EXPECT_EQ(downs.size(), 1u);
    if (!downs.empty())
        EXPECT_EQ(downs[0], WXK_NUMPAD_ENTER);
}

TEST_F(FrameEventsTest, ServicesOfTheFrame)
{
    // Floating panes step 20 pixels further each time.
    const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
    const wxPoint a = frame->GetNextFloatingPosition();
    const wxPoint b = frame->GetNextFloatingPosition();
    EXPECT_EQ(b - a, wxPoint(20, 20));
    EXPECT_EQ((a - origin).x % 20, 0);

    // The sample-rate question: only Yes changes the rate.
    Session* session = Session::GetCurrent();
    const int32_t rate = session->GetSampleRate();
    asked.answer = wxCANCEL;
    EXPECT_EQ(frame->PromptSampleRate(48000), wxCANCEL);
    EXPECT_EQ(session->GetSampleRate(), rate);
    ASSERT_EQ(asked.texts.size(), 1u);
    EXPECT_EQ(asked.texts[0], "Message: Do you want to change the sample rate of the session to 48000 Hz?");
    asked.answer = wxYES;
    EXPECT_EQ(frame->PromptSampleRate(48000), wxYES);
    EXPECT_EQ(session->GetSampleRate(), 48000);
    session->SetSampleRate(rate);

    // Display Transcription switches the flag and the item shows it.
    const bool shown = DisplayTranscription();
    wxCommandEvent toggle(wxEVT_MENU, MainFrame::kDisplayTranscriptionCommand);
    frame->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_EQ(DisplayTranscription(), !shown);
    wxUpdateUIEvent update(MainFrame::kDisplayTranscriptionCommand);
    frame->GetEventHandler()->ProcessEvent(update);
    EXPECT_EQ(update.GetChecked(), !shown);
    frame->GetEventHandler()->ProcessEvent(toggle);

    // The manuscript pane is asked for with the View command, checked, only while it has no
    // window.
    std::vector<int> shows;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { shows.push_back(event.GetInt()); },
        MainFrame::kManuscriptCommand);
    PaneInfo& manuscript = frame->GetPaneManager()->GetPane("Manuscript");
    ASSERT_NE(manuscript.window, nullptr);
    frame->ShowManuscript();
    AppTest::Pump(100);
    EXPECT_TRUE(shows.empty());
    wxWindow* window = std::exchange(manuscript.window, nullptr);
    frame->ShowManuscript();
    manuscript.window = window;
    EXPECT_TRUE(AppTest::WaitFor([&] { return !shows.empty(); }));
    EXPECT_EQ(shows, std::vector<int> { 1 });

    // The sleep watch runs whatever the media keys: the transport's state decides.
    Tick();
    EXPECT_TRUE(CanSystemSleep());
    ASSERT_TRUE(frame->GetTransport().SetState(CommandCenter::kRecord));
    EXPECT_FALSE(CanSystemSleep());
    frame->GetTransport().Stop();
}

TEST_F(FrameEventsTest, OnlyTheCommandLineExportsOwnProgressRunEndsTheProgram)
{
    const std::string folder = TestSupport::GetTestHome() + "/Export";
    OpenToneSession(folder, "a", 2);
    ASSERT_EQ(Session::GetCurrent()->GetLength(), 2000);
    const std::string out = folder + "/out.wav";
    CommandLineExportPath() = wxString::FromUTF8(out);

    Tick(); // audio and the session's plug-ins first
    ASSERT_FALSE(std::filesystem::exists(out));
    // The export's tick comes at once; held back here, so that another run ends first.
    frame->GetHousekeepingTimer().Stop();
    // A progress run that ends before the export starts leaves the program open.
    BeginProgress(10, "Something else");
    EndProgress(true);
    AppTest::Pump(500);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(frame->IsClosePending());

    Tick(); // the export
    EXPECT_TRUE(AppTest::WaitFor([&] { return !alive; }, 30000));
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(ProgramExitCode(), 0);
    Session::GetCurrent()->Reset(true);
}

TEST_F(FrameEventsTest, TheFirstNormalTickCleansOldUnreferencedRecordingsOfTheDefaultFolder)
{
    bool useDefault = true;
    const std::string folder = AudioPool::Get()->GetAudioPath(true, &useDefault).utf8_string();
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder);
    auto make = [&](const std::string& name, int daysOld) {
        const std::string path = folder + "/" + name;
        EXPECT_EQ(AppTest::Run("sox -n -r 44100 -c 1 '" + path + "' synth 0.1 sine 440"), 0);
        const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * daysOld);
        std::filesystem::last_write_time(path, when);
        return path;
    };
    const std::string unreferenced = make("Take 1.wav", 20);
    const std::string referenced = make("Take 2.wav", 20);
    const std::string users = folder + "/Notes.txt";
    std::ofstream(users) << "mine";
    std::filesystem::last_write_time(users, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 99));
    AudioFile* held = AudioPool::Get()->AddFile(wxString::FromUTF8(referenced));
    ASSERT_NE(held, nullptr);

    N::Config* config = N::Config::Get(true);
    N::Element* temp = config->GetGroup(UString("Temp"), UString());
    const N::Property longAgo(UString("2020-01-01"));
    temp->SetValue(UString("LastClean"), &longAgo);

    Tick(); // audio
    EXPECT_TRUE(std::filesystem::exists(unreferenced));
    Tick(); // the first normal tick
    EXPECT_FALSE(std::filesystem::exists(unreferenced));
    EXPECT_TRUE(std::filesystem::exists(referenced));
    EXPECT_TRUE(std::filesystem::exists(users));
    EXPECT_EQ(N::Property::ToString(temp->GetValue(UString("LastClean"))).ToWxString(),
        wxDateTime::Now().Format("%Y-%m-%d"));

    // Switched off with "-": nothing goes, the value stays.
    const std::string another = make("Take 3.wav", 20);
    const N::Property off(UString("-"));
    temp->SetValue(UString("LastClean"), &off);
    wxTheApp->SetTopWindow(nullptr);
    delete frame;
    frame = new MainFrame;
    alive = frame;
    frame->GetHousekeepingTimer().Stop();
    Tick();
    Tick();
    EXPECT_TRUE(std::filesystem::exists(another));
    EXPECT_EQ(N::Property::ToString(temp->GetValue(UString("LastClean"))), UString("-"));
}

TEST_F(FrameEventsTest, PointingAtTheUndoToolShowsTheUndoItemsTextAsItsTip)
{
    TrackView* view = frame->GetTrackView();
    view->SetFocus();
    ASSERT_TRUE(AppTest::WaitFor([&] { return wxWindow::FindFocus() == view; }));
    Edit();
    ToolBar* toolbar = frame->GetMainToolBar();
    ASSERT_NE(toolbar->FindTool(wxID_UNDO), nullptr);
    auto enter = [&](int id) {
        wxCommandEvent event(wxEVT_TOOL_ENTER, 0);
        event.SetEventObject(toolbar);
        event.SetInt(id);
        frame->GetEventHandler()->ProcessEvent(event);
    };
    enter(wxID_UNDO);
    EXPECT_EQ(toolbar->FindTool(wxID_UNDO)->shortHelp, "Undo Step");
    // Another tool keeps its tip.
    const wxString saveTip = toolbar->FindTool(wxID_SAVE) ? toolbar->FindTool(wxID_SAVE)->shortHelp : wxString();
    enter(wxID_SAVE);
    if (toolbar->FindTool(wxID_SAVE))
        EXPECT_EQ(toolbar->FindTool(wxID_SAVE)->shortHelp, saveTip);
}

TEST_F(FrameEventsTest, SavingAnOpenedAudioDocumentRendersBesideItAndReplacesIt)
{
    const std::string folder = TestSupport::GetTestHome() + "/Document";
    const std::string document = OpenToneSession(folder, "Take", 1);
    AudioFile* file = AudioPool::Get()->FindFile(UString(document), false);
    ASSERT_NE(file, nullptr);
    frame->SetSourceDocument(wxString::FromUTF8(document), file);
    // Nobody answers a finished progress window here.
    GetPromptHooks().CreateProgressHandler = [](const wxString& finalMessage) { new ConsoleProgress(finalMessage); };
    Tick();
    const std::string temp = folder + "/Audio/.Take.saving.wav";
    auto save = [&] {
        wxCommandEvent command(wxEVT_MENU, wxID_SAVE);
        frame->GetEventHandler()->ProcessEvent(command);
    };

    // A render that cannot be written keeps the document as it was, and the changes unsaved.
    std::filesystem::create_directories(temp + "/in the way");
    const std::string before = AppTest::FileBytes(document);
    Edit();
    save();
    AppTest::Pump(300);
    EXPECT_FALSE(frame->IsDocumentSaveRunning());
    EXPECT_EQ(AppTest::FileBytes(document), before);
    EXPECT_TRUE(frame->HasUnsavedChanges());
    std::filesystem::remove_all(temp);
    const ino_t inode = AppTest::Inode(document);

    // Rendered beside it, then in its place; only then is the session saved.
    save();
    EXPECT_TRUE(frame->IsDocumentSaveRunning());
    EXPECT_TRUE(frame->HasUnsavedChanges());
    ASSERT_TRUE(AppTest::WaitFor([&] { return !frame->IsDocumentSaveRunning(); }, 20000));
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_FALSE(frame->HasUnsavedChanges());
    EXPECT_EQ(AppTest::Run("test \"$(soxi -c '" + document + "')\" = 2"), 0);
    EXPECT_EQ(AppTest::Run("test \"$(soxi -s '" + document + "')\" = 44100"), 0);
    // The pool's file reads the new one.
    EXPECT_EQ(file->GetLength(), 1000);
    EXPECT_NE(AppTest::Inode(document), inode) << "replaced, not written over";

    GetPromptHooks().CreateProgressHandler = nullptr;
    frame->SetSourceDocument(wxString(), nullptr);
    Session::GetCurrent()->Reset(true);
}

TEST_F(FrameEventsTest, ADocumentSaveWhoseProgressEndsBeforeItsRenderIsDoneFinishesOnceTheRenderIs)
{
    const std::string folder = TestSupport::GetTestHome() + "/Early";
    const std::string document = OpenToneSession(folder, "Take", 1);
    AudioFile* file = AudioPool::Get()->FindFile(UString(document), false);
    ASSERT_NE(file, nullptr);
    frame->SetSourceDocument(wxString::FromUTF8(document), file);
    // No progress window, so the render's own end sends no notice: the one notice comes while
    // the render's thread still runs, as it does when that thread is slow to end.
    GetPromptHooks().CreateProgressHandler = [](const wxString&) {};
    Tick();
    Edit();
    wxCommandEvent command(wxEVT_MENU, wxID_SAVE);
    frame->GetEventHandler()->ProcessEvent(command);
    ASSERT_TRUE(frame->IsDocumentSaveRunning());
    wxCommandEvent ended(ProgressFinishedEvent, 0);
    frame->GetEventHandler()->ProcessEvent(ended);
    ASSERT_TRUE(AppTest::WaitFor([&] { return !frame->IsDocumentSaveRunning(); }, 20000));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Audio/.Take.saving.wav"));
    EXPECT_FALSE(frame->HasUnsavedChanges());
    EXPECT_EQ(AppTest::Run("test \"$(soxi -c '" + document + "')\" = 2"), 0);

    GetPromptHooks().CreateProgressHandler = nullptr;
    frame->SetSourceDocument(wxString(), nullptr);
    Session::GetCurrent()->Reset(true);
}
