/*
 * Measures programme loudness from K-weighted power, and true peak by interpolating between
 * samples. Audio arrives interleaved in ProcessInterleaved, which can also apply a gain and a
 * ceiling, or planar in processReplacing, which ProcessInput feeds. Both scan peaks first, then
 * filter and hand squared sums to MeasureBlocks, which closes a block every 100 ms. AddBlock turns
 * blocks into momentary and short-term values and histograms, from which UpdateIntegrated derives
 * the gated figures on demand. Both paths share the filter states and block sums, so an instance
 * follows one stream at a time.
 */
#include "Effects/Loudness/QuillstoneLU.h"

#include "Effects/Builtin/BuiltinEditorHooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One K-weighting section over one sample of a channel (the difference equation of Biquad).
inline double Section(Biquad& section, int channel, double x)
{
    // Four values per channel: the last two inputs, then the last two outputs. The feedback terms
    // are added, so a1 and a2 must arrive with their signs already turned.
    double* s = section.state + 4 * channel;
    const double y = section.b0 * x + section.b1 * s[0] + section.b2 * s[1] + section.a1 * s[2] + section.a2 * s[3];
    s[1] = s[0];
    s[0] = x;
    s[3] = s[2];
    s[2] = y;
    return y;
}

// The histogram bin of a loudness: 0.1 LU wide, bin 0 from +0.05 LUFS up; the last bin takes
// what would fall one past it.
int Bin(double loudness)
{
    // -23.0 gives 230.5 and so bin 230; bin i is centred on -i / 10, which UpdateIntegrated relies
    // on to turn a bin back into a loudness.
    const double bin = std::max(0.0, 0.5 - 10.0 * loudness);
    return bin >= QuillstoneLU::kBins ? QuillstoneLU::kBins - 1 : int(bin);
}

} // namespace

QuillstoneLU::QuillstoneLU(audioMasterCallback host, bool reduced)
    : BuiltinEffect(host, 1, kUniqueId, "Loudness Meter")
    , m_factor(reduced ? 2 : 4)
    , m_taps(reduced ? 16 : 32)
    // The history holds two tap spans, so the scan of the joint covers every position that the
    // scans of the blocks on either side leave out.
    , m_historyLength(2 * (reduced ? 16 : 32))
{
    Biquad::InitKWeighting(m_stage2, m_stage1);
    m_samplesPerBlock = uint64_t(m_stage1.sampleRate) * 100 / 1000;
    // The length must not stay zero: the processing loops take at most what is left of the current
    // block per turn and would never advance.
    if (m_samplesPerBlock == 0)
        m_samplesPerBlock = 4410;

    // Stores one half of a symmetric windowed sinc, centre first: entry i weighs a sample lying i
    // / m_factor frames from the interpolated point. Candidate uses it for both sides.
    const int n = m_factor * m_taps;
    m_filter.reset(new float[size_t(n) + 1]);
    for (int i = 0; i <= n; ++i) {
        const double x = double(i) * M_PI / double(m_factor);
        const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
        const double window = 0.53836 - 0.46164 * std::cos(2.0 * M_PI * double(n + i) / double(2 * n - 1));
        m_filter[size_t(i)] = float(sinc * window);
    }
    for (auto& history : m_history)
        history.reset(new float[size_t(2 * m_historyLength)]());
    m_frameHistory.reset(new double[size_t(2 * 2 * m_historyLength)]());
    Reset();
}

QuillstoneLU::~QuillstoneLU() = default;

AEffect* QuillstoneLU::CreateEffect(audioMasterCallback host)
{
    // Only the plug-in manager's instances have the panel; the mixer's and the export's have none.
    auto* meter = new QuillstoneLU(host, false);
    meter->setEditor(CreateBuiltinEditor(meter, kUniqueId));
    return meter->getAeffect();
}

