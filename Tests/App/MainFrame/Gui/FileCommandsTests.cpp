// The main window's file commands, optional panes, Preferences, Window menu and Help from
// inside: Open (a typed name without extension, foreign files), the recent sessions (a deleted
// entry, a file that does not read), Export (an empty session, a marker just after the end, the
// active pane first, the extension), Save of an audio document that is not a WAV, the installed
// dialogs and their disabled items, a peer's offered session, Exit while a dialog runs, the
// panes made by name, Preferences and its sample-rate question, the Window menu, the transport
// bar's keys and the guides' address. Questions and choosers are answered through the prompt
// hooks; the Preferences dialog is the real one, driven while it runs.
#include "App/MainFrame/FileCommandHooks.h"
#include "App/MainFrame/MainFrame.h"
#include "GuiSupport.h"
#include "PromptAnswers.h"

#include "AudioFiles/Markers/Markers.h"
#include "Dialogs/OptionsDialog.h"
#include "Docking/Manager/PaneManager.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Interchange/SessionImporter.h"
#include "ObjectModel/Data/Config.h"
#include "Panes/ToolView.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"
#include "Support/TempDir.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kEmptySession
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" Samplerate=\"44100\">"
      "</Session>\n";

// A session file with one region of a tone that sox makes; the session is as long as the tone.
std::string WriteToneSession(const std::string& folder, const std::string& name, int seconds)
{
    // Creates the session's folder too when it is missing.
    std::filesystem::create_directories(folder + "/Audio");
    const std::string tone = folder + "/Audio/" + name + ".wav";
    // The tone is 8000 Hz mono while the session runs at 44100 Hz; lengths are given in time, so
    // the two rates do not have to agree.
    EXPECT_EQ(AppTest::Run("sox -n -r 8000 -c 1 -b 16 '" + tone + "' synth " + std::to_string(seconds) + " sine 440"), 0);
    const std::string path = folder + "/" + name + ".qstx";
    // For 1 second the region reads Length="1.000", which the tests see as a session length of
    // 1000 milliseconds.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session Version=\"Quillstone 1.00.1\" "
                           "Samplerate=\"44100\"><AudioPool Path=\"Audio\"><File Id=\"1\" Name=\""
                        << name << ".wav\"/></AudioPool><Tracks Count=\"1\"><Track Name=\"One\"><Region Ref=\"1\" "
                        << "Start=\"00.000\" Length=\"" << seconds << ".000\" Name=\"Tone\"/></Track></Tracks></Session>\n";
    return path;
}

using AppTest::ErrorLog;

using Answers = AppTest::PromptAnswers;

// A frame whose minimised answer the test sets (Xvfb has no window manager to minimise it).
class TestFrame : public MainFrame {
public:
    // Adds to the real answer instead of replacing it, so a frame that is truly minimised still
    // says so.
    bool IsIconized() const override { return minimised || MainFrame::IsIconized(); }
    bool minimised = false;
};

// Drives MainFrame's menu commands with every question and file chooser answered by the prompt
// hooks. Send and Update call the frame synchronously, and what was asked is then read from
// answers. Many settings and hooks live in the process and not in the frame, so a test that
// changes one beyond what TearDown resets has to put it back itself.
class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        // Removed before the frame is made, so preferences stored by an earlier test cannot be
        // read. A missing file is no error here.
        std::filesystem::remove(PreferencesFile());
        answers.Install();
        Session::GetCurrent()->Reset(true);
        Session::GetCurrent()->SetModified(false);
        Markers::Get()->Clear();
        frame = new TestFrame;
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        ASSERT_TRUE(AppTest::WaitFor([this] { return frame->IsShownOnScreen(); }));
        // Keeps the timer's periodic work out of the tests.
        frame->GetHousekeepingTimer().Stop();
    }
    void TearDown() override
    {
        // The hooks hold lambdas that refer to locals of the finished test. They are emptied
        // before the frame is deleted, so nothing that happens during its destruction can call
        // them.
        GetFileCommandHooks() = FileCommandHooks();
        PendingRemoteSession() = RemoteSessionOffer();
        GetSynchronizationHooks() = SynchronizationHooks();
        SynchronizationEnabled() = false;
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
        // The session is reset only after the frame is gone, and the scripted answers stay in
        // place until both are done.
        frame = nullptr;
        Markers::Get()->Clear();
        Session::GetCurrent()->Reset(true);
        Session::GetCurrent()->SetModified(false);
        answers.Uninstall();
        GetPromptHooks().CreateProgressHandler = nullptr;
        AudioEngine::SetStreamFactory(nullptr);
    }
    static std::string PreferencesFile() { return TestSupport::GetTestHome() + "/config/Quillstone.conf"; }
    bool Send(int id, long extra = 0)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        // The extra value travels with the command; the pane commands read it, where 1 shows a
        // pane without giving it the focus.
        event.SetExtraLong(extra);
        return frame->ProcessWindowEvent(event);
    }
    // The update request's answer: -1 nobody answered, else whether the item is enabled; the
    // check mark in checked (-1 when none was set).
    int Update(int id, int* checked = nullptr)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        // As with the enabled state, a check mark nobody set is told apart from one set to off.
        if (checked)
            *checked = event.GetSetChecked() ? int(event.GetChecked()) : -1;
        return event.GetSetEnabled() ? int(event.GetEnabled()) : -1;
    }
    // Runs the action while the Preferences dialog is shown: it gets the dialog, once it is up.
    void WhilePreferencesShow(const std::function<void(wxDialog*)>& action)
    {
        // Sending the preferences command blocks until the dialog closes, so the action has to run
        // from a timer inside the dialog's modal loop. The action must close the dialog, or this
        // never returns.
        wxTimer driver;
        bool done = false;
        driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // The rate choice exists only while the dialog does, so finding it shows that the
            // dialog is up.
            auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowById(OptionsDialog::kDefaultRateId));
            if (done || !choice)
                return;
            // Set before the action runs: the action may start a loop of its own, in which the
            // timer ticks again.
            done = true;
            action(dynamic_cast<wxDialog*>(wxGetTopLevelParent(choice)));
        });
        driver.Start(30);
        Send(wxID_PREFERENCES);
        driver.Stop();
        // Fails when the dialog closed, or never opened, before the action could run.
        EXPECT_TRUE(done);
    }
    static void ClickOK(wxDialog* dialog)
    {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog->FindWindow(wxID_OK));
        dialog->GetEventHandler()->ProcessEvent(ok);
    }
    static void ChooseRate(wxDialog* dialog, int rate)
    {
        auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(OptionsDialog::kDefaultRateId));
        // A failed assertion leaves only this helper, and the caller still goes on to close the
        // dialog.
        ASSERT_NE(choice, nullptr);
        ASSERT_TRUE(choice->SetStringSelection(wxString::Format("%d Hz", rate)));
    }

    Answers answers;
    TempDir dir;
    TestFrame* frame = nullptr;
};

} // namespace

