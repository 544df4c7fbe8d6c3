#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"

#include "AudioFiles/Wave/WaveFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace MP2;

namespace {

// Most significant bit first; bits beyond the given bytes read as zeros.
class BitReader {
public:
    BitReader(const uint8_t* bytes, size_t size)
        : m_bytes(bytes)
        , m_size(size)
    {
    }
    // At most 16 bits.
    uint32_t Get(int bits)
    {
        const size_t at = m_bit >> 3;
        uint32_t word;
        if (at + 2 < m_size)
            word = uint32_t(m_bytes[at]) << 16 | uint32_t(m_bytes[at + 1]) << 8 | m_bytes[at + 2];
        else
            word = Byte(at) << 16 | Byte(at + 1) << 8 | Byte(at + 2);
        const uint32_t value = ((word << (m_bit & 7)) & 0xFFFFFF) >> (24 - bits);
        m_bit += size_t(bits);
        return value;
    }
    void Skip(int bits) { m_bit += size_t(bits); }

private:
    uint32_t Byte(size_t at) const { return at < m_size ? m_bytes[at] : 0; }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_bit = 0;
};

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
            const double h = double(1 << (q.codeBits - 1));
            r.mul[i] = float(q.c / h);
            r.add[i] = float(q.c * (q.d - 1.0));
        }
    });
    return r;
}

// 1 / (2 cos((2k + 1) pi / 2N)) for the Lee DCT stages of 32, 16, 8, 4 and 2 points.
struct LeeFactors {
    double f32[16], f16[8], f8[4], f4[2], f2[1];
};

const LeeFactors& GetLeeFactors()
{
    static LeeFactors f;
    static std::once_flag once;
    std::call_once(once, [] {
        auto fill = [](double* out, int n) {
            for (int k = 0; k < n / 2; ++k)
                out[k] = 1.0 / (2.0 * std::cos((2 * k + 1) * M_PI / (2.0 * n)));
        };
        fill(f.f32, 32);
        fill(f.f16, 16);
        fill(f.f8, 8);
        fill(f.f4, 4);
        fill(f.f2, 2);
    });
    return f;
}

template <int N>
const double* FactorsFor(const LeeFactors& f)
{
    if constexpr (N == 32)
        return f.f32;
    else if constexpr (N == 16)
        return f.f16;
    else if constexpr (N == 8)
        return f.f8;
    else if constexpr (N == 4)
        return f.f4;
    else
        return f.f2;
}

// out[m] = sum over k of in[k] cos(pi m (2k + 1) / 2N), by B. G. Lee's recursive split.
template <int N>
void Dct(const double* in, double* out, const LeeFactors& factors)
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr int H = N / 2;
        const double* f = FactorsFor<N>(factors);
        double a[H], b[H], evens[H], odds[H];
        for (int k = 0; k < H; ++k) {
            a[k] = in[k] + in[N - 1 - k];
            b[k] = (in[k] - in[N - 1 - k]) * f[k];
        }
        Dct<H>(a, evens, factors);
        Dct<H>(b, odds, factors);
        for (int m = 0; m < H - 1; ++m) {
            out[2 * m] = evens[m];
            out[2 * m + 1] = odds[m] + odds[m + 1];
        }
        out[N - 2] = evens[H - 1];
        out[N - 1] = odds[H - 1];
    }
}

} // namespace

MP2Decoder::MP2Decoder(const WaveFormat* format)
    : m_outputChannels(format && format->channels == 1 ? 1 : 2)
{
    m_packetSize = uint64_t(kFrameSamples) * uint64_t(m_outputChannels) * 2;
    Reset();
}

void MP2Decoder::Reset()
{
    GetRequantiser();
    GetLeeFactors();
    std::memset(m_ring, 0, sizeof m_ring);
    m_position = 0;
}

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

