/*
 * Turns one coded frame at a time into PCM. Process checks the header, copies the payload into
 * m_frame, reads allocations, scalefactor selectors and scalefactors in stream order, and lists
 * the coded subbands. It then requantises the whole frame into m_subbands and lets Transform take
 * the DCTs, after which Synthesise and Store run block by block. The ring, its position and the
 * output scale carry over from frame to frame, so a decoder needs the frames of one stream in
 * order. The lookup tables are built once and shared by all decoders.
 */
#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"

#include "AudioFiles/Codecs/Mpeg/LeeDct32.h"

#include "AudioFiles/Wave/WaveFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace MP2;

namespace {

// Most significant bit first from a frame copied into a buffer with eight zero bytes after it;
// bits beyond the frame read as zeros.
class BitReader {
public:
    // Refill loads eight bytes at a time, so a load that starts at the last byte reaches seven
    // past it. The caller must keep that room readable.
    BitReader(const uint8_t* bytes, size_t size)
        : m_bytes(bytes)
        , m_size(size)
    {
    }
    // At most 24 bits.
    uint32_t Get(int bits)
    {
        // Unread bits sit at the top of the cache: a right shift yields the value, a left shift
        // drops it. bits must be at least 1, since a shift by 64 is undefined.
        if (m_count < bits)
            Refill();
        const uint32_t value = uint32_t(m_cache >> (64 - bits));
        m_cache <<= bits;
        m_count -= bits;
        return value;
    }
    void Skip(int bits)
    {
        Get(bits);
    }

private:
    // Tops the cache up to at least 32 bits with whole bytes; past the frame, zeros.
    void Refill()
    {
        // With 5 bits left, room is 7: 56 new bits go in below them and the count becomes 61. Get
        // refills with at most 23 bits left, so room is at least 5 and the mask's shift stays
        // below 64.
        const int room = (64 - m_count) / 8;
        uint64_t word = 0;
        if (m_at < m_size) {
            const uint8_t* p = m_bytes + m_at;
            word = uint64_t(p[0]) << 56 | uint64_t(p[1]) << 48 | uint64_t(p[2]) << 40 | uint64_t(p[3]) << 32
                | uint64_t(p[4]) << 24 | uint64_t(p[5]) << 16 | uint64_t(p[6]) << 8 | uint64_t(p[7]);
            word &= ~uint64_t(0) << (64 - 8 * room);
        }
        m_cache |= word >> m_count;
        m_count += 8 * room;
        m_at += size_t(room);
    }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    uint64_t m_cache = 0;
    int m_count = 0;
};

// The three codes of every codeword of the grouped classes (3, 5 and 9 levels; words beyond
// the valid ones split the same way), first sample first.
struct Groups {
    uint8_t three[32][3];
    uint8_t five[128][3];
    uint16_t nine[1024][3];
};

const Groups& GetGroups()
{
    static Groups g;
    static std::once_flag once;
    std::call_once(once, [] {
        auto split = [](uint32_t word, uint32_t levels, auto* out) {
            for (int n = 0; n < 3; ++n) {
                // The first sample is the lowest digit: word 14 with 3 levels gives 14 % 3 = 2,
                // then 4 % 3 = 1, then 1.
                out[n] = decltype(+out[0])(word % levels);
                word /= levels;
            }
        };
        for (uint32_t w = 0; w < 32; ++w)
            split(w, 3, g.three[w]);
        for (uint32_t w = 0; w < 128; ++w)
            split(w, 5, g.five[w]);
        for (uint32_t w = 0; w < 1024; ++w)
            split(w, 9, g.nine[w]);
    });
    return g;
}

// Per class: a code c requantises to (c * mul + add) * scalefactor, the standard's
// C * ((c - 2^(N-1)) / 2^(N-1) + D).
struct Requantiser {
    float mul[17];
    float add[17];
};

const Requantiser& GetRequantiser()
{
    static Requantiser r;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 17; ++i) {
            const QuantClass& q = kClasses[i];
            // Multiplied out, the formula is c * C / h + C * (D - 1) with h = 2^(N-1). For three
            // levels the standard has C = 4/3, D = 1/2 and N = 2, so codes 0, 1 and 2 become -2/3,
            // 0 and 2/3 of the scalefactor.
            const double h = double(1 << (q.codeBits - 1));
            r.mul[i] = float(q.c / h);
            r.add[i] = float(q.c * (q.d - 1.0));
        }
    });
    return r;
}

} // namespace

