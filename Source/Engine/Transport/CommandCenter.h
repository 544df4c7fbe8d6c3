// CommandCenter: the one transport of the program. Every transport input ends here; the hub
// keeps the transport state and the play position in milliseconds and drives the audio engine.
// The main frame holds the one hub; its construction makes it reachable through Get and
// installs the session's transport hooks. Everything here runs on the UI thread.
//
// So far the hub holds its position and state and answers the session's reset; the keys, the
// listeners, the timer and the engine come with the transport.
#pragma once

#include <cstdint>

class CommandCenter {
public:
    // Transport states used so far.
    enum : int32_t {
        kStopped = 0,
        kStopCommand = 2, // stopped by a stop command
        kPlaying = 32,
    };

    CommandCenter();
    ~CommandCenter();
    CommandCenter(const CommandCenter&) = delete;
    CommandCenter& operator=(const CommandCenter&) = delete;

    // The hub, or null before its construction and after its destruction.
    static CommandCenter* Get();

    int32_t GetPosition() const { return m_position; }
    // Moves the transport position; never below 0.
    void SetPosition(int32_t ms, bool snap);
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state);
    bool IsVariSpeed() const { return m_variSpeed; }
    double GetVariSpeedFactor() const { return m_variSpeedFactor; }
    void SetVariSpeed(bool on, double factor);
    // Set while recording, the transport stops when the recording ends (a profiling task keeps
    // it set while it renders a track).
    bool IsStopAfterRecord() const { return m_stopAfterRecord; }
    void SetStopAfterRecord(bool on) { m_stopAfterRecord = on; }

    // Stops the transport after the session was emptied or refilled; with keep, plain play goes
    // on. Without keep the position returns to 0.
    void Reset(bool keep);

private:
    // The position comes first: the session file reads it as the hub's first field.
    int32_t m_position = 0;
    int32_t m_playStart = 0;
    int32_t m_state = kStopped;
    bool m_variSpeed = false;
    double m_variSpeedFactor = 1.5;
    bool m_stopAfterRecord = false;
};
