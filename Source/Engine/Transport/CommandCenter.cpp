/*
 * Runs the transport as a state machine: keys, menu commands and calls from the program become a
 * target state, and SetState leaves the old state, starts or stops the engine to suit the new one
 * and tells the registered listeners. While something runs, a timer alternates between a listener
 * tick and a position tick; the latter polls the engine and feeds SetPosition, which applies the
 * rules for range end, punch-in and session end before it publishes the time. SetPosition refuses
 * to nest, and while a state is being left it only publishes, so handlers may call back into the
 * hub. One hub at a time is reachable through a static pointer, and listeners need it to exist
 * before they do.
 */
#include "Engine/Transport/CommandCenter.h"

#include "AudioFiles/Markers/OfflineFiles.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Core/VideoPlayer.h"
#include "Engine/Transport/EngineRecordCalls.h"
#include "Engine/Transport/NowPlaying.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Text/TimeText.h"
#include "Session/Document/Session.h"
#include "Session/EngineHooks.h"
#include "Foundation/Prompts/Progress.h"

#include <wx/defs.h>
#include <wx/event.h>
#include <wx/fileconf.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

// The list refers to its listeners and never deletes them.
void CommandCenter::wxListenerListNode::DeleteData() { }

namespace {

CommandCenter* s_hub = nullptr;
// Refuses nested calls of SetPosition (listeners and engine calls inside it may lead back).
bool s_inSetPosition = false;
// Set while a state is left: the positions published then only report where the transport
// stopped, so that a stop never starts a record or a second stop from inside itself.
bool s_leavingState = false;
// Raised by ArmTrack, consumed by the next listener tick.
bool s_inputArmedNotice = false;
// The thread that made the hub; the timer is started only from it.
std::thread::id s_mainThread;

// Longest gap without input while recording before ListenerTick ends the take.
constexpr int32_t kRecordTimeoutMs = 500;
constexpr int32_t kStopPlayAfterEndMs = 1000;

// Plain functions, because the engine hooks hold function pointers. Both look the hub up at call
// time, so they do nothing harmful when it is gone: the position then reads 0.
int32_t HubPosition()
{
    return s_hub ? s_hub->GetPosition() : 0;
}

void HubReset(bool keep)
{
    if (s_hub)
        s_hub->Reset(keep);
}

// The user preferences: the program's own configuration file.
wxFileConfig OpenPreferences()
{
    return wxFileConfig("Quillstone", "Quillstone Systems", wxString(), wxString(), wxCONFIG_USE_LOCAL_FILE);
}

// The engine speed index of the wind states 7 to 14.
int WindIndex(int32_t state)
{
    // The state must have passed IsWindState, since the index is not checked. State 7 reads entry
    // 0 and gives 1; state 12 reads entry 5 and gives -2.
    static const int table[8] = { 1, 2, 3, 4, -1, -2, -3, -4 };
    return table[state - CommandCenter::kWindForward1];
}

// The two plays that begin at the mark in and end or loop at the mark out.
bool IsRangeState(int32_t state)
{
    return state == CommandCenter::kRangeSolo || state == CommandCenter::kRange;
}

// The two plays that are bracketed by OnSoloPlay(true) and OnSoloPlay(false).
bool IsSoloState(int32_t state)
{
    return state == CommandCenter::kRangeSolo || state == CommandCenter::kSkip;
}

// States that last only while a key is held. ApplyKey acts on the release of a key for these
// alone.
bool IsMomentary(int32_t state)
{
    return CommandCenter::IsCueState(state) || CommandCenter::IsWindState(state);
}

} // namespace

// Listener

CommandCenter::Listener::Listener()
{
    CommandCenter* hub = CommandCenter::Get();
    // Without a hub the listener is still built in a release build, but it is not registered and
    // hears nothing.
    wxASSERT_MSG(hub, "a transport listener needs the transport hub");
    if (hub)
        hub->m_listeners.Append(this);
}

CommandCenter::Listener::~Listener()
{
    // Listeners may outlive the hub: by then Get returns null and there is no list left to be
    // removed from.
    if (CommandCenter* hub = CommandCenter::Get())
        hub->m_listeners.DeleteObject(this);
}

// Empty defaults, so that a listener overrides only what it cares about. OnRecordPrepare must
// default to true, because a false ends the round of listeners in EnterRecord.
void CommandCenter::Listener::OnCommand(int, int, bool) { }
void CommandCenter::Listener::OnTime(int) { }
void CommandCenter::Listener::OnTimeOrigin(int, int) { }
void CommandCenter::Listener::OnTimer() { }
void CommandCenter::Listener::OnMarkPoint(int, bool, bool, int) { }
void CommandCenter::Listener::OnReserved() { }
bool CommandCenter::Listener::OnRecordPrepare(int, int, int, UString*) { return true; }
void CommandCenter::Listener::OnRecordDone(int) { }
void CommandCenter::Listener::OnSoloPlay(bool) { }
void CommandCenter::Listener::OnInputArmed() { }
void CommandCenter::Listener::OnVariSpeed(bool, double) { }
void CommandCenter::Listener::OnRecordArm(bool) { }

void CommandCenter::Timer::Notify()
{
    m_hub->OnTimer();
}

// Calls every listener in registration order.
#define QS_EACH_LISTENER(call)                                                                     \
    for (ListenerList::compatibility_iterator node = m_listeners.GetFirst(); node; node = node->GetNext()) \
        node->GetData()->call

// Life

