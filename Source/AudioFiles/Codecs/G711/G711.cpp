/*
 * Compands single samples by table and shifts, with no state between calls. Both encoders reduce
 * the sample to a magnitude, let Segment find its range, and pack segment and four mantissa bits
 * under a mask that also carries the sign; the decoders undo the mask and rebuild a value inside
 * that range.
 */
#include "AudioFiles/Codecs/G711/G711.h"

namespace {

// The segment of a magnitude: the first whose end is not below it, 8 when beyond the last.
int Segment(int value, const int16_t* ends)
{
    for (int i = 0; i < 8; ++i)
        if (value <= ends[i])
            return i;
    return 8;
}

constexpr int16_t kALawEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr int16_t kMuLawEnds[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
constexpr int kMuLawBias = 0x84;
constexpr int kMuLawClip = 8159;

} // namespace

uint8_t LinearToALaw(int16_t sample)
{
    int value = sample >> 3;
    int mask;
    if (value >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        // Maps -1 to 0 and -4096 to 4095, so the largest negative magnitude still fits the last
        // end, 0xFFF.
        value = -value - 1;
    }
    const int segment = Segment(value, kALawEnds);
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    int code = segment << 4;
    // Segments 0 and 1 share one step size. For sample 1000 the value is 125, segment 2, mantissa
    // 15: code 0x2F, sent as 0xFA, which decodes to 1008.
    code |= segment < 2 ? (value >> 1) & 0xF : (value >> segment) & 0xF;
    return uint8_t(code ^ mask);
}

int16_t ALawToLinear(uint8_t code)
{
    code ^= 0x55;
    int value = (code & 0xF) << 4;
    const int segment = (code & 0x70) >> 4;
    if (segment == 0) {
        value += 8;
    } else {
        value += 0x108;
        if (segment > 1)
            value <<= segment - 1;
    }
    return int16_t((code & 0x80) ? value : -value);
}

uint8_t LinearToMuLaw(int16_t sample)
{
    int value = sample >> 2;
    int mask;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    } else {
        mask = 0xFF;
    }
    if (value > kMuLawClip)
        value = kMuLawClip;
    // The bias is scaled to the 14-bit value. Sample 1000 gives 250 + 33 = 283, segment 3,
    // mantissa 1, code 0xCE, which decodes to 988.
    value += kMuLawBias >> 2;
    const int segment = Segment(value, kMuLawEnds);
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    const int code = (segment << 4) | ((value >> (segment + 1)) & 0xF);
    return uint8_t(code ^ mask);
}

int16_t MuLawToLinear(uint8_t code)
{
    code = uint8_t(~code);
    int value = ((code & 0x0F) << 3) + kMuLawBias;
    value <<= (code & 0x70) >> 4;
    return int16_t((code & 0x80) ? kMuLawBias - value : value - kMuLawBias);
}
