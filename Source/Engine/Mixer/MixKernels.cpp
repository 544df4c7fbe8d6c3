#include "Engine/Mixer/MixKernels.h"

#include "AudioFiles/Wave/SampleQuotient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>

namespace MixKernels {

namespace {

const bool g_haveAvx2 = __builtin_cpu_supports("avx2");
const bool g_haveFma = g_haveAvx2 && __builtin_cpu_supports("fma");

constexpr double kFullScale16 = 32767.0;

// One sample of a constant-gain run: a gain of 1 multiplies exactly.
inline void AddScaled(double x, double gain, double& out, double& peak, bool replace)
{
    if (replace)
        out = 0.0;
    if (x != 0.0) {
        const double v = x * gain;
        out += v;
        peak = std::max(peak, std::fabs(v));
    }
}

inline double Sample16(const uint8_t* p)
{
    int16_t value;
    std::memcpy(&value, p, sizeof value);
    return double(value) / kFullScale16;
}

// Two stereo frames x added into out at gain: the sums taken only where the sample is not 0.
__attribute__((target("avx2"))) inline void AddPair(
    __m256d x, double* out, __m256d gain, bool replace, __m256d& peak)
{
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d v = _mm256_mul_pd(x, gain);
    const __m256d sounding = _mm256_cmp_pd(x, zero, _CMP_NEQ_UQ);
    const __m256d base = replace ? zero : _mm256_loadu_pd(out);
    _mm256_storeu_pd(out, _mm256_blendv_pd(base, _mm256_add_pd(base, v), sounding));
    // A zero sample's product is 0 or a NaN, and the peak is 0 or more: the maximum keeps the
    // peak either way (of two zeros, and beside a NaN, it takes its second operand).
    peak = _mm256_max_pd(_mm256_andnot_pd(signBit, v), peak);
}

__attribute__((target("avx2"))) inline void StorePeaks(__m256d peak, double* peaks)
{
    const __m128d pair = _mm_max_pd(_mm256_castpd256_pd128(peak), _mm256_extractf128_pd(peak, 1));
    peaks[0] = _mm_cvtsd_f64(pair);
    peaks[1] = _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair));
}

// Two frames at a time; returns the frames done.
__attribute__((target("avx2"))) int64_t AddScaledStereoAvx2(
    const double* in, double* out, int64_t frames, const double* gains, bool replace, double* peaks)
{
    const __m256d gain = _mm256_setr_pd(gains[0], gains[1], gains[0], gains[1]);
    __m256d peak = _mm256_setr_pd(peaks[0], peaks[1], peaks[0], peaks[1]);
    int64_t i = 0;
    for (; i + 2 <= frames; i += 2)
        AddPair(_mm256_loadu_pd(in + 2 * i), out + 2 * i, gain, replace, peak);
    StorePeaks(peak, peaks);
    return i;
}

// Two stereo frames of negated samples x (0 - the sample) added into out at gain as a
// subtraction. With gains finite and not negative this gives the masked sums without the mask: a
// sample's negated product is the product negated (the roundings are symmetric), subtracting it
// adds the product, and a zero sample's negated product is +0, whose subtraction leaves every
// value as it is (-0 included), while a sum of zero, as the masked one, stays +0.
__attribute__((target("avx2"))) inline void SubtractPair(
    __m256d x, double* out, __m256d gain, bool replace, __m256d& peak)
{
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d v = _mm256_mul_pd(x, gain);
    const __m256d base = replace ? _mm256_setzero_pd() : _mm256_loadu_pd(out);
    _mm256_storeu_pd(out, _mm256_sub_pd(base, v));
    peak = _mm256_max_pd(_mm256_andnot_pd(signBit, v), peak);
}

template <bool Negated>
__attribute__((target("avx2"))) inline void AddOrSubtract(
    __m256d x, double* out, __m256d gain, bool replace, __m256d& peak)
{
    if constexpr (Negated)
        SubtractPair(x, out, gain, replace, peak);
    else
        AddPair(x, out, gain, replace, peak);
}

// Four 16-bit samples as 32-bit integers, negated or not.
template <bool Negated> __attribute__((target("avx2"))) inline __m128i Widen4(const uint8_t* p)
{
    const __m128i words = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return Negated ? _mm_sub_epi32(_mm_setzero_si128(), words) : words;
}