CommandCenter::CommandCenter()
{
    s_hub = this;
    s_mainThread = std::this_thread::get_id();
    s_inputArmedNotice = false;
    EngineHooks& hooks = GetEngineHooks();
    hooks.GetPosition = HubPosition;
    hooks.ResetTransport = HubReset;
    GetProgressHooks().NotifyRecordArm = [](bool armed) {
        if (CommandCenter* hub = CommandCenter::Get())
            hub->NotifyRecordArm(armed);
    };
    // -1 stands for no punch-in pending, here and in m_punchIn.
    TransportPunchInMs() = -1;

    wxFileConfig preferences = OpenPreferences();
    long value = 0;
    // Values outside what the options and the varispeed keys can set are not taken.
    if (preferences.Read("RecMode", &value) && value >= -1 && value <= 3)
        m_recordMode = int32_t(value);
    // The factor is stored in tenths: 12 is read as 1.2, and the accepted 3 to 30 give 0.3 to 3.0.
    if (preferences.Read("VariSpeed", &value) && value >= 3 && value <= 30)
        m_variSpeedFactor = double(value) * 0.1;
}

CommandCenter::~CommandCenter()
{
    // The timer goes first, so that no tick can reach a hub that is half taken down.
    m_timer.Stop();
    // Only the hub that is current withdraws the hooks; one that has been replaced leaves those of
    // its successor in place.
    if (s_hub == this) {
        s_hub = nullptr;
        EngineHooks& hooks = GetEngineHooks();
        hooks.GetPosition = nullptr;
        hooks.ResetTransport = nullptr;
        GetProgressHooks().NotifyRecordArm = nullptr;
    }
    // Destroyed after s_hub is cleared, so that a call into the hooks or Get during the engine's
    // own teardown finds no hub.
    m_engine.reset();

    wxFileConfig preferences = OpenPreferences();
    const long tenths = std::lround(m_variSpeedFactor * 10.0);
    long stored = 0;
    // Written only when the entry is absent or differs, which spares the file a write on an
    // ordinary exit.
    if (!preferences.Read("VariSpeed", &stored) || stored != tenths) {
        preferences.Write("VariSpeed", tenths);
        preferences.Flush();
    }
}

CommandCenter* CommandCenter::Get()
{
    return s_hub;
}

int32_t CommandCenter::ReadSessionLength() const
{
    // Needs a current session. The result is cached in m_sessionLength when a play starts, because
    // the session may change length while it runs.
    return Session::GetCurrent()->GetLength();
}

// The state machine

bool CommandCenter::StartPlayback()
{
    OfflineFiles::Start();
    // Remembered for the stop that returns to where the play began.
    m_playStart = m_position;
    m_sessionLength = ReadSessionLength();
    // The pair -1, 0 asks for a play without a range. Without an engine the result is false, and
    // the caller falls back to the stopped state.
    return m_engine && m_engine->Play(m_position, -1, 0, false);
}

// Runs while m_state still holds the old state. The order matters: the listeners hear of the
// change, the engine stops and the last position is published, then the take is handed over, and
// solo is lifted at the end.
void CommandCenter::LeaveState(int32_t oldState, int32_t newState)
{
    // 1. What the listeners hear of the change.
    if (oldState == kRecord) {
        // Lets Locate work again for listeners that are called while the record is being left, and
        // makes step 4 hand over the take.
        m_recordFinished = true;
        QS_EACH_LISTENER(OnCommand(kRecord, WXK_NUMPAD_SUBTRACT, false));
        QS_EACH_LISTENER(OnCommand(kPlaying, WXK_NUMPAD0, false));
    } else if (newState == kRecord && oldState != kPlaying) {
        // A record includes a play, so listeners hear play begin as well. Coming from plain play
        // they have heard it already.
        QS_EACH_LISTENER(OnCommand(kPlaying, WXK_NUMPAD0, true));
    } else if (IsPlayingState(oldState) && !IsCueState(newState) && newState != kRecord) {
        QS_EACH_LISTENER(OnCommand(kPlaying, WXK_NUMPAD0, false));
        // The play is over, so a key released later must not bring it back. A move to a cue state
        // skips this branch, because there the release has to resume the play.
        m_savedState = 0;
        m_secondSavedState = 0;
    }

    // 2. and 3. The engine: recording that begins during plain play punches in, so the engine
    // keeps running into record; a stop command left it stopped already.
    if (oldState != kStopped && newState != kRecord && oldState != kStopCommand) {
        if (IsWindState(oldState)) {
            const int32_t grid = int32_t(m_grid);
            const int32_t step = oldState <= kWindForward4 ? grid : -grid;
            int32_t next;
            // No tick has moved the position since the wind began, so a short tap still travels
            // one grid step.
            if (m_position == m_playStart)
                next = m_position + step;
            else {
                const int32_t engineMs = m_engine ? int32_t(m_engine->GetPosition()) : m_position;
                // Rounds down to the grid, and a result equal to the start is pushed on by a step
                // so that the wind gets somewhere. With a grid of 1000 and a forward wind from
                // 4000, an engine at 4700 gives 4000, which becomes 5000.
                next = grid > 0 ? engineMs / grid * grid : engineMs;
                if (next == m_playStart)
                    next += step;
            }
            // Taken from the running engine and published before the stop below.
            SetPosition(next, true);
            if (m_engine)
                m_engine->Stop();
        } else if (oldState == kPlaying || oldState == kRecord) {
            if (m_engine) {
                m_engine->Stop();
                const int32_t engineMs = int32_t(m_engine->GetPosition());
                // The engine's final position is taken only when it is close to the published one.
                // At 10000, an engine reading of 10120 is published, while a reading of 0 is
                // ignored and 10000 stands.
                if (std::abs(int64_t(engineMs) - m_position) <= 499)
                    SetPosition(engineMs, false);
            }
        } else if (m_engine) {
            m_engine->Stop();
        }
        // 4. The recording has ended: the listeners take its files.
        if (m_recordFinished) {
            // Only now is the engine stopped and the end position settled. The take name is
            // cleared afterwards, so handlers can still use it and the next record starts with an
            // empty one.
            QS_EACH_LISTENER(OnRecordDone(m_position));
            m_takeName.Clear();
            m_recordFinished = false;
        }
    }
    // 5.
    if (oldState != kStopped && IsSoloState(oldState))
        QS_EACH_LISTENER(OnSoloPlay(false));
}