// The scripted chooser returns a name without an extension. The test checks what the chooser was
// asked, then what a successful open leaves behind: document path, history, session folder and
// title.
TEST_F(FileCommandsTest, OpenAppendsQstxToATypedNameAndOffersTheFilterAsBuilt)
{
    const std::string path = WriteToneSession(dir.Path(), "Show", 1);
    answers.chooser = wxID_OK;
    answers.chosenPath = dir.File("Show");
    Send(wxID_OPEN);

    ASSERT_EQ(answers.requests.size(), 1u);
    const FileRequest& request = answers.requests[0];
    EXPECT_EQ(request.title, "Open Session");
    EXPECT_EQ(request.parent, nullptr);
    EXPECT_EQ(request.style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Pins the number itself as well: wxFD_OPEN is 1 and wxFD_FILE_MUST_EXIST is 16.
    EXPECT_EQ(request.style, 17);
    EXPECT_EQ(request.name, "filedlg");
    // The wildcard alternates descriptions and patterns, so the order of its seven pairs fixes the
    // filter indexes.
    EXPECT_EQ(request.wildcard,
        "Quillstone Files (*.qstx;*.qttx)|*.qstx;*.qttx|Quillstone Templates (*.qttx)|*.qttx|"
        "Video Files (*.mov;*.mp4;*.m4v)|*.mov;*.mp4;*.m4v|PT Files (*.ptx;*.ptf)|*.ptx;*.ptf|"
        "SESX Files (*.sesx)|*.sesx|FCP Files (*.xml;*.fcpxml;*.fcpxmld)|*.xml;*.fcpxml;*.fcpxmld|"
        "StarTrack (*.dat)|*.dat");

    EXPECT_EQ(frame->GetDocumentPath(), wxString::FromUTF8(path));
    EXPECT_EQ(frame->GetFileHistory().GetHistoryFile(0), wxString::FromUTF8(path));
    EXPECT_EQ(Session::GetCurrent()->GetLength(), 1000);
    EXPECT_EQ(MainFrame::GetSessionPath(), wxString::FromUTF8(dir.Path()));
    EXPECT_EQ(frame->GetTitle(), "Show - Quillstone PRO");
}

TEST_F(FileCommandsTest, OpenHandsForeignFilesOnByTheirLowerCaseExtension)
{
    // A reader of FCPXML that reads what the test allows.
    struct Reader : SessionImporter {
        bool Load(Session* session, wxString& message) override
        {
            if (!*succeed) {
                message = "Not today.";
                return false;
            }
            session->SetName(UString("Cut"));
            return true;
        }
        // Points to the test's local, so one registration serves both the failing and the
        // succeeding open.
        bool* succeed = nullptr;
    };
    std::vector<UString> read;
    bool succeed = false;
    // The maker runs once for each open and returns a fresh reader; recording the path here shows
    // that the importer was chosen at all.
    RegisterSessionImporter("FCPXML", [&](const UString& path) {
        read.push_back(path);
        auto reader = std::make_unique<Reader>();
        reader->succeed = &succeed;
        return std::unique_ptr<SessionImporter>(std::move(reader));
    });
    answers.chooser = wxID_OK;
    // The upper-case extension must still lead to the importer.
    const std::string cut = dir.File("Cut.FCPXML");
    std::ofstream(cut) << "<fcpxml/>";
    answers.chosenPath = cut;
    // Collects the errors that the failed open logs.
    ErrorLog log;
    Send(wxID_OPEN);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], UString(cut));
    EXPECT_TRUE(frame->GetDocumentPath().empty()) << "a failed open changes nothing";
    EXPECT_EQ(frame->GetFileHistory().GetCount(), 0u);

    succeed = true;
    Send(wxID_OPEN);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(frame->GetDocumentPath(), wxString::FromUTF8(cut));
    EXPECT_EQ(frame->GetFileHistory().GetHistoryFile(0), wxString::FromUTF8(cut));
    // An adopted foreign session is not saved yet.
    EXPECT_EQ(frame->GetTitle(), "Cut - Quillstone PRO *");
    // The registry outlives the test and the maker refers to its locals, so an empty maker takes
    // its place.
    RegisterSessionImporter("FCPXML", SessionImporterMaker());
}

