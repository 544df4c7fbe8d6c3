// Feeds arbitrary track input names (they come from session files) to the parser, the header
// label and the name comparison, over a fixed set of input devices with and without channel
// names. The first line of the input is the name, the rest the name compared with it.
#include "Engine/Devices/AudioDevices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

AudioDevices& Devices()
{
    static AudioDevices* devices = [] {
        auto* d = new AudioDevices("/nonexistent/AudioDevices.xml");
        UStringArray two, fourteen;
        two.Add("Left");
        two.Add("Right");
        for (int i = 1; i <= 14; ++i)
            fourteen.Add(UString::Format("Mic %d", i));
        d->AddDevice(0, "Dev", 2, 2, 48000);
        d->AddDevice(1, "Mono", 2, 1, 48000);
        d->AddDevice(2, "Named (hw:2,0)", 2, 2, 48000, &two);
        d->AddDevice(3, "RODECaster Pro II", 2, 14, 48000, &fourteen);
        d->AddDevice(4, "Big One USB", 2 | 0x20, 64, 48000);
        d->AddDevice(5, "ZOOM L-8", 2, 12, 48000);
        d->AddDevice(6, "Short", 2, 3, 48000, &two); // fewer names than inputs
        return d;
    }();
    return *devices;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t line = text.find('\n');
    const UString name(text.data(), line == std::string::npos ? text.size() : line);
    const UString other = line == std::string::npos ? UString() : UString(text.data() + line + 1, text.size() - line - 1);
    AudioDevices& devices = Devices();
    int kind = 0, pair = 0;
    if (AudioDevices::DeviceRecord* record = devices.ParseInputName(name, kind, pair))
        if (kind < 1 || kind > 3 || pair < 0 || 2 * pair >= record->ins)
            abort();
    devices.GetInputChannel(name, kind, pair);
    bool hasDevice = false;
    (void)devices.GetInputLabel(name, hasDevice).Length();
    (void)devices.GetInputLabel(other, hasDevice).Length();
    (void)devices.InputNamesMatch(name, other);
    (void)AudioDevices::JoinChannelNames(name, other).Length();
    (void)AudioDevices::GetDisplayName(name).Length();
    return 0;
}
