/*
 * Turns 1152 PCM frames into one Layer II frame of fixed length. Process runs three steps in a
 * fixed order: Analyse splits the input into 32 subbands and records the peaks of each third of
 * the frame, Allocate derives scalefactors from those peaks and spends the bit budget, and
 * WriteFrame quantises and packs the result. The steps pass their results through members, and the
 * filter history carries over between frames, so an encoder needs one stream in order. Reset
 * derives the frame length, allocation table and hearing thresholds from the settings made by the
 * constructor.
 */
#include "AudioFiles/Codecs/Mpeg/MP2Encoder.h"

#include "AudioFiles/Wave/WaveFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace MP2;

namespace {

// Shared by all encoders in the process. Its parity decides in Allocate which channel wins a tie,
// so the allocation of a stereo frame can depend on how many frames were encoded before it.
std::atomic<uint32_t> s_frameCounter{0};

constexpr double kSilentLevel = 0.000005;
// Scalefactor bits by scfsi, and the subbands' offsets of the masking threshold.
constexpr int kScaleBits[4] = {18, 12, 6, 12};
constexpr double kThresholdOffset[4] = {-9.0, -6.0, -5.0, -3.0};

// Bits that 12 groups of a class take.
int GroupBits(int cls)
{
    // A grouped class spends one codeword on three samples, the others one code per sample: three
    // levels take 12 * 5 = 60 bits, seven levels 12 * 3 * 3 = 108.
    const QuantClass& q = kClasses[cls];
    return 12 * (q.grouped ? q.bits : 3 * q.bits);
}

// Most significant bit first, never beyond the end it is given.
class BitWriter {
public:
    BitWriter(uint8_t* out, int bytes)
        : m_out(out)
        , m_end(out + bytes)
    {
    }
    void Put(uint32_t value, int bits)
    {
        // At most 7 bits wait between calls, so even a 32-bit value fits the cache. Bits already
        // written stay above the count and fall away in the cast to a byte. Bytes past the end are
        // dropped while the count goes on.
        m_cache = m_cache << bits | (uint64_t(value) & ((uint64_t(1) << bits) - 1));
        m_count += bits;
        while (m_count >= 8) {
            m_count -= 8;
            if (m_at < m_end)
                *m_at++ = uint8_t(m_cache >> m_count);
        }
    }
    void Flush()
    {
        if (m_count > 0)
            Put(0, 8 - m_count);
    }

private:
    uint8_t* m_out;
    uint8_t* m_end;
    uint8_t* m_at = m_out;
    uint64_t m_cache = 0;
    int m_count = 0;
};

} // namespace

namespace {

// The analysis matrix, and the same rows with their even columns first and their odd ones after,
// as the filterbank multiplies them.
struct AnalysisMatrix {
    double natural[16 * 32];
    double split[16 * 32];
};

const AnalysisMatrix& GetMatrices()
{
    static AnalysisMatrix m;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 16; ++i) {
            for (int k = 0; k < 32; ++k) {
                const double v = std::round(std::cos((2 * i + 1) * k * M_PI / 64.0) * 1e9) * 1e-9;
                m.natural[i * 32 + k] = v;
                // Column 4 goes to place 2 and column 5 to 16 + 2 = 18. Sixteen rows suffice,
                // because row 31 - i equals row i with its odd columns negated.
                m.split[i * 32 + (k % 2) * 16 + k / 2] = v;
            }
        }
    });
    return m;
}

} // namespace

const double* MP2Encoder::GetAnalysisMatrix()
{
    return GetMatrices().natural;
}

uint32_t MP2Encoder::GetFrameCounter()
{
    return s_frameCounter.load(std::memory_order_relaxed);
}

int MP2Encoder::BitRateIndexFor(uint32_t bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 0:
        return 12;
    case 128000:
        return 8;
    case 192000:
        return 10;
    case 256000:
        return 12;
    case 384000:
        return 14;
    default:
        break;
    }
    // Going down from 13, the last match is the lowest rate that is high enough: 100000 gives
    // index 7, 112 kbit/s. Rates above index 13 that the switch does not name fall back to 12.
    int index = 12;
    bool found = false;
    for (int i = 13; i >= 1; --i) {
        if (uint32_t(kBitRates[i]) >= bitsPerSecond / 1000) {
            index = i;
            found = true;
        }
    }
    return found ? index : 12;
}

