#include "Effects/Loudness/QuillstoneLU.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One K-weighting section over one sample of a channel (the difference equation of Biquad).
inline double Section(Biquad& section, int channel, double x)
{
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
    if (m_samplesPerBlock == 0)
        m_samplesPerBlock = 4410;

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
    return (new QuillstoneLU(host, false))->getAeffect();
}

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
}

void QuillstoneLU::setParameter(int32_t index, float value)
{
    switch (index) {
    case kTruePeakOff:
        m_truePeakOn = value < 0.5f;
        break;
    case kGain:
        m_gain = std::pow(10.0, double(value) / 20.0);
        break;
    case kCeiling:
        m_ceiling = std::pow(10.0, double(value) / 20.0);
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
    if (frames == 0 || !(sum > 1e-9))
        return -100.0;
    return 10.0 * std::log10(sum / double(frames)) - 0.691;
}

void QuillstoneLU::AddBlock(double power)
{
    if (!(power >= 0))
        return;
    const uint64_t n = m_blocksTotal;
    m_momentarySum += power;
    double mean;
    if (n < 4) {
        mean = m_momentarySum / double(n + 1);
    } else {
        m_momentarySum -= m_blockRing[(m_ringPos + kRingBlocks - 4) % kRingBlocks];
        mean = m_momentarySum * 0.25;
    }
    momentary = mean > 1e-10 ? 10.0 * std::log10(mean) - 0.691 : -100.0;
    maxMomentary = std::max(maxMomentary, momentary);

    m_smoothedPower = m_smoothedPower * 0.7788007830714049 + 0.22119921692859512 * power;
    smoothed = m_smoothedPower > 1e-8 ? 10.0 * std::log10(m_smoothedPower) - 0.691 : -70.0;
    maxSmoothed = std::max(maxSmoothed, smoothed);

    m_shortTermSum += power;
    if (n < uint64_t(kRingBlocks)) {
        mean = m_shortTermSum / double(std::max<uint64_t>(10, n));
    } else {
        m_shortTermSum -= m_blockRing[m_ringPos];
        mean = m_shortTermSum / double(kRingBlocks);
    }
    shortTerm = mean > 1e-10 ? std::min(0.0, 10.0 * std::log10(mean) - 0.691) : -100.0;
    maxShortTerm = std::max(maxShortTerm, shortTerm);

    m_blockRing[m_ringPos] = power;
    ++m_blocksTotal;
    m_ringPos = (m_ringPos + 1) % kRingBlocks;

    if (m_blocksTotal >= 4 && momentary > -70) {
        m_gatedPowerSum += m_momentarySum * 0.25;
        ++m_gatedBlocks;
        gatedMean = 10.0 * std::log10(m_gatedPowerSum / double(m_gatedBlocks)) - 0.691;
        ++m_momentaryHistogram[Bin(momentary)];
    }
    if (m_blocksTotal >= uint64_t(kRingBlocks) && shortTerm > -70)
        ++m_shortTermHistogram[Bin(shortTerm)];
}

void QuillstoneLU::UpdateIntegrated()
{
    if (gatedMean <= -70 || m_gatedBlocks == m_integratedAtBlocks)
        return;
    m_integratedAtBlocks = m_gatedBlocks;

    const int gate = std::clamp(int(100.5 - 10.0 * gatedMean), 0, kBins);
    double power = 0;
    uint64_t counted = 0;
    for (int i = 0; i < gate; ++i) {
        if (m_momentaryHistogram[i]) {
            power += double(m_momentaryHistogram[i]) * std::pow(10.0, (-i / 10.0) / 10.0);
            counted += m_momentaryHistogram[i];
        }
    }
    if (counted)
        integrated = 10.0 * std::log10(power / double(counted));

    const int rangeGate = std::clamp(int(200.5 - 10.0 * gatedMean), 0, kBins - 1);
    uint64_t total = 0;
    for (int i = 0; i < rangeGate; ++i)
        total += m_shortTermHistogram[i];
    if (total < 5)
        return;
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
    remaining = int64_t(0.10 * double(total) + 0.5);
    for (int i = rangeGate; i >= 1; --i) {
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
        if (v <= best)
            break;
        best = v;
    }
    return best;
}

template <class T>
bool QuillstoneLU::Scan(T* run, int64_t end, int stride, int channel, int phases, bool limit)
{
    return ScanChannel(run + channel, end, stride, channel, phases, limit);
}

template <class T>
bool QuillstoneLU::ScanChannel(T* run, int64_t end, int stride, int channel, int phases, bool limit)
{
    bool changed = false;
    double& peak = runningPeak[channel];
    for (int64_t i = m_taps; i < end; ++i) {
        const double threshold = 0.6 * peak;
        const double magnitude = std::fabs(double(run[i * stride]));
        double candidate = magnitude > threshold ? Candidate(run, i, stride, phases) : magnitude;
        if (limit && m_limitThreshold != 0) {
            for (int pass = 0; pass < 5 && candidate > m_limitThreshold; ++pass) {
                for (int64_t f = std::max<int64_t>(0, i - (pass + 1)); f <= i + pass + 1; ++f)
                    run[f * stride] = T(double(run[f * stride]) * 0.99);
                changed = true;
                const double now = std::fabs(double(run[i * stride]));
                candidate = now > 0.6 * peak ? Candidate(run, i, stride, phases) : now;
            }
        }
        if (candidate > peak) {
            if (limit)
                candidate = std::min(candidate, 40.0);
            peak = candidate;
            maxTruePeak[channel] = std::max(maxTruePeak[channel], peak);
        }
    }
    return changed;
}

double QuillstoneLU::ProcessInterleaved(double* buffer, uint64_t frames, int channels)
{
    channels = std::clamp(channels, 1, 2);
    m_channels = channels;
    const size_t width = size_t(channels);

    if (m_gain != 0) {
        for (uint64_t i = 0; i < frames; ++i) {
            double* frame = buffer + i * width;
            double m = 0;
            for (size_t c = 0; c < width; ++c) {
                frame[c] *= m_gain;
                m = std::max(m, std::fabs(frame[c]));
            }
            if (m_ceiling == 0)
                continue;
            if (m > m_ceiling && m * m_limiterGain > m_ceiling)
                m_limiterGain = m_ceiling / m;
            if (m_limiterGain < 1.0) {
                for (size_t c = 0; c < width; ++c)
                    frame[c] *= m_limiterGain;
                m_limiterGain = std::min(1.0, m_limiterGain * 1.00005);
            }
        }
    }

    const int64_t H = m_historyLength;
    const uint64_t scratchNeeded = std::max<uint64_t>(frames, uint64_t(2 * H)) * width;
    if (m_scratchCapacity < scratchNeeded) {
        m_scratch.reset(new double[scratchNeeded]);
        m_scratchCapacity = scratchNeeded;
    }

    if (m_truePeakOn && int64_t(frames) >= H) {
        const bool limit = m_ceiling != 0;
        double* run = m_scratch.get();
        // The joint: the previous block's last H frames, then this block's first H.
        std::copy(m_frameHistory.get(), m_frameHistory.get() + H * int64_t(width), run);
        std::copy(buffer, buffer + H * int64_t(width), run + H * int64_t(width));
        bool changed = false;
        for (int c = 0; c < channels; ++c)
            changed |= Scan(run, 2 * H - m_taps, channels, c, 3, limit);
        if (changed)
            std::copy(run + H * int64_t(width), run + 2 * H * int64_t(width), buffer);
        // The block's last taps frames are scanned with the next block, in the joint, where
        // the interpolation reads real samples on both sides rather than a cut to silence.
        const int64_t end = int64_t(frames) - m_taps;
        for (int c = 0; c < channels; ++c)
            Scan(buffer, end, channels, c, 3, limit);
        std::copy(buffer + (int64_t(frames) - H) * int64_t(width), buffer + int64_t(frames) * int64_t(width),
            m_frameHistory.get());
        runningPeak[0] = std::min(runningPeak[0], 100.0);
        runningPeak[1] = std::min(runningPeak[1], 100.0);
    }

    if (frames == 0) {
        UpdateDynamics(-100.0);
        return -100.0;
    }

    double total = 0;
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t piece = std::min(frames - done, m_samplesPerBlock - m_blockCount);
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            const double* x = buffer + done * width + size_t(c);
            for (uint64_t i = 0; i < piece; ++i) {
                const double y = Section(m_stage2, c, Section(m_stage1, c, x[i * width]));
                sum += y * y;
            }
        }
        total += sum;
        m_blockSum += sum;
        m_blockCount += piece;
        if (m_blockCount >= m_samplesPerBlock) {
            AddBlock(m_blockSum / double(m_samplesPerBlock));
            m_blockSum = 0;
            m_blockCount = 0;
        }
        done += piece;
    }
    const double loudness = CallLoudness(total, frames);
    UpdateDynamics(loudness);
    return loudness;
}

void QuillstoneLU::ScanPlanar(int channel, const float* block, int64_t frames)
{
    const int64_t H = m_historyLength;
    if (frames < H)
        return;
    float* history = m_history[channel].get();
    std::copy(block, block + H, history + H);
    ScanChannel(history, 2 * H - m_taps, 1, channel, m_factor - 1, false);
    ScanChannel(const_cast<float*>(block), frames - m_taps, 1, channel, m_factor - 1, false);
    std::copy(block + frames - H, block + frames, history);
}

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
        if (std::isnan(sum))
            return;
        total += sum;
        m_blockSum += sum;
        m_blockCount += piece;
        if (m_blockCount >= m_samplesPerBlock) {
            AddBlock(m_blockSum / double(m_samplesPerBlock));
            m_blockSum = 0;
            m_blockCount = 0;
        }
        done += piece;
    }
    UpdateDynamics(CallLoudness(total, count));
}
