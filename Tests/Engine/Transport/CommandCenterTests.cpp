/*
 * Drives the transport hub through key presses, menu events, direct calls and timer ticks run by
 * hand, and checks its state and position, the calls that reached the recorder, and the notices
 * the listeners logged as text. Logs are mostly compared as exact sequences. Take hands over a
 * listener's log and empties it, so a test calls it once to drop the notices of its setup and
 * again after the step it measures. Play is moved on by setting the position, advancing the test
 * output stream or running ticks. Tests that build a hub of their own destroy the fixture's hub
 * first.
 */
#include "TransportTestSupport.h"

#include "Foundation/Prompts/Progress.h"
#include "Support/LogCapture.h"

#include "Session/EngineHooks.h"

#include <wx/event.h>
#include <wx/fileconf.h>

using namespace TransportTest;

namespace {

using Log = std::vector<std::string>;

// Builds the text a listener logs for a command notice, so that expectations are plain string
// comparisons. The flag is turned into 0 or 1: Command(16, WXK_BACK, true) gives "command 16 8 1".
// A listener made with a name logs the same text behind that name and a space.
std::string Command(int code, int key, bool flag)
{
    return "command " + std::to_string(code) + " " + std::to_string(key) + " " + std::to_string(int(flag));
}

// Opens the preferences file the hub reads when it is built. Every call makes a new object that
// loads the file again, so a read sees what was last written to disk. wxFileConfig cannot be
// copied; returning it works because the object is constructed directly in the caller.
wxFileConfig Preferences()
{
    return wxFileConfig("Quillstone", "Quillstone Systems", wxString(), wxString(), wxCONFIG_USE_LOCAL_FILE);
}

class CommandCenterTest : public TransportFixture { };

} // namespace

TEST_F(CommandCenterTest, ExistsWhileHeldAndAnswersTheSessionsCalls)
{
    // The fixture's own hub has to go first, otherwise Get would return it instead of null.
    hub.reset();
    listener.reset();
    EXPECT_EQ(CommandCenter::Get(), nullptr);
    EXPECT_EQ(GetTransportPosition(), 0) << "no transport: position 0";
    ResetTransport(false); // no transport: nothing to reset
    {
        CommandCenter made;
        EXPECT_EQ(CommandCenter::Get(), &made);
        made.SetPosition(61500, false);
        // The session file takes the position as the hub's first field.
        EXPECT_EQ(*reinterpret_cast<const int32_t*>(&made), 61500);
        EXPECT_EQ(GetTransportPosition(), 61500);
        made.SetVariSpeed(true, 1.5);
        // Varispeed ends even when the position is kept; the reset without keep then takes 61500
        // to 0.
        ResetTransport(true);
        EXPECT_EQ(made.GetPosition(), 61500);
        EXPECT_FALSE(made.IsVariSpeed());
        ResetTransport(false);
        EXPECT_EQ(made.GetPosition(), 0);
    }
    EXPECT_EQ(CommandCenter::Get(), nullptr);
    EXPECT_EQ(GetTransportPosition(), 0);
}

TEST_F(CommandCenterTest, ListenersRegisterInOrderAndLeaveTheListWhenDestroyed)
{
    // A listener registers itself with the current hub when it is constructed, here behind the
    // fixture's, which makes the count 2.
    auto second = std::make_unique<LoggingListener>("second");
    ASSERT_EQ(hub->GetListeners().GetCount(), 2u);
    hub->NotifyCommand(16, WXK_BACK, true);
    EXPECT_EQ(listener->Take(), Log { Command(16, WXK_BACK, true) });
    EXPECT_EQ(second->Take(), Log { "second " + Command(16, WXK_BACK, true) });
    second.reset();
    EXPECT_EQ(hub->GetListeners().GetCount(), 1u);

    // A listener that outlives the hub unregisters nothing.
    auto late = std::make_unique<LoggingListener>();
    // Only late is still registered when the hub goes. Its destructor then runs while Get returns
    // null, so it has no list to leave.
    listener.reset();
    hub.reset();
    EXPECT_EQ(CommandCenter::Get(), nullptr);
    late.reset();
}

TEST_F(CommandCenterTest, TheProgressDialogsArmNoticeReachesEveryListenerWhileTheHubExists)
{
    auto second = std::make_unique<LoggingListener>("second");
    ASSERT_TRUE(GetProgressHooks().NotifyRecordArm) << "the hub fills the hook";
    // The call through the hook and the direct call on the hub must have the same effect, so both
    // listeners log arm 0 and then arm 1.
    GetProgressHooks().NotifyRecordArm(false);
    hub->NotifyRecordArm(true);
    // The outer parentheses keep the comma between the braces from splitting the macro's
    // arguments; a log with a single entry does without them.
    EXPECT_EQ(listener->Take(), (Log { "record arm 0", "record arm 1" }));
    EXPECT_EQ(second->Take(), (Log { "second record arm 0", "second record arm 1" }));
    second.reset();
    listener.reset();
    hub.reset();
    EXPECT_FALSE(GetProgressHooks().NotifyRecordArm) << "no hub: nothing to tell";
}

TEST_F(CommandCenterTest, NotifyCommandReportsTheCueKeysAndDropsKeylessCodes)
{
    // For the cue and wind codes the code decides the key that is reported: 4, 7 and 10 report
    // Right and 5, 11 and 14 report Left, whatever key came in. Codes 15 and 32 pass with key 0,
    // while 288, 6 and 2 are dropped without a key. Code 6 with the space bar goes out with that
    // key.
    const struct {
        int code, key;
        bool sent;
        int sentKey;
    } cases[] = {
        { 4, 0, true, WXK_RIGHT }, { 7, WXK_NUMPAD3, true, WXK_RIGHT }, { 10, 'K', true, WXK_RIGHT },
        { 5, 0, true, WXK_LEFT }, { 11, 0, true, WXK_LEFT }, { 14, WXK_NUMPAD7, true, WXK_LEFT },
        { 15, 0, true, 0 }, { 32, 0, true, 0 }, { 288, 0, false, 0 }, { 6, 0, false, 0 }, { 2, 0, false, 0 },
        { 6, WXK_SPACE, true, WXK_SPACE }, { 16, WXK_BACK, true, WXK_BACK },
    };
    for (const auto& c : cases) {
        hub->NotifyCommand(c.code, c.key, false);
        EXPECT_EQ(listener->Take(), c.sent ? Log { Command(c.code, c.sentKey, false) } : Log {}) << c.code;
    }
}