MP2Encoder::MP2Encoder(const WaveFormat* format, unsigned flags)
{
    m_channels = format && format->channels ? std::min<uint32_t>(format->channels, 2) : 2;
    m_mode = m_channels == 2 ? 0 : 3;
    const uint32_t rate = format ? format->samplesPerSec : 44100;
    m_frequencyIndex = rate == 48000 ? 1 : rate == 32000 ? 2 : 0;
    // The mask keeps the product with 8 within 32 bits. Without a format the index keeps its
    // initial value.
    if (format)
        m_bitRateIndex = BitRateIndexFor((format->avgBytesPerSec & 0x1FFFFFFF) * 8);
    m_broadcastWave = (flags & Codec::kBroadcastWave) != 0;
    m_ancillaryBits = m_broadcastWave ? 8 * (m_channels == 1 ? 3 : 5) : 0;
    m_blockSize = uint64_t(m_channels) * kFrameSamples;
    // Must come last, since Reset reads the channel count, bit rate and frequency set above.
    Reset();
}

void MP2Encoder::Reset()
{
    GetAnalysisMatrix();
    std::memset(m_history, 0, sizeof m_history);
    m_offset = 0;
    m_header = 0;
    m_frameLength = FrameLength(m_bitRateIndex, m_frequencyIndex);
    m_packetSize = uint64_t(m_frameLength);
    m_table = &SelectTable(m_bitRateIndex, m_channels == 1, m_frequencyIndex);
    m_tableNumber = TableNumber(*m_table);
    m_sblimit = m_table->sblimit;
    m_bound = std::min(m_channels == 2 ? 32 : 0, m_sblimit);

    const double rate = kSampleRates[m_frequencyIndex];
    for (double& t : m_minThreshold)
        t = 1000.0;
    for (int i = 1; i < 512; ++i) {
        double f = std::max(0.01, i * rate / 1024.0 / 1000.0);
        if (f > 18.0)
            f = 17.0;
        const double t = 3.64 * std::pow(f, -0.8) - 6.8 * std::exp(-0.6 * (f - 3.4) * (f - 3.4))
            + 6.0 * std::exp(-0.15 * (f - 8.7) * (f - 8.7)) + 0.0006 * f * f * f * f;
        double& band = m_minThreshold[i / 16];
        band = std::min(band, t);
    }
}

QS_MP2_VECTOR_CLONES void MP2Encoder::Analyse(const int16_t* input)
{
    const double* window = GetWindowC();
    const double* matrix = GetMatrices().split;
    const int channels = int(m_channels);
    std::memset(m_partMax, 0, sizeof m_partMax);
    m_peak[0] = m_peak[1] = 0;
    for (int block = 0; block < 36; ++block) {
        // The history runs backwards, newest sample first. Each sample is stored twice, 512 apart,
        // so the 512 values from offset on are contiguous wherever the ring stands. m_offset
        // itself moves after both channels have used the same offset.
        const int offset = (m_offset - 32) & 511;
        const int part = block / 12;
        for (int ch = 0; ch < channels; ++ch) {
            double* history = m_history[ch];
            const int16_t* in = input + block * 32 * channels + ch;
            for (int j = 0; j < 32; ++j) {
                const int16_t s = in[j * channels];
                if (m_broadcastWave)
                    m_peak[ch] = std::max(m_peak[ch], std::abs(int(s)));
                const double v = s / 32767.0;
                history[offset + 31 - j] = v;
                history[offset + 31 - j + 512] = v;
            }
            const double* x = history + offset;
            double y[64];
            for (int i = 0; i < 64; ++i)
                y[i] = window[i] * x[i];
            for (int j = 1; j < 8; ++j) {
                const double* c = window + 64 * j;
                const double* xj = x + 64 * j;
                for (int i = 0; i < 64; ++i)
                    y[i] += c[i] * xj[i];
            }
            // The matrix's symmetry in the window index folds 64 values into 32 (z, here with the
            // even indexes first) ...
            double z[32];
            // The cosine for y[16 + m] equals that for y[16 - m], and is the negative of that for
            // y[80 - m]. For m = 20 this gives y[36] - y[60], stored at place 10. y[48] is left
            // out because its cosine is 0.
            z[0] = y[16];
            for (int m = 1; m <= 16; ++m)
                z[(m % 2) * 16 + m / 2] = y[16 + m] + y[16 - m];
            for (int m = 17; m < 32; ++m)
                z[(m % 2) * 16 + m / 2] = y[16 + m] - y[80 - m];
            // ... and its symmetry in the subband gives subbands 31 - i from the rows of i.
            double* s = m_samples[ch][block];
            for (int i = 0; i < 16; ++i) {
                const double* row = matrix + i * 32;
                double even = 0.0, odd = 0.0;
                for (int m = 0; m < 16; ++m) {
                    even += row[m] * z[m];
                    odd += row[16 + m] * z[16 + m];
                }
                s[i] = even + odd;
                s[31 - i] = even - odd;
            }
            double* partMax = m_partMax[ch][part];
            for (int sb = 0; sb < 32; ++sb)
                partMax[sb] = std::max(partMax[sb], std::fabs(s[sb]));
        }
        m_offset = offset;
    }
}

