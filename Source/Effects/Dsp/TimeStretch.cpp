/*
 * Changes how long stereo audio lasts by playing stretches of the input as they are and splicing
 * forward or back between them, so that about m_ratio input frames are used per output frame.
 * ReadDouble picks its splices from the period it measures in the signal; ReadFloat and reverse
 * playback cut segments of fixed length and line up their crossfades on zero crossings. Each
 * reader first applies a changed ratio, then restarts if the mode or the position is not where the
 * last read ended, then works in slices. The methods share the mode, the positions, m_readIndex
 * and m_ahead, the count of frames buffered beyond the read index.
 */
#include "Effects/Dsp/TimeStretch.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/EffectGlobals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Masking replaces a modulo, also for negative sums, which holds only while kRingFrames is a power
// of two. kValueMask is the same for interleaved channel values, two per frame.
constexpr uint32_t kFrameMask = TimeStretch::kRingFrames - 1;
constexpr uint32_t kValueMask = 2 * TimeStretch::kRingFrames - 1;
// Frames behind the read index that the methods look back at (the backward analysis window
// with a doubled period, or a slow splice's crossfade source); fills never overwrite them.
constexpr int64_t kHistory = 12288;
// The most that may be buffered ahead: together with kHistory it fills the ring exactly, so one
// frame more would overwrite the oldest history.
constexpr int64_t kMaxAhead = int64_t(TimeStretch::kRingFrames) - kHistory;
// Reads are served in slices so that what a slice buffers ahead stays inside the ring.
constexpr uint64_t kPitchSlice = 8192;
// Larger than the pitch slice because a splice read asks for about one input frame per output
// frame plus one segment, while a pitch slice asks for four.
constexpr uint64_t kSpliceSlice = 16384;
// Frames ahead that planning one period may reach: the forward window, or a doubled period
// with a cut of three doubled periods.
constexpr int64_t kPlanReach = 11200;
constexpr double kPi = 3.14159265358979323846;
constexpr double kIntegerScale = 32767.0;

// 1/L for the difference measure of every lag the period search can ask for.
const std::array<double, TimeStretch::kMaxPeriod + 2>& InverseLags()
{
    // Built once, on the first call; the language makes the initialisation of a function's static
    // thread-safe. Entry 0 stays 0, as a lag of 0 has no inverse.
    static const auto table = [] {
        std::array<double, TimeStretch::kMaxPeriod + 2> t {};
        for (size_t lag = 1; lag < t.size(); ++lag)
            t[lag] = 1.0 / double(lag);
        return t;
    }();
    return table;
}

// The index of the largest value that is a local maximum over `span` values on each side (and
// has that many); for each span in turn until one is found.
template <size_t N> int PickBest(const double* m, int count, const std::array<int, N>& spans)
{
    // Wide spans come first, so that a broad peak wins over a higher but narrow ripple. With 10
    // values a span of 5 leaves no candidates (5 up to 4) and the next span is tried. Span 0
    // compares no neighbours and so yields the plain maximum.
    for (int span : spans) {
        int best = -1;
        for (int i = span; i < count - span; ++i) {
            bool peak = true;
            for (int k = 1; k <= span && peak; ++k)
                peak = m[i] >= m[i - k] && m[i] >= m[i + k];
            // A plateau counts as a peak since neighbours are compared with >=, but the strict >
            // here keeps the first of equal values, which is the shortest lag.
            if (peak && (best < 0 || m[i] > m[best]))
                best = i;
        }
        if (best >= 0)
            return best;
    }
    // Reached when no span in the list finds a peak, for instance when count is 0; callers add the
    // result to a base lag.
    return 0;
}

// Sum of |a[i] - b[i]| for i < n: the inner loop of the period search. The analysis window is
// single precision, eight lanes wide with AVX2 (picked at run time).
#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline double AbsDiffSumAvx2(
    const float* a, const float* b, int n)
{
    // Clearing the sign bit of a float gives its absolute value, so one AND per vector does the
    // work of fabs.
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(),
           s3 = _mm256_setzero_ps();
    int i = 0;
    // Four separate sums let the additions overlap instead of each waiting for the one before.
    // Unaligned loads are needed because b starts at an arbitrary lag.
    for (; i + 32 <= n; i += 32) {
        s0 = _mm256_add_ps(
            s0, _mm256_and_ps(magnitude, _mm256_sub_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i))));
        s1 = _mm256_add_ps(s1,
            _mm256_and_ps(magnitude, _mm256_sub_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8))));
        s2 = _mm256_add_ps(s2,
            _mm256_and_ps(
                magnitude, _mm256_sub_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16))));
        s3 = _mm256_add_ps(s3,
            _mm256_and_ps(
                magnitude, _mm256_sub_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24))));
    }
    for (; i + 8 <= n; i += 8)
        s0 = _mm256_add_ps(
            s0, _mm256_and_ps(magnitude, _mm256_sub_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i))));
    const __m256 total = _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3));
    // Folds eight lanes to four, then to two, and adds the last pair in double; the tail of fewer
    // than eight samples is then added one by one.
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(total), _mm256_extractf128_ps(total, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    double sum = double(_mm_cvtss_f32(half)) + double(_mm_cvtss_f32(_mm_shuffle_ps(half, half, 1)));
    for (; i < n; ++i)
        sum += std::fabs(double(a[i]) - double(b[i]));
    return sum;
}
#endif

// The coarse sums for the lags lo, lo + 6, ... (count of them), comparing every 20th sample:
// for each compared sample x[i], every lag longer than i at once. The window is dealt into six
// phases (x[6 t + m] = phases[m][t]) so that x[i + lag] of consecutive lags lie side by side.
constexpr int kPhaseLength = 2 * (TimeStretch::kMaxPeriod + 18) / 6 + 2;

// Forced inline so that the body is compiled again inside each wrapper, with the instruction set
// of that wrapper: the same source yields a baseline and an AVX2 loop.
__attribute__((always_inline)) inline void CoarseSumsBody(
    const float* x, const float (*phases)[kPhaseLength], int lo, int count, float* sums)
{
    std::fill(sums, sums + count, 0.0f);
    const int longest = lo + 6 * (count - 1);
    // Each lag L compares only samples i < L with those at i + L. The longest lag therefore bounds
    // the loop, and the highest index read stays below twice that lag.
    for (int i = 0; i < longest; i += 20) {
        // The first lag that is longer than i. With lo = 60 and i = 80 this is 20 / 6 + 1 = 4, lag
        // 84, as lag 78 at index 3 is already too short.
        const int first = i < lo ? 0 : (i - lo) / 6 + 1;
        const float a = x[i];
        // b[c] is x[i + lo + 6 * c]. For i = 20 and lo = 60, sample 80 sits in phase 2 at index 13
        // (6 * 13 + 2), and the next lag's sample, 86, is right beside it at index 14.
        const float* b = phases[(i + lo) % 6] + (i + lo) / 6;
        for (int c = first; c < count; ++c)
            sums[c] += std::fabs(a - b[c]);
    }
}