TEST_F(CommandCenterTest, SnapRoundsHalfUpToTheGridAndNegativePositionsBecomeZero)
{
    // The grid is 25 ms. 37 is 12 above 25 and 13 below 50, so it goes down to 25, while 38 goes
    // up to 50. Without snap the value is kept, and negative values end at 0 either way.
    const struct {
        int ms;
        bool snap;
        int position;
    } cases[] = {
        { 37, true, 25 }, { 38, true, 50 }, { 12, true, 0 }, { 13, true, 25 }, { 62, true, 50 },
        { 63, true, 75 }, { 37, false, 37 }, { -40, false, 0 }, { -10, true, 0 },
    };
    // Position notices stay out of the log unless this is set; the other tests move the position
    // freely and do not expect them.
    listener->logTimes = true;
    for (const auto& c : cases) {
        EXPECT_TRUE(hub->SetPosition(c.ms, c.snap));
        EXPECT_EQ(hub->GetPosition(), c.position) << c.ms;
        EXPECT_EQ(listener->Take(), Log { "time " + std::to_string(c.position) }) << c.ms;
    }
}

TEST_F(CommandCenterTest, SetPositionRefusesNestedCalls)
{
    bool nested = true;
    // The listener calls back while the outer call is still telling it the time. The inner call
    // must return false and leave the position at 100, not 999. Since nested starts as true, a
    // callback that never ran would fail the test too.
    listener->onTime = [&](int) { nested = hub->SetPosition(999, false); };
    EXPECT_TRUE(hub->SetPosition(100, false));
    EXPECT_FALSE(nested);
    EXPECT_EQ(hub->GetPosition(), 100);
}

TEST_F(CommandCenterTest, PreferencesAreReadAtConstructionAndTheFactorWrittenBack)
{
    // The old hub is gone before the values are written, so nothing it stores on its way out can
    // replace them.
    hub.reset();
    {
        wxFileConfig preferences = Preferences();
        preferences.Write("RecMode", 2L);
        // The factor is stored in tenths: 12 is read as 1.2, and 2.3 is written back as 23.
        preferences.Write("VariSpeed", 12L);
        preferences.Flush();
    }
    auto made = std::make_unique<CommandCenter>();
    EXPECT_EQ(made->GetRecMode(), 2);
    EXPECT_DOUBLE_EQ(made->GetVariSpeedFactor(), 1.2);
    // -1 means that no punch-in is set.
    EXPECT_EQ(TransportPunchInMs().load(), -1);
    made->SetVariSpeed(false, 2.3);
    made.reset();
    long stored = 0;
    EXPECT_TRUE(Preferences().Read("VariSpeed", &stored));
    EXPECT_EQ(stored, 23);

    // Values the options and the keys cannot set are not taken.
    {
        wxFileConfig preferences = Preferences();
        preferences.Write("RecMode", 9L);
        preferences.Write("VariSpeed", 0L);
        preferences.Flush();
    }
    made = std::make_unique<CommandCenter>();
    // A refused value gives way to the default: mode 9 becomes -1 and a stored factor of 0 becomes
    // 1.5.
    EXPECT_EQ(made->GetRecMode(), -1);
    EXPECT_DOUBLE_EQ(made->GetVariSpeedFactor(), 1.5);
    made->SetRecMode(3);
    made.reset();
    EXPECT_TRUE(Preferences().Read("RecMode", &stored));
    EXPECT_EQ(stored, 3);
    // Empties the file, so that hubs built by later tests do not start with these values.
    Preferences().DeleteAll();
}

TEST_F(CommandCenterTest, SpaceStartsAndStopsPlayAndShiftSpaceReturnsToThePlayStart)
{
    MakeSession(20000);
    // Shift on the stopping key inverts RewindOnStop. If exactly one of the two is set, the
    // transport returns to the play start at 1000; if both or neither are set, it stays at 1500.
    const struct {
        bool rewindOnStop;
        int stopModifiers;
        int state;
        int position;
    } cases[] = {
        { false, 0, 2, 1500 },
        { false, wxMOD_SHIFT, 2, 1000 },
        { true, 0, 2, 1000 },
        { true, wxMOD_SHIFT, 2, 1500 },
    };
    for (const auto& c : cases) {
        RewindOnStop() = c.rewindOnStop;
        hub->SetPosition(1000, false);
        listener->Take();
        ASSERT_TRUE(Press(WXK_SPACE));
        EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
        EXPECT_EQ(hub->GetPlayStart(), 1000);
        EXPECT_TRUE(Engine()->IsPlaying());
        EXPECT_FALSE(Press(WXK_SPACE)) << "key repeat";
        EXPECT_FALSE(Release(WXK_SPACE));
        // Space is announced as command 32 with the numpad 0 key. Neither the key repeat nor the
        // release during play adds an entry.
        EXPECT_EQ(listener->Take(), Log { Command(32, WXK_NUMPAD0, true) });

        // Stands for half a second of play, so that a stop in place (1500) can be told from a
        // return to the play start (1000).
        hub->SetPosition(1500, false);
        EXPECT_TRUE(Press(WXK_SPACE, c.stopModifiers));
        EXPECT_EQ(hub->GetState(), c.state);
        EXPECT_EQ(hub->GetPosition(), c.position) << c.rewindOnStop << " " << c.stopModifiers;
        EXPECT_FALSE(Engine()->IsPlaying());
        // The end of the play is announced before the stop. A stop that returned to the play start
        // goes out as code 3 although the state is 2 in both cases.
        EXPECT_EQ(listener->Take(), (Log { Command(32, WXK_NUMPAD0, false), Command(c.position == 1000 ? 3 : 2, WXK_NUMPAD_ADD, true) }));
        EXPECT_TRUE(Release(WXK_SPACE, c.stopModifiers)) << "released in state 2";
        EXPECT_EQ(listener->Take(), Log { Command(2, WXK_NUMPAD_ADD, false) });
        hub->Stop();
    }
}

