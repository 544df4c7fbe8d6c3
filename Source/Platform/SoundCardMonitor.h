// Device-list notices: a libudev monitor of the "sound" subsystem that reports each sound card
// added or removed, and NotifyAudioDeviceChange, which hands such notices to the main window.
#pragma once

#include "Foundation/Events/ProgramEvents.h"

#include <functional>
#include <memory>

// From any thread: queues AudioDeviceChangedEvent with the value (0 the default output or the
// rate changed, 1 the device list changed) to the top window, on the UI thread.
void NotifyAudioDeviceChange(int value);

class SoundCardMonitor {
public:
    // notify receives 1 for every card added or removed, on the monitor's own thread.
    explicit SoundCardMonitor(std::function<void(int)> notify = NotifyAudioDeviceChange);
    ~SoundCardMonitor();
    SoundCardMonitor(const SoundCardMonitor&) = delete;
    SoundCardMonitor& operator=(const SoundCardMonitor&) = delete;

    // Starts watching; false when udev cannot be reached.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_state != nullptr; }

    // Whether a udev event of the sound subsystem is a card coming or going ("add" or "remove"
    // of a device named cardN).
    static bool IsCardEvent(const char* action, const char* sysname);

private:
    struct State;
    std::function<void(int)> m_notify;
    std::shared_ptr<State> m_state;
};
