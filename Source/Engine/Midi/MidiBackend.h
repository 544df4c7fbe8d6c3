// MIDI::Backend: everything the MIDI devices ask of the system's MIDI service, in one small
// interface. The program's backend is the ALSA sequencer (AlsaMidiBackend); tests install one
// that captures what is sent and injects what is received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace MIDI {

class Backend {
public:
    // Bytes of one received event (a whole MIDI message as the service decoded it) and the low
    // 32 bits of its time; called on the backend's receive thread.
    using InputCallback = std::function<void(const uint8_t* bytes, size_t length, uint32_t time)>;

    virtual ~Backend() = default;

    // Opens the client under the name; setupChanged is called (on the receive thread) for every
    // change of the system's MIDI set-up. False when the service is not there.
    virtual bool Open(const char* clientName, std::function<void()> setupChanged) = 0;
    // The names of the endpoints that can be read from (sources) or written to (destinations),
    // in catalogue order; the index in the list is the endpoint's "ID".
    virtual std::vector<std::string> ListEndpoints(bool destinations) = 0;
    // Connects to a source or destination by its index; a handle of 0 or more, or -1.
    virtual int OpenInput(int index, InputCallback callback) = 0;
    virtual int OpenOutput(int index) = 0;
    // Disconnects; once it returns, the handle's callback is not running and is never called
    // again. Never called from inside a callback.
    virtual void Close(int handle) = 0;
    // Sends one whole message (short or SysEx) to an output; callable from any thread.
    virtual bool Send(int handle, const uint8_t* bytes, size_t length) = 0;
};

} // namespace MIDI
