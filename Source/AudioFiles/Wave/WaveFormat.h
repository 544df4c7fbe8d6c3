// WaveFormat: a sample format as a WAV "fmt " chunk describes it, laid out byte for byte like
// the chunk's body (little-endian). The export formats fill one and hand it to the writers; the
// export path keeps its flags in the last field (0x100 16-bit, 0x200 24-bit, 0x1000 bext, ...).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct WaveFormat {
    uint16_t formatTag = 0; // 1 PCM, 3 IEEE float, 6 A-law, 7 mu-law, 0x50 MPEG
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;

    // Zeroes the record and sets the tag with its usual defaults (PCM: mono 44.1 kHz 16-bit).
    void SetFormatTag(uint16_t tag);
    // The tag field only.
    void SetTag(uint16_t tag) { formatTag = tag; }
    void SetChannels(uint16_t count) { channels = count; }
    void SetSampleRate(uint32_t rate) { samplesPerSec = rate; }
    // Block align from the channels, and for PCM the bytes per second from the current rate:
    // set the channels and the rate first.
    void SetBitsPerSample(uint16_t bits);
    void SetBitRate(uint32_t bitsPerSecond) { avgBytesPerSec = bitsPerSecond / 8; }
};
#pragma pack(pop)

static_assert(sizeof(WaveFormat) == 18, "WaveFormat must match the fmt chunk layout");