// Besides the measurements this clears the gain and the ceiling, so both must be set again after a
// kReset; the true-peak switch keeps its setting. In integrated and gatedMean, -70 marks that no
// value exists yet.
void QuillstoneLU::Reset()
{
    m_gain = 0;
    m_ceiling = 0;
    m_limitThreshold = 0;
    m_limiterGain = 1.0;
    momentary = maxMomentary = smoothed = maxSmoothed = shortTerm = maxShortTerm = integrated = gatedMean = -70;
    loudnessRange = 0;
    m_blockSum = 0;
    m_blockCount = 0;
    std::fill(std::begin(m_blockRing), std::end(m_blockRing), 0.0);
    m_ringPos = 0;
    m_blocksTotal = 0;
    m_gatedBlocks = 0;
    m_gatedPowerSum = m_momentarySum = m_shortTermSum = m_smoothedPower = 0;
    std::fill(std::begin(m_momentaryHistogram), std::end(m_momentaryHistogram), 0);
    std::fill(std::begin(m_shortTermHistogram), std::end(m_shortTermHistogram), 0);
    m_integratedAtBlocks = 0;
    m_dynCounted = m_dynChanges = 0;
    m_dynAbove = false;
    runningPeak[0] = runningPeak[1] = 0;
    maxTruePeak[0] = maxTruePeak[1] = 0;
    for (auto& history : m_history)
        std::fill(history.get(), history.get() + 2 * m_historyLength, 0.0f);
    std::fill(m_frameHistory.get(), m_frameHistory.get() + 4 * m_historyLength, 0.0);
    m_unscanned[0] = m_unscanned[1] = 0;
    m_unscannedFrames = 0;
    std::fill(std::begin(m_momentaryPower), std::end(m_momentaryPower), 0.0);
    // Periods count blocks, so a curve with period 5 gets one point every half second.
    static constexpr int kPeriods[kCurves] = { 1, 5, 15, 60, 1 };
    for (int i = 0; i < kCurves; ++i) {
        curves[i].period = kPeriods[i];
        curves[i].accumulator = 0;
        curves[i].position = 0;
        std::fill(std::begin(curves[i].values), std::end(curves[i].values), 0.0);
    }
}

void QuillstoneLU::setParameter(int32_t index, float value)
{
    switch (index) {
    case kTruePeakOff:
        m_truePeakOn = value < 0.5f;
        break;
    case kGain:
        // Stored as a linear factor, where 0 leaves the gain stage out. A value of 0 dB is stored
        // as 1 and still runs the stage.
        m_gain = std::pow(10.0, double(value) / 20.0);
        break;
    case kCeiling:
        m_ceiling = std::pow(10.0, double(value) / 20.0);
        // The margin keeps ScanRun from attenuating peaks that exceed the ceiling by a hair: at 0
        // dB it acts above 1.005.
        m_limitThreshold = m_ceiling + 0.005;
        break;
    case kReset:
        Reset();
        break;
    default:
        break;
    }
}

float QuillstoneLU::getParameter(int32_t index)
{
    switch (index) {
    case kIntegrated:
        // The gated figures are worked out only here, when asked for. That covers the loudness
        // range too, so read kIntegrated before kRange to get a current one.
        UpdateIntegrated();
        return float(integrated == -70 ? shortTerm : integrated);
    case kRange:
        return float(loudnessRange);
    case kTruePeak:
        return float(20.0 * std::log10(std::max(maxTruePeak[0], maxTruePeak[1])));
    case kMaxMomentary:
        return float(maxMomentary);
    case kMaxShortTerm:
        return float(maxShortTerm);
    case kDynamics:
        // Changes per ten counted calls: 3 changes in 20 calls give 1.5.
        return m_dynCounted ? float(double(m_dynChanges) * 10.0 / double(m_dynCounted)) : 0.0f;
    default:
        return 0.0f;
    }
}

