// Helpers of the benchmarks whose reference is a mix by sox: the remix arguments that make sox
// mix tracks with the session mixer's gains and pans, and a comparison of two 16-bit WAV files.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/DitherNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace WavCompare {

// sox's "remix" for inputs merged with -M (each of `channels` channels, in order): the left
// output sums every input's left (or only) channel times gain x (1 + pan), the right output
// its right channel times gain x (1 - pan), as the mixer's pan law does.
inline std::string Remix(const std::vector<double>& gainsDb, const std::vector<double>& pans, int channels)
{
    std::string left, right;
    char item[64];
    for (size_t i = 0; i < gainsDb.size(); ++i) {
        const double g = std::pow(10.0, gainsDb[i] / 20.0);
        const int first = int(i) * channels + 1;
        std::snprintf(item, sizeof item, "%s%dv%.9f", i ? "," : "", first, g * (1.0 + pans[i]));
        left += item;
        std::snprintf(item, sizeof item, "%s%dv%.9f", i ? "," : "", first + channels - 1, g * (1.0 - pans[i]));
        right += item;
    }
    return "remix " + left + " " + right;
}

// The steps by which a dithered 16-bit output may differ from an undithered rounding: the
// largest noise of the mixer's 16-bit dither table (noise-shaped, so more than one step), and
// one for the rounding.
inline int DitherTolerance()
{
    double* table = DitherNoise(2, 2).Generate();
    if (!table)
        return 2;
    double largest = 0;
    for (int32_t i = 0; i < 2 * DitherNoise::TotalFrames; ++i)
        largest = std::max(largest, std::fabs(table[i]));
    std::free(table);
    return int(std::ceil(largest * 32767.0)) + 1;
}

struct Result {
    uint64_t frames[2] = {};
    int largest = 0; // largest difference of the samples compared
    uint64_t compared = 0;
    uint64_t firstLargest = 0; // frame of the first sample with the largest difference
    double meanDifference = 0; // a - b, over the samples compared
    double signal = 0; // energy of the reference's samples compared
    double difference = 0; // energy of the differences
};

// Compares two stereo 16-bit WAV files sample by sample, leaving out the first and last skip
// frames (fades) and samples that either file has at full scale (clipped).
inline Result Compare(const std::string& a, const std::string& b, uint64_t skip)
{
    Result r;
    AudioFile fa(UString(a.c_str()), 0, 2);
    AudioFile fb(UString(b.c_str()), 0, 2);
    r.frames[0] = fa.GetFrameCount();
    r.frames[1] = fb.GetFrameCount();
    const uint64_t frames = std::min(r.frames[0], r.frames[1]);
    constexpr uint64_t kPiece = 65536;
    std::vector<int16_t> x(2 * kPiece), y(2 * kPiece);
    for (uint64_t at = skip; at + skip < frames; at += kPiece) {
        const uint64_t n = std::min(kPiece, frames - skip - at);
        if (fa.Read(x.data(), n, int64_t(at)) != n || fb.Read(y.data(), n, int64_t(at)) != n) {
            r.largest = 65536;
            break;
        }
        for (uint64_t i = 0; i < 2 * n; ++i) {
            if (std::abs(int(x[i])) >= 32767 || std::abs(int(y[i])) >= 32767)
                continue;
            const int d = int(x[i]) - int(y[i]);
            if (std::abs(d) > r.largest) {
                r.largest = std::abs(d);
                r.firstLargest = at + i / 2;
            }
            r.meanDifference += d;
            r.signal += double(y[i]) * y[i];
            r.difference += double(d) * d;
            ++r.compared;
        }
    }
    return r;
}

// Prints the comparison; true when both files are `frames` long and either every sample
// compared lies within `tolerance` steps, or the difference stays 40 dB below the signal (the
// mixer's levels and sox's differ by a few tenths of a percent, more than the dither's step).
inline bool Agree(const char* what, const Result& r, uint64_t frames, int tolerance)
{
    std::printf("%s: %llu and %llu frames, largest difference %d (first at frame %llu, allowed %d) over %llu "
                "samples, mean difference %.3f\n",
        what, (unsigned long long)r.frames[0], (unsigned long long)r.frames[1], r.largest,
        (unsigned long long)r.firstLargest, tolerance, (unsigned long long)r.compared,
        r.compared ? r.meanDifference / double(r.compared) : 0.0);
    const double snr = 10 * std::log10(std::max(r.signal, 1.0) / std::max(r.difference, 1.0));
    std::printf("%s: the difference is %.1f dB below the signal\n", what, snr);
    return r.frames[0] == frames && r.frames[1] == frames && r.compared > frames
        && (r.largest <= tolerance || snr >= 40);
}

} // namespace WavCompare