MP2Decoder::MP2Decoder(const WaveFormat* format)
    : m_outputChannels(format && format->channels == 1 ? 1 : 2)
{
    m_packetSize = uint64_t(kFrameSamples) * uint64_t(m_outputChannels) * 2;
    Reset();
}

// Forgets the previous blocks, as needed before unrelated audio. Clearing m_dct also sets the 33rd
// value of each block, which Transform does not write and Synthesise relies on being 0. m_scale is
// left alone, so a scale lowered by clipping survives a reset.
void MP2Decoder::Reset()
{
    GetRequantiser();
    GetGroups();
    std::memset(m_ring, 0, sizeof m_ring);
    std::memset(m_dct, 0, sizeof m_dct);
    m_position = 0;
}

// The low bit of the second byte may be 0 or 1, as it only tells whether a checksum follows. A
// third byte of 0xC0 means 256 kbit/s at 44100 Hz, so 36864000 / 44100 gives 835 bytes; 0xC2 sets
// the padding bit and gives 836.
int MP2Decoder::ParseHeader(const uint8_t* b, uint64_t size)
{
    if (!b || size < 4 || b[0] != 0xFF || (b[1] & 0xFE) != 0xFC)
        return 0;
    const int bitRateIndex = b[2] >> 4;
    const int frequencyIndex = (b[2] >> 2) & 3;
    if (bitRateIndex == 0 || bitRateIndex == 15 || frequencyIndex >= 3)
        return 0;
    return FrameLength(bitRateIndex, frequencyIndex) + ((b[2] >> 1) & 1);
}

QS_MP2_VECTOR_CLONES void MP2Decoder::Transform(int ch)
{
    typedef float Lanes __attribute__((vector_size(32)));
    // Each vector lane is one block, so one DCT call handles eight blocks. The fifth chunk covers
    // blocks 32 to 39, of which the last four are zero padding whose results are not used.
    for (int chunk = 0; chunk < 40; chunk += 8) {
        Lanes in[32], out[32];
        for (int k = 0; k < 32; ++k)
            std::memcpy(&in[k], &m_subbands[ch][k][chunk], sizeof(Lanes));
        LeeDct32(in, out);
        for (int m = 0; m < 32; ++m)
            for (int lane = 0; lane < 8; ++lane)
                m_dct[ch][chunk + lane][m] = out[m][lane];
    }
}

QS_MP2_VECTOR_CLONES void MP2Decoder::Synthesise(int ch, int block, float* out)
{
    const float* x = m_dct[ch][block];
    // The 64 values of the standard's matrixing, from the 32 of the DCT (x[32] is 0).
    float* ring = m_ring[ch];
    float* v = ring + m_position;
    // Entry i stands for x[16 + i]. Beyond 32 the cosines mirror with a changed sign, x[32 + n] =
    // -x[32 - n], so entry 20 is x[36] = -x[28]; from 64 on, x[64 + n] = -x[n].
    for (int i = 0; i < 16; ++i) {
        v[i] = x[16 + i];
        v[16 + i] = -x[32 - i];
        v[32 + i] = -x[16 - i];
        v[48 + i] = -x[i];
    }

    // Block t ago starts at 64t after the current one (modulo the ring): the window takes the
    // first half of the even blocks and the second half of the odd ones.
    float sum[32] = {};
    for (int a = 0; a < 8; ++a) {
        // m_position is a multiple of 64, so a block never wraps inside the inner loop. At
        // position 960 with a = 1, first starts at 1088 & 1023 = 64 and second at 128 + 32 = 160.
        const float* first = ring + ((m_position + 128 * a) & 1023);
        const float* second = ring + ((m_position + 128 * a + 64) & 1023) + 32;
        const float* d1 = kWindowD + 64 * a;
        const float* d2 = d1 + 32;
        for (int j = 0; j < 32; ++j)
            sum[j] += d1[j] * first[j] + d2[j] * second[j];
    }
    std::memcpy(out, sum, sizeof sum);
}

