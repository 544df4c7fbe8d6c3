#include "Foundation/Files/BmpStructure.h"

#include <cstdint>

namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t kMaxSide = 32767;

// Walks an RLE8 (bits 8) or RLE4 (bits 4) code stream from at: every run and absolute block
// stays inside the picture's width and height and the stream ends with end-of-bitmap inside
// the bytes.
bool IsSoundRle(const uint8_t* p, size_t n, size_t at, uint32_t width, uint32_t height, int bits)
{
    uint64_t x = 0;
    uint64_t y = 0;
    while (at + 2 <= n) {
        const uint32_t count = p[at];
        const uint32_t value = p[at + 1];
        at += 2;
        if (count > 0) {
            if (y >= height || x + count > width)
                return false;
            x += count;
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            if (at + 2 > n)
                return false;
            x += p[at];
            y += p[at + 1];
            at += 2;
            if (x > width || y > height)
                return false;
        } else { // absolute block of value pixels, padded to 16 bits
            if (y >= height || x + value > width)
                return false;
            size_t bytes = bits == 8 ? value : (value + 1) / 2;
            bytes += bytes & 1;
            if (bytes > n - at)
                return false;
            at += bytes;
            x += value;
        }
    }
    return false;
}

} // namespace

bool IsBmpSignature(const uint8_t* bytes, size_t length)
{
    return bytes && length >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

bool IsSoundBmp(const uint8_t* p, size_t n)
{
    if (!IsBmpSignature(p, n) || n < 18)
        return false;
    const uint32_t offset = Le32(p + 10);
    const uint32_t header = Le32(p + 14);
    const bool core = header == 12;
    if (!core && header != 40 && header != 52 && header != 56 && header != 64 && header != 108
        && header != 124)
        return false;
    if (n - 14 < header)
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t planes = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t colours = 0;
    bool topDown = false;
    if (core) {
        width = Le16(p + 18);
        height = Le16(p + 20);
        planes = Le16(p + 22);
        bits = Le16(p + 24);
    } else {
        const int32_t w = int32_t(Le32(p + 18));
        const int32_t h = int32_t(Le32(p + 22));
        if (w <= 0 || h == 0 || h == INT32_MIN)
            return false;
        width = uint32_t(w);
        topDown = h < 0;
        height = topDown ? uint32_t(-h) : uint32_t(h);
        planes = Le16(p + 26);
        bits = Le16(p + 28);
        compression = Le32(p + 30);
        colours = Le32(p + 46);
    }
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || planes != 1)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (core && (bits == 16 || bits == 32))
        return false;
    const bool rle = compression == 1 || compression == 2;
    if (compression == 1 && bits != 8)
        return false;
    if (compression == 2 && bits != 4)
        return false;
    if (compression == 3 && bits != 16 && bits != 32)
        return false;
    // OS/2 headers number their compressions otherwise: only plain rows are taken from them.
    if (compression > 3 || (rle && topDown) || (header == 64 && compression != 0))
        return false;

    // The bit-field masks follow a 40-byte header; larger headers hold them.
    uint64_t end = 14 + uint64_t(header) + (compression == 3 && header == 40 ? 12 : 0);
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        if (colours == 0)
            colours = most;
        if (colours > most)
            return false;
    } else if (colours > 256) {
        return false;
    }
    if (bits <= 8)
        end += uint64_t(colours) * (core ? 3 : 4);
    if (end > n || offset < 14 + uint64_t(header) || offset >= n)
        return false;

    if (rle)
        return IsSoundRle(p, n, offset, width, height, int(bits));
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    return rowBytes * height <= n - offset;
}
