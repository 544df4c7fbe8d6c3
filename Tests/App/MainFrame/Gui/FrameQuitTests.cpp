// The main window and the system: the login manager's sleep lock while a take runs, with the
// media keys off, the desktop portal's colour-scheme switch, and the writing half of the program test that ends the program with SIGTERM
// during playback (Tests/App/Program/FrameCloseTests.cpp).
#include "App/MainFrame/MainFrame.h"
#include "Engine/Transport/NowPlaying.h"
#include "App/MainFrame/QuitRequests.h"
#include "DeliveringInput.h"
#include "GuiSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Foundation/Files/FileHelpers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Session/Document/Session.h"
#include "Support/DBusTestBus.h"
#include "Support/ScopedEnv.h"
#include "TrackView/State/TrackView.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An undoable command that changes nothing. Do and Undo both report success, so submitting it
// exercises the command processor without touching any session data.
class Step : public wxCommand {
public:
    Step() : wxCommand(true, "Step") { }
    bool Do() override { return true; }
    bool Undo() override { return true; }
};

} // namespace

TEST(FrameSleepWatch, TheLoginManagerHoldsTheProgramsLockDuringATakeWithTheMediaKeysOff)
{
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    // Both addresses are set before the mock service and the frame start, because child processes
    // inherit the environment and D-Bus clients read it when they connect.
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.GetAddress().c_str());
    // No bus listens at this path, so the media keys cannot connect; the check on MultimediaKeys()
    // below confirms that they are off while the sleep lock is tested.
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillstone-session-bus");
    DBusTest::Service logind({ "/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind" });
    // Each call runs gdbus afresh and returns the printed reply, so a result is a snapshot and has
    // to be polled.
    auto inhibitors = [] {
        return DBusTest::RunTool({ "gdbus", "call", "--system", "--dest", "org.freedesktop.login1", "--object-path",
                                     "/org/freedesktop/login1", "--method",
                                     "org.freedesktop.login1.Manager.ListInhibitors" })
            .output;
    };
    // Searching backwards from position 0 makes this a starts-with test. It holds once the mock
    // answers with an empty lock list, the baseline for the checks below.
    ASSERT_TRUE(DBusTest::PumpUntil([&] { return inhibitors().rfind("(@a(ssssuu) [],)", 0) == 0; }, 10000));

    TestAudioStream::Next() = {};
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    auto* frame = new MainFrame;
    ASSERT_FALSE(MultimediaKeys());
    frame->GetTransport().OpenAudio(wxString(), false);
    {
        // The take lasts while the login manager is asked (a tool's run each time): its input
        // delivers meanwhile.
        DeliveringInput input;
        ASSERT_TRUE(frame->GetTransport().SetState(CommandCenter::kRecord));
        // An entry of the list reads what, who, why, mode, user id, process id; the program's name
        // is the "who".
        EXPECT_TRUE(DBusTest::PumpUntil([&] { return inhibitors().find("'Quillstone'") != std::string::npos; }))
            << inhibitors();
        // The mode tells a lock that forbids sleep ("block") from one that only postpones it
        // ("delay").
        EXPECT_NE(inhibitors().find("'block'"), std::string::npos) << inhibitors();
    }
    frame->GetTransport().Stop();
    // The exact empty list shows that stopping the take gave the lock back, while the frame still
    // exists.
    EXPECT_TRUE(DBusTest::PumpUntil([&] { return inhibitors() == "(@a(ssssuu) [],)"; })) << inhibitors();
    delete frame;
    AudioEngine::SetStreamFactory(nullptr);
}

