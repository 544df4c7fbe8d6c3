// The main window's event table: the program's own events queued from a worker thread, the
// commands and update-UI requests handed to the focused window or the active pane, the track
// view's commands, and the Help menu's update item with its accelerators.
#include "App/MainFrame/FileCommandHooks.h"
#include "App/MainFrame/MainFrame.h"
#include "Engine/Devices/AudioDevices.h"
#include "GuiSupport.h"

#include "Docking/Manager/PaneManager.h"
#include "Effects/Plugins/Plugin.h"
#include "ObjectModel/Elements/Element.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Prompts/InfoDialog.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The forwarded commands and update-UI requests, in the table's order.
const std::vector<int> kForwardedCommands = { 6000, 6006, 6007, 5031, 6139, 6140, 5032, 5033, 6125, 5039,
    5038, 6339, 5007, 5008, 5137, 5138, 6159, 6160, 6161, 6167, 6168, 6173, 6170, 6171, 6131, 5041, 6126, 5036,
    6128, 5149, 6133, 6179, 6180, 6181, 6135, 6188, 6144, 6001, 6255, 6257 };
// Holds 37 of the 40 ids above, in another order. The table test compares both lists element by
// element, so an entry moved in MainFrame's table has to move here as well.
const std::vector<int> kForwardedUpdates = { 6001, 6006, 6007, 5031, 6139, 6140, 5032, 5033, 5039, 6125, 5038,
    6131, 6339, 5041, 6126, 5036, 6128, 6179, 6180, 6181, 6135, 6188, 5007, 5008, 6144, 5137, 5138, 6159, 6160,
    6161, 6167, 6168, 6173, 6170, 6171, 6255, 6257 };
// These go to the track view even when another pane has the focus, so they are kept apart from the
// two lists above.
const std::vector<int> kTrackViewCommands = { 6145, 6499, 6500, 6305, 6306 };

// A frame whose minimised answer the test sets (Xvfb has no window manager to minimise it), and
// whose static table the test reads.
class TestFrame : public MainFrame {
public:
    bool IsIconized() const override { return minimised; }
    // GetEventTable is virtual and this class declares no table of its own, so the call yields
    // MainFrame's. Only that table's entries are reached, not those of the base classes' tables.
    const wxEventTableEntry* Entries() const { return GetEventTable()->entries; }
    bool minimised = false;
};

// A pane that records the commands and update-UI requests it sees and handles them.
class SpyPane : public wxWindow {
public:
    // wxWANTS_CHARS asks for every key, including Tab and Enter, which wxWidgets otherwise uses
    // for navigation.
    explicit SpyPane(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 200), wxWANTS_CHARS)
    {
        // Without a Skip the event counts as handled: it goes no further and SendCommand returns
        // true.
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
        // Enable marks the request as answered, so SendUpdate reads 1 from it. A request that
        // never got here gives -1, or whatever the frame itself answered.
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            updates.push_back(event.GetId());
            event.Enable(true);
        });
    }
    std::vector<int> commands;
    std::vector<int> updates;
};

// Runs each test on a shown MainFrame whose centre pane is a spy. SendCommand and SendUpdate push
// events through the frame synchronously, so the spy's lists can be read straight afterwards. Keys
// and events queued from a thread need the event loop, which WaitFor and Pump keep running.
class EventTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory is in place before the frame is made, so an engine created from here on gets
        // test streams. Next is shared between tests and is cleared first.
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        frame = new TestFrame;
        // The worker threads below post their events to the application's top window, so it has to
        // be this frame.
        wxTheApp->SetTopWindow(frame);
        // The spy takes the track view's place as the centre pane.
        PaneManager* manager = frame->GetPaneManager();
        wxWindow* trackView = frame->GetContent();
        // Taken out of the manager so that the spy is the only centre pane. The track view is not
        // destroyed, so it is hidden as well, or it would stay visible in the frame.
        manager->DetachPane(trackView);
        trackView->Hide();
        centre = new SpyPane(frame);
        PaneInfo info;
        info.name = "Centre";
        info.direction = PaneDirectionCentre;
        manager->AddPane(centre, info);
        manager->Update();
        frame->Show();
        // Showing completes through the event loop, and the focus can only go to a window on
        // screen. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(AppTest::WaitFor([this] { return frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // The application lets go of the frame before it is deleted, so no dangling top window is
        // left. Plain delete destroys it and its child windows at once instead of in a later idle
        // pass, and the stream factory goes last, when nothing in the frame can need it.
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
        AudioEngine::SetStreamFactory(nullptr);
    }
    void Focus(wxWindow* window)
    {
        // The focus change arrives through the event loop, hence the wait. The assertion leaves
        // only this helper; the calling test goes on with a recorded failure.
        window->SetFocus();
        ASSERT_TRUE(AppTest::WaitFor([window] { return wxWindow::FindFocus() == window; }));
    }
    bool SendCommand(int id)
    {
        // The result is true when some handler took the event without skipping it. Everything
        // happens inside this call, with no event loop involved.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        return frame->ProcessWindowEvent(event);
    }
    // The update request's answer: -1 nobody answered, else whether the item is enabled.
    int SendUpdate(int id)
    {
        // GetSetEnabled tells whether any handler called Enable. This separates an item that was
        // disabled, 0, from one that nobody answered for, -1.
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return event.GetSetEnabled() ? int(event.GetEnabled()) : -1;
    }

    TestFrame* frame = nullptr;
    // A child window of the frame and deleted with it, so the fixture does not delete it.
    SpyPane* centre = nullptr;
};

} // namespace