TEST_F(FileCommandsTest, ARecentEntryThatIsGoneOrDoesNotReadIsRemovedWithItsMessage)
{
    const std::string good = WriteToneSession(dir.Path(), "Good", 1);
    const std::string broken = dir.File("Broken.qstx");
    std::ofstream(broken) << "not a session";
    const std::string gone = dir.File("Gone.qstx");
    wxFileHistory& history = frame->GetFileHistory();
    history.AddFileToHistory(wxString::FromUTF8(good));
    history.AddFileToHistory(wxString::FromUTF8(broken));
    // The last one added is on top, so the list reads gone, broken, good. Each failure removes the
    // top entry, and the same menu id then stands for the next one.
    history.AddFileToHistory(wxString::FromUTF8(gone));
    ErrorLog log;

    Send(wxID_FILE1); // the deleted file, on top
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0],
        "The file '" + gone
            + "' doesn't exist and couldn't be opened.\nIt has been removed from the most recently used files list.");
    ASSERT_EQ(history.GetCount(), 2u);
    EXPECT_EQ(history.GetHistoryFile(0), wxString::FromUTF8(broken));

    Send(wxID_FILE1); // the file that does not read
    // Reading the broken file may log errors of its own first, so only the last message is
    // compared.
    ASSERT_GE(log.errors.size(), 2u);
    EXPECT_EQ(log.errors.back(),
        "The file '" + broken + "' couldn't be opened.\nIt has been removed from the most recently used files list.");
    ASSERT_EQ(history.GetCount(), 1u);

    Send(wxID_FILE1);
    EXPECT_EQ(frame->GetDocumentPath(), wxString::FromUTF8(good));
    EXPECT_EQ(Session::GetCurrent()->GetLength(), 1000);
    // The entry that opened stays at the top.
    EXPECT_EQ(history.GetHistoryFile(0), wxString::FromUTF8(good));
}

TEST_F(FileCommandsTest, AnEmptySessionExportsNothing)
{
    int shown = 0;
    // Counts calls: the empty session must be refused before the dialog is reached.
    GetFileCommandHooks().RunExport = [&](wxWindow*, const wxString&, int, wxString*, int) {
        ++shown;
        return ExportChoice();
    };
    ErrorLog log;
    Send(6005);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(log.errors, std::vector<std::string> { "Cannot export empty session" });
}

// The session lasts 60000 ms, and the installed dialog records the length it is offered. An empty
// choice comes back each time, so nothing is written.
TEST_F(FileCommandsTest, AnExportEndsAtAMarkerUpToFiveSecondsAfterTheEnd)
{
    const std::string path = WriteToneSession(dir.Path(), "Long", 60);
    ASSERT_TRUE(Session::GetCurrent()->Open(UString(path), UString(dir.Path()), false));
    ASSERT_EQ(Session::GetCurrent()->GetLength(), 60000);
    std::vector<int> lengths;
    GetFileCommandHooks().RunExport = [&](wxWindow*, const wxString&, int length, wxString*, int) {
        lengths.push_back(length);
        return ExportChoice();
    };
    const struct {
        int marker;
        int end;
    } cases[] = { { 63000, 63000 }, { 65001, 60000 }, { 60000, 60000 }, { 65000, 65000 }, { 59999, 60000 } };
    for (const auto& c : cases) {
        Markers::Get()->Clear();
        Markers::Get()->Add(c.marker, -1, "End", false);
        lengths.clear();
        Send(6005);
        ASSERT_EQ(lengths.size(), 1u) << c.marker;
        EXPECT_EQ(lengths[0], c.end) << c.marker;
    }
}

TEST_F(FileCommandsTest, ExportWritesTheChosenFileWithWavAppended)
{
    const std::string path = WriteToneSession(dir.Path(), "Short", 1);
    ASSERT_TRUE(Session::GetCurrent()->Open(UString(path), UString(dir.Path()), false));
    frame->SetDocumentPath(wxString::FromUTF8(path));
    std::filesystem::create_directories(dir.File("Out"));
    wxString offeredName;
    GetFileCommandHooks().RunExport = [&](wxWindow*, const wxString& name, int, wxString*, int flags) {
        offeredName = name;
        EXPECT_EQ(flags, 0);
        ExportChoice choice;
        // Chosen without an extension, so the ".wav" expected below is the frame's doing.
        choice.path = wxString::FromUTF8(dir.File("Out/Mix"));
        return choice;
    };
    GetPromptHooks().CreateProgressHandler = [](const wxString& finalMessage) { new ConsoleProgress(finalMessage); };
    Send(6005);
    EXPECT_EQ(offeredName, "Short");
    EXPECT_EQ(frame->GetLastExportPath(), wxString::FromUTF8(dir.File("Out/Mix.wav")));
    EXPECT_EQ(MainFrame::GetExportPath(), wxString::FromUTF8(dir.File("Out")));
    ASSERT_NE(AudioEngine::Get(), nullptr);
    // The command only starts the export; the file is complete once the engine says it is no
    // longer exporting.
    ASSERT_TRUE(AppTest::WaitFor([] { return !AudioEngine::Get()->IsExporting(); }, 20000));
    // soxi -D prints the length in seconds and the shell compares it as text, so the file has to
    // last exactly one second.
    EXPECT_EQ(AppTest::Run("test \"$(soxi -D '" + dir.File("Out/Mix.wav") + "')\" = 1.000000"), 0);
}