// Run only as the child of the program test: opens the session named by QS_QUIT_CHILD_SESSION,
// watches the quit requests, edits after the start-up ticks (so that the next regular backup
// lies a minute away), plays, says so in QS_QUIT_CHILD_READY and runs until SIGTERM has closed
// the frame.
TEST(ForcedQuitChild, EditsPlaysAndIsEndedBySigterm)
{
    const char* sessionPath = getenv("QS_QUIT_CHILD_SESSION");
    const char* ready = getenv("QS_QUIT_CHILD_READY");
    // In an ordinary run of the test binary these variables are unset, and the test skips.
    if (!sessionPath || !ready)
        GTEST_SKIP() << "the child of a program test";
    TestAudioStream::Next() = {};
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    Session* current = Session::GetCurrent();
    ASSERT_TRUE(
        current->Open(UString(sessionPath), UString(std::filesystem::path(sessionPath).parent_path().c_str()), false));
    auto* frame = new MainFrame;
    // The weak reference turns null when the frame is destroyed, which is how the wait at the end
    // sees the close; nothing here deletes the frame.
    wxWeakRef<MainFrame> alive(frame);
    wxTheApp->SetTopWindow(frame);
    frame->SetDocumentPath(sessionPath);
    frame->Show();
    QuitRequests quit;
    ASSERT_TRUE(quit.Start());
    ASSERT_TRUE(AppTest::WaitFor([&] { return frame->GetNormalTicks() >= 1 && !Session::IsSaving(); }, 20000));
    N::Property title("Edited before SIGTERM");
    current->GetMetaData()->SetValue(UString("Title"), &title);
    frame->GetTrackView()->GetCommandProcessor(true)->Submit(new Step);
    ASSERT_TRUE(frame->GetTransport().SetState(CommandCenter::kPlaying));
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the wait begins. It is written only once playback has been started.
    std::ofstream(ready) << "playing\n";
    ASSERT_TRUE(AppTest::WaitFor([&] { return !alive; }, 30000)) << "SIGTERM did not close the frame";
    AudioEngine::SetStreamFactory(nullptr);
}

TEST(FrameColourScheme, TheDesktopsLightOrDarkSwitchIsAColourChangeOfTheFrame)
{
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.GetAddress().c_str());
    DBusTest::Service portal({ "/usr/bin/python3", "-m", "dbusmock", "org.freedesktop.portal.Desktop",
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings" });
    // The fixed words go in front and end with "--dest", so the first argument of a caller is the
    // destination bus name.
    auto gdbus = [](std::vector<std::string> args) {
        args.insert(args.begin(), { "gdbus", "call", "--session", "--dest" });
        return DBusTest::RunTool(args).output;
    };
    // The bus itself is asked whether the portal's name has an owner, so the frame is created only
    // after the mock is there to be found.
    ASSERT_TRUE(DBusTest::PumpUntil(
        [&] {
            return gdbus({ "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                       "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.portal.Desktop" })
                == "(true,)";
        },
        10000));
    // The body is an array of variants. For "color-scheme" its last element is <<uint32 1>>, a
    // variant inside a variant, because the signal's signature "ssv" itself ends in one.
    auto emit = [&](const char* group, const char* key) {
        gdbus({ "org.freedesktop.portal.Desktop", "--object-path", "/org/freedesktop/portal/desktop", "--method",
            "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.portal.Settings", "SettingChanged", "ssv",
            std::string("[<'") + group + "'>, <'" + key + "'>, <<uint32 1>>]" });
    };

    TestAudioStream::Next() = {};
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    auto* frame = new MainFrame;
    int changes = 0;
    frame->Bind(wxEVT_SYS_COLOUR_CHANGED, [&](wxSysColourChangedEvent& event) {
        ++changes;
        // Skipping lets the frame's own handling of the colour change go on after the count.
        event.Skip();
    });
    // The two settings that must not count are sent first, so a wrong reaction to either would add
    // to the count.
    emit("org.gnome.desktop.interface", "gtk-theme");
    emit("org.freedesktop.appearance", "accent-color");
    emit("org.freedesktop.appearance", "color-scheme");
    EXPECT_TRUE(AppTest::WaitFor([&] { return changes > 0; }, 5000));
    // Waiting on after the first change gives a surplus event time to arrive; without it the count
    // of 1 could be read too early.
    AppTest::Pump(300);
    EXPECT_EQ(changes, 1) << "only the colour scheme counts";
    delete frame;
    AudioEngine::SetStreamFactory(nullptr);
}
