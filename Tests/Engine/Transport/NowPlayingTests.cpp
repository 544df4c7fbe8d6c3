/*
 * Tests how the transport shows itself to the Linux desktop: status, metadata and artwork over
 * MPRIS, media key translation, and the sleep lock taken from the login manager. The real command
 * line tools playerctl and gdbus act as the desktop, so each expectation is checked from outside
 * through D-Bus as well as on the hub. Buses are private to a test and found through environment
 * variables, which have to be set before remote keys are enabled. Work that arrives over the bus
 * needs the event loop pumped before its result is read.
 */
#include "Engine/Transport/NowPlaying.h"

#include "TransportTestSupport.h"

#include "Engine/Transport/CommandCenter.h"
#include "Platform/DBusBus.h"
#include "Platform/MprisPlayer.h"
#include "Session/Document/Session.h"
#include "AudioFiles/Metadata/MetaData.h"

#include "Support/DBusTestBus.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"
#include "Support/TestMain.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <fstream>
#include <sstream>

namespace {

// Callers compare the result with exact strings such as "Playing", so the output has to arrive
// without a trailing newline.
std::string Tool(std::vector<std::string> args)
{
    return DBusTest::RunTool(args).output;
}

// Puts the program name and the player filter in front, so { "status" } runs as playerctl -p
// quillstone status and other players can't answer.
std::string Playerctl(std::vector<std::string> args)
{
    args.insert(args.begin(), { "playerctl", "-p", "quillstone" });
    return Tool(args);
}

// The hub on the engine's test stream and the desktop player on a session bus of the test's own;
// the system bus is absent unless a test gives one.
class NowPlayingTest : public TransportTest::TransportFixture {
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs, so it has to cope
        // with a half-finished setup.
        ASSERT_TRUE(bus.IsRunning());
        // Image handlers are registered for the whole process, so a second test must not add
        // another.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        Session* session = Session::GetCurrent();
        const N::Property title("Interview"), album("Season 2");
        session->GetMetaData()->SetValue("Title", &title);
        session->GetMetaData()->SetValue("Album", &album);
        EnableRemoteKeys(true);
        ASSERT_NE(GetNowPlayingPlayer(), nullptr);
        // Owning the bus name takes a round trip to the bus. Until then playerctl would find no
        // player called quillstone.
        ASSERT_TRUE(DBusTest::PumpUntil([] { return GetNowPlayingPlayer()->OwnsName(); }));
    }
    void TearDown() override
    {
        ShutdownRemoteKeys();
        Session* session = Session::GetCurrent();
        session->GetMetaData()->SetValue("Title", nullptr);
        session->GetMetaData()->SetValue("Album", nullptr);
        session->SetImage(wxImage());
        TransportFixture::TearDown();
    }

    // Must stay above the two variables: members are built in declaration order, and the session
    // address is read from this bus. They are destroyed in reverse, so the bus goes last.
    DBusTest::PrivateBus bus;
    ScopedEnv session { "DBUS_SESSION_BUS_ADDRESS", bus.GetAddress().c_str() };
    ScopedEnv system { "DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillstone-system-bus" };
};

class SystemSleepTest : public TransportTest::TransportFixture {
protected:
    void TearDown() override
    {
        // Goes first, while the private bus and the engine fixture still exist.
        ShutdownRemoteKeys();
        // The busy table ends with a row that sets the flag, which would otherwise carry over into
        // the next test.
        SetProgramBusy(false);
        TransportFixture::TearDown();
    }
};

} // namespace