// The command is offered to the active pane first. The pane's handler takes it once and skips it
// once, and only the skipped one may reach the export dialog.
TEST_F(FileCommandsTest, ExportIsTheActivePanesWhenItTakesIt)
{
    const std::string path = WriteToneSession(dir.Path(), "Pane", 1);
    ASSERT_TRUE(Session::GetCurrent()->Open(UString(path), UString(dir.Path()), false));
    int shown = 0;
    GetFileCommandHooks().RunExport = [&](wxWindow*, const wxString&, int, wxString*, int) {
        ++shown;
        return ExportChoice();
    };
    wxWindow* pane = frame->GetActivePane();
    ASSERT_NE(pane, nullptr);
    int taken = 0;
    bool skip = false;
    pane->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        ++taken;
        // Skip(false) leaves the event handled here, while Skip(true) lets the search for a
        // handler go on.
        event.Skip(skip);
    }, 6005);
    Send(6005);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(shown, 0);
    skip = true;
    Send(6005);
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(shown, 1) << "a pane that skips leaves the export to the frame";
}

TEST_F(FileCommandsTest, SaveOfAnAudioDocumentThatIsNotAWavRunsExport)
{
    const std::string path = WriteToneSession(dir.Path(), "Take", 1);
    ASSERT_TRUE(Session::GetCurrent()->Open(UString(path), UString(dir.Path()), false));
    std::vector<std::pair<wxString, wxString>> shown;
    GetFileCommandHooks().RunExport = [&](wxWindow*, const wxString& name, int, wxString* folder, int) {
        // The folder comes as a pointer, so its value is copied while the hook runs.
        shown.emplace_back(name, *folder);
        return ExportChoice();
    };
    // Names the document as an .mp2, so Save has no WAV to write and turns to Export, with the
    // document's name and folder as the suggestion.
    frame->SetSourceDocument(wxString::FromUTF8(dir.File("Take.mp2")), nullptr);
    Send(wxID_SAVE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Take");
    EXPECT_EQ(shown[0].second, wxString::FromUTF8(dir.Path()));
    EXPECT_TRUE(answers.requests.empty()) << "no Save As";
    frame->SetSourceDocument(wxString(), nullptr);
}

// Each of these commands depends on a hook. With the hook empty the item is disabled and the
// command does nothing; with it set the item is enabled and the command calls it.
TEST_F(FileCommandsTest, DialogsOfOtherLibrariesAreOfferedOnceInstalled)
{
    // The export, properties, publish and music report dialogs are installed with the frame.
    EXPECT_TRUE(bool(GetFileCommandHooks().RunExport));
    EXPECT_TRUE(bool(GetFileCommandHooks().RunProperties));
    EXPECT_TRUE(bool(GetFileCommandHooks().RunPublish));
    EXPECT_TRUE(bool(GetFileCommandHooks().RunMusicReport));
    GetFileCommandHooks().RunExport = nullptr;
    GetFileCommandHooks().RunProperties = nullptr;
    GetFileCommandHooks().RunPublish = nullptr;
    GetFileCommandHooks().RunMusicReport = nullptr;
    // RunSyncBackup, behind 6002, was not cleared above and its item is disabled all the same: the
    // frame does not install that one.
    for (int id : { 6002, 6021, 6022, 6020, 6005 })
        EXPECT_EQ(Update(id), 0) << id;
    // Nothing is shown, nothing asked.
    for (int id : { 6002, 6021, 6022, 6020 })
        Send(id);
    EXPECT_TRUE(answers.questions.empty());

    std::vector<int> shown;
    bool changes = false;
    FileCommandHooks& hooks = GetFileCommandHooks();
    hooks.RunPublish = [&](wxWindow* parent) {
        EXPECT_EQ(parent, frame);
        shown.push_back(6020);
        return int(wxID_OK);
    };
    hooks.RunMusicReport = [&](wxWindow*) {
        shown.push_back(6022);
        return int(wxID_OK);
    };
    hooks.RunProperties = [&](wxWindow*, bool& changed) {
        shown.push_back(6021);
        // Reads the local when called, so the same hook can first report no change and later one.
        changed = changes;
        return int(wxID_OK);
    };
    hooks.RunSyncBackup = [&](wxWindow*) {
        shown.push_back(6002);
        // Cancel keeps the session from being adopted in this round; the OK case follows at the
        // end.
        return int(wxID_CANCEL);
    };
    hooks.RunExport = [](wxWindow*, const wxString&, int, wxString*, int) { return ExportChoice(); };
    for (int id : { 6002, 6021, 6022, 6020, 6005 })
        EXPECT_EQ(Update(id), 1) << id;
    for (int id : { 6002, 6021, 6022, 6020 })
        Send(id);
    EXPECT_EQ(shown, (std::vector<int> { 6002, 6021, 6022, 6020 }));
    EXPECT_FALSE(frame->IsModifiedFlag()) << "properties without a change";
    changes = true;
    // Both rounds return OK, so it is the changed flag and not the result that marks the session
    // as modified.
    Send(6021);
    EXPECT_TRUE(frame->IsModifiedFlag());

    // A device backup imported: the session is adopted and named in the title.
    frame->MarkSaved();
    hooks.RunSyncBackup = [](wxWindow*) {
        // Stands in for the import, which leaves a named session behind. That name becomes the
        // document path and the title, without the mark of an unsaved session.
        Session::GetCurrent()->SetName(UString("Phone Take"));
        return int(wxID_OK);
    };
    Send(6002);
    EXPECT_EQ(frame->GetDocumentPath(), "Phone Take");
    EXPECT_EQ(frame->GetTitle(), "Phone Take - Quillstone PRO");
}

// A path must start with a slash and use plain characters. Spaces, line breaks, @, #, backslashes
// and bytes beyond ASCII are refused, and a percent sign needs two hex digits, so "/%2" and "/%zz"
// both fail while "%20" passes. A query is allowed.
TEST_F(FileCommandsTest, RequestPathsOfPeersAreCheckedBeforeAUrlIsBuilt)
{
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        { "/session.qstx", true }, { "/a/Show%20One.qstx", true }, { "/s?id=4&x=y", true },
        { "session.qstx", false }, { "", false }, { "/a b", false }, { "/a\r\nHost: x", false },
        { "/a\nb", false }, { "/@evil.example/", false }, { "/a#frag", false }, { "/%2", false }, { "/%zz", false },
        { "/caf\xc3\xa9", false }, { "/a\\b", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeRequestPath(wxString::FromUTF8(c.path)), c.safe) << c.path;
    // The length is given because the text would otherwise end at the NUL and be tested as "/a".
    EXPECT_FALSE(IsSafeRequestPath(wxString("/a\0b", 4))) << "a NUL byte";
    // The name is the last part of the path, without the query and with its escapes decoded.
    EXPECT_EQ(RemoteSessionName("/sessions/Show%20One.qstx?x=1"), "Show One.qstx");
}

TEST_F(FileCommandsTest, APeersSessionIsTakenOnlyFromAResolvedPeerAndWhenTheUserAgrees)
{
    std::vector<wxString> opened;
    SynchronizationHooks& hooks = GetSynchronizationHooks();
    // Knows a single address. The name is filled in for any address, so the result alone decides
    // whether the peer counts.
    hooks.FindResolvedPeer = [](const wxString& address, wxString& name) {
        name = "Field Phone";
        return address == "10.0.0.5";
    };
    hooks.OpenRemoteSession = [&](const wxString& url) {
        // Records the address and returns no session, so nothing is actually fetched.
        opened.push_back(url);
        return static_cast<Session*>(nullptr);
    };
    auto offer = [&](const char* address, const char* path) {
        // Puts the offer where the frame looks for it and sends the command. The offer is used up
        // whether it is accepted or not, so the next one always starts from an empty place.
        PendingRemoteSession() = RemoteSessionOffer { address, path };
        Send(6718);
        EXPECT_TRUE(PendingRemoteSession().path.empty()) << "taken";
    };

    // No synchronisation running: nothing.
    offer("10.0.0.5", "/Show.qstx");
    EXPECT_TRUE(answers.questions.empty());

    // From here on offers are considered. The Start hook does nothing, so no real service is run.
    SynchronizationEnabled() = true;
    GetSynchronizationHooks().Start = [](MainFrame*) { };
    frame->RestartAudio();
    offer("10.0.0.9", "/Show.qstx"); // not a peer the service found
    offer("10.0.0.5", "/@other.example/Show.qstx");
    offer("10.0.0.5", "/Show.qstx\r\nX: y");
    // Offers with an unknown address or a refused path are dropped before the user is asked
    // anything.
    EXPECT_TRUE(answers.questions.empty());
    EXPECT_TRUE(opened.empty());

    answers.question = wxNO;
    offer("10.0.0.5", "/Takes/Show%20One.qstx");
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0],
        "Quillstone: Field Phone (10.0.0.5) offers the session \"Show One.qstx\". Open it?");
    EXPECT_TRUE(opened.empty());

    answers.question = wxYES;
    offer("10.0.0.5", "/Takes/Show%20One.qstx");
    // The question shows the decoded name, but the address keeps the path as it was offered, with
    // "%20" in place.
    EXPECT_EQ(opened, std::vector<wxString> { "http://10.0.0.5:8000/Takes/Show%20One.qstx" });
}