void MP2Decoder::Synthesise(int ch, const float* subbands, double* out)
{
    double in[32];
    for (int k = 0; k < 32; ++k)
        in[k] = subbands[k];
    double* ring = m_ring[ch];
    double* x = ring + m_position;
    Dct<32>(in, x, GetLeeFactors());
    std::memcpy(ring + m_position + 512, x, 32 * sizeof(double));

    // Block t ago is at ring + m_position + 32t. Of the 64 values the standard's matrixing
    // makes, the first half of an even block is x[16 + j], 0, -x[48 - j] and the second half of
    // an odd block -x[16 - j], -x[0], -x[j - 16], for j below 16, at 16 and above.
    for (int j = 0; j < 32; ++j)
        out[j] = 0.0;
    for (int a = 0; a < 8; ++a) {
        const double* even = ring + m_position + 64 * a;
        const double* odd = even + 32;
        const float* de = kWindowD + 64 * a;
        const float* dodd = de + 32;
        for (int j = 0; j < 16; ++j)
            out[j] += double(de[j]) * even[16 + j] - double(dodd[j]) * odd[16 - j];
        out[16] -= double(dodd[16]) * odd[0];
        for (int j = 17; j < 32; ++j)
            out[j] -= double(de[j]) * even[48 - j] + double(dodd[j]) * odd[j - 16];
    }
}

void MP2Decoder::Store(const double* left, const double* right, int16_t* out)
{
    const double* sources[2] = {left, right};
    for (int j = 0; j < 32; ++j) {
        for (int c = 0; c < m_outputChannels; ++c) {
            double v = std::round(sources[c][j] * m_scale);
            if (v > 32767.0) {
                v = 32767.0;
                m_scale *= 0.994;
            } else if (v < -32768.0) {
                v = -32768.0;
                m_scale *= 0.99 * 0.994;
            }
            out[j * m_outputChannels + c] = int16_t(v);
        }
    }
}

uint64_t MP2Decoder::Process(const void* input, uint64_t size, void* output, uint64_t)
{
    const uint8_t* frame = static_cast<const uint8_t*>(input);
    const int length = ParseHeader(frame, size);
    if (length == 0)
        return 0;
    if (!output)
        return uint64_t(length);
    if (size < uint64_t(length))
        return 0;

    BitReader bits(frame + 4, size_t(length) - 4);
    if ((frame[1] & 1) == 0)
        bits.Skip(16);
    const int bitRateIndex = frame[2] >> 4;
    const int frequencyIndex = (frame[2] >> 2) & 3;
    const int mode = frame[3] >> 6;
    const int extension = (frame[3] >> 4) & 3;
    const int channels = mode == 3 ? 1 : 2;
    const AllocTable& table = SelectTable(bitRateIndex, mode == 3, frequencyIndex);
    const int sblimit = table.sblimit;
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

    const Requantiser& requantiser = GetRequantiser();
    std::memset(m_samples, 0, sizeof m_samples);
    for (int group = 0; group < 12; ++group) {
        const int part = group / 4;
        float* rows[2][3] = {{m_samples[0][group * 3], m_samples[0][group * 3 + 1], m_samples[0][group * 3 + 2]},
            {m_samples[1][group * 3], m_samples[1][group * 3 + 1], m_samples[1][group * 3 + 2]}};
        for (int sb = 0; sb < sblimit; ++sb) {
            const int coded = sb < bound ? channels : 1;
            for (int ch = 0; ch < coded; ++ch) {
                const int code = alloc[ch][sb];
                if (!code)
                    continue;
                const int cls = ClassOf(table.Row(sb), code);
                const QuantClass& q = kClasses[cls];
                uint32_t c[3];
                if (q.grouped) {
                    uint32_t word = bits.Get(q.bits);
                    const uint32_t levels = uint32_t(q.levels);
                    for (uint32_t& v : c) {
                        v = word % levels;
                        word /= levels;
                    }
                } else {
                    for (uint32_t& v : c)
                        v = bits.Get(q.bits);
                }
                const float mul = requantiser.mul[cls], add = requantiser.add[cls];
                for (int n = 0; n < 3; ++n) {
                    const float fraction = float(c[n]) * mul + add;
                    rows[ch][n][sb] = fraction * scale[ch][part][sb];
                    if (coded == 1 && channels == 2)
                        rows[1][n][sb] = fraction * scale[1][part][sb];
                }
            }
        }
    }

    int16_t* out = static_cast<int16_t*>(output);
    double left[32], right[32];
    for (int block = 0; block < 36; ++block) {
        m_position = (m_position - 32) & 511;
        Synthesise(0, m_samples[0][block], left);
        if (m_outputChannels == 2 && channels == 2)
            Synthesise(1, m_samples[1][block], right);
        Store(left, m_outputChannels == 2 && channels == 2 ? right : left, out + block * 32 * m_outputChannels);
    }
    return uint64_t(length);
}
