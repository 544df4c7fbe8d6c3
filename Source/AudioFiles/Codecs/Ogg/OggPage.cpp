/*
 * Checks the framing and checksum of an Ogg page held in memory. Measure derives both sizes from
 * the lacing values, and HasValidCrc reads as far as those sizes say, so call it after Measure has
 * returned true.
 */
#include "AudioFiles/Codecs/Ogg/OggPage.h"

#include <array>
#include <cstring>

namespace OggPage {

namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t i = 0; i < 256; ++i) {
        // The byte enters at the top because the CRC is not reflected; entry 1 ends as 0x04C11DB7.
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

uint32_t Crc(const uint8_t* bytes, size_t size, uint32_t crc)
{
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ kTable[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

bool Measure(const uint8_t* bytes, size_t size, size_t* headerSize, size_t* bodySize)
{
    if (size < kHeaderSize || std::memcmp(bytes, "OggS", 4) != 0 || bytes[4] != 0)
        return false;
    const size_t lacing = bytes[26];
    // size is at least kHeaderSize here, so the subtraction cannot wrap.
    if (size - kHeaderSize < lacing)
        return false;
    size_t body = 0;
    for (size_t i = 0; i < lacing; ++i)
        body += bytes[kHeaderSize + i];
    if (size - kHeaderSize - lacing < body)
        return false;
    *headerSize = kHeaderSize + lacing;
    *bodySize = body;
    return true;
}

bool HasValidCrc(const uint8_t* bytes, size_t headerSize, size_t bodySize)
{
    // The stored CRC covers the page with its own field zeroed, so four zero bytes replace bytes
    // 22 to 25.
    static const uint8_t zero[4] = {};
    uint32_t crc = Crc(bytes, 22);
    crc = Crc(zero, 4, crc);
    crc = Crc(bytes + 26, headerSize - 26, crc);
    crc = Crc(bytes + headerSize, bodySize, crc);
    return crc == Le32(bytes + 22);
}

} // namespace OggPage