TEST_F(NowPlayingTest, TheDesktopSeesWhatPlays)
{
    MakeSession(2500);
    EXPECT_EQ(Playerctl({ "status" }), "Stopped");
    UpdateNowPlaying(true);
    EXPECT_EQ(Playerctl({ "status" }), "Playing");
    // The session length is in milliseconds and MPRIS counts microseconds, so 2500 becomes
    // 2500000. The last field is empty as no cover is set yet.
    EXPECT_EQ(Playerctl({ "metadata", "--format", "{{title}}|{{album}}|{{mpris:length}}|{{mpris:artUrl}}" }),
        "Interview|Season 2|2500000|");
    UpdateNowPlaying(false);
    EXPECT_EQ(Playerctl({ "status" }), "Paused");

    // The full update waits 5 s: a new title shows only after a clear.
    const N::Property empty("");
    Session::GetCurrent()->GetMetaData()->SetValue("Title", &empty);
    // The name is emptied along with the title, so that neither can supply a text and "Untitled"
    // is left.
    Session::GetCurrent()->SetName("");
    wxImage cover(8, 4);
    cover.SetRGB(wxRect(0, 0, 8, 4), 200, 10, 10);
    Session::GetCurrent()->SetImage(cover);
    UpdateNowPlaying(true);
    EXPECT_EQ(Playerctl({ "metadata", "title" }), "Interview");
    UpdateNowPlaying(false);
    ClearNowPlayingInfo();
    EXPECT_EQ(Playerctl({ "status" }), "Stopped");
    UpdateNowPlaying(true);
    EXPECT_EQ(Playerctl({ "metadata", "title" }), "Untitled");
    const std::string art = Playerctl({ "metadata", "mpris:artUrl" });
    ASSERT_EQ(art.rfind("file://" + TestSupport::GetTestHome() + "/cache/Quillstone/", 0), 0u) << art;
    wxImage written;
    ASSERT_TRUE(written.LoadFile(wxString::FromUTF8(art.substr(7)), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(written.GetWidth(), 8);
    EXPECT_EQ(written.GetRed(3, 2), 200);

    // Without a cover the artwork goes on the next full update.
    Session::GetCurrent()->SetImage(wxImage());
    UpdateNowPlaying(false);
    ClearNowPlayingInfo();
    UpdateNowPlaying(true);
    EXPECT_EQ(Playerctl({ "metadata", "mpris:artUrl" }), "");
    // The old path is still in art, so this checks that the file itself is gone and not just its
    // address.
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(art.substr(7))));
}

TEST_F(NowPlayingTest, PlayerCommandsDriveTheTransport)
{
    MakeSession(60000);
    Playerctl({ "play" });
    DBusTest::Pump(20);
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    EXPECT_EQ(Playerctl({ "status" }), "Playing");
    EXPECT_EQ(Playerctl({ "metadata", "title" }), "Interview");
    Playerctl({ "pause" });
    DBusTest::Pump(20);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    // After a pause the hub is in kStopped, just as after a stop. Only the player's status tells
    // the two apart.
    EXPECT_EQ(Playerctl({ "status" }), "Paused");
    Playerctl({ "play-pause" });
    DBusTest::Pump(20);
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    Playerctl({ "stop" });
    DBusTest::Pump(20);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_EQ(Playerctl({ "status" }), "Stopped");

    // Times are in milliseconds, while playerctl takes seconds. Track commands move by 10 s, so
    // next from 5000 gives 15000. A bare number is an absolute position, and a trailing minus
    // seeks back: "3-" from 12500 gives 9500, and "20-" from 9500 would be -10500 but ends at 0.
    const struct {
        const char* command;
        const char* argument;
        int from, to;
    } moves[] = {
        { "next", nullptr, 5000, 15000 },
        { "previous", nullptr, 25000, 15000 },
        { "previous", nullptr, 8000, 0 }, // 10 s or less goes to the start
        { "previous", nullptr, 10000, 0 },
        { "position", "12.5", 0, 12500 },
        { "position", "3-", 12500, 9500 },
        { "position", "20-", 9500, 0 },
    };
    for (const auto& move : moves) {
        // The hub and the player each hold a position, so both are set to the start of the row and
        // nothing is left from the row before.
        hub->SetPosition(move.from, false);
        UpdateNowPlayingElapsed(move.from);
        if (move.argument)
            Playerctl({ move.command, move.argument });
        else
            Playerctl({ move.command });
        DBusTest::Pump(20);
        EXPECT_EQ(hub->GetPosition(), move.to) << move.command << " from " << move.from;
        EXPECT_EQ(GetNowPlayingPlayer()->GetPositionUs(), int64_t(move.to) * 1000) << move.command;
    }

    // While recording the position stays; the elapsed time is shown again.
    hub->SetPosition(30000, false);
    ASSERT_TRUE(hub->SetState(CommandCenter::kRecord));
    Playerctl({ "next" });
    DBusTest::Pump(20);
    EXPECT_EQ(hub->GetState(), CommandCenter::kRecord);
    EXPECT_EQ(hub->GetPosition(), 30000);
    EXPECT_EQ(GetNowPlayingPlayer()->GetPositionUs(), 30000000);
    // During a recording play-pause ends it instead of pausing or starting playback.
    Playerctl({ "play-pause" });
    DBusTest::Pump(20);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
}