TEST_F(FileCommandsTest, ExitWhileTheModalDialogRunsClosesItThenAsksToSave)
{
    frame->SetModifiedFlag();
    // Cancel at the save question keeps the window, so the test can go on using the frame.
    answers.question = wxCANCEL;
    bool exitSent = false;
    WhilePreferencesShow([&](wxDialog*) {
        exitSent = true;
        // Sent from inside the dialog's modal loop. Nothing else closes the dialog here, so the
        // return of WhilePreferencesShow shows that Exit did.
        Send(wxID_EXIT);
        EXPECT_TRUE(answers.questions.empty()) << "not asked while the dialog still runs";
    });
    ASSERT_TRUE(exitSent);
    // The question comes only after the dialog has gone, through the event loop, so it has to be
    // waited for.
    ASSERT_TRUE(AppTest::WaitFor([&] { return !answers.questions.empty(); }));
    EXPECT_EQ(answers.questions[0], "Quillstone: Do you want to save changes to the 'Untitled' session?");
    // Cancelled: the window stays.
    EXPECT_TRUE(frame->IsShown());

    // A system chooser: Exit does nothing.
    answers.questions.clear();
    {
        ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
        Send(wxID_EXIT);
    }
    // Gives a delayed question the time to appear before its absence is checked.
    AppTest::Pump(100);
    EXPECT_TRUE(answers.questions.empty());
}

