// The Ogg page layer: the page header layout and the Ogg CRC-32 (polynomial 0x04C11DB7, not
// reflected, initial value 0, no final inversion), table driven.
#pragma once

#include <cstddef>
#include <cstdint>

namespace OggPage {

constexpr size_t kHeaderSize = 27; // before the lacing values
constexpr size_t kMaxHeaderSize = 27 + 255;
constexpr uint32_t kSerial = 0xF00D;
constexpr uint8_t kContinued = 1;
constexpr uint8_t kFirst = 2;
constexpr uint8_t kLast = 4;

// The CRC of bytes, continuing from crc.
uint32_t Crc(const uint8_t* bytes, size_t size, uint32_t crc = 0);

inline uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }
inline void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void PutLe64(uint8_t* p, uint64_t v)
{
    PutLe32(p, uint32_t(v));
    PutLe32(p + 4, uint32_t(v >> 32));
}

// A page at bytes (size bytes available): the header's and the body's sizes when the header
// starts with "OggS" (version 0) and the whole page is there; false otherwise.
bool Measure(const uint8_t* bytes, size_t size, size_t* headerSize, size_t* bodySize);
// Whether the page of the given sizes carries a correct CRC.
bool HasValidCrc(const uint8_t* bytes, size_t headerSize, size_t bodySize);

} // namespace OggPage