TEST_F(CommandCenterTest, ModifiedSpaceAndControlRRecordButShiftSpaceNever)
{
    MakeSession(20000);
    // Shift makes the difference: Control+R records, but Control+Shift+R does not, and the space
    // bar records with Alt or Control but not with Shift.
    const struct {
        int key, modifiers;
        bool records;
    } cases[] = {
        { 'R', wxMOD_CONTROL, true }, { WXK_SPACE, wxMOD_ALT, true }, { WXK_SPACE, wxMOD_CONTROL, true },
        { WXK_NUMPAD0, wxMOD_CONTROL, true }, { WXK_NUMPAD_SUBTRACT, 0, true }, { WXK_SPACE, wxMOD_SHIFT, false },
        { 'R', wxMOD_CONTROL | wxMOD_SHIFT, false },
    };
    for (const auto& c : cases) {
        recorder.calls.clear();
        Press(c.key, c.modifiers);
        EXPECT_EQ(hub->GetState() == CommandCenter::kRecord, c.records) << c.key << " " << c.modifiers;
        Release(c.key, c.modifiers);
        hub->Stop();
    }
}

TEST_F(CommandCenterTest, RecordingAnnouncesPreparesStartsAndEndsInOrder)
{
    MakeSession(20000);
    hub->SetPosition(2000, false);
    listener->prepareName = "Take 1";
    auto second = std::make_unique<LoggingListener>("second");
    // The mode chosen here must turn up again both in the prepare notice and in the recorder's
    // start call.
    recorder.chosenMode = 1;
    ASSERT_TRUE(Press(WXK_NUMPAD_SUBTRACT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kRecord);
    // The take starts at the transport's position, where the prepared regions lie.
    EXPECT_EQ(recorder.calls, (Log { "can record", "start 2000 1" }));
    EXPECT_EQ(listener->Take(), (Log { Command(32, WXK_NUMPAD0, true), "prepare 2000 1 -1 ", Command(15, WXK_NUMPAD_SUBTRACT, true) }));
    // The name travels from listener to listener: the first one is asked with an empty name and
    // answers "Take 1", and the second one is asked with that name already filled in.
    EXPECT_EQ(second->Take(), (Log { "second " + Command(32, WXK_NUMPAD0, true), "second prepare 2000 1 -1 Take 1",
                                  "second " + Command(15, WXK_NUMPAD_SUBTRACT, true) }));
    EXPECT_EQ(hub->GetTakeName(), "Take 1");
    EXPECT_TRUE(Engine()->IsPlaying()) << "recording plays on";
    EXPECT_FALSE(Press(WXK_NUMPAD_SUBTRACT)) << "held";
    EXPECT_TRUE(Release(WXK_NUMPAD_SUBTRACT));
    // Letting go of the record key is announced as the end of code 2, not of 15, and the recording
    // goes on.
    EXPECT_EQ(listener->Take(), Log { Command(2, WXK_NUMPAD_ADD, false) });
    EXPECT_FALSE(hub->Locate(500)) << "refused while recording";
    EXPECT_FALSE(hub->SetVariSpeed(true, 1.5)) << "refused while recording";

    // A listener locates from inside the record-done notice.
    bool located = false;
    // The same Locate was refused during the recording. It has to succeed here, so the hub must
    // have left the record state before it sends the done notice.
    listener->onRecordDone = [&](int) { located = hub->Locate(2000); };
    hub->Stop();
    EXPECT_TRUE(located);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_TRUE(hub->GetTakeName().IsEmpty());
    // Only the first four entries are fixed, and the done entry is compared by its prefix because
    // a value follows it.
    const Log log = listener->Take();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], Command(15, 0, false));
    EXPECT_EQ(log[1], Command(15, WXK_NUMPAD_SUBTRACT, false));
    EXPECT_EQ(log[2], Command(32, WXK_NUMPAD0, false));
    EXPECT_EQ(log[3].rfind("done ", 0), 0u);
    // The position comes from the listener's Locate inside the notice; the stop must not overwrite
    // it afterwards.
    EXPECT_EQ(hub->GetPosition(), 2000);
}