QS_MP2_VECTOR_CLONES void MP2Decoder::Store(const float* left, const float* right, int16_t* out)
{
    const int channels = m_outputChannels;
    const float scale = float(m_scale);
    float v[2][32];
    float low = 0.0f, high = 0.0f;
    for (int j = 0; j < 32; ++j) {
        v[0][j] = left[j] * scale;
        v[1][j] = right[j] * scale;
        low = std::min(low, std::min(v[0][j], v[1][j]));
        high = std::max(high, std::max(v[0][j], v[1][j]));
    }
    // The common case: no sample can leave the 16-bit range even after rounding, so the loops need
    // no clamp and the scale stays as it is. Adding half with the sample's own sign before
    // truncating rounds to nearest.
    if (high < 32767.0f && low > -32768.0f) {
        if (channels == 2) {
            for (int j = 0; j < 32; ++j) {
                out[2 * j] = int16_t(int(v[0][j] + std::copysign(0.5f, v[0][j])));
                out[2 * j + 1] = int16_t(int(v[1][j] + std::copysign(0.5f, v[1][j])));
            }
        } else {
            for (int j = 0; j < 32; ++j)
                out[j] = int16_t(int(v[0][j] + std::copysign(0.5f, v[0][j])));
        }
        return;
    }
    // Clipping: every clipped sample lowers the scale for the samples after it.
    const float* sources[2] = {left, right};
    // Starts again from the unscaled samples, because m_scale may change between two of them. The
    // order matters: a clipped left sample already lowers the right one beside it. One positive
    // clip at full scale takes 32767 to about 32570. A value such as 32767.3 comes here too but
    // rounds to 32767 and leaves the scale alone.
    for (int j = 0; j < 32; ++j) {
        for (int c = 0; c < channels; ++c) {
            double s = std::round(double(sources[c][j]) * m_scale);
            if (s > 32767.0) {
                s = 32767.0;
                m_scale *= 0.994;
            } else if (s < -32768.0) {
                s = -32768.0;
                m_scale *= 0.99 * 0.994;
            }
            out[j * channels + c] = int16_t(s);
        }
    }
}