// Called with m_state already set to kRecord. Varispeed goes off, listeners prepare the take, the
// engine starts recording, and playback is started beneath it unless plain play is still running.
// On failure it sets the stopped state itself and returns false.
bool CommandCenter::EnterRecord(int32_t oldState)
{
    SetVariSpeed(false, m_variSpeedFactor);
    EngineRecordCalls& calls = GetEngineRecordCalls();
    const int mode = m_engine ? calls.ChooseRecordMode(*m_engine, m_recordMode) : m_recordMode;
    const int channels = mode == 0 ? 2 : 1;
    for (ListenerList::compatibility_iterator node = m_listeners.GetFirst(); node; node = node->GetNext())
        if (!node->GetData()->OnRecordPrepare(m_position, channels, m_armedTrack, &m_takeName))
            break;
    // The take starts where the transport stands (the record regions were just made there),
    // not where the engine last was: an engine still winding down from a stop or an export
    // reports its old position, and a take from 00:00 would be moved there.
    bool started = m_engine && calls.StartRecord(*m_engine, m_punchIn > 0 ? m_punchIn : m_position, mode);
    if (started && oldState != kPlaying)
        started = StartPlayback();
    if (!started) {
        // A punch-in from plain play leaves the engine playing: it stops with the transport.
        if (m_engine)
            m_engine->Stop();
        m_state = kStopped;
        return false;
    }
    return true;
}

// The one place where states change: leave the old state, store the new one, run its entering
// actions, then the common end. Returns false when playback or recording could not start, and the
// state is then kStopped. Stop-and-return and the two go-to states are passed through and end as a
// stop state.
bool CommandCenter::SetState(int32_t state)
{
    // Whatever state this ends in, the sleep lock follows it.
    struct SleepCheck {
        // A destructor, so that the early returns for a failed start are covered too.
        ~SleepCheck() { UpdateSleepInhibition(); }
    } sleepCheck;
    m_recordFinished = false;
    const int32_t oldState = m_state;
    if (state != oldState) {
        // A listener may change the state from inside LeaveState. Only the outermost call lowers
        // the flag, otherwise the rest of the outer leave would run with the play rules switched
        // on again.
        const bool outer = !s_leavingState;
        s_leavingState = true;
        LeaveState(oldState, state);
        if (outer)
            s_leavingState = false;
    } else if (IsSoloState(oldState)) {
        // Re-entering a solo play: the solo is renewed.
        QS_EACH_LISTENER(OnSoloPlay(false));
    }
    // Set before the entering actions, because Locate, SetPosition and EnterRecord behave
    // according to the state they find.
    m_state = state;

    // Entering actions.
    bool startTimer = false;
    if (IsWindState(state)) {
        m_timer.Stop();
        // The origin of the wind, against which LeaveState later checks whether it has moved at
        // all.
        m_playStart = m_position;
        if (m_engine)
            m_engine->Wind(m_position, WindIndex(state), m_cueStep);
        startTimer = true;
    } else if (state == kScrub || state == kPlaying) {
        // Plain play entered again is already running, so nothing is started twice.
        if (oldState != kPlaying && !StartPlayback()) {
            m_state = kStopped;
            return false;
        }
        startTimer = true;
    } else if (state == kRecord) {
        if (!EnterRecord(oldState))
            return false;
        startTimer = true;
    } else if (IsCueState(state)) {
        // A cue does not start the engine; PositionTick moves the position by itself.
        startTimer = true;
    } else if (state == kStopReturn) {
        Locate(m_playStart);
        m_state = kStopCommand;
    } else if (state == kGoToStart) {
        Locate(m_startTarget);
        m_state = kStopped;
    } else if (state == kGoToEnd) {
        // The session's length now: it may have changed since the last play.
        m_sessionLength = ReadSessionLength();
        Locate(std::min(m_endLimit, m_sessionLength));
        m_state = kStopped;
    } else if (state == kRangeSolo || state == kRange || state == kSkip) {
        if (IsSoloState(state))
            QS_EACH_LISTENER(OnSoloPlay(true));
        // A skip plays on from the current position and jumps the marked part, whereas the range
        // plays always begin at the mark in.
        if (state == kSkip) {
            m_playStart = m_position;
            if (m_engine)
                m_engine->Play(m_position, m_markIn, m_markOut, true);
        } else {
            m_position = m_playStart = m_markIn;
            if (m_engine)
                m_engine->Play(m_markIn, m_markIn, m_markOut, false);
        }
        startTimer = true;
    }

    // The common end.
    if (m_state == kStopCommand) {
        // A stop command drops a pending punch-in and stop point. Going straight to kStopped does
        // not, which is one reason why Stop passes through kStopCommand.
        m_punchIn = -1;
        TransportPunchInMs() = -1;
        m_stopAt = kNoStopAt;
    }
    // Cues and winds may end between grid lines, so the resting position is snapped once they
    // stop.
    if ((m_state == kStopped || m_state == kStopCommand) && (IsWindState(oldState) || IsCueState(oldState)))
        SetPosition(m_position, true);
    if (startTimer)
        StartTimer();
    // The speed-up of a held cue key starts afresh with each state change.
    m_cueTicks = 0;
    return true;
}