void QuillstoneLU::getParameterName(int32_t index, char* text)
{
    if (index == kIntegrated)
        std::strcpy(text, "Loudness");
}

double QuillstoneLU::CallLoudness(double sum, uint64_t frames) const
{
    // Written as a negated comparison so that a NaN sum also ends up as -100, the value for
    // silence.
    if (frames == 0 || !(sum > 1e-9))
        return -100.0;
    return 10.0 * std::log10(sum / double(frames)) - 0.691;
}

void QuillstoneLU::AddBlock(double power)
{
    // Rejects NaN as well as negative power; either would stay in the running sums from then on.
    if (!(power >= 0))
        return;
    const uint64_t n = m_blocksTotal;
    m_momentarySum += power;
    double mean;
    if (n < 4) {
        mean = m_momentarySum / double(n + 1);
    } else {
        // The ring does not hold the new power yet, so four slots behind the write position lies
        // the block that leaves the window. At n = 4 that is slot 0, and blocks 1 to 4 remain.
        m_momentarySum -= m_blockRing[(m_ringPos + kRingBlocks - 4) % kRingBlocks];
        mean = m_momentarySum * 0.25;
    }
    momentary = mean > 1e-10 ? 10.0 * std::log10(mean) - 0.691 : -100.0;
    maxMomentary = std::max(maxMomentary, momentary);

    // The two weights add up to 1, so a steady power settles at its own value.
    m_smoothedPower = m_smoothedPower * 0.7788007830714049 + 0.22119921692859512 * power;
    smoothed = m_smoothedPower > 1e-8 ? 10.0 * std::log10(m_smoothedPower) - 0.691 : -70.0;
    maxSmoothed = std::max(maxSmoothed, smoothed);

    m_shortTermSum += power;
    if (n < uint64_t(kRingBlocks)) {
        // The blocks held so far, at least ten: a steady programme reads its own loudness.
        mean = m_shortTermSum / double(std::max<uint64_t>(10, n + 1));
    } else {
        // Once the ring is full, the write position is its oldest block. It has to be subtracted
        // before the new power overwrites it below.
        m_shortTermSum -= m_blockRing[m_ringPos];
        mean = m_shortTermSum / double(kRingBlocks);
    }
    shortTerm = mean > 1e-10 ? std::min(0.0, 10.0 * std::log10(mean) - 0.691) : -100.0;
    maxShortTerm = std::max(maxShortTerm, shortTerm);

    m_blockRing[m_ringPos] = power;
    ++m_blocksTotal;
    m_ringPos = (m_ringPos + 1) % kRingBlocks;

    // Absolute gate: only full four-block windows above -70 count. The power is summed per bin
    // beside the count, which lets UpdateIntegrated average real powers instead of bin centres.
    if (m_blocksTotal >= 4 && momentary > -70) {
        m_gatedPowerSum += m_momentarySum * 0.25;
        ++m_gatedBlocks;
        gatedMean = 10.0 * std::log10(m_gatedPowerSum / double(m_gatedBlocks)) - 0.691;
        const int bin = Bin(momentary);
        ++m_momentaryHistogram[bin];
        m_momentaryPower[bin] += m_momentarySum * 0.25;
    }
    if (m_blocksTotal >= uint64_t(kRingBlocks) && shortTerm > -70)
        ++m_shortTermHistogram[Bin(shortTerm)];

    for (HistoryCurve& curve : curves) {
        curve.accumulator += shortTerm;
        if (int(m_blocksTotal % uint64_t(curve.period)) == curve.period - 1) {
            curve.values[curve.position] = curve.accumulator / double(curve.period);
            // The position names the slot written next, which after the first wrap is the oldest
            // point of the curve.
            curve.position = curve.position + 1 == kCurveLength ? 0 : curve.position + 1;
            curve.accumulator = 0;
        }
    }
}