// A worker queues one event of each type, and the UI thread then runs its loop until all have
// arrived. Counting handlers sit in front of the static table, because wxWidgets tries handlers
// added with Bind before the table's entries.
TEST_F(EventTableTest, EachProgramEventQueuedFromAWorkerReachesItsHandlerOnceOnTheUiThread)
{
    const std::vector<wxEventType> types = { StatusProgressEvent, PublishStepEvent, PublishPasswordEvent,
        TrackViewRefreshEvent, TrackViewLoudnessEvent, TrackViewAnalysisEvent, TrackViewVoiceProfileEvent,
        DropPreviewUpdateEvent, PluginInitEvent, SoundSearchEvent, SoundDownloadEvent, InlineEditDoneEvent,
        ProgressFinishedEvent, OpenFileRequestEvent, ResetViewEvent, CheckForUpdateEvent, OpenURLEvent,
        ControlSurfaceCommandEvent, MidiSetupChangedEvent, OpenFileEvent, AudioDeviceChangedEvent };
    ASSERT_EQ(types.size(), 21u);
    // Spies in front of the table count each arrival and let the table's handler run after them.
    std::map<wxEventType, int> arrivals;
    bool allOnUiThread = true;
    const auto uiThread = std::this_thread::get_id();
    for (wxEventType type : types)
        frame->Bind(wxEventTypeTag<wxCommandEvent>(type), [&, type](wxCommandEvent& event) {
            // The type is captured by value, since this runs long after the loop variable has
            // gone.
            ++arrivals[type];
            allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
            event.Skip();
        });

    // The update event's handler runs the update dialog modally: it is closed as soon as it shows.
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { ModalDialogMarker::CloseByForce(); });
    // Repeats every 50 ms, because it is not known when the dialog opens. Its modal loop still
    // delivers timer events, so the tick gets through while the queued event's handler is blocked.
    closer.Start(50);

    std::thread worker([&types] {
        wxWindow* top = wxTheApp->GetTopWindow();
        for (wxEventType type : types) {
            // QueueEvent takes ownership of a heap event and may be called from another thread.
            // Handling waits for the UI thread's loop.
            auto* event = new wxCommandEvent(type, 0);
            top->GetEventHandler()->QueueEvent(event);
        }
    });
    // The UI thread is blocked here, so all 21 events are queued before the first is handled.
    worker.join();
    CommandCenter& transport = frame->GetTransport();
    // The map has one entry for each type seen, so its size reaches 21 once every type has arrived
    // at least once.
    ASSERT_TRUE(AppTest::WaitFor([&] { return arrivals.size() == types.size(); }));
    // Gives a second delivery time to show up; without it the counts of exactly 1 below would
    // prove little.
    AppTest::Pump(100);
    for (wxEventType type : types)
        EXPECT_EQ(arrivals[type], 1) << std::hex << type;
    EXPECT_TRUE(allOnUiThread);
    // The table's own handler ran after the spy: the device notice (the followed default device
    // changed) asks the housekeeping timer for a restart.
    if (AudioDevices::FollowsDefaultDevice()) {
        EXPECT_EQ(frame->GetAudioState(), 2);
        EXPECT_EQ(frame->GetHousekeepingTimer().GetInterval(), 200);
    }
    (void)transport;
}

