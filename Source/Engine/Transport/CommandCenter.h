// CommandCenter: the one transport of the program. Every transport input ends here (keys of the
// main frame and the track view, the transport menu, the transport view's buttons, media keys
// and control surfaces); the hub keeps the transport state and the play position in
// milliseconds, drives the audio engine, which it creates on first use and owns, and tells every
// registered Listener what happened. It also keeps the marks, the punch-in point, varispeed, the
// record mode and the armed track.
//
// The main frame holds the one hub; its construction makes it reachable through Get and
// installs the session's transport hooks. Everything here runs on the UI thread.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/list.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>

class AudioEngine;
class wxCommandEvent;

class CommandCenter {
public:
    // Transport states. Every state with the bit 32 counts as playing; 0 and 2 as stopped.
    enum : int32_t {
        kStopped = 0,
        kStopCommand = 2,   // stopped by a stop command: punch-in and stop-at are cleared
        kStopReturn = 3,    // locates to the play start and becomes 2
        kCueForward = 4,    // the hub moves the position itself while the key is held
        kCueBackward = 5,
        kScrub = 6,         // the engine plays toward the scrub target
        kWindForward1 = 7,  // 7 to 10: wind forward at engine speed 1 to 4
        kWindForward4 = 10,
        kWindBackward1 = 11, // 11 to 14: wind backward at engine speed -1 to -4
        kWindBackward4 = 14,
        kRecord = 15,
        kGoToStart = 16,    // locates to the start target and becomes 0
        kGoToEnd = 17,      // locates to min(end limit, session length) and becomes 0
        kPlaying = 32,
        kRangeSolo = 0x120, // plays mark-in to mark-out; listeners solo the selected tracks
        kRange = 0x1A0,     // range play without solo
        kSkip = 0x220,      // plays on from the position, jumping over the marked range, with solo
        kPlayingBit = 32,
    };
    // The command code of the varispeed step keys.
    static constexpr int32_t kVariSpeedCommand = 1;
    static constexpr int32_t kNoStopAt = 86400000;
    static constexpr int32_t kTimerMs = 25;

    // The transport listener interface. A listener registers in its constructor and unregisters
    // in its destructor (while the hub still exists); the hub must exist before the first one.
    // Notifications reach the listeners in registration order.
    class Listener {
    public:
        // A command started (flag true) or ended; code is a transport state or 1 for a varispeed
        // step, key the wx key code that caused it or 0.
        virtual void OnCommand(int code, int key, bool flag);
        // Every published position.
        virtual void OnTime(int ms);
        // Not called by the hub; the track view overrides it.
        virtual void OnTimeOrigin(int originMs, int endMs);
        // Every other timer tick (every 50 ms).
        virtual void OnTimer();
        // A mark was set (ms -1: removed); flag and extra come from the caller of SetMarkPoint.
        virtual void OnMarkPoint(int ms, bool isOut, bool flag, int extra);
        // Never called; no listener overrides it.
        virtual void OnReserved();
        // Entering record: channels 2 for stereo, else 1; track the armed track or -1; the take
        // name is in and out. False stops the asking of further listeners.
        virtual bool OnRecordPrepare(int ms, int channels, int track, UString* takeName);
        // After leaving record, with the position; Locate works inside it.
        virtual void OnRecordDone(int ms);
        virtual void OnSoloPlay(bool on);
        // On the first listener tick after a successful ArmTrack.
        virtual void OnInputArmed();
        virtual void OnVariSpeed(bool on, double factor);
        // Whether a track is record-armed; the progress dialog reports false when it goes.
        virtual void OnRecordArm(bool armed);

    protected:
        Listener();
        // Not virtual: listeners are never deleted through this interface.
        ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;
    };
    WX_DECLARE_LIST(Listener, ListenerList);

    // The 25 ms transport timer; its notification runs OnTimer.
    class Timer : public wxTimer {
    public:
        explicit Timer(CommandCenter* hub) : m_hub(hub) { }
        void Notify() override;

    private:
        CommandCenter* m_hub;
    };

    CommandCenter();
    ~CommandCenter();
    CommandCenter(const CommandCenter&) = delete;
    CommandCenter& operator=(const CommandCenter&) = delete;

    // The hub, or null before its construction and after its destruction.
    static CommandCenter* Get();

    // Keys (wx key codes with wx modifier flags) and transport menu commands; true when handled.
    bool OnKey(int key, bool down, int modifiers);
    bool OnMenu(wxCommandEvent& event);

    // The state machine; false when a play or record could not start.
    bool SetState(int32_t state);
    // Publishes a position; false when called again from inside itself.
    bool SetPosition(int32_t ms, bool snap);
    // Moves the position, restarting a running playback there; false while recording.
    bool Locate(int32_t ms);
    // Announces and stops.
    void Stop();
    // Plays from a position; negative arguments leave the value unchanged.
    bool PlayFrom(int32_t ms, int32_t stopAt, int32_t punchIn);
    bool RecordWithPreroll(int32_t prerollMs, bool fromMarkIn);
    // False when nothing changed.
    bool SetMarkPoint(int32_t ms, bool isOut, bool flag, int32_t extra);
    void Scrub(int32_t ms);
    bool ArmTrack(int32_t track, bool arm);
    // False when nothing changed or refused.
    bool SetVariSpeed(bool on, double factor);
    void SetRecMode(int32_t mode);
    // Stops the transport after the session was emptied or refilled; with keep, plain play goes
    // on. Without keep the position returns to 0.
    void Reset(bool keep);
    // Creates the engine when none exists and restarts its device stream; always true.
    bool OpenAudio(const wxString& device, bool removed);
    // The engine, made without opening a device when none exists yet: offline work (an export)
    // needs no sound card.
    AudioEngine* EnsureEngine();
    // Announces a command to every listener (codes 4, 5 and 7 to 14 report their cue key).
    void NotifyCommand(int code, int key, bool flag);
    void NotifySoloPlay(bool on);
    // Tells every listener OnRecordArm.
    void NotifyRecordArm(bool armed);
    // Refuses the play keys; set during plain play it stops.
    void SetPlayBlocked(bool on);
    bool GetPlayBlocked() const { return m_playBlocked; }
    // The analysis tasks' name for the play block: set while the transport plays, it stops.
    void SetStopAfterRecord(bool on) { SetPlayBlocked(on); }
    bool GetStopAfterRecord() const { return m_playBlocked; }