void CoarseSums(const float* x, const float (*phases)[kPhaseLength], int lo, int count, float* sums)
{
    CoarseSumsBody(x, phases, lo, count, sums);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void CoarseSumsAvx2(
    const float* x, const float (*phases)[kPhaseLength], int lo, int count, float* sums)
{
    CoarseSumsBody(x, phases, lo, count, sums);
}

// Full sums for neighbouring lags: lag L compares x[0 .. L) with x[L .. 2L), so x must hold twice
// the longest lag. The sums grow with L, and the caller scales them by 1/L.
__attribute__((target("avx2"))) void FineSumsAvx2(const float* x, int from, int count, double* out)
{
    for (int c = 0; c < count; ++c)
        out[c] = AbsDiffSumAvx2(x, x + from + c, from + c);
}

bool HasAvx2()
{
    // The processor is asked once and the answer kept, since FindPeriod needs it for each period
    // it plans.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The baseline counterpart of AbsDiffSumAvx2. It groups its additions differently, so the two can
// differ in the last bits of a sum.
double AbsDiffSum(const float* a, const float* b, int n)
{
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += std::fabs(a[i] - b[i]);
        s1 += std::fabs(a[i + 1] - b[i + 1]);
        s2 += std::fabs(a[i + 2] - b[i + 2]);
        s3 += std::fabs(a[i + 3] - b[i + 3]);
    }
    for (; i < n; ++i)
        s0 += std::fabs(a[i] - b[i]);
    return double(s0 + s1) + double(s2 + s3);
}

// Products and sums are formed in double although the window is single precision, as the results
// are compared with small energy thresholds and divided by each other.
double Dot(const float* a, const float* b, int n)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += double(a[i]) * b[i];
        s1 += double(a[i + 1]) * b[i + 1];
        s2 += double(a[i + 2]) * b[i + 2];
        s3 += double(a[i + 3]) * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += double(a[i]) * b[i];
    return (s0 + s1) + (s2 + s3);
}

// The integer integrator of the forward target search takes samples that may be anything a
// source delivers: kept inside the 32-bit range.
int32_t TruncToInt32(double v)
{
    // Written as a negated comparison so that NaN lands here too: it becomes 0, anything at or
    // below the lower limit INT32_MIN. Casting such values directly would be undefined behaviour.
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

// Ratio thresholds of the pitch-synchronous method: periodicity a, energy b.
void Thresholds(double r, double& a, double& b)
{
    // The chain is tested from the top, so each branch only states its lower bound. That bound is
    // exclusive above 1 and inclusive from 1 down: a ratio of 1.25 takes the row for 1.0, and 0.8
    // takes its own row.
    if (r > 2.2) {
        a = 3.0, b = 2.7;
    } else if (r > 1.8) {
        a = 3.2, b = 0.72;
    } else if (r > 1.6) {
        a = 3.5, b = 0.45;
    } else if (r > 1.25) {
        a = 3.9, b = 0.18;
    } else if (r >= 1.0) {
        a = 4.2, b = 0.09;
    } else if (r >= 0.8) {
        a = 4.5, b = 0.02;
    } else if (r >= 0.625) {
        a = 4.1, b = 0.04;
    } else if (r >= 0.56) {
        a = 3.8, b = 0.08;
    } else {
        a = 3.5, b = 0.16;
    }
}

} // namespace

// Rings and analysis buffers are not allocated here but at the first read that needs them. The
// starting period is 1/120 s, 400 frames at 48000 Hz, and serves until a period has been measured.
TimeStretch::TimeStretch(AudioSource* source)
    : m_source(source)
{
    m_channels = 2;
    m_width = 8;
    m_rate = GetRate();
    m_sampleRate = m_rate;
    m_period = m_rate / 120;
}

TimeStretch::~TimeStretch() = default;

// Falls back in steps: the source's rate if it is positive, then the current global rate if it is
// plausible, then 44100. The result is thus positive, as the divisions by m_rate need.
int TimeStretch::GetRate() const
{
    if (m_source && m_source->GetSampleRate() > 0)
        return m_source->GetSampleRate();
    const uint64_t rate = GetCurrentSampleRate();
    return rate > 0 && rate < 100000000 ? int(rate) : 44100;
}

// Only stores the ratio and raises a flag; the next stretching read recomputes the parameters.
// Returns true only for a real change. Zero and negative ratios are accepted and make the readers
// pass the input through, while NaN and infinity are refused.
bool TimeStretch::SetRatio(double ratio)
{
    if (ratio == m_ratio || !std::isfinite(ratio))
        return false;
    m_ratio = ratio;
    m_ratioChanged = true;
    return true;
}

// Allocates a ring at its first use, two values per frame and zeroed, so an instance that uses a
// single method pays for a single ring.
double* TimeStretch::Ring(std::unique_ptr<double[]>& ring)
{
    if (!ring)
        ring.reset(new double[2 * size_t(kRingFrames)]());
    return ring.get();
}

namespace {

// Source frames at a position into out; frames before 0 and frames the source does not deliver
// are silence. False when the source delivered fewer than asked.
bool ReadSource(AudioSource* source, double* out, uint64_t frames, int64_t position)
{
    uint64_t done = 0;
    // The part before frame 0 is silence. Position -100 with 300 frames gives 100 silent frames,
    // then 200 frames read from position 0. Negating position + 1 and adding 1 afterwards keeps
    // the lowest int64_t value from overflowing.
    if (position < 0) {
        done = std::min<uint64_t>(frames, uint64_t(-(position + 1)) + 1);
        std::fill(out, out + 2 * done, 0.0);
        position = 0;
    }
    if (done == frames)
        return true;
    // A missing source counts as one that delivered nothing. The result is also clipped to what
    // was asked, so that the fill below cannot start beyond the end of out.
    uint64_t got = source ? source->ReadDouble(out + 2 * done, frames - done, position) : 0;
    got = std::min(got, frames - done);
    std::fill(out + 2 * (done + got), out + 2 * frames, 0.0);
    return done + got == frames;
}

} // namespace