TEST_F(CommandCenterTest, RecordKeyRefusalsLeaveTheTransportAsItWas)
{
    MakeSession(20000);
    // The engine refuses: handled, nothing happens.
    recorder.canRecord = false;
    EXPECT_TRUE(Press(WXK_NUMPAD_SUBTRACT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_EQ(listener->Take(), Log {});
    Release(WXK_NUMPAD_SUBTRACT);
    listener->Take();

    // The start fails: the key is not handled and nothing is announced by the keys.
    recorder.canRecord = true;
    recorder.startResult = false;
    EXPECT_FALSE(Press(WXK_NUMPAD_SUBTRACT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_FALSE(Engine()->IsPlaying());
    Release(WXK_NUMPAD_SUBTRACT);

    // A listener ends the asking.
    recorder.startResult = true;
    listener->prepareResult = false;
    auto second = std::make_unique<LoggingListener>("second");
    listener->Take();
    EXPECT_TRUE(Press(WXK_NUMPAD_SUBTRACT));
    // The first listener's false ends the round of prepare calls, so the second one has no prepare
    // entry. It still gets the play and record commands.
    EXPECT_EQ(second->Take(), (Log { "second " + Command(32, WXK_NUMPAD0, true), "second " + Command(15, WXK_NUMPAD_SUBTRACT, true) }));
}

TEST_F(CommandCenterTest, RecordWithPrerollPlaysUpToThePunchInAndThenRecords)
{
    MakeSession(30000);
    OpenEngine();
    hub->SetPosition(10000, false);
    listener->Take();
    // The pre-roll is 3000 ms, so play starts at 10000 - 3000 = 7000. Punch-in, play start and
    // mark-in all stay at 10000, where the take is to begin.
    ASSERT_TRUE(hub->RecordWithPreroll(-1, false));
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    EXPECT_EQ(hub->GetPosition(), 7000);
    EXPECT_EQ(hub->GetPunchIn(), 10000);
    EXPECT_EQ(TransportPunchInMs().load(), 10000);
    EXPECT_EQ(hub->GetPlayStart(), 10000);
    EXPECT_EQ(hub->GetMarkIn(), 10000);
    EXPECT_EQ(hub->GetMarkOut(), -1);
    EXPECT_EQ(listener->Take(), (Log { "mark 10000 0 1 -1", Command(32, WXK_NUMPAD0, true) }));

    // The punch-in fires when the position reaches or passes it. 9990 is still short; 10010 is
    // past, and the take then starts at 10000 with the position set back to it, so the tick's
    // overshoot of 10 ms is not lost.
    hub->SetPosition(9990, false);
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    hub->SetPosition(10010, false);
    EXPECT_EQ(hub->GetState(), CommandCenter::kRecord);
    // Unlike the record key, this path does not ask the recorder first, so there is no "can
    // record" entry.
    EXPECT_EQ(recorder.calls, (Log { "start 10000 0" }));
    EXPECT_EQ(hub->GetPosition(), 10000);
    EXPECT_EQ(listener->Take(), (Log { "prepare 10000 2 -1 ", Command(15, WXK_NUMPAD_SUBTRACT, true) }));
    hub->Stop();
    EXPECT_EQ(hub->GetPunchIn(), -1);
    // The shared value follows the hub's own punch-in, and the stop clears both.
    EXPECT_EQ(TransportPunchInMs().load(), -1);

    // Below 300 ms it records at once.
    hub->SetPosition(200, false);
    recorder.calls.clear();
    listener->Take();
    // 200 - 3000 would lie before the start of the session, so the take begins at 0 and not at
    // 200.
    ASSERT_TRUE(hub->RecordWithPreroll(-1, false));
    EXPECT_EQ(hub->GetState(), CommandCenter::kRecord);
    EXPECT_EQ(hub->GetPunchIn(), -1);
    EXPECT_EQ(recorder.calls, (Log { "start 0 0" }));
    EXPECT_EQ(hub->GetPosition(), 0);
}

TEST_F(CommandCenterTest, TheRecordKeyWithRecPrerollPlaysFirst)
{
    MakeSession(30000);
    RecPreroll() = true;
    hub->SetPosition(10000, false);
    EXPECT_TRUE(Press(WXK_NUMPAD_SUBTRACT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    EXPECT_EQ(hub->GetPosition(), 7000);
    // Landing exactly on the punch-in is enough; the position does not have to pass it.
    hub->SetPosition(10000, false);
    EXPECT_EQ(hub->GetState(), CommandCenter::kRecord);
}

TEST_F(CommandCenterTest, ARecordingWithoutInputTimesOut)
{
    MakeSession(20000);
    for (bool armed : { true, false }) {
        // Made anew in each round, so the error logged in the armed round cannot be found in the
        // unarmed one.
        LogCapture log;
        if (armed) {
            ASSERT_TRUE(hub->ArmTrack(0, true));
        }
        ASSERT_TRUE(Press(WXK_NUMPAD_SUBTRACT));
        Release(WXK_NUMPAD_SUBTRACT);
        ASSERT_EQ(hub->GetState(), CommandCenter::kRecord);
        // A stamp at or after now, also across the clock's wrap, never times out.
        LastInputTime() = GetTimeMs() + 100;
        Ticks();
        EXPECT_EQ(hub->GetState(), CommandCenter::kRecord);
        // An input stamp 400 ms old is still accepted and one 600 ms old is not. The limit lies
        // between them, which leaves room for the real time that passes between setting the stamp
        // and the tick.
        LastInputTime() = GetTimeMs() - 400;
        Ticks();
        EXPECT_EQ(hub->GetState(), CommandCenter::kRecord);
        LastInputTime() = GetTimeMs() - 600;
        hub->OnTimer();
        EXPECT_EQ(hub->GetState(), CommandCenter::kStopCommand);
        // Without an armed track the recording ends in the same way, but no error is logged.
        EXPECT_EQ(log.Contains(wxLOG_Error, "Timeout. Record aborted."), armed);
        hub->ArmTrack(0, false);
        hub->Stop();
        hub->OnTimer(); // back to a listener tick first
    }
}

TEST_F(CommandCenterTest, ArmingOpensAudioAndTheNoticeComesOnceOnTheNextListenerTick)
{
    EXPECT_EQ(Engine(), nullptr);
    ASSERT_TRUE(hub->ArmTrack(1, true));
    EXPECT_NE(Engine(), nullptr);
    EXPECT_TRUE(hub->IsArmed());
    EXPECT_EQ(hub->GetArmedTrack(), 1);
    EXPECT_TRUE(hub->IsTimerRunning());
    // The three numbers are the track, on or off, and the record mode, which is -1 until
    // SetRecMode sets one.
    EXPECT_EQ(recorder.calls, (Log { "enable 1 1 -1" }));
    EXPECT_EQ(listener->Take(), Log {});
    hub->OnTimer();
    EXPECT_EQ(listener->Take(), Log { "armed" });
    Ticks(2);
    EXPECT_EQ(listener->Take(), Log {});
    // The single OnTimer call above and the two rounds of Ticks gave one listener tick each; only
    // the first carried the armed notice.
    EXPECT_EQ(listener->ticks, 3);

    hub->SetRecMode(3);
    EXPECT_EQ(recorder.calls.back(), "record mode 3");
    ASSERT_TRUE(hub->ArmTrack(1, false));
    EXPECT_FALSE(hub->IsArmed());
    EXPECT_EQ(hub->GetArmedTrack(), -1);
    EXPECT_EQ(recorder.calls.back(), "enable 1 0 3");

    // If the recorder refuses, ArmTrack returns false and the hub must not keep the track as
    // armed.
    recorder.enableResult = false;
    EXPECT_FALSE(hub->ArmTrack(2, true));
    EXPECT_FALSE(hub->IsArmed());
    Preferences().DeleteAll();
}

TEST_F(CommandCenterTest, HoldingRightCuesWithAGrowingStep)
{
    MakeSession(20000);
    ASSERT_TRUE(Press(WXK_RIGHT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kCueForward);
    EXPECT_EQ(listener->Take(), Log { Command(4, WXK_RIGHT, true) });
    // The totals fit 19 steps of 200 ms followed by steps of 400: 3800 + 400 = 4200 after 20
    // ticks, and 4600 after the next. The repeated presses must be accepted without starting the
    // count again, or the step would never grow.
    for (int tick = 1; tick <= 20; ++tick) {
        Ticks();
        EXPECT_TRUE(Press(WXK_RIGHT)) << "key repeat keeps the cue";
    }
    EXPECT_EQ(hub->GetPosition(), 4200);
    Ticks();
    EXPECT_EQ(hub->GetPosition(), 4600);
    EXPECT_TRUE(Release(WXK_RIGHT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped) << "pressed while stopped, the release stops";

    // Cueing back never goes below 0.
    ASSERT_TRUE(Press(WXK_LEFT));
    // By the same steps 25 ticks reach back 3800 + 6 * 400 = 6200 ms, more than the 4600 there
    // are, so the position has to be held at 0.
    Ticks(25);
    EXPECT_EQ(hub->GetPosition(), 0);
    Release(WXK_LEFT);
}

TEST_F(CommandCenterTest, CueingDuringPlayResumesPlayFromTheNewPosition)
{
    MakeSession(20000);
    hub->SetPosition(1000, false);
    ASSERT_TRUE(Press(WXK_SPACE));
    Release(WXK_SPACE);
    listener->Take();
    ASSERT_TRUE(Press(WXK_RIGHT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kCueForward);
    EXPECT_FALSE(Engine()->IsPlaying());
    EXPECT_EQ(listener->Take(), Log { Command(4, WXK_RIGHT, true) }) << "a cue from play does not end the play";
    // Three ticks at the first step size move 3 * 200 = 600 ms, from 1000 to 1600.
    Ticks(3);
    const int cued = hub->GetPosition();
    EXPECT_EQ(cued, 1600);
    // The release goes back to the state saved at the press. That state was playing, so play
    // starts again at the cued position, which also becomes the new play start. After a press from
    // a stop the same release would stop.
    ASSERT_TRUE(Release(WXK_RIGHT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    EXPECT_EQ(hub->GetPlayStart(), cued);
    EXPECT_TRUE(Engine()->IsPlaying());
    EXPECT_EQ(hub->GetSavedState(), CommandCenter::kPlaying);
}

TEST_F(CommandCenterTest, WindKeysWindWhileHeldAndTheReleaseFromPlayStops)
{
    MakeSession(20000);
    // State and engine wind index belong together: forward the index is the state minus 6 (10
    // gives 4), backward it is 10 minus the state (14 gives -4).
    const struct {
        int key, state, index;
    } cases[] = {
        { WXK_NUMPAD3, 7, 1 }, { WXK_NUMPAD6, 8, 2 }, { WXK_NUMPAD9, 10, 4 },
        { WXK_NUMPAD1, 11, -1 }, { WXK_NUMPAD4, 12, -2 }, { WXK_NUMPAD7, 14, -4 },
    };
    for (const auto& c : cases) {
        hub->SetPosition(5000, false);
        ASSERT_TRUE(Press(WXK_SPACE));
        Release(WXK_SPACE);
        listener->Take();
        ASSERT_TRUE(Press(c.key));
        EXPECT_EQ(hub->GetState(), c.state);
        EXPECT_EQ(Engine()->GetWindIndex(), c.index);
        EXPECT_EQ(hub->GetPlayStart(), 5000);
        const int cueKey = c.index > 0 ? WXK_RIGHT : WXK_LEFT;
        // Unlike a cue, a wind ends the play, so the end of command 32 comes first. The wind is
        // reported with the Right or Left key, not with the numpad key that was pressed.
        EXPECT_EQ(listener->Take(), (Log { Command(32, WXK_NUMPAD0, false), Command(c.state, cueKey, true) }));
        ASSERT_TRUE(Release(c.key));
        EXPECT_EQ(hub->GetState(), CommandCenter::kStopped) << c.key;
        // Leaving a wind that has not moved steps one grid cell in its direction.
        EXPECT_EQ(hub->GetPosition(), c.index > 0 ? 5025 : 4975) << c.key;
        EXPECT_EQ(listener->Take(), Log { Command(c.state, cueKey, false) });
    }
}

TEST_F(CommandCenterTest, ShuttleKeysJKL)
{
    MakeSession(20000);
    hub->SetPosition(5000, false);
    // J alone winds back with index -2. K pressed on top raises that to -4, and letting go of K
    // returns to state 12 because J is still down.
    ASSERT_TRUE(Press('J'));
    EXPECT_EQ(hub->GetState(), 12);
    EXPECT_EQ(Engine()->GetWindIndex(), -2);
    ASSERT_TRUE(Press('K'));
    EXPECT_EQ(hub->GetState(), 14);
    EXPECT_EQ(Engine()->GetWindIndex(), -4);
    EXPECT_TRUE(Press('J')) << "repeat keeps the state";
    EXPECT_EQ(hub->GetState(), 14);
    ASSERT_TRUE(Release('K'));
    EXPECT_EQ(hub->GetState(), 12);
    ASSERT_TRUE(Release('J'));
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);

    // L: 8, with K 10; exactly Shift gives 7; Control is not handled.
    ASSERT_TRUE(Press('L'));
    EXPECT_EQ(hub->GetState(), 8);
    ASSERT_TRUE(Press('K'));
    EXPECT_EQ(hub->GetState(), 10);
    ASSERT_TRUE(Release('L')) << "the release while K holds the speed stops";
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    Release('K');
    ASSERT_TRUE(Press('L', wxMOD_SHIFT));
    EXPECT_EQ(hub->GetState(), 7);
    Release('L', wxMOD_SHIFT);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_FALSE(Press('L', wxMOD_CONTROL));
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    // Mirrors Shift+L: Shift picks the slowest wind, here state 11 instead of 12.
    ASSERT_TRUE(Press('J', wxMOD_SHIFT));
    EXPECT_EQ(hub->GetState(), 11);
    Release('J', wxMOD_SHIFT);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
}

TEST_F(CommandCenterTest, VariSpeedKeysStepAndToggle)
{
    MakeSession(20000);
    hub->SetVariSpeed(false, 2.8);
    listener->Take();
    // Five steps of 0.1 from 2.8 would reach 3.3; the factor stops at its upper limit of 3.0.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Press('.', wxMOD_SHIFT));
    EXPECT_DOUBLE_EQ(hub->GetVariSpeedFactor(), 3.0);
    EXPECT_FALSE(hub->IsVariSpeed()) << "stopped: the flag stays";
    Log log = listener->Take();
    // A step sends the new factor first and then the key command; the 0 shows that varispeed
    // itself is still off.
    EXPECT_EQ(log.front(), "varispeed 0 2.9");
    EXPECT_EQ(log[1], Command(1, '.', true));
    // Forty steps down from 3.0 would end below zero; the lower limit is 0.3.
    for (int i = 0; i < 40; ++i)
        Press(',', wxMOD_SHIFT);
    EXPECT_DOUBLE_EQ(hub->GetVariSpeedFactor(), 0.3);
    EXPECT_FALSE(Press(',')) << "without exactly Shift";
    listener->Take();
    EXPECT_FALSE(Release(','));
    EXPECT_EQ(listener->Take(), Log { Command(1, ',', false) });

    // "." toggles once per press; the release is announced but not handled.
    EXPECT_TRUE(Press('.'));
    EXPECT_TRUE(hub->IsVariSpeed());
    EXPECT_TRUE(Press('.')) << "repeat";
    EXPECT_TRUE(hub->IsVariSpeed());
    EXPECT_EQ(listener->Take(), Log { "varispeed 1 0.3" });
    EXPECT_FALSE(Release('.'));
    EXPECT_EQ(listener->Take(), Log { Command(1, '.', false) });
    // Control does not keep the key from toggling, but Alt does: below, the press with Alt is not
    // handled.
    EXPECT_TRUE(Press('.', wxMOD_CONTROL));
    EXPECT_FALSE(hub->IsVariSpeed());
    Release('.');
    EXPECT_FALSE(Press('.', wxMOD_ALT));

    // A step while playing switches varispeed on.
    ASSERT_TRUE(Press(WXK_SPACE));
    Release(WXK_SPACE);
    listener->Take();
    // While stopped, the steps above left varispeed off. In play the same key also switches it on,
    // and 0.3 becomes 0.4.
    EXPECT_TRUE(Press('.', wxMOD_SHIFT));
    EXPECT_TRUE(hub->IsVariSpeed());
    EXPECT_EQ(listener->Take(), (Log { "varispeed 1 0.4", Command(1, '.', true) }));
    EXPECT_FALSE(hub->SetVariSpeed(true, 0.4)) << "nothing changed";
}

TEST_F(CommandCenterTest, MarkPointsTellTheListenersOnlyOfChanges)
{
    // A negative mark is taken as -1, which is what an unset mark already holds, so nothing
    // changes and nobody is told.
    EXPECT_FALSE(hub->SetMarkPoint(-5, false, false, -1)) << "unchanged -1";
    EXPECT_EQ(listener->Take(), Log {});
    // The second argument picks the mark: false is the mark-in, true the mark-out. The log shows
    // all four arguments in this order.
    EXPECT_TRUE(hub->SetMarkPoint(1000, false, false, -1));
    EXPECT_TRUE(hub->SetMarkPoint(4000, true, true, 7));
    EXPECT_FALSE(hub->SetMarkPoint(4000, true, false, -1));
    EXPECT_TRUE(hub->SetMarkPoint(4000, true, false, 0)) << "a non-negative extra always tells";
    EXPECT_EQ(listener->Take(), (Log { "mark 1000 0 0 -1", "mark 4000 1 1 7", "mark 4000 1 0 0" }));
    EXPECT_EQ(hub->GetMarkIn(), 1000);
    EXPECT_EQ(hub->GetMarkOut(), 4000);
}

TEST_F(CommandCenterTest, RangePlayNeedsAValidRangeAndEndsOrLoopsAtMarkOut)
{
    MakeSession(20000);
    OpenEngine();
    EXPECT_TRUE(Press(WXK_SPACE, wxMOD_SHIFT)) << "no range: handled";
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    Release(WXK_SPACE, wxMOD_SHIFT);
    // The press is reported as handled although nothing plays; a range needs both marks, with the
    // mark-out above the mark-in.
    hub->SetMarkPoint(3000, false, false, -1);
    hub->SetMarkPoint(2000, true, false, -1);
    EXPECT_TRUE(Press(WXK_SPACE, wxMOD_SHIFT)) << "mark-out not above mark-in";
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    Release(WXK_SPACE, wxMOD_SHIFT);
    hub->SetMarkPoint(6000, true, false, -1);
    listener->Take();

    for (bool loop : { true, false }) {
        LoopPlay() = loop;
        ASSERT_TRUE(Press(WXK_SPACE, wxMOD_SHIFT));
        EXPECT_EQ(hub->GetState(), CommandCenter::kRangeSolo);
        EXPECT_EQ(hub->GetPosition(), 3000);
        EXPECT_EQ(hub->GetPlayStart(), 3000);
        EXPECT_EQ(listener->Take(), (Log { "solo 1", Command(288, WXK_NUMPAD0, true) }));
        Release(WXK_SPACE, wxMOD_SHIFT);
        listener->Take();
        // One millisecond before the mark-out at 6000 already counts as the end, and the position
        // is set to 6000. LoopPlay then decides whether the range play goes on or stops.
        hub->SetPosition(5999, false);
        EXPECT_EQ(hub->GetPosition(), 6000);
        EXPECT_EQ(hub->GetState(), loop ? CommandCenter::kRangeSolo : CommandCenter::kStopped) << loop;
        // Without the loop the range has already stopped by itself, and this call adds nothing, so
        // both rounds expect the same two entries.
        hub->Stop();
        const Log log = listener->Take();
        EXPECT_EQ(log, (Log { Command(32, WXK_NUMPAD0, false), "solo 0" })) << loop;
    }

    // Shift+Alt plays the range without solo.
    ASSERT_TRUE(Press(WXK_SPACE, wxMOD_SHIFT | wxMOD_ALT));
    EXPECT_EQ(hub->GetState(), CommandCenter::kRange);
    EXPECT_EQ(listener->Take(), Log { Command(416, WXK_NUMPAD0, true) });
    // Marks that make the range invalid stop it.
    hub->SetMarkPoint(-1, false, false, -1);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
}

TEST_F(CommandCenterTest, SkipPlayStartsBeforeMarkInWithShiftControl)
{
    MakeSession(20000);
    hub->SetMarkPoint(5000, false, false, -1);
    hub->SetMarkPoint(8000, true, false, -1);
    hub->SetPosition(6000, false);
    listener->Take();
    // The position of 6000 plays no part: the start is the mark-in less the pre-roll, 5000 - 3000
    // = 2000.
    ASSERT_TRUE(Press(WXK_SPACE, wxMOD_SHIFT | wxMOD_CONTROL));
    EXPECT_EQ(hub->GetState(), CommandCenter::kSkip);
    EXPECT_EQ(hub->GetPosition(), 2000);
    EXPECT_EQ(hub->GetPlayStart(), 2000);
    EXPECT_EQ(listener->Take(), (Log { "solo 1", Command(544, WXK_NUMPAD0, true) }));
    // Moving a mark during the play switches solo off and on again for the new range, while the
    // state stays the same.
    hub->SetMarkPoint(5500, false, false, -1);
    EXPECT_EQ(listener->Take(), (Log { "mark 5500 0 0 -1", "solo 0", "solo 1" }));
    EXPECT_EQ(hub->GetState(), CommandCenter::kSkip);
}

TEST_F(CommandCenterTest, PlainPlayStopsOneSecondAfterTheSessionsEnd)
{
    MakeSession(10000);
    hub->SetPosition(9000, false);
    ASSERT_TRUE(Press(WXK_SPACE));
    Release(WXK_SPACE);
    EXPECT_EQ(hub->GetSessionLength(), 10000);
    // The limit is 10000 + 1000 = 11000. 10500 is past the session's end but below the limit;
    // 11200 is above it, so play stops and the position is set back to 11000.
    hub->SetPosition(10500, false);
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    hub->SetPosition(11200, false);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_EQ(hub->GetPosition(), 11000);
}

TEST_F(CommandCenterTest, PlayFromSetsTheStopAtAndTheEnginesEndIsNoticed)
{
    MakeSession(20000);
    // The arguments are the start, the position to stop at and the punch-in; -1 stands for none.
    ASSERT_TRUE(hub->PlayFrom(2000, 4000, -1));
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    EXPECT_EQ(hub->GetPlayStart(), 2000);
    EXPECT_EQ(hub->GetStopAt(), 4000);
    EXPECT_TRUE(hub->PlayFrom(9000, -1, -1)) << "already playing: nothing done";
    EXPECT_EQ(hub->GetPlayStart(), 2000);
    // 4010 is past the stop at 4000, but the check looks at the position before it, 2000. The next
    // call finds 4010 there and stops.
    hub->SetPosition(4010, false);
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying) << "the previous position decides";
    hub->SetPosition(4020, false);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_EQ(hub->GetStopAt(), CommandCenter::kNoStopAt) << "cleared by the stop";

    // The engine ends by itself: the next position tick with an unchanged position stops.
    ASSERT_TRUE(hub->PlayFrom(1000, -1, -1));
    // While the engine is playing, the timer calls must leave the play alone. Engine()->Stop()
    // below does not tell the hub, which has to find out from its own ticks.
    hub->OnTimer();
    hub->OnTimer();
    ASSERT_EQ(hub->GetState(), CommandCenter::kPlaying);
    Engine()->Stop();
    Ticks(2);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
}

TEST_F(CommandCenterTest, GoToStartAndEndAndTheMenuIds)
{
    MakeSession(12000);
    hub->SetPosition(5000, false);
    EXPECT_TRUE(Press(WXK_NUMPAD_DIVIDE));
    EXPECT_EQ(hub->GetPosition(), 12000);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_TRUE(Release(WXK_NUMPAD_DIVIDE));
    EXPECT_EQ(listener->Take(), (Log { Command(17, WXK_NUMPAD_DIVIDE, true), Command(17, WXK_NUMPAD_DIVIDE, false) }));
    EXPECT_TRUE(Press(WXK_BACK));
    EXPECT_EQ(hub->GetPosition(), 0);

    // The entries run in this order on the same hub, and 6251 comes twice: first from a stop, then
    // while the recording started by 6253 is still running.
    const struct {
        int id;
        bool handled;
        int state;
    } cases[] = {
        { 6249, true, 32 }, { 6251, true, 2 }, { 6253, true, 15 }, { 6251, true, 2 }, { 6260, true, 4 },
        { 6261, true, 5 }, { 6258, true, 0 }, { 6259, true, 0 }, { 6250, false, 0 }, { 6252, false, 0 },
        { 6262, false, 0 },
    };
    for (const auto& c : cases) {
        wxCommandEvent press(wxEVT_MENU, c.id);
        // The event's int tells press from release: 0 is the press, 1 the release.
        press.SetInt(0);
        EXPECT_EQ(hub->OnMenu(press), c.handled) << c.id;
        EXPECT_EQ(hub->GetState(), c.state) << c.id;
        wxCommandEvent release(wxEVT_MENU, c.id);
        release.SetInt(1);
        hub->OnMenu(release);
        // Leaves the recording running, so that the next entry, 6251, has one to end.
        if (c.state != 15)
            hub->Stop();
    }
}

TEST_F(CommandCenterTest, PlayBlockRefusesPlayKeysAndStopsPlainPlay)
{
    MakeSession(20000);
    ASSERT_TRUE(Press(WXK_SPACE));
    Release(WXK_SPACE);
    // The block takes effect at once: it ends the running play and makes the next press of Space
    // return false.
    hub->SetStopAfterRecord(true);
    EXPECT_TRUE(hub->GetStopAfterRecord());
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    EXPECT_FALSE(Press(WXK_SPACE));
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);
    Release(WXK_SPACE);
    // The block set through SetStopAfterRecord is lifted through SetPlayBlocked.
    hub->SetPlayBlocked(false);
    EXPECT_TRUE(Press(WXK_SPACE));
}

TEST_F(CommandCenterTest, LoopPlayAndRecPrerollSettersAnnounceChanges)
{
    // Loop play starts out on and record pre-roll off. Setting the value already held returns
    // false and sends nothing, so only the two real changes appear in the log, as codes 32 and 15
    // with key 0.
    EXPECT_FALSE(hub->SetLoopPlay(true));
    EXPECT_TRUE(hub->SetLoopPlay(false));
    EXPECT_FALSE(hub->GetLoopPlay());
    EXPECT_FALSE(LoopPlay().load());
    EXPECT_FALSE(hub->SetRecPreroll(false));
    EXPECT_TRUE(hub->SetRecPreroll(true));
    EXPECT_TRUE(hub->GetRecPreroll());
    EXPECT_EQ(listener->Take(), (Log { Command(32, 0, true), Command(15, 0, true) }));
}

TEST_F(CommandCenterTest, InputPassThroughsWithoutAnEngine)
{
    // With no engine open a read gives 0.0, and a write gives -1.0 instead of the gain that was
    // asked for.
    EXPECT_EQ(hub->GetInputGain(0), 0.0);
    EXPECT_EQ(hub->SetInputGain(0, 0.5), -1.0);
    EXPECT_FALSE(hub->IsInputAvailable(0));
    EXPECT_FALSE(hub->SetTrackInput(0, true));
}

TEST_F(CommandCenterTest, ResetStopsAndKeepsPlainPlayOnlyWhenAsked)
{
    MakeSession(20000);
    for (bool keep : { true, false }) {
        hub->SetPosition(3000, false);
        ASSERT_TRUE(Press(WXK_SPACE));
        Release(WXK_SPACE);
        hub->ArmTrack(0, true);
        // Disarms the track in both rounds; only the play and its position of 3000 depend on keep.
        hub->Reset(keep);
        EXPECT_EQ(hub->GetState(), keep ? CommandCenter::kPlaying : CommandCenter::kStopped) << keep;
        EXPECT_EQ(hub->GetPosition(), keep ? 3000 : 0) << keep;
        EXPECT_FALSE(hub->IsArmed());
        hub->Stop();
    }
}

TEST_F(CommandCenterTest, AMomentaryKeyReleasedAfterARangePlayResumesPlainPlay)
{
    MakeSession(20000);
    hub->SetMarkPoint(2000, false, false, -1);
    hub->SetMarkPoint(6000, true, false, -1);
    // The cast gives both entries the type int. wxMOD_SHIFT alone is an enum value, and the loop's
    // list could not be deduced from two different types.
    for (int modifiers : { wxMOD_SHIFT | wxMOD_ALT, int(wxMOD_SHIFT) }) {
        ASSERT_TRUE(Press(WXK_SPACE, modifiers));
        Release(WXK_SPACE); // Alt is up: with it every event would press
        ASSERT_TRUE(CommandCenter::IsPlayingState(hub->GetState()));
        ASSERT_TRUE(Press(WXK_NUMPAD6));
        EXPECT_EQ(hub->GetState(), 8);
        // The wind from a playing state cleared the saved states: the release stops.
        ASSERT_TRUE(Release(WXK_NUMPAD6));
        EXPECT_EQ(hub->GetState(), CommandCenter::kStopped);

        ASSERT_TRUE(Press(WXK_SPACE, modifiers));
        Release(WXK_SPACE); // Alt is up: with it every event would press
        const int rangeState = hub->GetState();
        // A cue does save the range state, unlike the wind above, but its release resumes plain
        // play and not the range.
        ASSERT_TRUE(Press(WXK_LEFT));
        EXPECT_EQ(hub->GetSavedState(), rangeState);
        ASSERT_TRUE(Release(WXK_LEFT));
        EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying) << rangeState;
        hub->Stop();
    }
}

TEST_F(CommandCenterTest, ScrubbingStartsFromAStopAndEndsWithANegativeTarget)
{
    MakeSession(20000);
    OpenEngine();
    // Targets come in milliseconds and reach the engine as frames at 44100 Hz: 1500 ms is frame
    // 66150, and 2500 ms is frame 110250. The second call only moves the target.
    hub->Scrub(1500);
    EXPECT_EQ(hub->GetState(), CommandCenter::kScrub);
    EXPECT_EQ(Engine()->GetScrubTarget(), 1500 * 44100 / 1000);
    EXPECT_TRUE(hub->IsTimerRunning());
    hub->Scrub(2500);
    EXPECT_EQ(Engine()->GetScrubTarget(), 2500 * 44100 / 1000);
    hub->Scrub(-1);
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopCommand);
    EXPECT_FALSE(Engine()->IsPlaying());
}

TEST_F(CommandCenterTest, LocatingOutsideARangePlayFallsBackToPlainPlay)
{
    MakeSession(20000);
    hub->SetMarkPoint(2000, false, false, -1);
    hub->SetMarkPoint(6000, true, false, -1);
    ASSERT_TRUE(Press(WXK_SPACE, wxMOD_SHIFT));
    Release(WXK_SPACE, wxMOD_SHIFT);
    // 4000 lies between the marks at 2000 and 6000, so the range play goes on. 9000 lies outside,
    // so it becomes plain play with its play start at 9000.
    EXPECT_TRUE(hub->Locate(4000));
    EXPECT_EQ(hub->GetState(), CommandCenter::kRangeSolo);
    EXPECT_EQ(hub->GetPosition(), 4000);
    listener->Take();
    EXPECT_TRUE(hub->Locate(9000));
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    EXPECT_EQ(hub->GetPosition(), 9000);
    EXPECT_EQ(hub->GetPlayStart(), 9000);
    const Log log = listener->Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), Command(32, WXK_NUMPAD0, true));
}

TEST_F(CommandCenterTest, ThePrerollKeysStartEarlierAndWithAltEveryEventPresses)
{
    MakeSession(20000);
    hub->SetPosition(5000, false);
    // "P" plays from the pre-roll time before the position.
    ASSERT_TRUE(Press('P'));
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
    // 5000 less the pre-roll of 3000.
    EXPECT_EQ(hub->GetPlayStart(), 2000);
    EXPECT_FALSE(Release('P'));
    // In play, "P" returns to the play start and Shift+"P" jumps a pre-roll ahead.
    hub->SetPosition(2600, false);
    // One pre-roll ahead: 2600 + 3000 = 5600.
    EXPECT_TRUE(Press('P', wxMOD_SHIFT));
    EXPECT_EQ(hub->GetPosition(), 5600);
    Release('P', wxMOD_SHIFT);
    EXPECT_TRUE(Press(WXK_NUMPAD_DECIMAL));
    EXPECT_EQ(hub->GetPosition(), 5600) << "the play start moved with the locate";
    Release(WXK_NUMPAD_DECIMAL);
    hub->Stop();

    // With Alt held the release acts as a press too: the second event locates.
    hub->SetPosition(8000, false);
    ASSERT_TRUE(Press('P', wxMOD_ALT));
    EXPECT_EQ(hub->GetPlayStart(), 5000);
    // Moves away from the play start at 5000, so that the locate caused by the release can be
    // seen.
    hub->SetPosition(6000, false);
    EXPECT_TRUE(Release('P', wxMOD_ALT));
    EXPECT_EQ(hub->GetPosition(), 5000);
    EXPECT_EQ(hub->GetState(), CommandCenter::kPlaying);
}

TEST_F(CommandCenterTest, StoppingJustPastThePunchInStopsWithoutRecording)
{
    MakeSession(20000);
    ASSERT_TRUE(hub->PlayFrom(4000, -1, 5000));
    ASSERT_EQ(hub->GetState(), CommandCenter::kPlaying);
    // Still short of the punch-in at 5000, so no take has started. The device then advances 1100
    // ms from the start at 4000, and the stop reads 5100 from it.
    hub->SetPosition(4900, false);
    // The device has played on beyond the punch-in when the stop comes.
    TestAudioStream::Last()->Advance(1100 * 44100 / 1000);
    // Drops the earlier calls. From here on there must be none, although the stop itself finds the
    // position past the punch-in.
    recorder.calls.clear();
    ASSERT_TRUE(Press(WXK_NUMPAD_ADD));
    EXPECT_EQ(hub->GetState(), CommandCenter::kStopCommand);
    EXPECT_EQ(hub->GetPosition(), 5100);
    EXPECT_EQ(recorder.calls, Log {});
    EXPECT_EQ(hub->GetPunchIn(), -1);
}
