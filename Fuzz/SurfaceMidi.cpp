// Feeds received MIDI messages to a control surface of each kind, as the MIDI receive thread
// does. The first byte picks the kind (its value modulo 4: punch light, HUI, MMC, MCU); every
// following three bytes are one message. Each surface is connected to an output that takes
// whatever it sends back (lamps), so the echo paths run too. What the surfaces queue for the UI
// thread runs after each input (bank changes; there is no host and no window to receive the
// rest).
#include "Engine/Midi/ControlSurface.h"
#include "Engine/Midi/MidiDevices.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class SinkBackend : public MIDI::Backend {
public:
    bool Open(const char*, std::function<void()>) override { return true; }
    std::vector<std::string> ListEndpoints(bool) override { return { "Surface" }; }
    int OpenInput(int, InputCallback) override { return 0; }
    int OpenOutput(int) override { return 1; }
    void Close(int) override { }
    bool Send(int, const uint8_t* bytes, size_t length) override { return bytes && length; }
};

const char* const kTypes[4] = { "PunchLightController", "HUIController", "MMCController", "MCUController" };

} // namespace

// The session that the surfaces read needs an application object for the preferences' folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer wx;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (MIDI::Devices::Install(std::make_unique<SinkBackend>()), true);
    (void)installed;
    if (size < 1)
        return 0;
    wxLogNull quiet;
    auto* surface = static_cast<MIDI::ControlSurface*>(N::PropertyType::CreateByName(kTypes[data[0] % 4]));
    const N::Property name("Surface");
    surface->SetValue("Input", &name);
    surface->SetValue("Output", &name);
    surface->Connect();
    for (size_t i = 1; i + 3 <= size; i += 3)
        surface->OnMidi(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16);
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ProcessPendingEvents();
    surface->Release();
    return 0;
}
