#include "Foundation/Files/GifStructure.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;

unsigned Le16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

// Skips a chain of data sub-blocks from at (a size byte, that many bytes, ..., a zero size);
// false when it runs past the end.
bool SkipSubBlocks(const uint8_t* p, size_t n, size_t& at)
{
    while (at < n) {
        const size_t size = p[at++];
        if (size == 0)
            return true;
        if (size > n - at)
            return false;
        at += size;
    }
    return false;
}

bool IsIntroducer(uint8_t byte) { return byte == 0x21 || byte == 0x2C || byte == 0x3B; }

// Reads LZW codes, least significant bit first, from the data sub-blocks that start at at.
class CodeReader {
public:
    CodeReader(const uint8_t* p, size_t n, size_t at)
        : m_p(p)
        , m_n(n)
        , m_at(at)
    {
    }

    // The next code of the width; false when the data ends first (m_ended) or is cut (m_cut).
    bool Next(int bits, unsigned& code)
    {
        while (m_held < bits) {
            if (m_blockLeft == 0) {
                if (m_ended || m_at >= m_n) {
                    m_cut = !m_ended;
                    return false;
                }
                m_blockLeft = m_p[m_at++];
                if (m_blockLeft == 0) {
                    m_ended = true;
                    return false;
                }
                if (m_blockLeft > m_n - m_at) {
                    m_cut = true;
                    return false;
                }
            }
            m_bits |= uint32_t(m_p[m_at++]) << m_held;
            m_held += 8;
            --m_blockLeft;
        }
        code = m_bits & ((1u << bits) - 1);
        m_bits >>= bits;
        m_held -= bits;
        return true;
    }

    // Moves past the rest of the data sub-blocks once decoding stopped; false when they run past
    // the end. The toolkit's decoder stops reading after the sub-block it is in and then takes
    // every later byte as a block type, passing over those it does not know until it meets one
    // it does: a block introducer among the sizes and data still to come would start a block
    // this check never saw, so it makes the frame unsound.
    bool Finish(size_t& at)
    {
        if (m_cut)
            return false;
        if (m_ended) {
            at = m_at;
            return true;
        }
        if (m_blockLeft > m_n - m_at)
            return false;
        at = m_at + m_blockLeft;
        while (at < m_n) {
            const size_t size = m_p[at++];
            if (IsIntroducer(uint8_t(size)))
                return false;
            if (size == 0)
                return true;
            if (size > m_n - at)
                return false;
            for (size_t i = at; i < at + size; ++i)
                if (IsIntroducer(m_p[i]))
                    return false;
            at += size;
        }
        return false;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_at;
    size_t m_blockLeft = 0;
    uint32_t m_bits = 0;
    int m_held = 0;
    bool m_ended = false;
    bool m_cut = false;
};

// Walks one frame's LZW stream from at (its minimum code size byte) to the end of its data
// sub-blocks, counting the pixels each code stands for.
bool CheckLzw(const uint8_t* p, size_t n, size_t& at, uint64_t pixels)
{
    if (at >= n)
        return false;
    const int minimum = p[at++];
    if (minimum < 2 || minimum > 8)
        return false;
    const unsigned clear = 1u << minimum;
    const unsigned end = clear + 1;
    // The length of the string of every code defined so far.
    static thread_local uint16_t lengths[kMaxCodes];
    for (unsigned c = 0; c < clear; ++c)
        lengths[c] = 1;
    unsigned next = clear + 2;
    int bits = minimum + 1;
    bool havePrevious = false;
    unsigned previous = 0;
    uint64_t written = 0;
    CodeReader reader(p, n, at);
    unsigned code = 0;
    bool sawEnd = false;
    while (reader.Next(bits, code)) {
        if (code == clear) {
            next = clear + 2;
            bits = minimum + 1;
            havePrevious = false;
            continue;
        }
        if (code == end) {
            sawEnd = true;
            break;
        }
        uint64_t length = 0;
        if (!havePrevious) {
            if (code >= clear)
                return false;
            length = 1;
        } else {
            if (code > next || (code == next && next >= unsigned(kMaxCodes)))
                return false;
            length = code < next ? lengths[code] : uint64_t(lengths[previous]) + 1;
            if (next < unsigned(kMaxCodes)) {
                lengths[next] = uint16_t(lengths[previous] + 1);
                ++next;
                if (next == (1u << bits) && bits < kMaxCodeBits)
                    ++bits;
            }
        }
        written += length;
        if (written > pixels)
            return false;
        if (written == pixels)
            break; // the decoder stops at the frame's last pixel, before any end code
        previous = code;
        havePrevious = true;
    }
    if (!sawEnd && written != pixels)
        return false;
    return reader.Finish(at);
}

} // namespace

bool IsGifSignature(const uint8_t* p, size_t n) { return p && n >= 3 && std::memcmp(p, "GIF", 3) == 0; }

bool IsSoundGif(const uint8_t* p, size_t n, GifExtent* extent)
{
    if (!p || n < 13 || (std::memcmp(p, "GIF87a", 6) != 0 && std::memcmp(p, "GIF89a", 6) != 0))
        return false;
    if (Le16(p + 6) == 0 || Le16(p + 8) == 0)
        return false;
    GifExtent found { Le16(p + 6), Le16(p + 8), 0 };
    size_t at = 13;
    if (p[10] & 0x80) {
        const size_t table = size_t(3) << ((p[10] & 7) + 1);
        if (table > n - at)
            return false;
        at += table;
    }
    int frames = 0;
    while (at < n) {
        const uint8_t block = p[at++];
        if (block == 0x3B) {
            if (frames > 0 && extent)
                *extent = found;
            return frames > 0;
        }
        if (block == 0x21) {
            if (at >= n)
                return false;
            const uint8_t label = p[at++];
            // The graphic control block has one sub-block of exactly four bytes.
            if (label == 0xF9 && (at + 6 > n || p[at] != 4 || p[at + 5] != 0))
                return false;
            if (!SkipSubBlocks(p, n, at))
                return false;
            continue;
        }
        if (block != 0x2C || n - at < 9)
            return false;
        const unsigned width = Le16(p + at + 4);
        const unsigned height = Le16(p + at + 6);
        const uint8_t flags = p[at + 8];
        at += 9;
        if (width == 0 || height == 0)
            return false;
        if (frames == 0) {
            found.width = std::max<uint32_t>(found.width, width);
            found.height = std::max<uint32_t>(found.height, height);
        }
        found.framePixels += uint64_t(width) * height;
        if (flags & 0x80) {
            const size_t table = size_t(3) << ((flags & 7) + 1);
            if (table > n - at)
                return false;
            at += table;
        }
        if (!CheckLzw(p, n, at, uint64_t(width) * height))
            return false;
        ++frames;
    }
    return false;
}