uint64_t MP2Decoder::Process(const void* input, uint64_t size, void* output, uint64_t)
{
    const uint8_t* frame = static_cast<const uint8_t*>(input);
    const int length = ParseHeader(frame, size);
    if (length == 0)
        return 0;
    // Measuring needs just the four header bytes and leaves the decoder's state untouched.
    if (!output)
        return uint64_t(length);
    if (size < uint64_t(length))
        return 0;

    std::memcpy(m_frame, frame + 4, size_t(length) - 4);
    std::memset(m_frame + length - 4, 0, 8);
    BitReader bits(m_frame, size_t(length) - 4);
    // A cleared low bit announces 16 checksum bits, which must be stepped over before the
    // allocations.
    if ((frame[1] & 1) == 0)
        bits.Skip(16);
    const int bitRateIndex = frame[2] >> 4;
    const int frequencyIndex = (frame[2] >> 2) & 3;
    const int mode = frame[3] >> 6;
    const int extension = (frame[3] >> 4) & 3;
    const int channels = mode == 3 ? 1 : 2;
    const AllocTable& table = SelectTable(bitRateIndex, mode == 3, frequencyIndex);
    const int sblimit = table.sblimit;
    // Below bound each channel has its own allocation and codes; from bound on they are shared.
    // Joint stereo with extension 2 gives 12, cut to 8 if the table codes 8 subbands. Single
    // channel gives 0, so its allocations are read by the second loop.
    const int bound = std::min(mode == 3 ? 0 : mode == 1 ? 4 * (extension + 1) : 32, sblimit);

    int alloc[2][kSubbands] = {};
    int scfsi[2][kSubbands] = {};
    float scale[2][3][kSubbands] = {};
    for (int sb = 0; sb < bound; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            alloc[ch][sb] = int(bits.Get(table.Nbal(sb)));
    for (int sb = bound; sb < sblimit; ++sb)
        alloc[0][sb] = alloc[1][sb] = int(bits.Get(table.Nbal(sb)));
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (alloc[ch][sb])
                scfsi[ch][sb] = int(bits.Get(2));
    for (int sb = 0; sb < sblimit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (!alloc[ch][sb])
                continue;
            float* s = &scale[ch][0][sb];
            float& s0 = s[0];
            float& s1 = s[kSubbands];
            float& s2 = s[2 * kSubbands];
            s0 = float(kScaleFactors[bits.Get(6)]);
            switch (scfsi[ch][sb]) {
            case 0:
                s1 = float(kScaleFactors[bits.Get(6)]);
                s2 = float(kScaleFactors[bits.Get(6)]);
                break;
            case 1:
                s1 = s0;
                s2 = float(kScaleFactors[bits.Get(6)]);
                break;
            case 2:
                s1 = s2 = s0;
                break;
            default:
                s1 = s2 = float(kScaleFactors[bits.Get(6)]);
                break;
            }
        }
    }

    // What the samples of each coded subband need, gathered once for the twelve groups: the
    // class's codeword bits, its grouping (0 none, else the levels) and its requantiser.
    struct Coded {
        int sb;
        int ch; // 2: one code for both channels
        int bits;
        int levels;
        float mul;
        float add;
    };
    Coded coded[2 * kSubbands];
    int codedCount = 0;
    const Requantiser& requantiser = GetRequantiser();
    for (int sb = 0; sb < sblimit; ++sb) {
        // The list follows the stream's order, subband first and then channel, because the sample
        // loop below reads codewords in list order. A single channel is shared by bound but keeps
        // ch 0.
        const int shared = sb >= bound;
        for (int ch = 0; ch < (shared ? 1 : channels); ++ch) {
            const int code = alloc[ch][sb];
            if (!code)
                continue;
            const int cls = ClassOf(table.Row(sb), code);
            const QuantClass& q = kClasses[cls];
            coded[codedCount++] = {sb, shared && channels == 2 ? 2 : ch, q.bits, q.grouped ? q.levels : 0,
                requantiser.mul[cls], requantiser.add[cls]};
        }
    }
    const Groups& groups = GetGroups();
    // Subbands without an allocation must be silent, and the padding blocks must not hold old
    // values.
    std::memset(m_subbands, 0, sizeof m_subbands);
    // Per coded subband of the current part: the requantiser with the scalefactors applied.
    float mulLeft[2 * kSubbands], addLeft[2 * kSubbands], mulRight[2 * kSubbands], addRight[2 * kSubbands];
    for (int group = 0; group < 12; ++group) {
        const int part = group / 4;
        // Scalefactors hold for a third of the frame, four groups or twelve blocks, so the
        // products change at groups 0, 4 and 8.
        if (group % 4 == 0) {
            for (int i = 0; i < codedCount; ++i) {
                const Coded& k = coded[i];
                const float s = scale[k.ch == 2 ? 0 : k.ch][part][k.sb];
                mulLeft[i] = k.mul * s;
                addLeft[i] = k.add * s;
                const float s1 = scale[1][part][k.sb];
                mulRight[i] = k.mul * s1;
                addRight[i] = k.add * s1;
            }
        }
        for (int i = 0; i < codedCount; ++i) {
            const Coded& k = coded[i];
            uint32_t c[3];
            if (k.levels == 0) {
                c[0] = bits.Get(k.bits);
                c[1] = bits.Get(k.bits);
                c[2] = bits.Get(k.bits);
            } else {
                const uint32_t word = bits.Get(k.bits);
                const auto take = [&](const auto& table) {
                    c[0] = table[word][0];
                    c[1] = table[word][1];
                    c[2] = table[word][2];
                };
                if (k.levels == 3)
                    take(groups.three);
                else if (k.levels == 5)
                    take(groups.five);
                else
                    take(groups.nine);
            }
            float* rows = &m_subbands[k.ch == 2 ? 0 : k.ch][k.sb][group * 3];
            for (int n = 0; n < 3; ++n)
                rows[n] = float(c[n]) * mulLeft[i] + addLeft[i];
            // Shared codes still have scalefactors of their own per channel, which is what keeps
            // left and right apart here.
            if (k.ch == 2) {
                float* right = &m_subbands[1][k.sb][group * 3];
                for (int n = 0; n < 3; ++n)
                    right[n] = float(c[n]) * mulRight[i] + addRight[i];
            }
        }
    }

    int16_t* out = static_cast<int16_t*>(output);
    float left[32], right[32];
    // With one coded channel or one output channel, only channel 0 is synthesised, and Store gets
    // it for both sides.
    const bool both = m_outputChannels == 2 && channels == 2;
    Transform(0);
    if (both)
        Transform(1);
    for (int block = 0; block < 36; ++block) {
        // Moves once per block, before either channel is synthesised, since both rings share the
        // position.
        m_position = (m_position - 64) & 1023;
        Synthesise(0, block, left);
        if (both)
            Synthesise(1, block, right);
        Store(left, both ? right : left, out + block * 32 * m_outputChannels);
    }
    return uint64_t(length);
}