void QuillstoneLU::UpdateIntegrated()
{
    // Nothing to do until a block has passed the gate since the last call; the earlier results
    // stay valid.
    if (gatedMean <= -70 || m_gatedBlocks == m_integratedAtBlocks)
        return;
    m_integratedAtBlocks = m_gatedBlocks;

    // Relative gate 10 LU below the gated mean. A mean of -23 gives 330, so bins 0 to 329 count,
    // down to just above -32.95.
    const int gate = std::clamp(int(100.5 - 10.0 * gatedMean), 0, kBins);
    // The mean power of the gated blocks themselves: each bin sums its blocks' powers, so the
    // bins' width only decides which blocks lie at the gate.
    double power = 0;
    uint64_t counted = 0;
    for (int i = 0; i < gate; ++i) {
        power += m_momentaryPower[i];
        counted += m_momentaryHistogram[i];
    }
    if (counted && power > 0)
        integrated = 10.0 * std::log10(power / double(counted)) - 0.691;

    // The range gate lies 20 LU below the same mean: for -23 it is bin 430. Fewer than five
    // short-term values above it leave the previous range standing.
    const int rangeGate = std::clamp(int(200.5 - 10.0 * gatedMean), 0, kBins - 1);
    uint64_t total = 0;
    for (int i = 0; i < rangeGate; ++i)
        total += m_shortTermHistogram[i];
    if (total < 5)
        return;
    // Walks from the loudest bin until 5 % of the values are used up, which finds the 95th
    // percentile. With 100 values it stops at the bin holding the fifth loudest.
    int64_t remaining = int64_t(0.05 * double(total) + 0.5);
    double high = 0;
    for (int i = 0; i < kBins; ++i) {
        if (!m_shortTermHistogram[i])
            continue;
        remaining -= int64_t(m_shortTermHistogram[i]);
        if (remaining <= 0) {
            high = -i / 10.0;
            break;
        }
    }
    // The same walk from the quiet end finds the 10th percentile. If the high end is bin 200 and
    // the low end bin 260, the range is -20.0 - (-26.0) = 6.0 LU.
    remaining = int64_t(0.10 * double(total) + 0.5);
    // The low end counts the bins of N only, from the one above the gate's own bin.
    for (int i = rangeGate - 1; i >= 1; --i) {
        if (!m_shortTermHistogram[i])
            continue;
        remaining -= int64_t(m_shortTermHistogram[i]);
        if (remaining <= 0) {
            loudnessRange = high - (-i / 10.0);
            return;
        }
    }
    loudnessRange = 0;
}

void QuillstoneLU::UpdateDynamics(double loudness)
{
    if (loudness > -70) {
        ++m_dynCounted;
        const bool above = loudness > shortTerm - 21;
        if (above != m_dynAbove) {
            m_dynAbove = above;
            ++m_dynChanges;
        }
    } else if (m_dynAbove) {
        ++m_dynCounted;
        if (!(loudness > shortTerm - 21)) {
            m_dynAbove = false;
            ++m_dynChanges;
        }
    }
}

// Returns the largest magnitude at sample i and at the points i + k / m_factor after it. With a
// factor of 4 and k = 1, x[i] is weighed by c[1], x[i - 1] by c[5] and x[i + 1] by c[3]. It reads
// m_taps - 1 frames to either side of i, which the caller must have in the run.
template <class T> double QuillstoneLU::Candidate(const T* x, int64_t i, int stride, int phases) const
{
    double best = std::fabs(double(x[i * stride]));
    const float* c = m_filter.get();
    const int F = m_factor;
    for (int k = 1; k <= phases; ++k) {
        double v = 0;
        for (int m = 0; m < m_taps; ++m)
            v += double(c[m * F + k]) * double(x[(i - m) * stride]);
        for (int j = 1; j < m_taps; ++j)
            v += double(c[j * F - k]) * double(x[(i + j) * stride]);
        v = std::fabs(v);
        // Stops at the first point that no longer rises, so later phases are not tried once the
        // curve falls.
        if (v <= best)
            break;
        best = v;
    }
    return best;
}

