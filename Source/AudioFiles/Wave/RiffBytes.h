// Little-endian fields and chunk identifiers of RIFF files.
#pragma once

#include <cstdint>
#include <cstring>

namespace RiffBytes {

// The first character goes into the lowest byte, so the result equals Le32 of the same four bytes
// in a file: "RIFF" gives 0x46464952. The array of five admits only literals of four characters
// plus the terminator.
constexpr uint32_t FourCC(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16
        | uint32_t(uint8_t(id[3])) << 24;
}

constexpr uint32_t kRIFF = FourCC("RIFF");
constexpr uint32_t kRF64 = FourCC("RF64");
constexpr uint32_t kWAVE = FourCC("WAVE");
// The trailing space is part of the identifier.
constexpr uint32_t kFmt = FourCC("fmt ");
constexpr uint32_t kData = FourCC("data");
constexpr uint32_t kDs64 = FourCC("ds64");
constexpr uint32_t kJunk = FourCC("JUNK");
constexpr uint32_t kBext = FourCC("bext");
constexpr uint32_t kCart = FourCC("cart");
constexpr uint32_t kScot = FourCC("scot");

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
    // shift into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void Put64(uint8_t* p, uint64_t v)
{
    // Low half first, matching Le64.
    Put32(p, uint32_t(v));
    Put32(p + 4, uint32_t(v >> 32));
}

} // namespace RiffBytes
