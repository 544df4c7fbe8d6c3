// The broadcast-wave extension chunk ("bext", version 1, and version 2 with loudness values):
// its body is read into a file's metadata element and filled from one and a WaveFormat. The
// WAV chunk reader and writer and the MPEG-in-WAV writer call these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace N {
class Element;
}
struct WaveFormat;

// The loudness keys in the order of their fields at 412 + 2n.
extern const char* const kBextLoudnessKeys[5];

constexpr size_t kBextMinimumSize = 602;

// The sample rate that converts the time reference to milliseconds; 0 means unknown. The
// caller sets it to the file's rate before ReadBextChunk. It is kept per thread, because files
// are opened on several threads at once.
uint32_t& BextSampleRate();

// True when at least one value was stored. A body shorter than 602 bytes is not read.
bool ReadBextChunk(const uint8_t* body, size_t size, N::Element* metaData);
// True when the body is at least 602 bytes (then filled); the caller hands over a zeroed body.
bool WriteBextChunk(uint8_t* body, size_t size, N::Element* metaData, const WaveFormat& format);