// Walks one channel of a run. Positions before measureEnd update the peaks; those from limitFrom
// up to limitEnd are attenuated in place while above the threshold, and an empty limit range only
// measures. A true result tells the caller to copy the block back.
template <class T>
bool QuillstoneLU::ScanRun(T* x, int stride, int channel, int64_t from, int64_t measureEnd, int64_t limitFrom,
    int64_t limitEnd, int phases)
{
    bool changed = false;
    double& peak = runningPeak[channel];
    const int64_t end = std::max(measureEnd, limitEnd);
    for (int64_t i = from; i < end; ++i) {
        const double magnitude = std::fabs(double(x[i * stride]));
        // Interpolation is costly, so samples at or below 0.6 of the running peak are taken at
        // face value.
        double candidate = magnitude > 0.6 * peak ? Candidate(x, i, stride, phases) : magnitude;
        if (i >= limitFrom && i < limitEnd) {
            for (int pass = 0; pass < 5 && candidate > m_limitThreshold; ++pass) {
                const int64_t last = i + pass + 1;
                // Each pass widens the attenuated span by one frame per side, so the dip has
                // sloped edges. Five passes bring sample i to 0.99^5, about 0.951. The left edge
                // stops at limitFrom because earlier frames have already been delivered; the right
                // edge may run into the silence behind the block.
                for (int64_t f = std::max(limitFrom, i - (pass + 1)); f <= last; ++f)
                    x[f * stride] = T(double(x[f * stride]) * 0.99);
                changed = true;
                const double now = std::fabs(double(x[i * stride]));
                candidate = now > 0.6 * peak ? Candidate(x, i, stride, phases) : now;
            }
        }
        if (i < measureEnd && candidate > peak) {
            if (limitEnd > limitFrom)
                candidate = std::min(candidate, 40.0);
            peak = candidate;
            maxTruePeak[channel] = std::max(maxTruePeak[channel], peak);
        }
    }
    return changed;
}

// The piece must not reach past the end of the current block, since the whole sum goes to one
// block and the count restarts at 0. Both processing loops cut their pieces accordingly.
void QuillstoneLU::MeasureBlocks(double sum, uint64_t piece)
{
    m_blockSum += sum;
    m_blockCount += piece;
    if (m_blockCount >= m_samplesPerBlock) {
        AddBlock(m_blockSum / double(m_samplesPerBlock));
        m_blockSum = 0;
        m_blockCount = 0;
    }
}

