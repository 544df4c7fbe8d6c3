// MixKernels: the voices' inner loops that add a region's samples, times constant channel gains,
// into a stereo block of doubles and raise the block's channel peaks. A sample of exactly 0 adds
// nothing and leaves the peak; a NaN counts as not 0 and leaves the peak as std::max does.
// AddScaled16 converts 16-bit file samples on the way, in one pass, to exactly the doubles that
// AudioFile::ReadDouble gives: its sums are bit for bit those of ReadDouble and AddScaledStereo.
// Each picks the AVX2 (and FMA) loop when the processor has it, else the plain one.
#pragma once

#include <cstdint>

namespace MixKernels {

// Adds frames stereo frames of in times gains[0] (left) and gains[1] (right) into out
// (replace: out starts from 0) and raises peaks[0] and peaks[1] (which start at 0 or more).
void AddScaledStereo(
    const double* in, double* out, int64_t frames, const double* gains, bool replace, double* peaks);

// The same from frames 16-bit little-endian frames of one or two channels (a mono sample goes
// to both), each sample divided by 32767 as the file reads divide it.
void AddScaled16(const uint8_t* in, int channels, double* out, int64_t frames, const double* gains,
    bool replace, double* peaks);

// What the voices use; tests turn the vector loops or the fused reads off to compare the paths.
struct Options {
    bool vector = true; // the AVX2 loops where the processor has them
    bool fused = true; // 16-bit files added as they are read, without the block of doubles
};
Options& GetOptions();

} // namespace MixKernels
