// MIDI::Devices: the program's MIDI client and its catalogue of endpoints; MIDI::Device: one
// opened endpoint, an input or an output, through which the control surfaces send short
// messages and SysEx and receive three-byte messages. Everything reaches the system through a
// MIDI::Backend (the ALSA sequencer unless a test installs another).
//
// The catalogue belongs to the UI thread: it is filled when it is made and again after every
// set-up change, and the first change of the process's catalogue queues MidiSetupChangedEvent
// to the top window. Receivers run on the backend's receive thread.
#pragma once

#include "Engine/Midi/MidiBackend.h"
#include "ObjectModel/Elements/Collection.h"

#include <wx/event.h>

#include "Foundation/Events/ProgramEvents.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace MIDI {

// Queues work for the UI thread from any thread (dropped when there is no application).
void PostToUiThread(std::function<void()> work);

class Device;

class Devices {
public:
    virtual ~Devices();
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;

    // The catalogue, made with the ALSA sequencer backend on first call.
    static Devices* Get();
    // Replaces the catalogue by one over the given backend (tests); the old one goes.
    static Devices* Install(std::unique_ptr<Backend> backend);
    // Deletes the catalogue.
    static void Destroy();

    // Catalogue entries: elements with the endpoint's name and its "ID".
    N::Collection* GetInputs() const { return m_inputs; }
    N::Collection* GetOutputs() const { return m_outputs; }
    // A new device (one reference for the caller) opened on the entry of that name, or null when
    // the catalogue has none. A device that fails to open is still returned, closed.
    Device* FindInput(const UString& name);
    Device* FindOutput(const UString& name);
    // Reads the endpoint lists again.
    void Refresh();
    // Whether the set-up change event was posted (once per catalogue).
    bool IsSetupChangePosted() const { return m_shared->posted.load(); }

    const std::shared_ptr<Backend>& GetBackend() const { return m_backend; }

private:
    // What the backend's notices reach: devices may keep the backend (and its thread) alive
    // after the catalogue went, and queued refreshes then find it gone.
    struct Shared {
        std::atomic<Devices*> devices { nullptr };
        std::atomic<bool> posted { false };
    };

    explicit Devices(std::unique_ptr<Backend> backend);
    static void OnSetupChanged(const std::shared_ptr<Shared>& shared);
    Device* Open(N::Collection* entries, const UString& name, bool output);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Backend> m_backend;
    N::Collection* m_inputs;
    N::Collection* m_outputs;
};

class Device : public N::Element {
public:
    // A received three-byte message (low byte first) and the low 32 bits of its time.
    using Receiver = std::function<void(uint32_t message, uint32_t time)>;

    Device(std::shared_ptr<Backend> backend, int index, bool output);
    ~Device() override;

    int GetIndex() const { return m_index; }
    bool IsOutput() const { return m_output; }
    // Whether the endpoint was found and connected.
    bool IsOpen() const { return m_handle >= 0; }

    // Sets (or with an empty function clears) what received messages are handed to.
    void SetReceiver(Receiver receiver);
    // Sends the message packed low byte first: status, data 1, data 2 (channel pressure and
    // program changes carry one data byte).
    void Send(uint32_t packed);
    void SendShort(int channel, int status, int data1, int data2);
    // A complete SysEx message (F0 ... F7); longer than 32 bytes is refused.
    bool SendSysEx(const uint8_t* bytes, size_t length);

    static constexpr size_t kMaxSysEx = 32;

private:
    void OnInput(const uint8_t* bytes, size_t length, uint32_t time);

    std::shared_ptr<Backend> m_backend;
    int m_index;
    bool m_output;
    int m_handle = -1;
    std::mutex m_receiverLock;
    Receiver m_receiver;
};

} // namespace MIDI