void MP2Encoder::Allocate()
{
    const int channels = int(m_channels);
    for (int ch = 0; ch < channels; ++ch) {
        for (int sb = 0; sb < m_sblimit; ++sb) {
            for (int part = 0; part < 3; ++part) {
                const double max = m_partMax[ch][part][sb];
                int index = kSilentIndex;
                if (max != 0.0 && max > kSilentLevel) {
                    // Binary search in falling scalefactors for the smallest one that still covers
                    // the peak. A peak of 0.45 visits 16, 8, 4, 6 and 7; entry 7 is 0.397, too
                    // small, so the index steps back to 6, which is 0.5.
                    index = 32;
                    for (int step = 16; step >= 1; step /= 2)
                        index += kScaleFactors[index] >= max ? step : -step;
                    if (max > kScaleFactors[index])
                        --index;
                }
                m_scale[ch][part][sb] = index;
            }
            const int s0 = m_scale[ch][0][sb], s1 = m_scale[ch][1][sb], s2 = m_scale[ch][2][sb];
            m_smallest[ch][sb] = std::min({s0, s1, s2});
            int scfsi;
            int p0 = s0, p1 = s1, p2 = s2;
            // Parts whose indexes differ by up to 3 share a scalefactor to save bits. A merge
            // takes the lower index, the larger factor, so no sample outgrows it. Indexes 20, 22,
            // 21 become one 20; 20, 18, 19 become one 18; 20, 30, 31 send 20 and 30 with selector
            // 3.
            const int d = s2 == kSilentIndex ? 0 : s2 - s0;
            const int d1 = s1 - s0;
            if (s1 == kSilentIndex) {
                if (s2 == kSilentIndex || (s2 - s0 >= 0 && s2 - s0 <= 3)) {
                    scfsi = 2;
                    p1 = p2 = s0;
                } else {
                    scfsi = 1;
                    p1 = s0;
                }
            } else if (d1 >= 0 && d1 <= 3) {
                if (d >= 0 && d <= 3) {
                    scfsi = 2;
                    p1 = p2 = s0;
                } else {
                    scfsi = 1;
                    p1 = s0;
                }
            } else if (d1 >= -3 && d1 <= -1) {
                if (d < d1 || d < -3) {
                    scfsi = 1;
                    p0 = s1;
                } else {
                    scfsi = 2;
                    p0 = p2 = s1;
                }
            } else {
                const int e = d - d1;
                if (e >= 0 && e <= 3) {
                    scfsi = 3;
                    p2 = s1;
                } else if (e >= -3 && e <= -1) {
                    scfsi = 3;
                    p1 = s2;
                } else {
                    scfsi = 0;
                }
            }
            m_scfsi[ch][sb] = scfsi;
            m_scale[ch][0][sb] = p0;
            m_scale[ch][1][sb] = p1;
            m_scale[ch][2][sb] = p2;

            const int smallest = m_smallest[ch][sb];
            const double offset = sb < 4 ? kThresholdOffset[sb] : 0.0;
            // Estimates how far the band stands above its threshold. Index 6 with a threshold of 5
            // in a band from 4 up gives 12 * 2.2 - 5 = 21.4. Silence gets -200, which puts it
            // behind audible bands.
            const double smr
                = smallest == kSilentIndex ? -200.0 : (18 - smallest) * 2.2 - (m_minThreshold[sb] - offset);
            m_smr[ch][sb] = smr;
            m_value[ch][sb] = -smr;
            m_alloc[ch][sb] = 0;
        }
    }

    int budget = m_frameLength * 8 - 32 - m_ancillaryBits - (m_crc ? 16 : 0);
    const int start = budget;
    // Allocation fields are written even for subbands that get no bits, so their cost comes off
    // first.
    for (int sb = 0; sb < m_sblimit; ++sb)
        budget -= m_table->Nbal(sb) * (sb < m_bound ? 2 : 1);

    const uint32_t counter = s_frameCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    const bool firstChannelFirst = (counter & 1) != 0;
    int forcedChannel = -1, forcedSubband = -1;
    // Each round gives one more allocation step to the subband with the lowest m_value, the one
    // whose noise is least covered. A round either spends bits or takes a subband out of the
    // running, so the loop ends.
    while (budget >= 17) {
        int pickChannel = -1, pickSubband = -1;
        double lowest = 500.0;
        if (forcedChannel >= 0) {
            pickChannel = forcedChannel;
            pickSubband = forcedSubband;
            lowest = m_value[pickChannel][pickSubband];
            forcedChannel = -1;
        } else {
            for (int n = 0; n < channels; ++n) {
                const int ch = firstChannelFirst ? n : channels - 1 - n;
                for (int sb = 0; sb < m_sblimit; ++sb) {
                    // The strict comparison lets the channel scanned first win a tie, which is why
                    // the scan order alternates.
                    if (m_value[ch][sb] < lowest) {
                        lowest = m_value[ch][sb];
                        pickChannel = ch;
                        pickSubband = sb;
                    }
                }
            }
        }
        if (pickChannel < 0)
            break;
        // Bands this far down, such as silent ones, get bits only while at least an eighth of the
        // frame's budget is left.
        if (lowest > 100.0 && budget < start / 8)
            break;
        const int ch = pickChannel, sb = pickSubband;
        const int nbal = m_table->Nbal(sb);
        const int row = m_table->Row(sb);
        const int alloc = m_alloc[ch][sb];
        const int next = MP2::ClassOf(row, alloc + 1);
        int cost = GroupBits(next);
        // The first step also pays for the selector and scalefactors: three levels with one
        // scalefactor cost 60 + 6 + 2 = 68 bits. Later steps pay the difference, 84 - 60 = 24 bits
        // for going on to five levels.
        if (alloc == 0)
            cost += kScaleBits[m_scfsi[ch][sb]] + 2;
        else
            cost -= GroupBits(MP2::ClassOf(row, alloc));
        if (cost > budget) {
            // Lifts the value above the starting limit of 500, so the scan does not pick this
            // subband again in this frame.
            m_value[ch][sb] += 2000.0;
            continue;
        }
        m_alloc[ch][sb] = alloc + 1;
        budget -= cost;
        const double used = m_value[ch][sb];
        // The highest code the field can hold is reached; going on would run past the table's row.
        // The next branch merely pushes a finely quantised band back by 40, so it can still win
        // later.
        if (alloc + 1 == (1 << nbal) - 1)
            m_value[ch][sb] += 1000.0;
        else if (kClasses[next].levels / kScaleFactors[m_smallest[ch][sb]] > 16000.0)
            m_value[ch][sb] += 40.0;
        else
            m_value[ch][sb] = kClassSnr[next + 1] - m_smr[ch][sb];
        // An equal value in the other channel gets the next turn, so identical channels receive
        // equal steps while bits last.
        if (channels == 2 && m_value[1 - ch][sb] == used) {
            forcedChannel = 1 - ch;
            forcedSubband = sb;
        }
    }
}