// Checks the table twice: first as data, sorting its entries by the handler they hold, then in
// action, sending every forwarded id through the frame to the focused spy.
TEST_F(EventTableTest, TheTableHandsOnExactlyThePartsOfItsLists)
{
    // Every entry of the table, read from the table itself.
    // The handlers as the table's entries hold them.
    const std::unique_ptr<wxEventFunctor> forwardCommand(
        wxNewEventTableFunctor(wxEVT_MENU, wxCommandEventHandler(MainFrame::ForwardCommand)));
    // Functors match when they wrap the same member function, so an entry can be recognised by its
    // handler. The call allocates, so each one is held by a unique_ptr.
    const std::unique_ptr<wxEventFunctor> forwardUpdate(
        wxNewEventTableFunctor(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(MainFrame::ForwardUpdateUI)));
    const std::unique_ptr<wxEventFunctor> toTrackView(
        wxNewEventTableFunctor(wxEVT_MENU, wxCommandEventHandler(MainFrame::ForwardToTrackView)));
    std::vector<int> commands, updates, trackView;
    // A wxWidgets event table ends with an entry whose functor is null.
    for (const wxEventTableEntry* entry = frame->Entries(); entry->m_fn; ++entry) {
        // An entry for a single id has wxID_ANY as its last id; a real range must not run
        // backwards.
        EXPECT_TRUE(entry->m_lastId == wxID_ANY || entry->m_lastId >= entry->m_id);
        if (entry->m_fn->IsMatching(*forwardCommand)) {
            EXPECT_EQ(entry->m_eventType, wxEVT_MENU);
            commands.push_back(entry->m_id);
        } else if (entry->m_fn->IsMatching(*forwardUpdate)) {
            EXPECT_EQ(entry->m_eventType, wxEVT_UPDATE_UI);
            updates.push_back(entry->m_id);
        } else if (entry->m_fn->IsMatching(*toTrackView)) {
            EXPECT_EQ(entry->m_eventType, wxEVT_MENU);
            trackView.push_back(entry->m_id);
        }
    }
    // Comparing whole lists catches a missing, extra, doubled or reordered entry alike.
    EXPECT_EQ(commands, kForwardedCommands);
    EXPECT_EQ(updates, kForwardedUpdates);
    EXPECT_EQ(trackView, kTrackViewCommands);

    // Sent through the frame, each reaches the focused pane; while the track view exists, update
    // requests go on to the active pane too. 6000, 6133 and 5149 get no forwarded update request.
    Focus(centre);
    for (int id : kForwardedCommands)
        EXPECT_TRUE(SendCommand(id)) << id;
    EXPECT_EQ(centre->commands, kForwardedCommands);
    for (int id : kForwardedCommands)
        SendUpdate(id);
    // The spy records requests in the order they were sent, which is the commands' order and not
    // that of kForwardedUpdates. The expected list is therefore the commands filtered by the
    // updates: 40 sent, 3 dropped, 37 left.
    std::vector<int> expected;
    for (int id : kForwardedCommands)
        if (std::find(kForwardedUpdates.begin(), kForwardedUpdates.end(), id) != kForwardedUpdates.end())
            expected.push_back(id);
    // Equal sizes show that every forwarded update id is a forwarded command too; one that was not
    // would be lost in the filter above.
    EXPECT_EQ(expected.size(), kForwardedUpdates.size());
    EXPECT_EQ(centre->updates, expected);
    for (int id : { 6000, 6133, 5149 })
        EXPECT_EQ(std::count(centre->updates.begin(), centre->updates.end(), id), 0) << id;
}

TEST_F(EventTableTest, UpdateRequestsNeedTheTrackViewAndAreDisabledWhileMinimised)
{
    // A bare window without handlers takes the focus. It answers nothing, so the result depends on
    // whether the frame goes on to the active pane.
    wxWindow* other = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(20, 20), wxWANTS_CHARS);
    Focus(other);
    // No track view: the active pane is not asked, the item is disabled.
    frame->SetTrackView(nullptr);
    // The answer is 0 and not -1: the frame disables the item itself instead of leaving the
    // request open.
    EXPECT_EQ(SendUpdate(wxID_COPY), 0);
    EXPECT_TRUE(centre->updates.empty());
    frame->SetTrackView(centre);
    EXPECT_EQ(SendUpdate(wxID_COPY), 1);
    EXPECT_EQ(centre->updates, std::vector<int>{ wxID_COPY });

    // The focused spy would enable every item, so the zeros below can only come from the frame
    // answering before it asks.
    Focus(centre);
    frame->minimised = true;
    centre->updates.clear();
    for (int id : kForwardedUpdates)
        EXPECT_EQ(SendUpdate(id), 0) << id;
    EXPECT_TRUE(centre->updates.empty());
    frame->minimised = false;
    EXPECT_EQ(SendUpdate(wxID_CUT), 1);
    frame->SetTrackView(nullptr);
}