// Mode::None makes the next stretching read restart, since what the rings hold no longer follows
// from the position.
void TimeStretch::PassThrough(double* out, uint64_t count, int64_t position)
{
    ReadSource(m_source, out, count, position);
    m_inputPosition = position + int64_t(count);
    m_outputPosition += int64_t(count);
    m_mode = Mode::None;
}

// Tops the ring up until `ahead` frames lie beyond the read index, capped so that history
// survives. The write index is derived from the read index and m_ahead each time, so a reader that
// jumps only has to adjust those two and m_inputPosition.
void TimeStretch::FillForward(double* ring, uint64_t ahead)
{
    const int64_t target = int64_t(std::min<uint64_t>(ahead, uint64_t(kMaxAhead)));
    while (m_ahead < target) {
        m_writeIndex = uint32_t((int64_t(m_readIndex) + m_ahead) & kFrameMask);
        // A piece ends at the top of the ring at the latest; the next turn goes on from slot 0.
        const uint64_t piece = std::min<uint64_t>(uint64_t(target - m_ahead), kRingFrames - m_writeIndex);
        const bool full
            = ReadSource(m_source, ring + 2 * size_t(m_writeIndex), piece, m_inputPosition + m_ahead);
        // The period search reads the mono copy, so it has to follow each write to the pitch ring.
        // The splice ring has no such copy.
        if (ring == m_pitchRing.get())
            UpdateMono(m_writeIndex, piece);
        // Silence that pads a short read counts as buffered too, so the end of the source plays
        // out as silence.
        m_ahead += int64_t(piece);
        m_writeIndex = uint32_t((m_writeIndex + piece) & kFrameMask);
        if (!full)
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Pitch-synchronous method

uint64_t TimeStretch::ReadDouble(double* buffer, uint64_t count, int64_t position)
{
    if (!buffer || count == 0)
        return 0;
    // Reverse playback is looked up at each call and uses the splice method, whose mode differs
    // from Pitch; changing direction therefore forces a restart on either side.
    if (ReversePlayback().load(std::memory_order_relaxed))
        return ReadReverse(buffer, count, position);
    if (!(m_ratio > 0)) {
        PassThrough(buffer, count, position);
        return count;
    }
    // Comes before the restart check, because a restart in the splice readers copies the lengths
    // computed here. Both methods are updated, since the flag is shared and cleared once.
    if (m_ratioChanged) {
        m_rate = GetRate();
        UpdatePitchParameters();
        UpdateSpliceParameters();
        m_ratioChanged = false;
    }
    // Reading goes on without a break only if the caller passes the input position the last read
    // ended at. That position has moved by about ratio * count, not by count.
    if (m_mode != Mode::Pitch || position != m_inputPosition)
        RestartPitch(position);
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(count - done, kPitchSlice);
        ReadPitchSlice(buffer + 2 * done, n);
        done += n;
    }
    return count;
}

// Abandons a splice in progress and starts a new period count. The table values are scaled here: a
// ratio of 1.5 gives 3.9 / 2 = 1.95 for periodicity and 0.18 / 6 = 0.03 for energy.
void TimeStretch::UpdatePitchParameters()
{
    if (m_period < kMinPeriod || m_period > kMaxPeriod)
        m_period = m_rate / 120;
    m_splicing = false;
    m_sampleCounter = 0;
    m_spliceCount = 0;
    m_periods = 0;
    m_crossfadeWidth = 0.9;
    double a, b;
    Thresholds(m_ratio, a, b);
    m_periodicityThreshold = a / 2;
    m_energyThreshold = b / 6;
}

// Starts a run at a source position. The 12288 frames before it go into slots 0 to 12287 and the
// read index stands at 12288, so the first fill continues them seamlessly. The first period is
// played unspliced, as none has been planned yet.
void TimeStretch::RestartPitch(int64_t position)
{
    m_rate = GetRate();
    m_sampleRate = m_rate;
    double* ring = Ring(m_pitchRing);
    if (!m_analysis)
        m_analysis.reset(new float[kWindow]());
    if (!m_mono)
        m_mono.reset(new float[kRingFrames]());
    m_mode = Mode::Pitch;
    m_inputPosition = m_outputPosition = m_startPosition = position;
    // The frames behind the start are the source's, for the backward analysis window.
    m_readIndex = uint32_t(kHistory);
    m_writeIndex = m_readIndex;
    m_ahead = 0;
    ReadSource(m_source, ring, uint64_t(kHistory), position - kHistory);
    UpdateMono(0, uint64_t(kHistory));
    m_crossfadeWidth = 0.9;
    if (m_period < kMinPeriod || m_period > kMaxPeriod)
        m_period = m_rate / 120;
    m_sampleCounter = 0;
    m_splicing = false;
    m_step = 0;
}

// Plays period by period: m_sampleCounter tells how far the current one has come, in channel
// values, and so lets a period run across slices and calls. At its end the jump is taken and
// PlanPeriod decides about the next one. RestartPitch must have run before, as the ring is used
// without a check.
void TimeStretch::ReadPitchSlice(double* out, uint64_t count)
{
    double* ring = m_pitchRing.get();
    // The longest forward step is three periods after the one played, which makes four input
    // frames per output frame; 11200 more cover the planning reach.
    FillForward(ring, 4 * count + 11200);
    uint64_t produced = 0;
    while (produced < count) {
        const int64_t periodValues = 2 * int64_t(m_period);
        // What is left of the period, in frames. With a period of 400 and the counter at 600, (800
        // - 600 + 1) / 2 = 100 frames remain.
        const uint64_t run = std::min<uint64_t>(
            count - produced, uint64_t(std::max<int64_t>(periodValues - m_sampleCounter + 1, 0) / 2));
        double* o = out + 2 * produced;
        const int64_t values = 2 * int64_t(run);
        const uint32_t base = (2 * m_readIndex) & kValueMask;
        if (!m_splicing) {
            // Copied in pieces that stop at the top of the ring, as memcpy cannot wrap.
            for (int64_t s = 0; s < values;) {
                const uint32_t at = uint32_t((base + uint64_t(s)) & kValueMask);
                const int64_t n = std::min<int64_t>(values - s, int64_t(2 * kRingFrames - at));
                std::memcpy(o + s, ring + at, size_t(n) * sizeof(double));
                s += n;
            }
        } else {
            // g rises from 0 to 1 over [lo, hi] of the period's channel values, as a raised
            // cosine turned step by step.
            const int64_t lo = int64_t(std::floor((1 - m_crossfadeWidth) * m_period));
            // With width 0.9 and a period of 400 the blend runs from about value 40 to about value
            // 760 of the 800. A width of 0.1 squeezes it into the middle tenth.
            const int64_t hi = int64_t(std::ceil((1 + m_crossfadeWidth) * m_period));
            const int64_t span = std::max<int64_t>(hi - lo, 1);
            // The material to blend toward lies m_step periods away, two values per frame: ahead
            // when input is skipped, behind for a step of -1.
            const uint32_t other = uint32_t((int64_t(base) + 2 * int64_t(m_step) * m_period) & kValueMask);
            const double delta = kPi / double(span);
            const double cd = std::cos(delta), sd = std::sin(delta);
            int64_t n = m_sampleCounter;
            double c = 1, sn = 0;
            // A slice may begin in the middle of a crossfade, so the angle is set from the
            // counter. Before lo it stays at 0, the state with which the blend starts.
            if (n > lo && n <= hi) {
                c = std::cos(delta * double(n - lo));
                sn = std::sin(delta * double(n - lo));
            }
            for (int64_t s = 0; s < values; ++s, ++n) {
                const double a = ring[(base + uint64_t(s)) & kValueMask];
                const double b = ring[(other + uint64_t(s)) & kValueMask];
                if (n < lo) {
                    o[s] = a;
                } else if (n > hi) {
                    o[s] = b;
                } else {
                    const double g = (1 - c) * 0.5;
                    o[s] = (1 - g) * a + g * b;
                    // One rotation by delta through the angle-sum formulas, which saves a cosine
                    // per value. nc is needed because the sine's update still uses the old c.
                    const double nc = c * cd - sn * sd;
                    sn = sn * cd + c * sd;
                    c = nc;
                }
            }
        }
        m_readIndex = (m_readIndex + uint32_t(run)) & kFrameMask;
        m_ahead -= int64_t(run);
        m_inputPosition += int64_t(run);
        m_outputPosition += int64_t(run);
        m_sampleCounter += int32_t(values);
        produced += run;
        if (m_sampleCounter >= periodValues) {
            ++m_periods;
            m_sampleCounter = 0;
            // The crossfade ended on material m_step periods away, so the read index follows by
            // the same distance and the sound goes on unbroken. With a period of 400, step 1 plays
            // 400 frames and uses up 800; step -1 plays 400 and returns to where it began.
            if (m_splicing) {
                const int64_t jump = int64_t(m_step) * m_period;
                m_readIndex = uint32_t((int64_t(m_readIndex) + jump) & kFrameMask);
                m_ahead -= jump;
                m_inputPosition += jump;
                if (m_ahead < 0)
                    m_ahead = 0; // jumped past what was buffered: the fill reads on from here
            }
            PlanPeriod(m_inputPosition, m_outputPosition);
        }
    }
}

// Decides what the next period does: play on, skip forward or repeat. It measures the period, how
// alike neighbouring periods are, their energies and the drift from the ideal position, then sets
// m_period, m_step, m_splicing and m_crossfadeWidth for ReadPitchSlice. Later rules override
// earlier ones, so their order matters.
void TimeStretch::PlanPeriod(int64_t input, int64_t output)
{
    FillForward(m_pitchRing.get(), uint64_t(kPlanReach));
    const double r = m_ratio;
    float* x = m_analysis.get();
    // The window is copied as far as it is read: the period search reads twice the longest lag
    // (and its fine margin), the measures four periods.
    constexpr int kSearchSpan = 2 * (kMaxPeriod + 18);
    CopyWindow(0, kSearchSpan);
    const int p = FindPeriod(x, kSearchSpan, kMinPeriod, kMaxPeriod);
    m_period = p;
    // Adds the rest only when four periods exceed what the search needed; otherwise from is not
    // below to and nothing is copied.
    CopyWindow(kSearchSpan, 4 * p);

    const double r1 = Dot(x + p, x, p);
    x[0] = float(r1);
    const double e0 = Dot(x, x, p);
    const double e1 = Dot(x + p, x + p, p);
    const double e2 = Dot(x + 2 * p, x + 2 * p, p);
    const double e3 = Dot(x + 3 * p, x + 3 * p, p);
    // In digital silence e0 is 0 and q is set to 0 rather than divided, which leaves the decision
    // to the rules for quiet material.
    const double q = e0 > 0 ? 10 * r1 / std::sqrt(e0) : 0.0;
    // The drift in ms: negative when the input lags behind the ideal position.
    const double ideal = std::trunc(double(output - m_startPosition) * r + double(m_startPosition));
    // At 48000 Hz and ratio 1.5, one second of output from position 0 should have reached input
    // frame 72000; standing at 71520 makes d = -10.
    const double d = (double(input) - ideal) * 1000.0 / double(m_rate);
    const double T = m_periodicityThreshold;
    const double E = m_energyThreshold;

    m_splicing = false;
    // Speeding up skips a period when the signal repeats well and the input is not already 30 ms
    // ahead. If it lags, two periods are skipped, provided that the first two also resemble the
    // next two.
    if (r >= 1 && q > T && d < 30) {
        m_step = 1;
        if (p < kMaxPeriod && d < 0) {
            const double all = e0 + e1 + e2 + e3;
            const double q2 = all > 0 ? 10 * Dot(x + 2 * p, x, 2 * p) / std::sqrt(all) : 0.0;
            if (q2 > 0.3 * q)
                m_step = 2;
        }
        m_splicing = true;
    }
    // Slowing down repeats a period, which holds the input back; once it is more than 29 ms behind
    // the ideal, no further repeat is made.
    if (r < 1 && q > T && d >= -29) {
        m_step = -1;
        m_splicing = true;
    }
    if (r >= 1 && d <= 29 && e0 < E) {
        // Quiet material is cut whatever its periodicity.
        if (e3 < E && d < 0) {
            // The farther the input lags, the longer the cut: three periods only when behind, two
            // up to 15 ms ahead, else one. The energy test looks at the current period and the one
            // the cut lands on, and replaces a step chosen above.
            m_step = 3;
            m_splicing = true;
        } else if (e2 < E && d < 15) {
            m_step = 2;
            m_splicing = true;
        } else if (e1 < E) {
            m_step = 1;
            m_splicing = true;
        }
    }
    if (r < 1 && d >= -29 && e0 < E && e1 < E) {
        m_step = -1;
        m_splicing = true;
    }
    // The count goes up only when a slowing splice is really planned, since && stops before the
    // increment otherwise. It carries over from period to period and is cleared when the ratio
    // changes.
    if (r < 1 && m_splicing && ++m_spliceCount >= 5) {
        // Every fifth repeat is dropped, so that stretched speech keeps moving.
        m_spliceCount = 0;
        m_splicing = false;
    }
    // Without a splice the measured period has no use for playback, so a fixed run of frames is
    // played before planning again: 320 at ratio 1.1, 160 at 1.3 and 100 at 2. The closer the
    // ratio is to 1, the fewer splices are needed.
    if (!m_splicing)
        m_period = r > 0.8 && r < 1.2 ? 320 : r > 0.6 && r < 1.4 ? 160 : 100;

    // Catching up with the ideal position.
    m_crossfadeWidth = 0.9;
    // Beyond 600 ms of drift a splice is forced whatever the signal, three periods forward when
    // behind and one back when ahead. Beyond 1200 ms the period is doubled so each splice recovers
    // twice as much, with a shorter blend. This stands after the fifth-repeat rule and so
    // overrides it.
    if (d < -600 || d > 600) {
        m_splicing = true;
        m_step = d < 0 ? 3 : -1;
        m_crossfadeWidth = 0.3;
        if (d < -1200 || d > 1200) {
            m_period *= 2;
            m_crossfadeWidth = 0.1;
        }
    }
    // A repeat must not reach back before the position where playback started. With start 0, input
    // 300, step -1 and period 400 the target would be -100, so the period is played plainly.
    if (m_splicing && input + int64_t(m_step) * m_period < m_startPosition)
        m_splicing = false;
}

// Fills x[from .. to) of the analysis window from the mono ring, clipped to the window's size. The
// index in x also sets the offset in the ring, so a later call can extend what an earlier one
// copied.
void TimeStretch::CopyWindow(int from, int to)
{
    to = std::min(to, int(kWindow));
    float* x = m_analysis.get();
    const float* mono = m_mono.get();
    // Skipping needs to know what comes next, so the window looks ahead; repeating needs what was
    // just heard, so it looks back and runs in reversed time, with x[0] the latest frame.
    if (m_ratio >= 1) {
        // Forward from the read position.
        for (int i = from; i < to;) {
            const size_t first = (m_readIndex + uint32_t(i)) & kFrameMask;
            const int n = int(std::min<size_t>(size_t(to - i), kRingFrames - first));
            std::memcpy(x + i, mono + first, size_t(n) * sizeof(float));
            i += n;
        }
    } else {
        // Backward from one frame before the middle of the period just played.
        const int64_t top = int64_t(m_readIndex) + m_period / 2 - 1;
        for (int i = from; i < to;) {
            const int64_t at = (top - i) & kFrameMask;
            // Going down from slot `at` there are at + 1 frames before the ring wraps: from slot
            // 99 a piece has 100 frames, and the next starts at the top slot.
            const int n = int(std::min<int64_t>(to - i, at + 1));
            const float* source = mono + at;
            for (int k = 0; k < n; ++k)
                x[i + k] = source[-k];
            i += n;
        }
    }
}

// Keeps the mono ring in step with the pitch ring, slot for slot, as the average of both channels.
// Whatever writes to the pitch ring has to call this for the same range, or the period search
// works on stale samples.
void TimeStretch::UpdateMono(uint32_t first, uint64_t frames)
{
    const double* ring = m_pitchRing.get();
    float* mono = m_mono.get();
    for (uint64_t i = 0; i < frames; ++i) {
        const size_t f = size_t((first + i) & kFrameMask);
        mono[f] = float((ring[2 * f] + ring[2 * f + 1]) / 2);
    }
}

// Finds the lag at which the signal best matches itself, in two passes: a sparse one over every
// sixth lag, then a full comparison around the winner. The measure is the mean absolute
// difference, negated so that the best match is a peak for PickBest. The result lies within lo and
// the clipped hi; a null window or an empty range returns the lower limit.
int TimeStretch::FindPeriod(const float* x, int n, int lo, int hi)
{
    const auto& inverse = InverseLags();
    // A lag L reads up to x[2L - 1], so half the window is the longest lag that can be measured.
    hi = std::min({ hi, int(kMaxPeriod), n / 2 });
    lo = std::max(lo, 1);
    if (!x || hi < lo)
        return std::max(lo, 1);

    constexpr int kLagStep = 6;
    // The number of lags from lo in steps of six that stay below hi, limited to the size of the
    // arrays. From 60 to 100 this is 45 / 6 = 7 lags, 60 to 96.
    const int count = std::min(int(kMaxPeriod / kLagStep + 2), (hi - lo + kLagStep - 1) / kLagStep);
    float phases[kLagStep][kPhaseLength];
    const int used = std::min(n, kLagStep * kPhaseLength);
    // Entries past the n samples stay unset. They are not read, as a compared index i + lag is
    // below twice a lag that is itself at most n / 2.
    for (int m = 0; m < kLagStep; ++m)
        for (int i = m, t = 0; i < used; i += kLagStep, ++t)
            phases[m][t] = x[i];
    std::array<float, kMaxPeriod / kLagStep + 2> sums;
#if defined(__x86_64__)
    const bool avx2 = HasAvx2();
    if (avx2)
        CoarseSumsAvx2(x, phases, lo, count, sums.data());
    else
#else
    const bool avx2 = false;
#endif
        CoarseSums(x, phases, lo, count, sums.data());
    std::array<double, kMaxPeriod / kLagStep + 2> coarse;
    // A longer lag sums more differences; dividing by the lag makes the sums comparable. The
    // shared factor from comparing only every 20th sample does not affect which is largest.
    for (int c = 0; c < count; ++c)
        coarse[size_t(c)] = -inverse[size_t(lo + kLagStep * c)] * double(sums[size_t(c)]);
    // The spans count coarse steps, so the first one asks for a peak over 30 lags on either side.
    const int index = count > 0 ? PickBest(coarse.data(), count, std::array<int, 4> { 5, 2, 1, 0 }) : 0;

    const int around = std::max(lo + 6 * index, kMinPeriod);
    // Looks 17 lags either way, which covers the gaps of the coarse grid and allows for its error.
    // Around 200 this gives 182 to 217, 36 lags, which fits the 40 entries of `fine`.
    const int from = std::max(1, int(double(around) - 17.6));
    const int to = std::min({ int(double(around) + 17.6), int(kMaxPeriod), n / 2 });
    std::array<double, 40> fine;
    const int fineCount = std::clamp(to - from + 1, 0, int(fine.size()));
    if (avx2) {
#if defined(__x86_64__)
        FineSumsAvx2(x, from, fineCount, fine.data());
#endif
    } else {
        for (int c = 0; c < fineCount; ++c)
            fine[size_t(c)] = AbsDiffSum(x, x + from + c, from + c);
    }
    for (int c = 0; c < fineCount; ++c)
        fine[size_t(c)] *= -inverse[size_t(from + c)];
    const int best = fineCount > 0
        ? from + PickBest(fine.data(), fineCount, std::array<int, 5> { 9, 4, 2, 1, 0 })
        : around;
    // The fine range may reach past the limits that the caller asked for, so the result is brought
    // back inside them.
    return std::clamp(best, lo, hi);
}

// ---------------------------------------------------------------------------------------------
// Splice method

TimeStretch::SpliceParameters TimeStretch::GetSpliceParameters() const
{
    // A snapshot that mixes two kinds of values: most follow from the ratio, while the last shift
    // and the segment length belong to the current segment and include its alignment.
    return { m_segmentFrames, m_plainLength, m_crossfade, m_extraJump, m_alignWindow, m_lastShift,
        m_segmentLength };
}

// Divides a segment of 1/15 s into a plain part and a crossfade and sets the jump taken after it.
// At 48000 Hz and ratio 1.5 the length is 3200 and the jump 1600: 1600 plain frames, 1600
// crossfaded and no extra jump, so 3200 frames of output use 4800 of input.
void TimeStretch::UpdateSpliceParameters()
{
    const double r = m_ratio;
    const int64_t length = std::max(m_rate / 15, 1);
    m_segmentFrames = uint64_t(length);
    if (r > 0.99) {
        const int32_t jump = TruncToInt32(r * double(length) - double(length));
        // Compared unsigned: a negative jump (0.99 < r < 1) makes the whole segment a crossfade.
        m_crossfade = std::min<uint64_t>(uint64_t(length), uint64_t(int64_t(jump)));
        // A crossfade cannot be longer than the segment; what the jump needs beyond that goes
        // here. At ratio 3 the jump is 6400, the crossfade 3200 and the extra jump 3200.
        m_extraJump = int32_t(int64_t(jump) - int64_t(m_crossfade));
    } else {
        // Slowing down crossfades toward earlier material. At ratio 0.5 the crossfade is 1600 and
        // the extra jump -3200, together a step back of 1600: 3200 frames played, 1600 used.
        m_crossfade = uint64_t(std::max<int64_t>(0, int64_t(double(length) - r * double(length))));
        m_extraJump = int32_t(-2 * int64_t(m_crossfade));
    }
    m_plainLength = uint64_t(length) - m_crossfade;
    // Alignment looks for a zero crossing within 1/40 s, 1200 frames at 48000 Hz.
    m_alignWindow = m_rate / 40;
    m_lastShift = 0;
}

// Starts the splice method at a position in either direction. The lengths of the first segment are
// copied from those of the ratio, so UpdateSpliceParameters has to run first. The alignment waits
// until the reader has buffered enough.
void TimeStretch::RestartSplice(int64_t position, bool backward)
{
    m_rate = GetRate();
    m_sampleRate = m_rate;
    double* ring = Ring(m_spliceRing);
    m_mode = backward ? Mode::Backward : Mode::Forward;
    m_inputPosition = m_outputPosition = m_startPosition = position;
    m_backwardPosition = position;
    m_ahead = 0;
    // The frames played before the start (behind it in the direction of play) are the
    // source's: a slower splice crossfades toward them.
    if (backward) {
        // Played backward, what lies behind is the material after the position. It takes the top
        // 12288 slots, and FillBackward writes downward from there.
        m_readIndex = m_writeIndex = uint32_t(kRingFrames - kHistory);
        ReadSource(m_source, ring + 2 * size_t(m_readIndex), uint64_t(kHistory), position);
    } else {
        m_readIndex = m_writeIndex = uint32_t(kHistory);
        ReadSource(m_source, ring, uint64_t(kHistory), position - kHistory);
    }
    m_segmentPosition = 0;
    m_currentPlain = m_plainLength;
    m_currentCrossfade = m_crossfade;
    m_currentExtraJump = m_extraJump;
    m_segmentLength = m_plainLength + m_crossfade;
    m_segmentAligned = false;
}

// Moves the crossfade's source `shift` frames farther along. Its distance is crossfade plus extra
// jump, so either may grow: a nonzero extra jump takes the shift, otherwise the crossfade gets
// longer, such as 1600 to 1640 for a shift of 40. Only the current segment changes; shifts of 0 or
// less leave it as it is.
void TimeStretch::UseShift(int32_t shift)
{
    m_lastShift = shift;
    if (shift <= 0)
        return;
    if (m_currentExtraJump != 0) {
        m_currentExtraJump += shift;
    } else {
        m_currentCrossfade += uint64_t(shift);
        m_segmentLength += uint64_t(shift);
    }
}

// Returns to the lengths of the ratio, which drops the shift of the finished segment, and clears
// the flag so that the next one is aligned afresh.
void TimeStretch::EndSegment()
{
    m_segmentPosition = 0;
    m_currentPlain = m_plainLength;
    m_currentCrossfade = m_crossfade;
    m_currentExtraJump = m_extraJump;
    m_segmentLength = m_plainLength + m_crossfade;
    m_segmentAligned = false;
}

// Serves float output with the splice method. It shares mode and positions with ReadDouble, so
// switching between the two restarts even at a matching position.
uint64_t TimeStretch::ReadFloat(float* buffer, uint64_t count, int64_t position)
{
    if (!buffer || count == 0)
        return 0;
    if (!(m_ratio > 0)) {
        // The splice ring serves as a conversion buffer here. Overwriting it does no harm, because
        // PassThrough sets Mode::None and the next stretching read refills it.
        double* scratch = Ring(m_spliceRing);
        for (uint64_t done = 0; done < count;) {
            const uint64_t n = std::min<uint64_t>(count - done, kRingFrames);
            PassThrough(scratch, n, position + int64_t(done));
            for (uint64_t i = 0; i < 2 * n; ++i)
                buffer[2 * done + i] = float(scratch[i]);
            done += n;
        }
        return count;
    }
    if (m_ratioChanged) {
        m_rate = GetRate();
        UpdatePitchParameters();
        UpdateSpliceParameters();
        m_ratioChanged = false;
    }
    if (m_mode != Mode::Forward || position != m_inputPosition)
        RestartSplice(position, false);
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(count - done, kSpliceSlice);
        ReadForwardSlice(buffer + 2 * done, n);
        done += n;
    }
    return count;
}