// Takes a new position, applies the rules of the running play, snaps if asked, then publishes to
// the listeners, the video and the now-playing display. Returns false, changing nothing, when
// called from inside itself.
bool CommandCenter::SetPosition(int32_t ms, bool snap)
{
    if (s_inSetPosition)
        return false;
    s_inSetPosition = true;

    // The rules of the running play; while a state is left the position is only published.
    if (!s_leavingState) {
        if (IsRangeState(m_state)) {
            // The range counts as finished 1 ms early. With a mark out of 8000, a poll of 7999 is
            // published as 8000 and, unless looping is on, stops the transport.
            if (ms >= m_markOut - 1) {
                ms = m_markOut;
                if (!LoopPlay().load())
                    Stop();
            }
        } else if (m_state == kPlaying) {
            // For a session of 60000 this is 61000. The sum is made in 64 bits so that a very
            // large length cannot overflow.
            const int64_t afterEnd = int64_t(m_sessionLength) + kStopPlayAfterEndMs;
            if (m_punchIn >= 0 && m_punchIn <= ms) {
                // The record starts at the punch-in: prepared and published there.
                Locate(m_punchIn);
                // The SetPosition inside Locate is refused here, so the position is stored by hand
                // before SetState makes the record start from it.
                ms = m_position = m_punchIn;
                SetState(kRecord);
                QS_EACH_LISTENER(OnCommand(kRecord, WXK_NUMPAD_SUBTRACT, true));
            } else if (m_position > m_stopAt) {
                if (m_punchIn < 0)
                    Stop();
                else {
                    // One more pre-rolled pass up to the punch-in.
                    m_stopAt = kNoStopAt;
                    // The stop point was cleared just before, so this rewind happens once. With a
                    // punch-in at 2000 and a pre-roll of 3000 the pass starts at 0.
                    Locate(std::max(0, m_punchIn - PreRollTime()));
                }
            } else if (ms >= afterEnd && m_position > 0 && m_position < afterEnd && m_punchIn < 0) {
                // Playback ends one second after the session's end.
                m_sessionLength = ReadSessionLength();
                // Checked against the length as it is now, so a session that has grown keeps
                // playing. At length 60000, a poll of 61020 stops the play and publishes 61000.
                if (int64_t(ms) - m_sessionLength > kStopPlayAfterEndMs) {
                    Stop();
                    ms = m_sessionLength + kStopPlayAfterEndMs;
                }
            }
        }
    }

    if (snap && m_grid > 0) {
        // Rounds to the nearest grid line, halves upward: with a grid of 500, 1260 gives
        // floor(2.52 + 0.5) = 3 and so 1500.
        const double cells = std::floor(double(ms) / double(m_grid) + 0.5);
        ms = int32_t(cells * double(m_grid));
    }
    m_position = ms;
    if (ms < 0) {
        if (m_engine)
            m_engine->Stop();
        m_position = 0;
    }
    QS_EACH_LISTENER(OnTime(m_position));
    if (VideoPlayer* player = VideoPlayer::Get(false)) {
        // At rest the picture is placed exactly; during play it is only kept in step. In the
        // remaining states it is left alone.
        if (m_state == kStopped || m_state == kStopCommand)
            player->Seek(m_position);
        else if (IsPlayingState(m_state))
            player->Sync(m_position);
    }
    UpdateNowPlayingElapsed(m_position);
    s_inSetPosition = false;
    return true;
}

// Moves the transport. A running play is stopped and restarted at the new place, keeping its range
// or skip where that still makes sense. During a record it refuses, except while the record is
// being left.
bool CommandCenter::Locate(int32_t ms)
{
    if (m_state == kRecord) {
        if (!m_recordFinished)
            return false;
        return SetPosition(ms, false);
    }
    if (IsPlayingState(m_state) && m_engine) {
        m_engine->Stop();
        // Blocks the calling thread for 5 ms between the stop and the restart.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_playStart = ms;
        m_sessionLength = ReadSessionLength();
        if (IsRangeState(m_state)) {
            if (ms >= m_markIn && ms <= m_markOut)
                m_engine->Play(ms, m_markIn, m_markOut, false);
            else {
                // Outside the range: plain play from there.
                Stop();
                // Stop has reset the state; plain play starts from m_position, so that has to be
                // set before SetState.
                m_position = ms;
                SetState(kPlaying);
                QS_EACH_LISTENER(OnCommand(kPlaying, WXK_NUMPAD0, true));
            }
        } else if (m_state == kSkip) {
            // The skip is kept only when the new place lies before the marked part. With marks at
            // 5000 and 8000, a move to 3000 still skips, while a move to 6000 plays straight on.
            if (0 < m_markIn && ms < m_markIn && m_markIn < m_markOut)
                m_engine->Play(ms, m_markIn, m_markOut, true);
            else
                m_engine->Play(ms, -1, 0, false);
        } else {
            m_engine->Play(ms, -1, 0, false);
        }
    }
    return SetPosition(ms, false);
}

void CommandCenter::Stop()
{
    // Tells listeners that a held cue or wind has ended. NotifyCommand drops other codes that come
    // with key 0, apart from play and record. It must run before the state is changed.
    if (m_state >= kCueForward)
        NotifyCommand(m_state, 0, false);
    SetState(kStopCommand);
    SetState(kStopped);
    UpdateNowPlaying(false);
}

// Cues and winds are announced as the arrow key of their direction, whichever key caused them:
// state 7 from numpad 3 arrives as WXK_RIGHT.
void CommandCenter::NotifyCommand(int code, int key, bool flag)
{
    if (code == kCueForward || (code >= kWindForward1 && code <= kWindForward4))
        key = WXK_RIGHT;
    else if (code == kCueBackward || (code >= kWindBackward1 && code <= kWindBackward4))
        key = WXK_LEFT;
    else if (key == 0 && code != kRecord && code != kPlaying)
        return;
    QS_EACH_LISTENER(OnCommand(code, key, flag));
}

void CommandCenter::NotifySoloPlay(bool on)
{
    QS_EACH_LISTENER(OnSoloPlay(on));
}

void CommandCenter::NotifyRecordArm(bool armed)
{
    QS_EACH_LISTENER(OnRecordArm(armed));
}

// Negative arguments leave the matching value as it is. When plain play already runs, the call
// succeeds without looking at them.
bool CommandCenter::PlayFrom(int32_t ms, int32_t stopAt, int32_t punchIn)
{
    if (m_state == kPlaying)
        return true;
    if (m_state == kRecord)
        return false;
    if (ms >= 0)
        Locate(ms);
    if (stopAt >= 0)
        m_stopAt = stopAt;
    if (punchIn >= 0)
        m_punchIn = punchIn;
    // Goes through the key path so that the checks there apply. The release must follow, or
    // m_playHeld would swallow the next real press.
    OnKey(WXK_NUMPAD0, true, 0);
    OnKey(WXK_NUMPAD0, false, 0);
    return true;
}