TEST_F(EventTableTest, RenameIsDroppedWhileADialogRuns)
{
    Focus(centre);
    {
        int dialog = 0;
        // The scope marks a modal dialog as running until the block ends. No real dialog is
        // needed: the address of a local stands in for one.
        ModalDialogMarker::Scope marker(&dialog);
        SendCommand(6131);
        SendCommand(wxID_COPY);
    }
    EXPECT_EQ(centre->commands, std::vector<int>{ wxID_COPY });
    // The same command gets through once the marker is gone, so it was the dialog that held it
    // back.
    SendCommand(6131);
    EXPECT_EQ(centre->commands, (std::vector<int>{ wxID_COPY, 6131 }));
}

TEST_F(EventTableTest, TheTrackViewGetsItsCommandsWhateverHasTheFocus)
{
    // Never added to the pane manager and never focused, so SetTrackView is its only link to these
    // commands.
    SpyPane* trackView = new SpyPane(frame);
    frame->SetTrackView(trackView);
    Focus(centre);
    for (int id : kTrackViewCommands)
        SendCommand(id);
    EXPECT_EQ(trackView->commands, kTrackViewCommands);
    EXPECT_TRUE(centre->commands.empty());
    frame->SetTrackView(nullptr);
}

TEST_F(EventTableTest, FileCommandsAreEnabledWhileTheTransportRestsAndSaveAlways)
{
    // Export and Publish once their dialogs are installed.
    GetFileCommandHooks().RunExport = [](wxWindow*, const wxString&, int, wxString*, int) {
        return ExportChoice();
    };
    GetFileCommandHooks().RunPublish = [](wxWindow*) { return int(wxID_CANCEL); };
    for (int id : { int(wxID_NEW), int(wxID_OPEN), 6005, 6020 })
        EXPECT_EQ(SendUpdate(id), 1) << id;
    // The hooks are shared by all tests, so they are emptied again. Save is asked about afterwards
    // and is still enabled, so it does not depend on them.
    GetFileCommandHooks() = FileCommandHooks();
    EXPECT_EQ(SendUpdate(wxID_SAVE), 1);
    // Ctrl+Alt+Shift+L is consumed.
    EXPECT_TRUE(SendCommand(6205));
    EXPECT_TRUE(centre->commands.empty());
}

// The menu claims Ctrl+C, Del and Enter as accelerators, and a text control needs the same keys.
// Each is tapped with the text focused and must edit the text; Ctrl+C with the spy focused must
// become the menu's command.
TEST_F(EventTableTest, KeysOfAFocusedTextControlStayItsOwnAndAPaneGetsCtrlC)
{
    auto* bar = new wxMenuBar;
    auto* edit = new wxMenu;
    edit->Append(wxID_COPY, "&Copy\tCtrl+C");
    edit->Append(wxID_DELETE, "Clear\tDel");
    edit->Append(6131, "Rename\tEnter");
    bar->Append(edit, "&Edit");
    frame->SetMenuBar(bar);
    auto* text = new wxTextCtrl(frame, wxID_ANY, "hello world", wxPoint(0, 250), wxSize(300, 80), wxTE_MULTILINE);
    AppTest::Pump(50);
    Focus(text);

    text->SetSelection(0, 5);
    SyntheticKeys::Tap(frame, GDK_KEY_c, GDK_CONTROL_MASK);
    AppTest::Pump(50);
    // Stays empty when the clipboard cannot be opened or holds no text, so the comparison below
    // fails in those cases too.
    wxString copied;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            copied = data.GetText();
        wxTheClipboard->Close();
    }
    EXPECT_EQ(copied, "hello");
    // Selects "hello " with its space, so that Delete leaves "world".
    text->SetSelection(0, 6);
    SyntheticKeys::Tap(frame, GDK_KEY_Delete);
    ASSERT_TRUE(AppTest::WaitFor([text] { return text->GetValue() == "world"; })) << text->GetValue();
    text->SetInsertionPointEnd();
    SyntheticKeys::Tap(frame, GDK_KEY_Return);
    ASSERT_TRUE(AppTest::WaitFor([text] { return text->GetValue() == "world\n"; })) << text->GetValue();
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(centre->commands.empty()) << "the active pane saw " << centre->commands.front();

    Focus(centre);
    SyntheticKeys::Tap(frame, GDK_KEY_c, GDK_CONTROL_MASK);
    ASSERT_TRUE(AppTest::WaitFor([this] { return !centre->commands.empty(); }));
    EXPECT_EQ(centre->commands, std::vector<int>{ wxID_COPY });
}