void MP2Encoder::WriteFrame(uint8_t* out)
{
    std::memset(out, 0, size_t(m_frameLength));
    // Built once after a Reset. Index 12 at 44100 Hz in stereo gives 0xFFFDC004: no checksum and
    // no padding, so every frame has the same length.
    if (m_header == 0)
        m_header = 0xFFFD0000u | uint32_t(m_bitRateIndex << 4 | m_frequencyIndex << 2) << 8
            | uint32_t(m_mode << 6 | 0x04);
    const int channels = int(m_channels);
    const int payload = m_frameLength - m_ancillaryBits / 8;
    BitWriter bits(out, payload);
    bits.Put(m_header, 32);
    for (int sb = 0; sb < m_sblimit; ++sb)
        for (int ch = 0; ch < (sb < m_bound ? channels : 1); ++ch)
            bits.Put(uint32_t(m_alloc[ch][sb]), m_table->Nbal(sb));
    for (int sb = 0; sb < m_sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (m_alloc[ch][sb])
                bits.Put(uint32_t(m_scfsi[ch][sb]), 2);
    for (int sb = 0; sb < m_sblimit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (!m_alloc[ch][sb])
                continue;
            const int* scale = &m_scale[ch][0][sb];
            const int s0 = scale[0], s1 = scale[MP2::kSubbands], s2 = scale[2 * MP2::kSubbands];
            switch (m_scfsi[ch][sb]) {
            case 0:
                bits.Put(uint32_t(s0), 6);
                bits.Put(uint32_t(s1), 6);
                bits.Put(uint32_t(s2), 6);
                break;
            case 1:
                bits.Put(uint32_t(s0), 6);
                bits.Put(uint32_t(s2), 6);
                break;
            case 2:
                bits.Put(uint32_t(s0), 6);
                break;
            default:
                bits.Put(uint32_t(s0), 6);
                bits.Put(uint32_t(s1), 6);
                break;
            }
        }
    }
    for (int group = 0; group < 12; ++group) {
        const int part = group / 4;
        for (int sb = 0; sb < m_sblimit; ++sb) {
            for (int ch = 0; ch < (sb < m_bound ? channels : 1); ++ch) {
                const int alloc = m_alloc[ch][sb];
                if (!alloc)
                    continue;
                const QuantClass& q = kClasses[MP2::ClassOf(m_table->Row(sb), alloc)];
                const double inverse = 1.0 / kScaleFactors[m_scale[ch][part][sb]];
                const double h = double(1 << (q.codeBits - 1));
                uint32_t codes[3];
                for (int n = 0; n < 3; ++n) {
                    const double v = std::clamp(m_samples[ch][group * 3 + n][sb] * inverse, -1.0, 1.0);
                    const double x = q.a * v + q.b;
                    // Keeps the top bits of x with the sign bit inverted. With the standard's A =
                    // 0.75 and B = -0.25 for three levels, v = 0 gives x = -0.25 and code 1, which
                    // decodes to 0. v = 1 gives 1 | 2 = 3, and the clamp brings it to 2, the
                    // highest valid code.
                    int code = x >= 0.0 ? int(x * h) | int(h) : int((x + 1.0) * h);
                    codes[n] = uint32_t(std::clamp(code, 0, q.levels - 1));
                }
                if (q.grouped) {
                    const uint32_t l = uint32_t(q.levels);
                    // The first sample is the lowest digit, as the decoder splits it: codes 4, 0,
                    // 3 with five levels give (3 * 5 + 0) * 5 + 4 = 79.
                    bits.Put((codes[2] * l + codes[1]) * l + codes[0], q.bits);
                } else {
                    for (uint32_t code : codes)
                        bits.Put(code, q.bits);
                }
            }
        }
    }
    bits.Flush();
    // Stores the peaks behind the payload, high byte first, in the bytes held back from the bit
    // budget. A peak of 32768 still fits 16 bits. A right peak of 0 needs no write, since the
    // frame was zeroed at the start.
    if (m_broadcastWave) {
        uint8_t* end = out + m_frameLength;
        end[-2] = uint8_t(m_peak[0] >> 8);
        end[-1] = uint8_t(m_peak[0]);
        if (channels == 2 && m_peak[1] != 0) {
            end[-5] = uint8_t(m_peak[1] >> 8);
            end[-4] = uint8_t(m_peak[1]);
        }
    }
}

// The input must hold 1152 interleaved frames, as its size is not looked at. Without an output the
// samples still pass through the filterbank and move the history on, but no frame is written and
// the frame counter stays. A null input changes nothing.
uint64_t MP2Encoder::Process(const void* input, uint64_t, void* output, uint64_t)
{
    if (!input)
        return 0;
    Analyse(static_cast<const int16_t*>(input));
    if (!output)
        return uint64_t(m_frameLength);
    Allocate();
    WriteFrame(static_cast<uint8_t*>(output));
    return uint64_t(m_frameLength);
}