// Chooses the shift that makes both sides of the crossfade cross zero in the same direction at the
// same moment. A leaky sum, which damps fast ripples, follows the left channel from the
// crossfade's start to its first crossing; the same is then done at the place the splice leads to.
// A search that finds nothing within the window leaves its offset at 0.
void TimeStretch::AlignForward(const double* ring)
{
    auto left = [ring](int64_t frame) { return ring[2 * size_t(frame & kFrameMask)]; };
    const int32_t window = m_alignWindow;
    const int64_t r0 = int64_t(m_readIndex) + int64_t(m_currentPlain);
    // Sixteen times the sample is where y - y / 16 + x settles for a constant x, so the sum begins
    // settled instead of climbing from 0.
    double y = 16 * left(r0);
    const bool fromPositive = y > 0;
    int64_t reference = r0;
    for (int32_t i = 0; i < window; ++i) {
        y = y - y / 16 + left(r0 + i);
        if (fromPositive ? y < 0 : y > 0) {
            reference = r0 + i;
            break;
        }
    }
    // The target's integrator is a 32-bit integer. It takes the samples at 16-bit scale: with
    // samples of -1..1 its truncated state would stay at 0 and never cross.
    const int64_t t0 = reference + int64_t(m_currentCrossfade) + m_currentExtraJump;
    int32_t yi = TruncToInt32(16 * kIntegerScale * left(t0));
    bool positive = yi > 0;
    int32_t shift = 0;
    for (int32_t i = 0; i < window; ++i) {
        yi = TruncToInt32(double(yi - yi / 16) + kIntegerScale * left(t0 + i));
        // A crossing in the wrong direction only flips the sign, and the search goes on to the
        // next one. Matching rising with rising and falling with falling avoids a blend of opposed
        // slopes.
        if (positive && yi < 0) {
            if (fromPositive) {
                shift = i;
                break;
            }
            positive = false;
        } else if (!positive && yi > 0) {
            if (!fromPositive) {
                shift = i;
                break;
            }
            positive = true;
        }
    }
    UseShift(shift);
}