TEST_F(FileCommandsTest, PreferencesAsksForANewSessionOnlyWhenTheNewRateDiffersFromTheSessions)
{
    // The default rate is not part of the session or the frame, so it is kept here and put back at
    // the end.
    const int storedRate = Session::GetDefaultSampleRate();
    Session::SetDefaultSampleRate(44100);
    Session::GetCurrent()->SetSampleRate(44100);
    // A trace of the old session: a new one has no markers, so its absence later proves the
    // replacement.
    Markers::Get()->Add(1000, -1, "Old", false);
    // With nothing unsaved, the rate question is the only one that can be counted below.
    frame->MarkSaved();

    answers.question = wxYES;
    WhilePreferencesShow([&](wxDialog* dialog) {
        ChooseRate(dialog, 48000);
        ClickOK(dialog);
    });
    EXPECT_EQ(Session::GetDefaultSampleRate(), 48000);
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0], "Quillstone: Do you want to create a new session with the chosen sample rate now?");
    // Yes: a new session at the new rate.
    EXPECT_EQ(Session::GetCurrent()->GetSampleRate(), 48000);
    EXPECT_EQ(Markers::Get()->GetCount(), 0u);

    // No keeps the session at its own rate; only new sessions take the new one.
    answers.questions.clear();
    answers.question = wxNO;
    WhilePreferencesShow([&](wxDialog* dialog) {
        ChooseRate(dialog, 44100);
        ClickOK(dialog);
    });
    EXPECT_EQ(Session::GetDefaultSampleRate(), 44100);
    EXPECT_EQ(answers.questions.size(), 1u);
    // The default is now 44100 and the session stays at 48000. The next step picks 48000 again: it
    // changes the default, but raises no question because the session already has that rate.
    EXPECT_EQ(Session::GetCurrent()->GetSampleRate(), 48000);

    // The session's own rate: no question.
    answers.questions.clear();
    WhilePreferencesShow([&](wxDialog* dialog) {
        ChooseRate(dialog, 48000);
        ClickOK(dialog);
    });
    EXPECT_EQ(Session::GetDefaultSampleRate(), 48000);
    EXPECT_TRUE(answers.questions.empty());

    // Cancel applies nothing.
    WhilePreferencesShow([&](wxDialog* dialog) {
        ChooseRate(dialog, 44100);
        // Cancel is sent with a different rate chosen, so an unchanged default shows that the
        // choice was discarded.
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        dialog->GetEventHandler()->ProcessEvent(cancel);
    });
    EXPECT_EQ(Session::GetDefaultSampleRate(), 48000);
    EXPECT_TRUE(answers.questions.empty());
    Session::SetDefaultSampleRate(storedRate);
}

TEST_F(FileCommandsTest, PreferencesOkStoresTheFlagsAndTheValidatedPreRoll)
{
    const bool oneKey = OneKeyEdit();
    const bool autoHeight = AutoTrackHeight();
    const struct {
        const char* text;
        int preRoll;
    } cases[] = { { "499", 3000 }, { "500", 500 }, { "20000", 20000 }, { "20001", 3000 }, { "soon", 3000 } };
    for (const auto& c : cases) {
        WhilePreferencesShow([&](wxDialog* dialog) {
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(OptionsDialog::kPreRollId))->SetValue(c.text);
            auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(OptionsDialog::kOneKeyEditId));
            EXPECT_EQ(box->GetValue(), OneKeyEdit()) << "set from the flag before showing";
            box->SetValue(!box->GetValue());
            ClickOK(dialog);
        });
        EXPECT_EQ(PreRollTime(), c.preRoll) << c.text;
        // Opened anew on every turn, so it reads what OK has written to the file and not a copy in
        // memory.
        wxFileConfig preferences("Quillstone", "Quillstone Systems", wxString(), wxString(), wxCONFIG_USE_LOCAL_FILE);
        EXPECT_EQ(preferences.ReadLong("PreRoll", 0), c.preRoll);
        // The fallback is the opposite of the expected value, so a missing entry fails instead of
        // passing by chance.
        EXPECT_EQ(preferences.ReadBool("OneKeyEdit", !OneKeyEdit()), OneKeyEdit());
        EXPECT_TRUE(preferences.HasEntry("Synchronization"));
    }
    // An odd number of toggles leaves the flag inverted; with an even number of cases this check
    // would need changing.
    EXPECT_EQ(OneKeyEdit(), !oneKey) << "toggled five times";

    // Synchronisation follows the network box: started and stopped again.
    int starts = 0, stops = 0;
    GetSynchronizationHooks().Start = [&](MainFrame*) { ++starts; };
    GetSynchronizationHooks().Stop = [&] { ++stops; };
    // Starts from the off state, so on, off, on gives two starts and one stop.
    for (bool on : { true, false, true }) {
        WhilePreferencesShow([&](wxDialog* dialog) {
            dynamic_cast<wxCheckBox*>(dialog->FindWindow(OptionsDialog::kNetworkId))->SetValue(on);
            ClickOK(dialog);
        });
        EXPECT_EQ(SynchronizationEnabled(), on);
    }
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(stops, 1);

    WhilePreferencesShow([&](wxDialog* dialog) {
        dynamic_cast<wxCheckBox*>(dialog->FindWindow(OptionsDialog::kAutoTrackHeightId))->SetValue(!autoHeight);
        ClickOK(dialog);
    });
    EXPECT_EQ(AutoTrackHeight(), !autoHeight);
    // This flag is kept in the application's Config and not only in the variable, so the stored
    // value is read back from there.
    N::Element* stored = N::Config::Get(true)->FindElement(UString("Interface"), UString("Defaults"));
    EXPECT_EQ(N::Property::ToBool(N::Element::GetValue(stored, UString("AutoTrackHeight"))), !autoHeight);
    // The three settings are references to process-wide values and would otherwise reach later
    // tests.
    AutoTrackHeight() = autoHeight;
    OneKeyEdit() = oneKey;
    PreRollTime() = 3000;
}

TEST_F(FileCommandsTest, ResetLayoutRestoresTheDefaultLayout)
{
    PaneManager* manager = frame->GetPaneManager();
    // The reset runs once before anything is compared, so the baseline is the default layout
    // itself and not whatever the frame started with.
    Send(6195);
    const wxString defaults = manager->SavePerspective();
    EXPECT_TRUE(manager->GetPane("Markers").state & PaneInfo::Hidden);
    EXPECT_FALSE(manager->GetPane("Transport").state & PaneInfo::Hidden);
    Send(6148); // Markers shown
    Send(6155); // Transport hidden
    Send(6156); // a floating clock
    // Makes sure the three commands really changed the layout; otherwise the comparison after the
    // reset would prove nothing.
    ASSERT_NE(manager->SavePerspective(), defaults);
    Send(6195);
    EXPECT_EQ(manager->SavePerspective(), defaults);
    EXPECT_TRUE(manager->GetPane("Markers").state & PaneInfo::Hidden);
    EXPECT_FALSE(manager->GetPane("Transport").state & PaneInfo::Hidden);
    // A pane looked up under an unknown name has an empty name, so the clock may be either gone or
    // hidden.
    EXPECT_TRUE(manager->GetPane("Clock").name.empty() || (manager->GetPane("Clock").state & PaneInfo::Hidden));
}