bool CommandCenter::RecordWithPreroll(int32_t prerollMs, bool fromMarkIn)
{
    if (prerollMs < 0)
        prerollMs = PreRollTime();
    // Comes before the new punch-in is set, because the stop command clears any pending one.
    Stop();
    m_punchIn = fromMarkIn ? m_markIn : m_position;
    TransportPunchInMs() = m_punchIn;
    Locate(std::max(0, m_punchIn - prerollMs));
    // With a punch-in at 10000 and a pre-roll of 3000, play starts at 7000 and SetPosition
    // switches to record at 10000. A punch-in at 200 is too early for that: the transport is
    // already at 0 and records from there at once.
    if (m_punchIn >= 300 && prerollMs != 0) {
        const int32_t punchIn = m_punchIn;
        if (!fromMarkIn) {
            // The mark out is cleared first, then the mark in is put at the punch-in.
            SetMarkPoint(-1, true, true, -1);
            SetMarkPoint(punchIn, false, true, -1);
        }
        QS_EACH_LISTENER(OnCommand(kPlaying, WXK_NUMPAD0, true));
        SetState(kPlaying);
        // SetState has just stored the start of the pre-roll here; a stop with return should lead
        // to the punch-in instead.
        m_playStart = punchIn;
    } else {
        m_punchIn = -1;
        TransportPunchInMs() = -1;
        QS_EACH_LISTENER(OnCommand(kRecord, WXK_NUMPAD_SUBTRACT, true));
        SetState(kRecord);
    }
    return true;
}

bool CommandCenter::SetMarkPoint(int32_t ms, bool isOut, bool flag, int32_t extra)
{
    const int32_t value = ms < 0 ? -1 : ms;
    // A repeated value is dropped, unless extra is zero or more, which forces the announcement.
    if (extra < 0 && value == (isOut ? m_markOut : m_markIn))
        return false;
    // Listeners are called while the members still hold the old marks, and the distance checks
    // below need those too.
    QS_EACH_LISTENER(OnMarkPoint(value, isOut, flag, extra));
    const int32_t in = isOut ? m_markIn : value;
    const int32_t out = isOut ? value : m_markOut;
    if (IsRangeState(m_state)) {
        const int32_t rangeState = m_state;
        if (in < 0 || out <= 0)
            Stop();
        else if (out > m_position && int64_t(in) <= int64_t(m_position) + 1000
            && std::abs(int64_t(in) - m_markIn) <= 3000 && std::abs(int64_t(out) - m_markOut) <= 3000) {
            if (m_engine)
                m_engine->SetPlayRange(in, out);
        } else {
            Stop();
            // Stored before SetState, which starts the play from these members.
            m_markIn = in;
            m_markOut = out;
            SetState(rangeState);
            QS_EACH_LISTENER(OnCommand(kPlaying, WXK_NUMPAD0, true));
        }
    } else if (m_state == kSkip) {
        if (in < 0 || out <= 0)
            Stop();
        else {
            QS_EACH_LISTENER(OnSoloPlay(false));
            QS_EACH_LISTENER(OnSoloPlay(true));
            if (m_engine)
                m_engine->SetPlayRange(in, out);
        }
    }
    m_markIn = in;
    m_markOut = out;
    return true;
}

// A positive time scrubs there, 0 moves the engine to the start without entering the scrub state,
// and a negative time ends scrubbing. Ignored during a record.
void CommandCenter::Scrub(int32_t ms)
{
    if (m_state == kRecord)
        return;
    if (ms > 0) {
        if (m_state != kScrub) {
            // Ends whatever is running first, so that the engine gets the scrub position from rest
            // and SetState(kScrub) then starts playback.
            SetState(kStopCommand);
            if (m_engine)
                m_engine->Scrub(ms);
            SetState(kScrub);
        } else if (ms != m_position && m_engine) {
            m_engine->Scrub(ms);
        }
    } else if (ms == 0) {
        if (m_position != 0 && m_engine)
            m_engine->Scrub(0);
    } else if (m_state == kScrub) {
        SetState(kStopCommand);
    }
}

bool CommandCenter::ArmTrack(int32_t track, bool arm)
{
    EngineRecordCalls& calls = GetEngineRecordCalls();
    if (arm) {
        if (!m_armed && !m_engine)
            OpenAudio(wxString(), false);
        SetVariSpeed(false, m_variSpeedFactor);
        // Needed even at rest, since the input notice raised below is delivered by a listener
        // tick.
        StartTimer();
        if (!m_engine || !calls.EnableTrackStream(*m_engine, track, true, m_recordMode))
            return false;
        m_armed = true;
        s_inputArmedNotice = true;
        m_armedTrack = track;
        return true;
    }
    m_armed = false;
    if (m_engine)
        calls.EnableTrackStream(*m_engine, track, false, m_recordMode);
    m_armedTrack = -1;
    return true;
}

// A factor of 0 or less keeps the present one. Returns false when nothing would change, or when
// varispeed is asked for during a record.
bool CommandCenter::SetVariSpeed(bool on, double factor)
{
    const bool sameFactor = factor <= 0 || factor == m_variSpeedFactor;
    if (on == m_variSpeed && sameFactor)
        return false;
    if (on && m_state == kRecord)
        return false;
    m_variSpeed = on;
    if (factor > 0)
        m_variSpeedFactor = factor;
    // Off means speed 1.0 for the engine, while the chosen factor stays remembered for the next
    // time.
    if (m_engine)
        m_engine->SetVarispeed(on ? m_variSpeedFactor : 1.0);
    QS_EACH_LISTENER(OnVariSpeed(on, m_variSpeedFactor));
    return true;
}

void CommandCenter::SetRecMode(int32_t mode)
{
    if (mode == m_recordMode)
        return;
    m_recordMode = mode;
    // An unarmed engine is not told now; EnterRecord passes the mode when a record starts.
    if (m_armed && m_engine)
        GetEngineRecordCalls().SetRecordMode(*m_engine, mode);
    wxFileConfig preferences = OpenPreferences();
    preferences.Write("RecMode", long(mode));
    preferences.Flush();
}