// Plays segments: first the plain part, then a linear crossfade, then the jump. m_segmentPosition
// keeps the place, so a segment may run across slices and calls. Each one is aligned once, before
// its first frame, as the shift changes the lengths used below.
void TimeStretch::ReadForwardSlice(float* out, uint64_t count)
{
    double* ring = m_spliceRing.get();
    FillForward(
        ring, count + m_segmentLength + uint64_t(m_alignWindow) + uint64_t(std::max(m_currentExtraJump, 0)));
    uint64_t produced = 0;
    while (produced < count) {
        if (!m_segmentAligned) {
            // The segment's reach: its frames, the crossfade's source and the alignment shift.
            FillForward(ring,
                m_segmentLength + m_currentCrossfade + uint64_t(std::max(m_currentExtraJump, 0))
                    + 2 * uint64_t(m_alignWindow));
            // Without a crossfade there is no splice to align: at ratio 1 the jump is 0 and the
            // segment is a plain copy.
            if (m_currentCrossfade != 0)
                AlignForward(ring);
            m_segmentAligned = true;
        }
        uint64_t run;
        if (m_segmentPosition < m_currentPlain) {
            run = std::min(m_currentPlain - m_segmentPosition, count - produced);
            for (uint64_t i = 0; i < run; ++i) {
                const size_t f = 2 * size_t((m_readIndex + i) & kFrameMask);
                out[2 * (produced + i)] = float(ring[f]);
                out[2 * (produced + i) + 1] = float(ring[f + 1]);
            }
        } else {
            const uint64_t j0 = m_segmentPosition - m_currentPlain;
            run = std::min(m_currentCrossfade - j0, count - produced);
            const double length = double(m_currentCrossfade);
            const int64_t distance = int64_t(m_currentCrossfade) + m_currentExtraJump;
            for (uint64_t i = 0; i < run; ++i) {
                // g starts at 0 and ends one step short of 1; the first frame after the jump
                // supplies the full weight of the new material.
                const double g = double(j0 + i) / length;
                const int64_t at = int64_t(m_readIndex) + int64_t(i);
                const size_t a = 2 * size_t(at & kFrameMask);
                const size_t b = 2 * size_t((at + distance) & kFrameMask);
                out[2 * (produced + i)] = float((1 - g) * ring[a] + g * ring[b]);
                out[2 * (produced + i) + 1] = float((1 - g) * ring[a + 1] + g * ring[b + 1]);
            }
        }
        m_readIndex = (m_readIndex + uint32_t(run)) & kFrameMask;
        m_ahead -= int64_t(run);
        m_inputPosition += int64_t(run);
        m_outputPosition += int64_t(run);
        m_segmentPosition += run;
        produced += run;
        if (m_segmentPosition >= m_currentPlain + m_currentCrossfade) {
            // The same sum as `distance` above, so reading resumes right after the last frame that
            // was blended in.
            const int64_t jump = int64_t(m_currentExtraJump) + int64_t(m_currentCrossfade);
            m_readIndex = uint32_t((int64_t(m_readIndex) + jump) & kFrameMask);
            m_ahead -= jump;
            m_inputPosition += jump;
            // The jump went past the buffered frames. With m_ahead at 0 the next fill writes at
            // the new read index and reads from the new m_inputPosition.
            if (m_ahead < 0)
                m_ahead = 0;
            EndSegment();
        }
    }
}