// Changes the buffer in place when a gain or ceiling applies, and measures the result. The
// filtered samples are only summed here, never written back. Returns the loudness of this call
// alone, ungated.
double QuillstoneLU::ProcessInterleaved(double* buffer, uint64_t frames, int channels)
{
    channels = std::clamp(channels, 1, 2);
    if (channels != m_channels) {
        // The frame history is laid out for the channel count: a new count starts it afresh.
        std::fill(m_frameHistory.get(), m_frameHistory.get() + 4 * m_historyLength, 0.0);
        m_unscannedFrames = 0;
    }
    m_channels = channels;
    const int64_t width = channels;
    const int64_t count = int64_t(frames);

    if (m_gain != 0) {
        for (int64_t i = 0; i < count; ++i) {
            double* frame = buffer + i * width;
            double m = 0;
            for (int64_t c = 0; c < width; ++c) {
                frame[c] *= m_gain;
                m = std::max(m, std::fabs(frame[c]));
            }
            // The louder channel sets one gain for both, which preserves the stereo balance. The
            // gain drops at once and recovers slowly: a ceiling of 0.5 and a peak of 0.8 give
            // 0.625, which takes about 9,400 frames to return to 1.
            if (m > m_ceiling && m * m_limiterGain > m_ceiling)
                m_limiterGain = m_ceiling / m;
            if (m_limiterGain < 1.0) {
                for (int64_t c = 0; c < width; ++c)
                    frame[c] *= m_limiterGain;
                m_limiterGain = std::min(1.0, m_limiterGain * 1.00005);
            }
        }
    }

    if (m_truePeakOn && count > 0) {
        // The run: the last H frames of the stream, this block, then T frames of silence. Positions
        // whose interpolation needs frames not yet seen are measured by the next call; with a
        // ceiling, they are limited now, reading the silence beyond the block.
        const int64_t H = m_historyLength;
        const int64_t T = m_taps;
        const int64_t E = H + count;
        const uint64_t needed = uint64_t((E + T) * width);
        if (m_scratchCapacity < needed) {
            m_scratch.reset(new double[needed]);
            m_scratchCapacity = needed;
        }
        double* run = m_scratch.get();
        double* history = m_frameHistory.get();
        std::copy(history, history + H * width, run);
        std::copy(buffer, buffer + count * width, run + H * width);
        std::fill(run + E * width, run + (E + T) * width, 0.0);
        const int64_t from = H - m_unscannedFrames;
        // A position needs T - 1 frames after it. With H = 64, T = 32 and 512 new frames, E is 576
        // and measuring stops before 545. The 31 positions left over start the next run at 33,
        // where the look-back still fits into the history.
        const int64_t measureEnd = std::max(from, E - T + 1);
        const bool limit = m_ceiling != 0;
        bool changed = false;
        for (int c = 0; c < channels; ++c)
            changed |= ScanRun(run + c, channels, c, from, measureEnd, H, limit ? E : H, 3);
        if (changed)
            std::copy(run + H * width, run + E * width, buffer);
        m_unscannedFrames = E - measureEnd;
        // The new history: the last H frames of the old history and the (limited) block.
        std::copy(run + count * width, run + E * width, history);
        // A running peak left too high would keep later samples below the 0.6 test in ScanRun, and
        // so from being interpolated. The maximum is not capped here.
        runningPeak[0] = std::min(runningPeak[0], 100.0);
        runningPeak[1] = std::min(runningPeak[1], 100.0);
    }

    // An empty call counts as silence for the dynamics and leaves the blocks alone.
    if (frames == 0) {
        UpdateDynamics(-100.0);
        return -100.0;
    }

    double total = 0;
    uint64_t done = 0;
    while (done < frames) {
        // Ends the piece at the block boundary, so blocks keep their length however the host
        // slices the audio.
        const uint64_t piece = std::min(frames - done, m_samplesPerBlock - m_blockCount);
        double sum = 0;
        if (channels == 2) {
            const double* x = buffer + done * 2;
            double s0 = 0, s1 = 0;
            for (uint64_t i = 0; i < piece; ++i) {
                const double l = Section(m_stage2, 0, Section(m_stage1, 0, x[2 * i]));
                const double r = Section(m_stage2, 1, Section(m_stage1, 1, x[2 * i + 1]));
                s0 += l * l;
                s1 += r * r;
            }
            sum = s0 + s1;
        } else {
            const double* x = buffer + done;
            for (uint64_t i = 0; i < piece; ++i) {
                const double y = Section(m_stage2, 0, Section(m_stage1, 0, x[i]));
                sum += y * y;
            }
        }
        total += sum;
        MeasureBlocks(sum, piece);
        done += piece;
    }
    const double loudness = CallLoudness(total, frames);
    UpdateDynamics(loudness);
    return loudness;
}