TEST_F(FileCommandsTest, WindowMenuIsDisabledWhileMinimised)
{
    for (int id : { 6189, 6190, 6195 })
        EXPECT_EQ(Update(id), 1) << id;
    frame->minimised = true;
    for (int id : { 6189, 6190, 6195 })
        EXPECT_EQ(Update(id), 0) << id;
    frame->minimised = false;
}

TEST_F(FileCommandsTest, TransportKeysReachTheShownTransportBarAsCharacters)
{
    ToolView* transport = frame->GetTransportView();
    ASSERT_NE(transport, nullptr);
    std::vector<int> chars;
    // Takes the characters without skipping them, so the bar's own handlers for them do not run.
    transport->Bind(wxEVT_CHAR, [&](wxKeyEvent& event) { chars.push_back(event.GetKeyCode()); });
    Send(MainFrame::kTransportKeyG);
    Send(MainFrame::kTransportKeyM);
    EXPECT_EQ(chars, (std::vector<int> { 'G', 'M' }));

    Send(6155); // hidden
    ASSERT_TRUE(frame->GetPaneManager()->GetPane("Transport").state & PaneInfo::Hidden);
    Send(MainFrame::kTransportKeyG);
    EXPECT_EQ(chars.size(), 2u) << "Alt+G with the transport bar hidden does nothing";
    // The accelerators.
    int found = 0;
    // Counts only the exact pairings of Alt+G and Alt+M with their commands and passes over other
    // entries, so 2 means each is there once.
    for (const wxAcceleratorEntry& entry : frame->GetAccelerators())
        if (entry.GetFlags() == wxACCEL_ALT
            && ((entry.GetKeyCode() == 'G' && entry.GetCommand() == MainFrame::kTransportKeyG)
                || (entry.GetKeyCode() == 'M' && entry.GetCommand() == MainFrame::kTransportKeyM)))
            ++found;
    EXPECT_EQ(found, 2);
}

TEST_F(FileCommandsTest, OptionalPanesAreMadeByNameWithTheirPlacesAndToggled)
{
    PaneManager* manager = frame->GetPaneManager();
    const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
    auto offset = [&](const char* name) {
        const PaneInfo& pane = manager->GetPane(name);
        // Floating positions are screen coordinates; taking off the client origin makes them
        // independent of where the frame was placed.
        return pane.floating_position.x - origin.x;
    };
    Send(6156); // Clock
    Send(6158); // System
    Send(6152); // Video
    for (const char* name : { "Clock", "System", "Video" }) {
        const PaneInfo& pane = manager->GetPane(name);
        ASSERT_FALSE(pane.name.empty()) << name;
        EXPECT_NE(pane.window, nullptr) << name;
        EXPECT_TRUE(pane.state & PaneInfo::Floating) << name;
        EXPECT_TRUE(pane.state & PaneInfo::DestroyOnClose) << name;
    }
    // The whole flag word is pinned. That of the docked Favorites pane further down differs from
    // it only in the lowest bit.
    EXPECT_EQ(manager->GetPane("Clock").state, 0x2017FDu);
    EXPECT_EQ(manager->GetPane("Clock").caption, "Clock");
    const int clock = offset("Clock");
    EXPECT_EQ(offset("System"), clock + 20);
    // Each newly made floating pane opens 20 pixels further along than the one before: System at
    // 20, Video at 40, and the clock made again later, as the fourth, at 60.
    EXPECT_EQ(offset("Video"), clock + 40);
    EXPECT_EQ(manager->GetPane("Video").caption, "Video");

    // Clock visible: the command hides it; the check marks follow 6154 to 6158 only.
    int checked = -1;
    Update(6156, &checked);
    EXPECT_EQ(checked, 1);
    Send(6156);
    EXPECT_TRUE(manager->GetPane("Clock").state & PaneInfo::Hidden);
    Update(6156, &checked);
    EXPECT_EQ(checked, 0);
    Update(6149, &checked);
    EXPECT_EQ(checked, -1);

    // Closed, the clock goes with its window; shown again it opens further along.
    manager->ClosePane(manager->GetPane("Clock"));
    manager->Update();
    EXPECT_TRUE(manager->GetPane("Clock").name.empty() || !manager->GetPane("Clock").window);
    Send(6156);
    ASSERT_NE(manager->GetPane("Clock").window, nullptr);
    EXPECT_FALSE(manager->GetPane("Clock").state & PaneInfo::Hidden);
    EXPECT_EQ(offset("Clock"), clock + 60);

    // Favorites stays visible and takes the focus; with the extra value 1 it does not.
    Send(6149);
    const PaneInfo& favourites = manager->GetPane("Favorites");
    ASSERT_NE(favourites.window, nullptr);
    EXPECT_EQ(favourites.state, 0x2017FCu);
    EXPECT_EQ(favourites.direction, int(PaneDirectionRight));
    EXPECT_EQ(favourites.layer, 1);
    Send(6149);
    EXPECT_FALSE(manager->GetPane("Favorites").state & PaneInfo::Hidden);
    EXPECT_TRUE(AppTest::WaitFor([&] { return wxWindow::FindFocus() == manager->GetPane("Favorites").window; }));
    // Moved back to the content on purpose, so that a pane taking the focus next would be noticed.
    frame->GetContent()->SetFocus();
    ASSERT_TRUE(AppTest::WaitFor([&] { return wxWindow::FindFocus() == frame->GetContent(); }));
    Send(6148, 1); // Markers, shown without the focus
    EXPECT_FALSE(manager->GetPane("Markers").state & PaneInfo::Hidden);
    // Focus changes arrive late, so the loop runs for a while before the focus is checked.
    AppTest::Pump(100);
    EXPECT_EQ(wxWindow::FindFocus(), frame->GetContent());

    // Names the table does not know make nothing.
    const size_t count = manager->GetAllPanes().size();
    PaneInfo unknown;
    unknown.name = "Elsewhere";
    unknown.state &= ~PaneInfo::Hidden;
    manager->AddPane(nullptr, unknown);
    manager->Update();
    EXPECT_EQ(manager->GetPane("Elsewhere").window, nullptr);
    // The pane stays in the manager's list without a window: the name adds an entry, but no window
    // is made for it.
    EXPECT_EQ(manager->GetAllPanes().size(), count + 1);
}