// Backward: the ring fills downward from its top; the frames below the read index are those
// still to play, in their own forward order, and the output block is built from its end.

uint64_t TimeStretch::ReadReverse(double* buffer, uint64_t count, int64_t position)
{
    if (!buffer || count == 0)
        return 0;
    // In reverse the position marks the end of the block: 100 frames at position 1000 are source
    // frames 900 to 999, stored in their forward order.
    if (!(m_ratio > 0)) {
        ReadSource(m_source, buffer, count, position - int64_t(count));
        m_inputPosition = position - int64_t(count);
        m_outputPosition += int64_t(count);
        m_mode = Mode::None;
        return count;
    }
    if (m_ratioChanged) {
        m_rate = GetRate();
        UpdatePitchParameters();
        UpdateSpliceParameters();
        m_ratioChanged = false;
    }
    if (m_mode != Mode::Backward || position != m_inputPosition)
        RestartSplice(position, true);
    // Slices from the block's end toward its start, each the material just before the last.
    for (uint64_t done = 0; done < count;) {
        // The first slice goes to the end of the buffer and later ones in front of it, so the
        // whole block keeps the forward order of the material.
        const uint64_t n = std::min(count - done, kSpliceSlice);
        ReadBackwardSlice(buffer + 2 * (count - done - n), n);
        done += n;
    }
    return count;
}

