// Feeds arbitrary bytes to the reader of the audio device settings (AudioDevices.xml); what it
// read is written out and must read back to the same text.
#include "Engine/Devices/AudioDevices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioDevices devices("/nonexistent/AudioDevices.xml");
    if (!devices.ReadSettings(reinterpret_cast<const char*>(data), size))
        return 0;
    AudioDevices* stored = devices.GetStored();
    for (size_t i = 0; i < stored->GetCount(); ++i) {
        const AudioDevices::DeviceRecord& record = *stored->GetRecord(i);
        if (record.outs < 0 || record.outs > 64 || record.ins < 0 || record.ins > 64 || record.outSel < 0
            || record.inSel < 0)
            abort();
    }
    const UString written = devices.WriteSettings();
    AudioDevices again("/nonexistent/AudioDevices.xml");
    if (!again.ReadSettings(written.c_str(), written.Length()))
        abort();
    if (again.WriteSettings() != written)
        abort();
    return 0;
}
