/*
 * Checks MprisPlayer from the outside: the player takes its name on a private session bus, and
 * playerctl and gdbus act as the clients. State set on the player is compared with the text these
 * tools print, while commands sent by them come back as strings in a recording handler. Signals
 * are counted on a separate connection. The main context has to be pumped before handler calls or
 * signal counts are compared, since they arrive while it runs. The last test has no bus and checks
 * that the player still keeps its state.
 */
#include "Platform/DBusBus.h"
#include "Platform/MprisPlayer.h"

#include "Support/DBusTestBus.h"
#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each call becomes one string, with the microseconds added where there are any, so a single
// vector comparison checks kind, order and argument.
class RecordingHandler : public MprisPlayer::Handler {
public:
    std::vector<std::string> calls;
    void OnPlay() override { calls.push_back("play"); }
    void OnPause() override { calls.push_back("pause"); }
    void OnPlayPause() override { calls.push_back("playpause"); }
    void OnStop() override { calls.push_back("stop"); }
    void OnNext() override { calls.push_back("next"); }
    void OnPrevious() override { calls.push_back("previous"); }
    void OnSetPosition(int64_t us) override { calls.push_back("position " + std::to_string(us)); }
    void OnSeek(int64_t us) override { calls.push_back("seek " + std::to_string(us)); }
};

class MprisPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.IsRunning());
        ASSERT_TRUE(player.Start("org.mpris.MediaPlayer2.quillstone"));
        // The name is granted some time after Start() returns; a client asking earlier would not
        // find the player.
        ASSERT_TRUE(DBusTest::PumpUntil([&] { return player.OwnsName(); }));
    }

    DBusTest::ToolResult Playerctl(std::vector<std::string> args)
    {
        // Turns { "status" } into "playerctl -p quillstone status"; the player name is the part of
        // the bus name after "org.mpris.MediaPlayer2.".
        args.insert(args.begin(), { "playerctl", "-p", "quillstone" });
        return DBusTest::RunTool(args);
    }

    DBusTest::PrivateBus bus;
    // Reads the address from bus, so it must be declared after it, and before the player that
    // looks the address up. Destruction runs the other way round: the player goes while the bus
    // still exists.
    ScopedEnv env { "DBUS_SESSION_BUS_ADDRESS", bus.GetAddress().c_str() };
    RecordingHandler handler;
    MprisPlayer player { &handler };
};

// Counts the signals of the player object that another connection receives.
struct SignalCounter {
    explicit SignalCounter(const char* member)
        : connection(OpenBusConnection(G_BUS_TYPE_SESSION))
    {
        // With sender and interface left null, only the member name and the object path select the
        // signals. The callback gets the address of count, so the counter must stay where it was
        // built.
        id = g_dbus_connection_signal_subscribe(connection, nullptr, nullptr, member, "/org/mpris/MediaPlayer2",
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
                ++*static_cast<int*>(data);
            },
            &count, nullptr);
        // The match rule reaches the bus before anything is emitted.
        g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    }
    ~SignalCounter()
    {
        g_dbus_connection_signal_unsubscribe(connection, id);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    GDBusConnection* connection;
    unsigned id = 0;
    int count = 0;
};

} // namespace

TEST_F(MprisPlayerTest, ClientsSeeTheStatusAndTheMetadata)
{
    EXPECT_EQ(Playerctl({ "status" }).output, "Stopped");
    // Times are in microseconds: 90500000 is 90.5 seconds.
    player.SetMetadata({ "/org/quillstone/Session/1", "Interview", "Season 2", 90500000, "file:///tmp/c.png" });
    player.SetStatus(MprisPlayer::Status::kPlaying);
    player.SetPosition(12000000);
    EXPECT_EQ(Playerctl({ "status" }).output, "Playing");
    EXPECT_EQ(Playerctl({ "metadata", "--format", "{{title}}|{{album}}|{{mpris:length}}|{{mpris:artUrl}}" }).output,
        "Interview|Season 2|90500000|file:///tmp/c.png");
    EXPECT_EQ(Playerctl({ "metadata", "mpris:trackid" }).output, "'/org/quillstone/Session/1'");
    // While playing, clients extrapolate the position; paused, it is what was set.
    player.SetStatus(MprisPlayer::Status::kPaused);
    EXPECT_EQ(Playerctl({ "status" }).output, "Paused");
    EXPECT_EQ(Playerctl({ "position" }).output, "12.000000");

    // Identity belongs to the root interface, not to the Player one, so it is read with gdbus,
    // which prints the variant inside a one-element tuple.
    DBusTest::ToolResult identity = DBusTest::RunTool({ "gdbus", "call", "--session", "--dest",
        "org.mpris.MediaPlayer2.quillstone", "--object-path", "/org/mpris/MediaPlayer2", "--method",
        "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2", "Identity" });
    EXPECT_EQ(identity.output, "(<'Quillstone'>,)");
}