// Puts frames below those already buffered, with m_backwardPosition as the source position of the
// lowest one. Frames before the start of the source arrive as silence from ReadSource.
void TimeStretch::FillBackward(double* ring, uint64_t ahead)
{
    const int64_t target = int64_t(std::min<uint64_t>(ahead, uint64_t(kMaxAhead)));
    while (m_ahead < target) {
        // Slot 0 has been filled, so writing goes on below the top of the ring. Without this the
        // piece would be 0 and the loop would not end.
        if (m_writeIndex == 0)
            m_writeIndex = kRingFrames;
        uint64_t piece = std::max<uint64_t>(2048, uint64_t(target - m_ahead));
        // Pieces aim for at least 2048 frames to avoid many small reads, but stop at slot 0 and at
        // the limit that keeps the history intact.
        piece = std::min<uint64_t>({ piece, uint64_t(m_writeIndex), uint64_t(kMaxAhead - m_ahead) });
        m_writeIndex -= uint32_t(piece);
        m_backwardPosition -= int64_t(piece);
        ReadSource(m_source, ring + 2 * size_t(m_writeIndex), piece, m_backwardPosition);
        m_ahead += int64_t(piece);
    }
}

// The mirror of AlignForward, with offsets counted downward from the read index. below(1) is the
// next frame to play, so plain + 1 is the first frame of the crossfade. Both sums are kept in
// double here.
void TimeStretch::AlignBackward(const double* ring)
{
    // below(k): the frame k places below the read index.
    auto below
        = [this, ring](int64_t k) { return ring[2 * size_t((int64_t(m_readIndex) - k) & kFrameMask)]; };
    const int32_t window = m_alignWindow;
    const int64_t plain = int64_t(m_currentPlain);
    double y = 16 * below(plain + 1);
    const bool fromPositive = y > 0;
    int64_t reference = plain;
    for (int32_t i = 0; i < window; ++i) {
        y = y - y / 16 + below(plain + 1 + i);
        if (fromPositive ? y < 0 : y > 0) {
            reference = plain + i;
            break;
        }
    }
    const int64_t t0 = reference + int64_t(m_currentCrossfade) + m_currentExtraJump;
    y = 16 * below(t0 + 1);
    bool positive = y > 0;
    int32_t shift = 0;
    for (int32_t i = 0; i < window; ++i) {
        y = y - y / 16 + below(t0 + 2 + i);
        if (positive && y < 0) {
            if (fromPositive) {
                shift = i;
                break;
            }
            positive = false;
        } else if (!positive && y > 0) {
            if (!fromPositive) {
                shift = i;
                break;
            }
            positive = true;
        }
    }
    UseShift(shift);
}