TEST_F(EventTableTest, TheHelpMenuGainsTheUpdateItemAndCtrlQCloses)
{
    auto* bar = new wxMenuBar;
    // The later positions follow from this order: 0 is File, 4 is Tools and 5 is Help.
    for (const char* title : { "&File", "&Edit", "&View", "&Transport", "&Tools", "&Help" }) {
        auto* menu = new wxMenu;
        bar->Append(menu, title);
    }
    bar->GetMenu(0)->Append(wxID_EXIT, "E&xit\tAlt+F4");
    bar->GetMenu(4)->Append(wxID_PREFERENCES, "Preferences...\tCtrl+,");
    wxMenu* help = bar->GetMenu(5);
    help->Append(wxID_HELP_CONTENTS, "&Contents");
    help->Append(wxID_ABOUT, "&About...\tF1");
    frame->SetMenuBar(bar);
    CreateAppleMenu(bar, frame);

    // Two items became five: the update item was put between Contents and About, with a separator
    // on either side.
    ASSERT_EQ(help->GetMenuItemCount(), 5u);
    EXPECT_EQ(help->FindItemByPosition(0)->GetId(), wxID_HELP_CONTENTS);
    EXPECT_TRUE(help->FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(help->FindItemByPosition(2)->GetId(), 6198);
    EXPECT_EQ(help->FindItemByPosition(2)->GetItemLabel(), "Check for &Update...");
    EXPECT_TRUE(help->FindItemByPosition(3)->IsSeparator());
    EXPECT_EQ(help->FindItemByPosition(4)->GetId(), wxID_ABOUT);
    EXPECT_EQ(bar->GetMenu(0)->FindItem(wxID_EXIT)->GetItemLabel(), "E&xit\tAlt+F4");

    // Ctrl+, reaches the preferences handler (a spy until the preferences dialog is built).
    int preferences = 0;
    // Bound in front of the frame's own handler and not skipped, so only the counter runs.
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++preferences; }, wxID_PREFERENCES);
    Focus(centre);
    SyntheticKeys::Tap(frame, GDK_KEY_comma, GDK_CONTROL_MASK);
    ASSERT_TRUE(AppTest::WaitFor([&] { return preferences == 1; }));

    bool closed = false;
    // Takes the close request before the frame's own handler can, and vetoes it. The frame has to
    // survive, as TearDown deletes it.
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        closed = true;
        event.Veto();
    });
    SyntheticKeys::Tap(frame, GDK_KEY_q, GDK_CONTROL_MASK);
    ASSERT_TRUE(AppTest::WaitFor([&] { return closed; }));
}

TEST_F(EventTableTest, APluginWaitingForItsSetUpIsInitialisedAndOtherObjectsAreLeftAlone)
{
    // The events carry bare pointers, so these references keep both objects alive until their
    // events have been handled.
    N::Ref<Plugin> plugin(new Plugin);
    N::Ref<N::Element> other(new N::Element(UString("Track")));
    ASSERT_FALSE(plugin->IsReady());
    std::thread worker([&] {
        // The element goes first, so its event has been handled by the time the plugin is ready.
        // An event without any object follows last.
        for (N::Property* object : { static_cast<N::Property*>(other.get()), static_cast<N::Property*>(plugin.get()) }) {
            auto* event = new wxCommandEvent(PluginInitEvent);
            event->SetString("Test");
            event->SetClientData(object);
            wxTheApp->GetTopWindow()->GetEventHandler()->QueueEvent(event);
        }
        wxTheApp->GetTopWindow()->GetEventHandler()->QueueEvent(new wxCommandEvent(PluginInitEvent));
    });
    worker.join();
    ASSERT_TRUE(AppTest::WaitFor([&] { return plugin->IsReady(); }));
    // Lets the last event, the one with null client data, reach the handler as well.
    AppTest::Pump(50);
}