TEST(MediaKeys, TrackKeysAreTheWindKeys)
{
    // Shift chooses the letter key, also when Control is held with it. Keys that aren't track keys
    // come back unchanged.
    const struct {
        int key, modifiers, result;
    } cases[] = {
        { WXK_MEDIA_NEXT_TRACK, 0, WXK_NUMPAD9 },
        { WXK_MEDIA_NEXT_TRACK, wxMOD_SHIFT, 'L' },
        { WXK_MEDIA_PREV_TRACK, 0, WXK_NUMPAD7 },
        { WXK_MEDIA_PREV_TRACK, wxMOD_SHIFT | wxMOD_CONTROL, 'J' },
        { WXK_SPACE, 0, WXK_SPACE },
        { 'L', 0, 'L' },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateMediaKey(c.key, c.modifiers), c.result) << c.key << " " << c.modifiers;
}

TEST_F(SystemSleepTest, IsRefusedWhilePlayingRecordingOrBusy)
{
    MakeSession(60000);
    OpenEngine();
    const struct {
        int32_t state;
        bool busy, canSleep;
    } cases[] = {
        { 0, false, true }, { 32, false, false }, { 15, false, false }, { 7, false, true }, { 4, false, true },
        { 2, false, true }, { 0, true, false },
    };
    for (const auto& c : cases) {
        // Each row starts from a stopped hub. State 0 therefore needs no SetState call, and the
        // last row shows that the busy flag alone is enough to refuse sleep.
        hub->Stop();
        if (c.state) {
            ASSERT_TRUE(hub->SetState(c.state)) << c.state;
        }
        SetProgramBusy(c.busy);
        EXPECT_EQ(CanSystemSleep(), c.canSleep) << c.state << " " << c.busy;
    }
}

TEST_F(SystemSleepTest, TheLoginManagerHoldsTheLockWhilePlaying)
{
    MakeSession(60000);
    OpenEngine();
    // The reverse of the player tests: here the system bus exists and the session bus doesn't. The
    // service is started after the variables are set, so it joins this bus.
    DBusTest::PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.GetAddress().c_str());
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillstone-session-bus");
    const std::string log = TestSupport::GetTestHome() + "/logind-transport.log";
    DBusTest::Service logind({ "/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind", "-l", log });
    auto inhibitors = [] {
        return Tool({ "gdbus", "call", "--system", "--dest", "org.freedesktop.login1", "--object-path",
            "/org/freedesktop/login1", "--method", "org.freedesktop.login1.Manager.ListInhibitors" });
    };
    // The mock service needs time to start, and until it answers the tool prints something else.
    // The awaited text is an empty list of inhibitors.
    ASSERT_TRUE(DBusTest::PumpUntil([&] { return inhibitors().rfind("(@a(ssssuu) [],)", 0) == 0; }, 10000));

    ASSERT_TRUE(hub->SetState(CommandCenter::kPlaying));
    UpdateSleepInhibition(); // before the watch: nothing
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives an
    // unwanted lock time to show up.
    DBusTest::Pump(100);
    EXPECT_EQ(inhibitors(), "(@a(ssssuu) [],)");
    hub->Stop();

    EnableRemoteKeys(true); // no session bus: no player, but the watch runs
    EXPECT_EQ(GetNowPlayingPlayer(), nullptr);
    DBusTest::Pump(100);
    EXPECT_EQ(inhibitors(), "(@a(ssssuu) [],)");
    // The transport's own announcements move the lock.
    EXPECT_TRUE(Press(WXK_NUMPAD0));
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    // No call to UpdateSleepInhibition here: starting playback by key has to be enough to take the
    // lock.
    EXPECT_TRUE(DBusTest::PumpUntil([&] { return inhibitors().find("'Quillstone'") != std::string::npos; }));
    // The log is read only once the lock is listed, as the call has been handled by then. It shows
    // the arguments of Inhibit: what is blocked, by whom, why and in which mode.
    std::ifstream calls(log);
    std::stringstream text;
    text << calls.rdbuf();
    EXPECT_NE(text.str().find("Inhibit \"sleep:idle\" \"Quillstone\" \"Playing or recording\" \"block\""),
        std::string::npos);

    hub->Stop();
    // Waits for the exact empty list, so a second lock left behind would fail the test too.
    EXPECT_TRUE(DBusTest::PumpUntil([&] { return inhibitors() == "(@a(ssssuu) [],)"; }));
    // A recording holds it as well.
    ASSERT_TRUE(hub->SetState(CommandCenter::kRecord));
    EXPECT_TRUE(DBusTest::PumpUntil([&] { return inhibitors().find("'Quillstone'") != std::string::npos; }));
    hub->Stop();
    EXPECT_TRUE(DBusTest::PumpUntil([&] { return inhibitors() == "(@a(ssssuu) [],)"; }));
}