// The mirror of ReadForwardSlice: it walks down the ring and fills out from its last frame to its
// first. The input position falls while the output position still rises.
void TimeStretch::ReadBackwardSlice(double* out, uint64_t count)
{
    double* ring = m_spliceRing.get();
    FillBackward(
        ring, count + m_segmentLength + uint64_t(m_alignWindow) + uint64_t(std::max(m_currentExtraJump, 0)));
    // Output frame o counts down from the block's last frame.
    uint64_t left = count;
    while (left > 0) {
        if (!m_segmentAligned) {
            FillBackward(ring,
                m_segmentLength + m_currentCrossfade + uint64_t(std::max(m_currentExtraJump, 0))
                    + 2 * uint64_t(m_alignWindow));
            if (m_currentCrossfade != 0)
                AlignBackward(ring);
            m_segmentAligned = true;
        }
        uint64_t run;
        if (m_segmentPosition < m_currentPlain) {
            run = std::min(m_currentPlain - m_segmentPosition, left);
            for (uint64_t i = 0; i < run; ++i) {
                // The read index stands one above the next frame to play, hence the -1.
                const size_t f = 2 * size_t((int64_t(m_readIndex) - 1 - int64_t(i)) & kFrameMask);
                out[2 * (left - 1 - i)] = ring[f];
                out[2 * (left - 1 - i) + 1] = ring[f + 1];
            }
        } else {
            const uint64_t j0 = m_segmentPosition - m_currentPlain;
            run = std::min(m_currentCrossfade - j0, left);
            const double length = double(m_currentCrossfade);
            const int64_t distance = int64_t(m_currentCrossfade) + m_currentExtraJump;
            for (uint64_t i = 0; i < run; ++i) {
                const double g = double(j0 + i) / length;
                const int64_t at = int64_t(m_readIndex) - 1 - int64_t(i);
                const size_t a = 2 * size_t(at & kFrameMask);
                // The distance is subtracted, as farther along means lower in the ring; for a slow
                // ratio it is negative and leads back up into the history.
                const size_t b = 2 * size_t((at - distance) & kFrameMask);
                out[2 * (left - 1 - i)] = (1 - g) * ring[a] + g * ring[b];
                out[2 * (left - 1 - i) + 1] = (1 - g) * ring[a + 1] + g * ring[b + 1];
            }
        }
        m_readIndex = uint32_t((int64_t(m_readIndex) - int64_t(run)) & kFrameMask);
        m_ahead -= int64_t(run);
        m_inputPosition -= int64_t(run);
        m_outputPosition += int64_t(run);
        m_segmentPosition += run;
        left -= run;
        if (m_segmentPosition >= m_currentPlain + m_currentCrossfade) {
            const int64_t jump = int64_t(m_currentExtraJump) + int64_t(m_currentCrossfade);
            m_readIndex = uint32_t((int64_t(m_readIndex) - jump) & kFrameMask);
            m_ahead -= jump;
            m_inputPosition -= jump;
            if (m_ahead < 0) {
                // Jumped below what was buffered: the fill reads on from the new position.
                m_backwardPosition = m_inputPosition;
                // Unlike the forward fill, this one keeps its own write index and source position,
                // so both must be moved to the new place along with clearing m_ahead.
                m_writeIndex = m_readIndex;
                m_ahead = 0;
            }
            EndSegment();
        }
    }
}
