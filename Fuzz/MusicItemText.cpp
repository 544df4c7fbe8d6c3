// The search for a music-app item's location and name in clipboard text, over any bytes: it
// must read only the text it is given and return what it found without a sanitizer report.
#include "TrackView/Import/MusicItemText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UString location, name;
    if (MusicItemText::Find(std::string_view(reinterpret_cast<const char*>(data), size), location, name))
        if (location.Length() > size)
            __builtin_trap();
    if (name.Length() > size)
        __builtin_trap();
    return 0;
}