// Only measures: the limit range H to H is empty, and no silence is appended because scanning
// stops where the look-ahead ends. The run buffer is shared by the channels, while history and
// unscanned count are kept per channel.
void QuillstoneLU::ScanPlanar(int channel, const float* block, int64_t frames)
{
    const int64_t H = m_historyLength;
    const int64_t T = m_taps;
    const int64_t E = H + frames;
    if (m_planarCapacity < uint64_t(E)) {
        m_planarRun.reset(new float[size_t(E)]);
        m_planarCapacity = uint64_t(E);
    }
    float* run = m_planarRun.get();
    float* history = m_history[channel].get();
    std::copy(history, history + H, run);
    std::copy(block, block + frames, run + H);
    const int64_t from = H - m_unscanned[channel];
    const int64_t measureEnd = std::max(from, E - T + 1);
    ScanRun(run, 1, channel, from, measureEnd, H, H, m_factor - 1);
    m_unscanned[channel] = E - measureEnd;
    std::copy(run + frames, run + E, history);
}

void QuillstoneLU::ProcessInput(const float* input, uint64_t frames, int channels, int mode)
{
    channels = std::clamp(channels, 1, 2);
    if (frames == 0 || !input)
        return;
    // The audio is copied into own planes because processReplacing overwrites its inputs. A
    // changed channel count also reallocates, since mono has no right plane and its null pointer
    // marks the stream as mono.
    if (m_inputCapacity < frames || m_inputChannels != channels) {
        m_inputs[0].reset(new float[frames]);
        m_inputs[1].reset(channels == 2 ? new float[frames] : nullptr);
        m_inputCapacity = frames;
        m_inputChannels = channels;
    }
    float* left = m_inputs[0].get();
    float* right = m_inputs[1].get();
    if (channels == 1) {
        std::copy(input, input + frames, left);
    } else {
        for (uint64_t i = 0; i < frames; ++i) {
            const float l = input[2 * i];
            const float r = input[2 * i + 1];
            switch (mode) {
            case kInputSum:
                // These modes fill both planes, so the power counts twice and reads about 3 dB
                // above the same signal measured as mono.
                left[i] = right[i] = (l + r) * 0.5f;
                break;
            case kInputLeft:
                left[i] = right[i] = l;
                break;
            case kInputRight:
                left[i] = right[i] = r;
                break;
            default:
                left[i] = l;
                right[i] = r;
                break;
            }
        }
    }
    float* planes[2] = { left, right };
    uint64_t done = 0;
    while (done < frames) {
        const int32_t piece = int32_t(std::min<uint64_t>(frames - done, 1u << 30));
        float* at[2] = { planes[0] + done, planes[1] ? planes[1] + done : nullptr };
        processReplacing(at, nullptr, piece);
        done += uint64_t(piece);
    }
}

// The order matters: the weighting below overwrites the inputs, so passing the audio on and
// scanning for peaks come first. Bypass skips the measuring but still passes the audio on.
void QuillstoneLU::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (!inputs || !inputs[0] || frames <= 0)
        return;
    const int channels = inputs[1] ? 2 : 1;
    if (outputs && outputs[0]) {
        CopyChannel(inputs[0], outputs[0], frames);
        if (inputs[1] && outputs[1])
            CopyChannel(inputs[1], outputs[1], frames);
    }
    if (IsBypassed())
        return;
    if (m_truePeakOn) {
        for (int c = 0; c < channels; ++c)
            ScanPlanar(c, inputs[c], frames);
    }
    double total = 0;
    uint64_t done = 0;
    const uint64_t count = uint64_t(frames);
    while (done < count) {
        const uint64_t piece = std::min(count - done, m_samplesPerBlock - m_blockCount);
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            float* x = inputs[c] + done;
            for (uint64_t i = 0; i < piece; ++i) {
                const double y = Section(m_stage2, c, Section(m_stage1, c, double(x[i])));
                x[i] = float(y);
                sum += y * y;
            }
        }
        // Leaves before the piece reaches the block sum, which a NaN would spoil. The rest of the
        // call and its dynamics update are dropped, while blocks already closed stay counted.
        if (std::isnan(sum))
            return;
        total += sum;
        MeasureBlocks(sum, piece);
        done += piece;
    }
    UpdateDynamics(CallLoudness(total, count));
}
