// Feeds arbitrary bytes to the Layer II frame reader as a stream: each position is offered to a
// stereo and a mono decoder, which either decode the frame found there or give 0 (then the
// reader moves on by one byte); the length-only form with no output is asked as well.
#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"
#include "AudioFiles/Wave/WaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<int16_t> out(1152 * 2);
    WaveFormat mono;
    mono.channels = 1;
    MP2Decoder decoders[2] = {MP2Decoder(nullptr), MP2Decoder(&mono)};
    for (MP2Decoder& decoder : decoders) {
        for (size_t at = 0; at < size;) {
            const uint64_t length = decoder.Process(data + at, size - at, nullptr, 0);
            const uint64_t used = decoder.Process(data + at, size - at, out.data(), out.size());
            if (used != 0 && used != length)
                __builtin_trap();
            at += used ? size_t(used) : 1;
        }
    }
    return 0;
}