void CommandCenter::Reset(bool keep)
{
    // Read before the stops below, which would make it false.
    const bool playOn = keep && m_state == kPlaying;
    SetState(kStopCommand);
    SetState(kStopped);
    if (m_engine) {
        m_armed = false;
        GetEngineRecordCalls().OpenTrackStreams(*m_engine, false, true);
        m_engine->OnSessionChanged(false);
    }
    if (!keep)
        SetPosition(0, false);
    if (playOn)
        SetState(kPlaying);
    SetVariSpeed(false, m_variSpeedFactor);
}

bool CommandCenter::OpenAudio(const wxString& /*device*/, bool /*removed*/)
{
    // The catalogue's check after the rescan finds which device came or went by itself.
    if (!m_engine)
        m_engine = std::make_unique<AudioEngine>();
    m_engine->Restart();
    if (IsPlayingState(m_state))
        m_engine->Play(m_position, -1, 0, false);
    return true;
}

// Unlike OpenAudio, this makes the engine without restarting it. The hub keeps ownership of the
// returned pointer.
AudioEngine* CommandCenter::EnsureEngine()
{
    if (!m_engine)
        m_engine = std::make_unique<AudioEngine>();
    return m_engine.get();
}

void CommandCenter::SetPlayBlocked(bool on)
{
    m_playBlocked = on;
    if (on && m_state == kPlaying)
        Stop();
}

bool CommandCenter::GetLoopPlay() const
{
    return LoopPlay().load();
}

bool CommandCenter::SetLoopPlay(bool on)
{
    if (LoopPlay().load() == on)
        return false;
    LoopPlay() = on;
    // Key 0 marks this as a changed option rather than a pressed key; the pre-roll option does the
    // same with the record code.
    QS_EACH_LISTENER(OnCommand(kPlaying, 0, true));
    return true;
}

bool CommandCenter::GetRecPreroll() const
{
    return RecPreroll();
}

bool CommandCenter::SetRecPreroll(bool on)
{
    if (RecPreroll() == on)
        return false;
    RecPreroll() = on;
    QS_EACH_LISTENER(OnCommand(kRecord, 0, true));
    return true;
}

double CommandCenter::GetInputGain(int track)
{
    return m_engine ? GetEngineRecordCalls().GetTrackInputVolume(*m_engine, track) : 0.0;
}

// -1.0 reports that there is no engine, where the getter reports 0.0.
double CommandCenter::SetInputGain(int track, double gain)
{
    return m_engine ? GetEngineRecordCalls().SetTrackInputVolume(*m_engine, track, gain) : -1.0;
}

bool CommandCenter::IsInputAvailable(int track)
{
    return m_engine && GetEngineRecordCalls().TrackHasInput(*m_engine, track);
}

bool CommandCenter::SetTrackInput(int track, bool on)
{
    return m_engine && GetEngineRecordCalls().RouteTrackInput(*m_engine, track, on ? 1 : 0);
}

// The timer

void CommandCenter::StartTimer()
{
    if (m_timer.IsRunning())
        return;
    // wxWidgets timers belong to the main thread. A request from another thread is dropped, and
    // the state change that asked for it still holds.
    if (s_mainThread != std::thread::id() && s_mainThread != std::this_thread::get_id())
        return;
    m_timer.Start(kTimerMs, wxTIMER_CONTINUOUS);
}

void CommandCenter::OnTimer()
{
    // The two jobs take turns, so each runs at half the timer's rate.
    if (!m_tickPhase)
        ListenerTick();
    else
        PositionTick();
    m_tickPhase = !m_tickPhase;
}

void CommandCenter::ListenerTick()
{
    QS_EACH_LISTENER(OnTimer());
    // Looked at after the listeners, since a handler may have ended the record. With a last input
    // at 1000 and the clock at 1600, the gap of 600 exceeds 500 and the take is closed through the
    // normal stop.
    if (m_state == kRecord) {
        // A signed difference: the clock's wrap never aborts a take, and a stamp at or after
        // now never times out.
        const int32_t silentMs = int32_t(GetTimeMs() - LastInputTime().load());
        if (silentMs > kRecordTimeoutMs) {
            if (m_armed)
                wxLogError("Timeout. Record aborted.");
            SetState(kStopCommand);
        }
    }
    if (m_engine)
        m_engine->CheckIdle();
    if (s_inputArmedNotice) {
        // Lowered before the calls, so that a handler which arms a track raises a fresh notice.
        s_inputArmedNotice = false;
        QS_EACH_LISTENER(OnInputArmed());
    }
}

void CommandCenter::PositionTick()
{
    switch (m_state) {
    case kStopped:
    case kStopCommand:
        return;
    case kCueForward:
    case kCueBackward: {
        ++m_cueTicks;
        // The longer the key is held, the larger the step: ticks 1 to 19 use the plain step, 20 to
        // 29 twice that, 30 to 39 three times.
        const int32_t step = m_cueStep * std::max(1, m_cueTicks / 10);
        // A step smaller than the grid must not snap, or it would never get away: from 4000 with a
        // grid of 1000, a step of 100 would round back to 4000.
        const bool snap = float(m_cueStep) >= m_grid;
        if (m_state == kCueForward)
            SetPosition(m_position + step, snap);
        else
            SetPosition(std::max(0, m_position - step), snap);
        return;
    }
    default:
        break;
    }
    if (!m_engine)
        return;
    const int32_t polled = int32_t(m_engine->GetPosition());
    // Both conditions are needed: an unchanged position alone may just mean that two polls came
    // close together.
    if (polled == m_lastPolled && !m_engine->IsPlaying())
        Stop(); // the engine has stopped by itself
    m_lastPolled = polled;
    SetPosition(int32_t(m_engine->GetPosition()), false);
}

// Keys

