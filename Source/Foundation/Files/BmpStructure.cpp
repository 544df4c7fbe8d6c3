#include "Foundation/Files/BmpStructure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t kMaxSide = 32767;

// What the headers say, once they are known to fit the bytes.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t colours = 0; // palette entries (pictures of 8 bits or fewer)
    bool core = false; // 12-byte header: 3-byte palette entries
    bool topDown = false;
    size_t palette = 0; // where the palette starts
    size_t pixels = 0; // where the pixel data starts
};

// Writes the palette's colour of index (black outside the palette) as red, green, blue at at.
void PutColour(const Layout& layout, const uint8_t* p, uint32_t index, uint8_t* at)
{
    if (index >= layout.colours) {
        at[0] = at[1] = at[2] = 0;
        return;
    }
    const uint8_t* entry = p + layout.palette + size_t(index) * (layout.core ? 3 : 4);
    at[0] = entry[2];
    at[1] = entry[1];
    at[2] = entry[0];
}

// Pixel output of the RLE walk: the palette's colours written at (x, y), row 0 at the bottom as
// the stream counts them.
struct RleTarget {
    const Layout& layout;
    const uint8_t* p;
    uint8_t* rgb;

    void Put(uint64_t x, uint64_t y, uint32_t index) const
    {
        PutColour(layout, p, index, rgb + ((layout.height - 1 - y) * layout.width + x) * 3);
    }
};

// Walks an RLE8 (bits 8) or RLE4 (bits 4) code stream from at: every run and absolute block
// stays inside the picture's width and height and the stream ends with end-of-bitmap inside
// the bytes. With a target, writes the pixels it codes as well.
bool WalkRle(const uint8_t* p, size_t n, size_t at, const Layout& layout, const RleTarget* target)
{
    const uint32_t width = layout.width;
    const uint32_t height = layout.height;
    const bool eight = layout.bits == 8;
    uint64_t x = 0;
    uint64_t y = 0;
    while (at + 2 <= n) {
        const uint32_t count = p[at];
        const uint32_t value = p[at + 1];
        at += 2;
        if (count > 0) {
            if (y >= height || x + count > width)
                return false;
            if (target)
                for (uint32_t i = 0; i < count; ++i)
                    target->Put(x + i, y, eight ? value : (i & 1 ? value & 15 : value >> 4));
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
            size_t bytes = eight ? value : (value + 1) / 2;
            bytes += bytes & 1;
            if (bytes > n - at)
                return false;
            if (target)
                for (uint32_t i = 0; i < value; ++i) {
                    const uint32_t byte = p[at + (eight ? i : i / 2)];
                    target->Put(x + i, y, eight ? byte : (i & 1 ? byte & 15 : byte >> 4));
                }
            at += bytes;
            x += value;
        }
    }
    return false;
}

bool IsBmp(const uint8_t* p, size_t n) { return p && n >= 2 && p[0] == 'B' && p[1] == 'M'; }

// Reads and checks the headers and the palette's place; the pixel data is checked by the caller.
bool ReadLayout(const uint8_t* p, size_t n, Layout& out)
{
    if (!IsBmp(p, n) || n < 18)
        return false;
    const uint32_t offset = Le32(p + 10);
    const uint32_t header = Le32(p + 14);
    const bool core = header == 12;
    if (!core && header != 40 && header != 52 && header != 56 && header != 64 && header != 108
        && header != 124)
        return false;
    if (n - 14 < header)
        return false;
    Layout layout;
    layout.core = core;
    uint32_t planes = 0;
    if (core) {
        layout.width = Le16(p + 18);
        layout.height = Le16(p + 20);
        planes = Le16(p + 22);
        layout.bits = Le16(p + 24);
    } else {
        const int32_t w = int32_t(Le32(p + 18));
        const int32_t h = int32_t(Le32(p + 22));
        if (w <= 0 || h == 0 || h == INT32_MIN)
            return false;
        layout.width = uint32_t(w);
        layout.topDown = h < 0;
        layout.height = layout.topDown ? uint32_t(-h) : uint32_t(h);
        planes = Le16(p + 26);
        layout.bits = Le16(p + 28);
        layout.compression = Le32(p + 30);
        layout.colours = Le32(p + 46);
    }
    const uint32_t bits = layout.bits;
    const uint32_t compression = layout.compression;
    if (layout.width == 0 || layout.height == 0 || layout.width > kMaxSide || layout.height > kMaxSide
        || planes != 1)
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
    if (compression > 3 || (rle && layout.topDown) || (header == 64 && compression != 0))
        return false;

    // The bit-field masks follow a 40-byte header; larger headers hold them.
    uint64_t end = 14 + uint64_t(header) + (compression == 3 && header == 40 ? 12 : 0);
    layout.palette = size_t(end);
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        if (layout.colours == 0)
            layout.colours = most;
        if (layout.colours > most)
            return false;
        end += uint64_t(layout.colours) * (core ? 3 : 4);
    } else if (layout.colours > 256) {
        return false;
    }
    if (end > n || offset < 14 + uint64_t(header) || offset >= n)
        return false;
    // A decoder reads on from the palette's end when the offset points back into the palette:
    // the pixels are checked where it reads them.
    layout.pixels = size_t(std::max<uint64_t>(offset, end));
    if (layout.pixels >= n)
        return false;
    out = layout;
    return true;
}

uint64_t RowBytes(const Layout& layout) { return (uint64_t(layout.width) * layout.bits + 31) / 32 * 4; }

bool IsSound(const uint8_t* p, size_t n, const Layout& layout)
{
    if (layout.compression == 1 || layout.compression == 2)
        return WalkRle(p, n, layout.pixels, layout, nullptr);
    return RowBytes(layout) * layout.height <= n - layout.pixels;
}

} // namespace

bool IsBmpSignature(const uint8_t* bytes, size_t length) { return IsBmp(bytes, length); }

bool IsSoundBmp(const uint8_t* p, size_t n)
{
    Layout layout;
    return ReadLayout(p, n, layout) && IsSound(p, n, layout);
}

bool IsIndexedBmp(const uint8_t* p, size_t n)
{
    Layout layout;
    return ReadLayout(p, n, layout) && layout.bits <= 8;
}

bool DecodeIndexedBmp(const uint8_t* p, size_t n, uint8_t* rgb)
{
    Layout layout;
    if (!ReadLayout(p, n, layout) || layout.bits > 8 || !IsSound(p, n, layout))
        return false;
    const uint32_t width = layout.width;
    const uint32_t height = layout.height;
    if (layout.compression == 1 || layout.compression == 2) {
        // Pixels the codes skip (deltas, ends of line and of bitmap) take the palette's first colour.
        uint8_t background[3];
        PutColour(layout, p, 0, background);
        for (size_t i = 0; i < size_t(width) * height; ++i)
            std::memcpy(rgb + i * 3, background, 3);
        const RleTarget target { layout, p, rgb };
        return WalkRle(p, n, layout.pixels, layout, &target);
    }
    const uint32_t bits = layout.bits;
    const uint32_t mask = (1u << bits) - 1;
    const size_t stride = size_t(RowBytes(layout));
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* in = p + layout.pixels + size_t(row) * stride;
        const uint32_t line = layout.topDown ? row : height - 1 - row;
        uint8_t* out = rgb + size_t(line) * width * 3;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t bit = x * bits;
            const uint32_t index = (in[bit / 8] >> (8 - bits - bit % 8)) & mask;
            PutColour(layout, p, index, out + size_t(x) * 3);
        }
    }
    return true;
}