TEST_F(MprisPlayerTest, PlayerMethodsReachTheHandler)
{
    player.SetMetadata({ "/org/quillstone/Session/4", "Show", "", 600000000, "" });
    for (const char* command : { "play", "pause", "play-pause", "stop", "next", "previous" })
        EXPECT_EQ(Playerctl({ command }).status, 0) << command;
    // An absolute position goes out as SetPosition, 12.5 s becoming 12500000, and "5-" as a
    // relative Seek of -5000000. The 600 s length set above leaves room for both.
    EXPECT_EQ(Playerctl({ "position", "12.5" }).status, 0);
    EXPECT_EQ(Playerctl({ "position", "5-" }).status, 0);
    // Six commands and two position changes make eight calls. The result is not checked here
    // because the comparison below shows which call is missing.
    DBusTest::PumpUntil([&] { return handler.calls.size() >= 8; }, 2000);
    EXPECT_EQ(handler.calls,
        (std::vector<std::string> { "play", "pause", "playpause", "stop", "next", "previous", "position 12500000",
            "seek -5000000" }));

    // A position for another track is stale; opening outside URIs is refused.
    handler.calls.clear();
    DBusTest::RunTool({ "gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.quillstone",
        "--object-path", "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Player.SetPosition",
        "/org/quillstone/Session/3", "1000000" });
    DBusTest::ToolResult open = DBusTest::RunTool({ "gdbus", "call", "--session", "--dest",
        "org.mpris.MediaPlayer2.quillstone", "--object-path", "/org/mpris/MediaPlayer2", "--method",
        "org.mpris.MediaPlayer2.Player.OpenUri", "file:///etc/passwd" });
    EXPECT_NE(open.status, 0);
    // That nothing arrives cannot be waited for, so a stray call gets 50 ms to show up.
    DBusTest::Pump(50);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(MprisPlayerTest, OnlyChangesAndJumpsAreSignalled)
{
    SignalCounter changed("PropertiesChanged");
    SignalCounter seeked("Seeked");
    player.SetStatus(MprisPlayer::Status::kPlaying);
    // Setting the same status again must not signal. One change of status and one of metadata give
    // the two PropertiesChanged expected below; the SetPosition calls add none.
    player.SetStatus(MprisPlayer::Status::kPlaying);
    const MprisPlayer::Metadata metadata { "/org/quillstone/Session/2", "A", "B", 1000, "" };
    player.SetMetadata(metadata);
    player.SetMetadata(metadata);
    player.SetPosition(500000);
    player.SetPosition(550000);
    player.Seeked(9000000);
    DBusTest::PumpUntil([&] { return changed.count >= 2 && seeked.count >= 1; }, 2000);
    // The wait above ends as soon as the expected signals are in; this extra time lets surplus
    // ones arrive and break the exact counts.
    DBusTest::Pump(100);
    EXPECT_EQ(changed.count, 2);
    EXPECT_EQ(seeked.count, 1);
    // The status is still playing, yet the getter returns the value last set, without adding the
    // time that has passed.
    EXPECT_EQ(player.GetPositionUs(), 9000000);
}

TEST(MprisPlayerWithoutBus, DoesNotStart)
{
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillstone-test-bus");
    // No fixture here, as it would insist on a running bus. The null handler is never called
    // because no client can reach the player.
    MprisPlayer player(nullptr);
    EXPECT_FALSE(player.Start("org.mpris.MediaPlayer2.quillstone"));
    player.SetStatus(MprisPlayer::Status::kPlaying); // nothing to tell, nothing fails
    EXPECT_EQ(player.GetStatus(), MprisPlayer::Status::kPlaying);
}