bool CommandCenter::OnKey(int key, bool down, int modifiers)
{
    if (down && !m_engine)
        OpenAudio(wxString(), false);
    // A play key with a modifier but no Shift, and Ctrl+R, count as the record key. Combinations
    // with Shift stay play keys, since they choose range and skip.
    if (((key == WXK_SPACE || key == WXK_NUMPAD0) && modifiers != 0 && !(modifiers & wxMOD_SHIFT))
        || (key == 'R' && modifiers == wxMOD_CONTROL))
        key = WXK_NUMPAD_SUBTRACT;

    switch (key) {
    case WXK_SPACE:
    case WXK_NUMPAD0:
    case WXK_NUMPAD_DECIMAL:
    case 'P':
        return OnPlayKey(key, down, modifiers);
    // With Num Lock on, Windows reports Shift with numpad 0 or the decimal key as Insert or Delete
    // and hides the Shift, so it is added back here.
    case WXK_NUMPAD_INSERT:
    case WXK_NUMPAD_DELETE:
        return OnPlayKey(key, down, modifiers | wxMOD_SHIFT);
    case WXK_NUMPAD_ADD:
        return ApplyKey(kStopCommand, key, down);
    case WXK_NUMPAD_SUBTRACT:
        return OnRecordKey(down);
    case WXK_BACK:
        return ApplyKey(kGoToStart, key, down);
    case WXK_NUMPAD_DIVIDE:
        return ApplyKey(kGoToEnd, key, down);
    case WXK_RIGHT:
    case WXK_LEFT:
        if (down && m_state == kPlaying)
            m_secondSavedState = kPlaying; // the saved state becomes 32 in the common rule
        return ApplyKey(key == WXK_RIGHT ? kCueForward : kCueBackward, key, down);
    // The numpad reaches the wind states with engine speeds 1, 2 and 4 in both directions; states
    // 9 and 13, speeds 3 and -3, have no key.
    case WXK_NUMPAD3:
        return ApplyKey(7, key, down);
    case WXK_NUMPAD6:
        return ApplyKey(8, key, down);
    case WXK_NUMPAD9:
        return ApplyKey(10, key, down);
    case WXK_NUMPAD1:
        return ApplyKey(11, key, down);
    case WXK_NUMPAD4:
        return ApplyKey(12, key, down);
    case WXK_NUMPAD7:
        return ApplyKey(14, key, down);
    case 'L':
    case 'J':
    case 'K':
        return OnShuttleKey(key, down, modifiers);
    case ',':
    case '.':
        return OnVariSpeedKey(key, down, modifiers);
    default:
        return false;
    }
}

bool CommandCenter::OnMenu(wxCommandEvent& event)
{
    int key;
    switch (event.GetId()) {
    case 6249: key = WXK_NUMPAD0; break;
    case 6251: key = WXK_NUMPAD_ADD; break;
    case 6253: key = WXK_NUMPAD_SUBTRACT; break;
    case 6258: key = WXK_BACK; break;
    case 6259: key = WXK_NUMPAD_DIVIDE; break;
    case 6260: key = WXK_RIGHT; break;
    case 6261: key = WXK_LEFT; break;
    default: return false;
    }
    // An integer of 0 in the event means pressed, anything else released.
    return OnKey(key, event.GetInt() == 0, 0);
}

// The common rule for keys. A press enters the target and remembers the state before it; the
// release of a momentary key goes back to that state. Other releases are only announced.
bool CommandCenter::ApplyKey(int32_t target, int announceKey, bool pressed)
{
    // While recording, only the two stops get through. Other keys count as used, so they do not
    // travel further.
    if (target != kStopCommand && target != kStopReturn && m_state == kRecord)
        return true;
    if (pressed) {
        // Auto-repeat of a held key lands here with the state already reached, so it is announced
        // again but not entered again.
        if (target != m_state) {
            m_savedState = m_state;
            if (!SetState(target))
                return false;
        }
    } else if (IsMomentary(target)) {
        if (target == m_state) {
            // A range or skip play begun before the key returns as plain play.
            SetState(IsPlayingState(m_savedState) ? kPlaying : m_savedState);
            m_savedState = m_secondSavedState;
        } else if (target == m_savedState) {
            m_savedState = m_secondSavedState;
        }
    }
    UpdateNowPlaying(IsPlayingState(m_state));
    NotifyCommand(target, announceKey, pressed);
    return true;
}

bool CommandCenter::OnPlayKey(int key, bool down, int modifiers)
{
    const bool alt = (modifiers & wxMOD_ALT) != 0;
    if (!down && !alt) {
        m_playHeld = false;
        m_recordHeld = false;
        if (m_state == kStopCommand) {
            // The press stopped the transport, so its release is reported as that of the stop key.
            QS_EACH_LISTENER(OnCommand(kStopCommand, WXK_NUMPAD_ADD, false));
            return true;
        }
        return false;
    }
    // Auto-repeat must not toggle between play and stop while the key is down.
    if (m_playHeld || m_playBlocked)
        return false;
    if (!alt)
        m_playHeld = true;

    const bool exactlyShift = modifiers == wxMOD_SHIFT;
    const bool prerollKey = key == 'P' || key == WXK_NUMPAD_DECIMAL;
    if (m_state == kRecord || IsPlayingState(m_state)) {
        if (prerollKey && IsPlayingState(m_state)) {
            // The pre-roll key during play jumps: back to where the play began, or with exactly
            // Shift ahead by the pre-roll time.
            Locate(exactlyShift ? m_position + PreRollTime() : m_playStart);
            return true;
        }
        int32_t target = exactlyShift ? kStopReturn : kStopCommand;
        // The option swaps the two stops, so Shift gives whichever one the plain key does not.
        if (RewindOnStop())
            target = target == kStopReturn ? kStopCommand : kStopReturn;
        return ApplyKey(target, WXK_NUMPAD_ADD, true);
    }

    int32_t target = kPlaying;
    int announceKey = WXK_NUMPAD0;
    const bool shift = (modifiers & wxMOD_SHIFT) != 0;
    if (shift && (modifiers & ~(wxMOD_SHIFT | wxMOD_ALT)) == 0) {
        if (prerollKey) {
            Locate(m_position + PreRollTime());
            announceKey = key;
        } else {
            // Without usable marks the key counts as used but does nothing.
            if (!HasValidRange())
                return true;
            target = alt ? kRange : kRangeSolo;
        }
    } else if (modifiers == (wxMOD_SHIFT | wxMOD_CONTROL)) {
        // Shift with the raw Control key: Shift+Ctrl on this platform.
        if (!HasValidRange())
            return true;
        // A skip has to begin before the marked part to be heard. With a mark in at 10000 and a
        // pre-roll of 3000, it starts from 7000.
        if (m_position >= m_markIn)
            SetPosition(std::max(0, m_markIn - PreRollTime()), false);
        target = kSkip;
    }
    // Backs up by the pre-roll before playing: from 12000 with 3000 it starts at 9000. Without a
    // mark in, which is then -1, this applies at any position.
    if ((prerollKey || key == WXK_NUMPAD_DELETE) && m_position >= m_markIn)
        SetPosition(std::max(0, m_position - PreRollTime()), false);
    return ApplyKey(target, announceKey, true);
}