TEST_F(FileCommandsTest, AStoredLayoutThatShowsSoundsMakesItFloating)
{
    PaneManager* manager = frame->GetPaneManager();
    ASSERT_TRUE(manager->GetPane("Sounds").name.empty());
    PaneInfo sounds;
    sounds.name = "Sounds";
    sounds.state = PaneInfo::DefaultState | PaneInfo::Floating;
    sounds.floating_position = wxPoint(100, 100);
    sounds.floating_size = wxSize(200, 300);
    // A pane without a window, there only so that the saved layout names Sounds.
    manager->AddPane(nullptr, sounds);
    const wxString layout = manager->SavePerspective();
    // Removes that placeholder again, so the window found after loading was made by the load and
    // not left over.
    manager->DetachPane(nullptr);
    ASSERT_TRUE(manager->LoadPerspective(layout, true));
    const PaneInfo& made = manager->GetPane("Sounds");
    ASSERT_NE(made.window, nullptr);
    EXPECT_TRUE(made.state & PaneInfo::Floating);
    EXPECT_EQ(made.caption, "Sounds");
}

TEST_F(FileCommandsTest, HelpContentsOpensTheGuidesOnTheConfiguredHost)
{
    N::Element* defaults = N::Config::Get(true)->GetGroup(UString("Interface"), UString("Defaults"));
    const struct {
        const char* host;
        const char* url;
    } cases[] = {
        { nullptr, "https://www.quillstone.app/support/guides" },
        { "help.example.org", "https://help.example.org/support/guides" },
        { "evil.example/x?", "https://www.quillstone.app/support/guides" },
    };
    // The case without a host comes first and relies on nothing being set yet. A host holding
    // characters that do not belong in a host name, such as a slash or a question mark, is ignored
    // in favour of the default.
    for (const auto& c : cases) {
        if (c.host) {
            const N::Property value(c.host);
            defaults->SetValue(UString("HelpHost"), &value);
        }
        EXPECT_EQ(MainFrame::GetHelpContentsUrl(), c.url);
    }
    defaults->SetValue(UString("HelpHost"), nullptr);
}

// Leaves the hook that MainFrame installed in place, unlike the export tests above, so the real
// dialog code runs and only its file chooser is answered by the script.
TEST_F(FileCommandsTest, TheInstalledExportDialogAsksForTheFileAndTheSessionIsWritten)
{
    const std::string path = WriteToneSession(dir.Path(), "Installed", 1);
    ASSERT_TRUE(Session::GetCurrent()->Open(UString(path), UString(dir.Path()), false));
    frame->SetDocumentPath(wxString::FromUTF8(path));
    answers.chooser = wxID_OK;
    answers.chosenPath = dir.File("Installed-mix.wav");
    GetPromptHooks().CreateProgressHandler = [](const wxString& finalMessage) { new ConsoleProgress(finalMessage); };
    Send(6005);
    ASSERT_EQ(answers.requests.size(), 1u);
    EXPECT_EQ(answers.requests[0].title, "Export");
    // The suggested name is the session file's name without its folder and extension.
    EXPECT_EQ(answers.requests[0].fileName, "Installed");
    ASSERT_NE(AudioEngine::Get(), nullptr);
    ASSERT_TRUE(AppTest::WaitFor([] { return !AudioEngine::Get()->IsExporting(); }, 20000));
    EXPECT_EQ(AppTest::Run("test \"$(soxi -D '" + dir.File("Installed-mix.wav") + "')\" = 1.000000"), 0);
}

TEST_F(FileCommandsTest, AnAudioFileOpenedAsTheDocumentIsImportedByTheTrackView)
{
    const std::string tone = dir.File("Voice.wav");
    ASSERT_EQ(AppTest::Run("sox -n -r 44100 -c 1 -b 16 '" + tone + "' synth 1 sine 440"), 0);
    // Goes through the frame and not through Session::Open, since it is the frame that has the
    // track view import the file and remembers it as the source document.
    ASSERT_TRUE(frame->OpenDocument(wxString::FromUTF8(tone)));
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    // Checked with an assertion, because front() on an empty array is undefined.
    ASSERT_FALSE(tracks.empty());
    EXPECT_EQ(tracks.front()->GetCount(), 1u);
    EXPECT_EQ(Session::GetCurrent()->GetLength(), 1000);
    EXPECT_EQ(frame->GetSourceDocumentPath(), wxString::FromUTF8(tone));
    ASSERT_NE(frame->GetDocumentAudio(), nullptr);
}