// Four samples at a time (two stereo or four mono frames, eight stereo samples where they can),
// converted as the file reads convert them; Negated: through SubtractPair. Returns the frames
// done.
template <bool Negated>
__attribute__((target("avx2,fma"))) inline int64_t AddScaled16Loop(const uint8_t* in, int channels,
    double* out, int64_t frames, const double* gains, bool replace, double* peaks)
{
    const __m256d d = _mm256_set1_pd(kFullScale16);
    const __m256d r = _mm256_set1_pd(1.0 / kFullScale16);
    const __m256d gain = _mm256_setr_pd(gains[0], gains[1], gains[0], gains[1]);
    __m256d peak = _mm256_setr_pd(peaks[0], peaks[1], peaks[0], peaks[1]);
    int64_t i = 0;
    if (channels == 2) {
        for (; i + 4 <= frames; i += 4) {
            __m256i words
                = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i)));
            if constexpr (Negated)
                words = _mm256_sub_epi32(_mm256_setzero_si256(), words);
            AddOrSubtract<Negated>(SampleQuotient(_mm256_cvtepi32_pd(_mm256_castsi256_si128(words)), d, r),
                out + 2 * i, gain, replace, peak);
            AddOrSubtract<Negated>(
                SampleQuotient(_mm256_cvtepi32_pd(_mm256_extracti128_si256(words, 1)), d, r), out + 2 * i + 4,
                gain, replace, peak);
        }
        for (; i + 2 <= frames; i += 2)
            AddOrSubtract<Negated>(SampleQuotient(_mm256_cvtepi32_pd(Widen4<Negated>(in + 4 * i)), d, r),
                out + 2 * i, gain, replace, peak);
    } else {
        for (; i + 4 <= frames; i += 4) {
            const __m256d v
                = SampleQuotient(_mm256_cvtepi32_pd(Widen4<Negated>(in + 2 * i)), d, r); // a b c d
            const __m256d low = _mm256_unpacklo_pd(v, v); // a a c c
            const __m256d high = _mm256_unpackhi_pd(v, v); // b b d d
            AddOrSubtract<Negated>(
                _mm256_permute2f128_pd(low, high, 0x20), out + 2 * i, gain, replace, peak); // a a b b
            AddOrSubtract<Negated>(
                _mm256_permute2f128_pd(low, high, 0x31), out + 2 * i + 4, gain, replace, peak); // c c d d
        }
    }
    StorePeaks(peak, peaks);
    return i;
}

__attribute__((target("avx2,fma"))) int64_t AddScaled16Fma(const uint8_t* in, int channels, double* out,
    int64_t frames, const double* gains, bool replace, double* peaks)
{
    auto plain = [](double g) { return !std::signbit(g) && g <= std::numeric_limits<double>::max(); };
    if (plain(gains[0]) && plain(gains[1]))
        return AddScaled16Loop<true>(in, channels, out, frames, gains, replace, peaks);
    return AddScaled16Loop<false>(in, channels, out, frames, gains, replace, peaks);
}

} // namespace

Options& GetOptions()
{
    static Options options;
    return options;
}

void AddScaledStereo(
    const double* in, double* out, int64_t frames, const double* gains, bool replace, double* peaks)
{
    int64_t i
        = g_haveAvx2 && GetOptions().vector ? AddScaledStereoAvx2(in, out, frames, gains, replace, peaks) : 0;
    for (; i < frames; ++i) {
        AddScaled(in[2 * i], gains[0], out[2 * i], peaks[0], replace);
        AddScaled(in[2 * i + 1], gains[1], out[2 * i + 1], peaks[1], replace);
    }
}

void AddScaled16(const uint8_t* in, int channels, double* out, int64_t frames, const double* gains,
    bool replace, double* peaks)
{
    int64_t i = g_haveFma && GetOptions().vector
        ? AddScaled16Fma(in, channels, out, frames, gains, replace, peaks)
        : 0;
    for (; i < frames; ++i) {
        const double left = Sample16(in + 2 * size_t(channels) * size_t(i));
        const double right = channels == 2 ? Sample16(in + 4 * size_t(i) + 2) : left;
        AddScaled(left, gains[0], out[2 * i], peaks[0], replace);
        AddScaled(right, gains[1], out[2 * i + 1], peaks[1], replace);
    }
}

} // namespace MixKernels