bool CommandCenter::OnRecordKey(bool down)
{
    if (!down) {
        m_recordHeld = false;
        // Not a momentary state, so this only announces the release and a record goes on.
        return ApplyKey(kStopCommand, WXK_NUMPAD_ADD, false);
    }
    if (m_recordHeld)
        return false;
    m_recordHeld = true;
    EngineRecordCalls& calls = GetEngineRecordCalls();
    if (m_state <= kStopCommand && RecPreroll()) {
        if (!m_engine || !calls.CanRecord(*m_engine))
            return false;
        RecordWithPreroll(-1, false);
        // During the pre-roll the state is already kPlaying, so this only announces it; if the
        // record began at once, ApplyKey returns before doing anything.
        return ApplyKey(kPlaying, WXK_NUMPAD0, true);
    }
    if (m_state == kRecord)
        return false;
    // A pending punch-in refuses the key because the running play will start that record by
    // itself. A take name that is already set bypasses these checks.
    if (m_takeName.IsEmpty() && (!m_engine || !calls.CanRecord(*m_engine) || m_punchIn >= 0)) {
        // CanRecord names what is missing; without an engine nothing else would say it.
        if (!m_engine)
            wxLogError("Failed to start record. The audio device could not be opened.");
        // The refused press is forgotten, so that the next one is taken even if no release
        // arrives.
        m_recordHeld = false;
        return true;
    }
    if (m_state != kStopped && m_state != kStopCommand)
        Stop();
    m_savedState = 0;
    return ApplyKey(kRecord, WXK_NUMPAD_SUBTRACT, true);
}

// L winds forward and J backward while held, at engine speed 2, or 1 with exactly Shift. K held
// with them raises the speed to 4, and on its own it moves nothing.
bool CommandCenter::OnShuttleKey(int key, bool down, int modifiers)
{
    const bool exactlyShift = modifiers == wxMOD_SHIFT;
    if (key == 'K') {
        if (down) {
            if (m_shuttleHeld)
                return true;
            m_shuttleHeld = true;
            if (m_state == 8)
                return ApplyKey(10, key, true);
            if (m_state == 12)
                return ApplyKey(14, key, true);
            return true;
        }
        if (!m_shuttleHeld)
            return false;
        m_shuttleHeld = false;
        if (m_state == 10 || m_state == 14)
            return ApplyKey(m_state, key, false);
        return true;
    }

    int32_t target;
    if (key == 'L') {
        if (modifiers & wxMOD_CONTROL)
            return false;
        // The state in effect wins over the modifiers, so that the release still matches when
        // Shift or K changed while the key was down.
        if (m_state == 7 || m_state == 8)
            target = m_state;
        else
            target = exactlyShift ? 7 : m_shuttleHeld ? 10 : 8;
        // Letting go must not fall back into another forward wind left over from K or Shift. J
        // does the same for its direction.
        if (!down && (m_savedState == 7 || m_savedState == 8 || m_savedState == 10))
            m_savedState = 0;
    } else {
        if (m_state == 11 || m_state == 12)
            target = m_state;
        else
            target = exactlyShift ? 11 : m_shuttleHeld ? 14 : 12;
        if (!down && (m_savedState == 11 || m_savedState == 12 || m_savedState == 14))
            m_savedState = 0;
    }
    return ApplyKey(target, key, down);
}

bool CommandCenter::OnVariSpeedKey(int key, bool down, int modifiers)
{
    if (!down) {
        if (key == '.')
            m_variSpeedKeyHeld = false;
        QS_EACH_LISTENER(OnCommand(kVariSpeedCommand, key, false));
        return false;
    }
    const bool exactlyShift = modifiers == wxMOD_SHIFT;
    if (exactlyShift) {
        // Factors in tenths, as they are stored.
        const double step = key == '.' ? 0.1 : -0.1;
        // Rounding to tenths keeps repeated steps from drifting, so factors compare equal and
        // store exactly: 1.2 plus 0.1 gives 1.3, and at 3.0 a further step stays at 3.0.
        const double factor = std::clamp(std::round((m_variSpeedFactor + step) * 10.0) / 10.0, 0.3, 3.0);
        // Changing the factor during play also switches varispeed on; at rest it only sets the
        // factor for later.
        SetVariSpeed(IsPlayingState(m_state) ? true : m_variSpeed, factor);
        QS_EACH_LISTENER(OnCommand(kVariSpeedCommand, key, true));
        return true;
    }
    // Without Shift only the full stop key acts, alone or with Ctrl, and toggles varispeed once
    // per press.
    if (key == ',' || (modifiers != 0 && modifiers != wxMOD_CONTROL))
        return false;
    if (m_variSpeedKeyHeld)
        return true;
    m_variSpeedKeyHeld = true;
    SetVariSpeed(!m_variSpeed, m_variSpeedFactor);
    return true;
}