    // "LoopPlay" and "RecPreroll"; the setters return whether the flag changed and then tell
    // every listener OnCommand(32, 0, true) or OnCommand(15, 0, true).
    bool GetLoopPlay() const;
    bool SetLoopPlay(bool on);
    bool GetRecPreroll() const;
    bool SetRecPreroll(bool on);

    // The track inputs, through the engine (0.0, -1.0 and false without one).
    double GetInputGain(int track);
    double SetInputGain(int track, double gain);
    bool IsInputAvailable(int track);
    bool SetTrackInput(int track, bool on);

    // Starts the timer (25 ms, repeating) unless it runs; does nothing on other threads than the
    // main thread.
    void StartTimer();
    // One timer step: listener ticks alternate with position ticks.
    void OnTimer();

    // Fields that the views, the control surfaces and the options dialog read.
    int32_t GetPosition() const { return m_position; }
    int32_t GetPlayStart() const { return m_playStart; }
    int32_t GetSessionLength() const { return m_sessionLength; }
    int32_t GetMarkIn() const { return m_markIn; }
    int32_t GetMarkOut() const { return m_markOut; }
    int32_t GetPunchIn() const { return m_punchIn; }
    int32_t GetStopAt() const { return m_stopAt; }
    int32_t GetStartTarget() const { return m_startTarget; }
    int32_t GetEndLimit() const { return m_endLimit; }
    int32_t GetCueStep() const { return m_cueStep; }
    // The track view's resolution: milliseconds per pixel (the cue step) and the frame duration
    // of its video strip in milliseconds (the grid positions snap to).
    void SetViewResolution(int32_t msPerPixel, float frameDuration)
    {
        m_cueStep = msPerPixel;
        m_grid = frameDuration;
    }
    float GetGrid() const { return m_grid; }
    int32_t GetState() const { return m_state; }
    int32_t GetSavedState() const { return m_savedState; }
    int32_t GetSecondSavedState() const { return m_secondSavedState; }
    bool IsArmed() const { return m_armed; }
    bool IsRecordFinished() const { return m_recordFinished; }
    int32_t GetRecMode() const { return m_recordMode; }
    int32_t GetArmedTrack() const { return m_armedTrack; }
    bool IsVariSpeed() const { return m_variSpeed; }
    double GetVariSpeedFactor() const { return m_variSpeedFactor; }
    const UString& GetTakeName() const { return m_takeName; }
    const ListenerList& GetListeners() const { return m_listeners; }
    bool IsTimerRunning() const { return m_timer.IsRunning(); }
    AudioEngine* GetEngine() const { return m_engine.get(); }

    static bool IsPlayingState(int32_t state) { return (state & kPlayingBit) != 0; }
    static bool IsWindState(int32_t state) { return state >= kWindForward1 && state <= kWindBackward4; }
    static bool IsCueState(int32_t state) { return state == kCueForward || state == kCueBackward; }

private:
    friend class Listener;

    // One key through the state machine: the common rule of every transport key.
    bool ApplyKey(int32_t target, int announceKey, bool pressed);
    bool OnPlayKey(int key, bool down, int modifiers);
    bool OnRecordKey(bool down);
    bool OnVariSpeedKey(int key, bool down, int modifiers);
    bool OnShuttleKey(int key, bool down, int modifiers);
    // Plays from the position as plain play does when it starts; false when the engine fails.
    bool StartPlayback();
    bool EnterRecord(int32_t oldState);
    void LeaveState(int32_t oldState, int32_t newState);
    void ListenerTick();
    void PositionTick();
    bool HasValidRange() const { return m_markIn >= 0 && m_markOut > m_markIn; }
    int32_t ReadSessionLength() const;

    // The position comes first: it is the hub's first field, as the session file takes it.
    int32_t m_position = 0;
    int32_t m_playStart = 0;
    int32_t m_lastPolled = 0;
    int32_t m_sessionLength = 0;
    int32_t m_markIn = -1;
    int32_t m_markOut = -1;
    int32_t m_punchIn = -1;
    int32_t m_stopAt = kNoStopAt;
    int32_t m_startTarget = 0;
    int32_t m_endLimit = 2147483647;
    int32_t m_cueStep = 200;
    int32_t m_cueTicks = 0;
    float m_grid = 25.0f;
    int32_t m_state = kStopped;
    int32_t m_savedState = 0;
    int32_t m_secondSavedState = 0;
    bool m_armed = false;
    bool m_recordFinished = false;
    bool m_playHeld = false;
    bool m_recordHeld = false;
    bool m_playBlocked = false;
    bool m_tickPhase = false;
    bool m_shuttleHeld = false;
    int32_t m_recordMode = -1;
    int32_t m_armedTrack = -1;
    bool m_variSpeed = false;
    bool m_variSpeedKeyHeld = false;
    double m_variSpeedFactor = 1.5;
    UString m_takeName;
    ListenerList m_listeners;
    Timer m_timer { this };
    std::unique_ptr<AudioEngine> m_engine;
};
