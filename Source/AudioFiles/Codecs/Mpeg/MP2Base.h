// MP2Base: the common base of the MPEG-1 Audio Layer II encoder and decoder (ISO/IEC 11172-3),
// with the standard's tables they share: bit rates, sampling frequencies, scalefactors, the bit
// allocation tables and their selection, the quantiser classes, the windows and the classes'
// signal-to-noise ratios.
#pragma once

#include "AudioFiles/Codecs/Core/Codec.h"

#include <cstdint>

// The filterbanks are compiled for AVX2 with FMA as well, chosen at run time where the
// processor has them.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QS_MP2_VECTOR_CLONES __attribute__((target_clones("avx2,fma", "default")))
#else
#define QS_MP2_VECTOR_CLONES
#endif

namespace MP2 {

constexpr int kSubbands = 32;
constexpr int kFrameSamples = 1152;
constexpr int kSilentIndex = 63;

// Layer II bit rates in kbit/s by index (0 free format and 15 are not used).
extern const int kBitRates[16];
// Sampling frequencies by index 0, 1, 2.
extern const int kSampleRates[3];
// 2.0 * 2^(-i/3) for i 0..62; index 63 = 0.000005, a silent part.
extern const double kScaleFactors[64];

// A quantiser class (Table 3-B.4 with 3-C.5 and 3-C.6): levels, whether three codes are grouped
// into one codeword, the bits of a codeword (grouped) or of a code, the bits N of a code
// before grouping, the dequantiser's C and D, the quantiser's A and B and the class's SNR (dB).
struct QuantClass {
    int levels;
    bool grouped;
    int bits;
    int codeBits;
    double c;
    double d;
    double a;
    double b;
    double snr;
};
extern const QuantClass kClasses[17];
// SNR of no allocation and of classes 1..17 (Table 3-C.5).
extern const double kClassSnr[18];

// An allocation table: the subbands it codes and per subband one byte, nbal in the upper four
// bits and the row of classes in the lower four. Row r, allocation code n (1..2^nbal - 1) gives
// the class index (0..16) ClassOf(r, n).
struct AllocTable {
    int sblimit;
    const uint8_t* subbands;
    int Nbal(int sb) const { return subbands[sb] >> 4; }
    int Row(int sb) const { return subbands[sb] & 15; }
};
int ClassOf(int row, int code);
// The table for a frame: by the total bit-rate index, single channel or not, and the sampling
// frequency index.
const AllocTable& SelectTable(int bitRateIndex, bool singleChannel, int frequencyIndex);
// Number of the table in use: 0 low-rate (8 or 12 subbands), 1 high-rate (27 or 30).
int TableNumber(const AllocTable& table);

// The synthesis window D (Table 3-B.3) as 32-bit floats, and the analysis window C (Table 3-C.1),
// which is D / 32.
extern const float kWindowD[512];
const double* GetWindowC();

// Frame length in bytes without padding: floor(144000 * kbit/s / rate).
inline int FrameLength(int bitRateIndex, int frequencyIndex)
{
    return 144000 * kBitRates[bitRateIndex] / kSampleRates[frequencyIndex];
}

} // namespace MP2

class MP2Base : public Codec {
protected:
    MP2Base() = default;
};
