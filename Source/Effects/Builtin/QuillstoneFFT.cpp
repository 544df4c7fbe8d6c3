/*
 * Audio blocks enter through processReplacing, which hands the raw input to Measure and then runs
 * the active bands and the drive stage. Measure cuts the blocks into frames, and AnalyseFrame adds
 * those that are loud enough to spectrumSum and frameCount. The learn mode decides what becomes of
 * the sums: going from 1 to 0 turns them into a profile curve, going from 2 to 0 calls Fit. Fit
 * tunes one band value at a time against the difference of the two curves, and Evaluate refreshes
 * residual and fitError at each trial.
 */
#include "Effects/Builtin/QuillstoneFFT.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/BuiltinEditorHooks.h"
#include "Effects/Builtin/ProfileList.h"
#include "Effects/Builtin/QuillstoneEQ.h"
#include "Effects/Dsp/AnalysisWindows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// In dB: the lower limit inside Smooth, and the filler for points above the highest measured bin.
constexpr float kCurveFloor = -40.0f;

struct BandDesign {
    uint32_t type;
    double frequency, q;
};
// The order must stay HP, LF, MF, HF, because the constructor pairs entry b with bands[b].
constexpr BandDesign kInitial[QuillstoneFFT::kBandCount] = {
    { Biquad::HighPass, 100.0, 0.75 },
    { Biquad::LowShelf, 200.0, 1.0 },
    { Biquad::Peaking, 1000.0, 1.0 },
    { Biquad::HighShelf, 8000.0, 1.0 },
};

const double* PointFrequencies()
{
    // Built once, on first use, and kept for the life of the process. Point 0 is 40 Hz and point
    // 759 about 21.8 kHz.
    static const double* const table = [] {
        double* f = new double[QuillstoneFFT::kPoints];
        for (int i = 0; i < QuillstoneFFT::kPoints; ++i)
            f[i] = 40.0 * std::exp(i / QuillstoneFFT::kPointsPerLog);
        return f;
    }();
    return table;
}

// min then max, so that a range whose bounds cross gives its upper bound instead of undefined
// behaviour.
double Clamp(double value, double lo, double hi)
{
    return std::min(std::max(value, lo), hi);
}

std::unique_ptr<float[]> NewCurve(float fill)
{
    auto curve = std::make_unique<float[]>(QuillstoneFFT::kPoints);
    std::fill_n(curve.get(), QuillstoneFFT::kPoints, fill);
    return curve;
}

} // namespace

QuillstoneFFT::QuillstoneFFT(audioMasterCallback host)
    : BuiltinEffect(host, kParameterCount, kUniqueId, "Voice Profiler")
{
    for (int b = 0; b < kBandCount; ++b) {
        Biquad& band = bands[b];
        band.Init(kInitial[b].type);
        band.frequency = kInitial[b].frequency;
        band.q = kInitial[b].q;
        band.Update();
    }
    m_fft = std::make_unique<RealFFT>(kFrame);
    for (auto& channel : m_frameBuffer)
        std::fill_n(channel, kFrame, 0.0f);
    std::fill_n(m_windowed, kFrame, 0.0);
    GetHammingWindow4096();
    setEditor(CreateBuiltinEditor(this, kUniqueId));
}

QuillstoneFFT::~QuillstoneFFT() = default;

AEffect* QuillstoneFFT::CreateEffect(audioMasterCallback host)
{
    return (new QuillstoneFFT(host))->getAeffect();
}

double QuillstoneFFT::PointFrequency(int point)
{
    return PointFrequencies()[std::clamp(point, 0, kPoints - 1)];
}

void QuillstoneFFT::resume()
{
    // Drops a partly filled frame, so that no frame joins audio from before and after a pause. The
    // accumulated sums and the peak survive.
    m_fillCount = 0;
    for (Biquad& band : bands)
        band.Reset();
}

void QuillstoneFFT::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (!inputs || !outputs || frames <= 0)
        return;
    // Comes before any output is written, so the sums describe the unprocessed voice even if the
    // host passes the same buffers for input and output.
    if (measuring)
        Measure(inputs, frames);

    for (int c = 0; c < 2; ++c) {
        const float* in = inputs[c];
        float* out = outputs[c];
        if (!out)
            continue;
        bool ran = false;
        if (!eqOff && in) {
            for (Biquad& band : bands) {
                if (band.gain == 0.0)
                    continue;
                // The flag is read again between bands because another thread can set it in the
                // middle of a block.
                if (ran && eqOff)
                    break;
                // The first active band reads the input; the following ones work in place on the
                // output, which puts them in series.
                band.Process(c, ran ? out : in, out, frames);
                ran = true;
            }
        }
        if (!ran)
            CopyChannel(in, out, frames);
    }

    // The stage needs both channels, since one gain, taken from the louder side, is applied to
    // both and keeps the stereo balance.
    if (compBypass || !outputs[0] || !outputs[1])
        return;
    float* left = outputs[0];
    float* right = outputs[1];
    // Drive and makeup are read once, so they stay constant within the block. Example: drive 2
    // gives threshold 0.5, and a sample of 0.5 gives p = 1.0. Then t = 1 / (0.5 * 0.7 + 1) =
    // 0.741, and with makeup 0.667 the output is 0.494.
    const double d = drive;
    const double threshold = 1.0 / d;
    const double m = makeup;
    for (int32_t i = 0; i < frames; ++i) {
        double g = 1.0;
        if (limitGain != 1.0) {
            // Recovery after limiting, per sample pair: from 0.5 back to 1 takes about 13,900
            // samples, or 0.29 s at 48 kHz.
            limitGain *= 1.00005;
            if (limitGain > 1.0)
                limitGain = 1.0;
            g = limitGain;
        }
        const double l = d * left[i];
        const double r = d * right[i];
        const double p = std::max(std::fabs(l), std::fabs(r));
        if (p * g > threshold) {
            const double t = 1.0 / ((p - threshold) * 0.7 + 1.0);
            const double least = std::min(t, g);
            // The soft curve alone can still leave the peak above 1. With drive 1 and p = 1.5, t
            // is 0.741 and the product 1.11, so the gain becomes 1 / 1.5 instead.
            const double frameGain = p * least > 1.0 ? 1.0 / p : least;
            // The held gain is replaced only when this sample needs a lower one; otherwise its
            // recovery goes on undisturbed.
            if (t < g || p * least > 1.0)
                limitGain = frameGain;
            g = frameGain;
        }
        left[i] = float(l * g * m);
        right[i] = float(r * g * m);
    }
}

// Appends what fits, analyses a full frame and moves it by the hop, and goes on with the rest of
// the block, so any block size measures the same frames.
void QuillstoneFFT::Measure(float** inputs, int32_t frames)
{
    if (!inputs[0])
        return;
    int32_t at = 0;
    while (at < frames) {
        // Example: with 4000 samples held, a block of 512 first gives 96. The full frame is
        // analysed, 2048 samples stay, and the remaining 416 bring the count to 2464.
        const uint64_t m = std::min<uint64_t>(uint64_t(frames - at), kFrame - m_fillCount);
        for (int c = 0; c < 2; ++c) {
            if (inputs[c])
                std::memcpy(m_frameBuffer[c] + m_fillCount, inputs[c] + at, size_t(m) * sizeof(float));
            else
                std::fill_n(m_frameBuffer[c] + m_fillCount, m, 0.0f);
        }
        m_fillCount += m;
        at += int32_t(m);
        if (m_fillCount < kFrame)
            break;
        AnalyseFrame();
        for (auto& channel : m_frameBuffer)
            std::memmove(channel, channel + kFrame - kHop, kHop * sizeof(float));
        m_fillCount = kHop;
    }
}

void QuillstoneFFT::AnalyseFrame()
{
    const double* window = GetHammingWindow4096();
    float framePeak = peak;
    for (int i = 0; i < kFrame; ++i) {
        // Only the first channel is analysed. The peak is taken before windowing, so it is the
        // true sample peak, and it keeps rising across frames until a learn mode zeroes it.
        const float x = m_frameBuffer[0][i];
        framePeak = std::max(framePeak, std::fabs(x));
        m_windowed[i] = double(x) * window[i];
    }
    peak = framePeak;
    const double* power = m_fft->PowerSpectrum(m_windowed, kFrame);

    m_binHz = float(double(GetCurrentSampleRate()) / kFrame);
    // Bin range of the reference band: at 44.1 kHz a bin is 10.77 Hz wide, giving bins 46 to 185.
    const int low = std::min(int(500.0f / m_binHz), kBins - 1);
    const int high = std::min(int(2000.0f / m_binHz), kBins - 1);
    float levels[kBins];
    float top = -200.0f;
    float sum = 0.0f;
    for (int k = 0; k < kBins; ++k) {
        // A bin without any power counts as -300 dB rather than minus infinity.
        const float d = power[k] > 1e-30 ? float(10.0 * std::log10(power[k])) : -300.0f;
        levels[k] = d;
        top = std::max(top, d);
        if (k >= low && k <= high)
            sum += d;
    }
    const float mean = sum / float(std::max(1, high - low));
    // Near-silent frames are left out, so pauses in speech do not dilute the average. The
    // reference stops at -100 dB, which limits how far a weak frame is lifted.
    if (top > -40.0f || mean > -100.0f) {
        const float reference = std::max(-100.0f, mean);
        for (int k = 0; k < kBins; ++k)
            spectrumSum[k] += levels[k] - reference;
        ++frameCount;
    }
}

void QuillstoneFFT::ClearMeasurement()
{
    // The peak is not part of this; the learn modes zero it themselves beside each call.
    std::fill_n(spectrumSum, kBins, 0.0f);
    frameCount = 0;
}

double QuillstoneFFT::BinPosition(uint64_t bin) const
{
    // The inverse of the point table, as a fractional index; m_binHz must be set first. At 44.1
    // kHz bin 4 (43.1 Hz) lies at about 8.9. Bin 0 has no logarithm, so callers start at 1.
    return (double(std::log(float(bin) * m_binHz)) - kLogOf40) * kPointsPerLog;
}

void QuillstoneFFT::BuildCurve(float* curve)
{
    // Avoids a division by zero below and leaves the curve as it was.
    if (frameCount == 0)
        return;
    m_binHz = float(double(GetCurrentSampleRate()) / kFrame);
    if (firstBin == 0) {
        for (uint64_t k = 1; k < kBins && firstBin == 0; ++k)
            if (BinPosition(k) >= 0.0)
                firstBin = k;
        if (firstBin == 0)
            return;
    }
    const double frames = double(frameCount);
    const uint64_t lastBin = kBins - 1;
    uint64_t k = firstBin;
    int64_t j = 0, jPrevious = 0;
    double vPrevious = 0.0;
    for (;;) {
        if (k + 1 > lastBin) {
            // The bins have run out, so the curve ends before point j. Entries from there on are
            // not written, and callers must give them a value. At 32 kHz the count comes to 721.
            pointCount = uint64_t(j);
            return;
        }
        const uint64_t b = ++k;
        double v = spectrumSum[b] / frames;
        int count = 1;
        // Low bins lie farther apart than the points, high bins closer together. At 44.1 kHz this
        // changes near 1300 Hz; above it, several bins are averaged into one point.
        if (BinPosition(b) < double(j + 1)) {
            do {
                if (k + 1 > lastBin) {
                    pointCount = uint64_t(j);
                    return;
                }
                ++k;
                v += spectrumSum[k] / frames;
                ++count;
            } while (BinPosition(k) < double(j + 1));
        }
        v /= count;
        if (j == 0) {
            curve[0] = float(v);
        } else if (jPrevious < j - 1) {
            // Fills the points skipped since the last value with a straight line, both ends
            // included.
            for (int64_t i = 0; i <= j - jPrevious; ++i)
                curve[jPrevious + i] = float(double(i) * (v - vPrevious) / double(j - jPrevious) + vPrevious);
        } else {
            curve[j] = float(v);
        }
        jPrevious = j;
        vPrevious = v;
        // A lone bin is at position j + 1 or beyond here, so j moves forward in either case and
        // the loop must end.
        j = count == 1 ? int64_t(std::floor(BinPosition(k))) : j + 1;
        if (j >= int64_t(pointCount))
            break;
    }
}

void QuillstoneFFT::Smooth(float* curve, double k, uint64_t count)
{
    const int64_t n = int64_t(std::min<uint64_t>(count, kPoints));
    if (n <= 0)
        return;
    for (int pass = 0; pass < 4; ++pass) {
        const bool forward = pass % 2 == 0;
        // Starting from the end value avoids a false ramp at the edge. Alternating directions
        // cancels the shift that a one-way filter would give, so peaks stay at their frequency. A
        // smaller k smooths more.
        float s = curve[forward ? 0 : n - 1];
        for (int64_t step = 0; step < n; ++step) {
            const int64_t i = forward ? step : n - 1 - step;
            s = float(std::max(double(kCurveFloor), (double(curve[i]) - s) * k + s));
            curve[i] = s;
        }
    }
}

double QuillstoneFFT::ComputeCorrection()
{
    // Points beyond the measured range keep the floor, as they do in learned and generic profiles,
    // so their difference there is 0 and does not pull on the fit.
    if (!measuredCurve)
        measuredCurve = NewCurve(kCurveFloor);
    if (frameCount > 0)
        BuildCurve(measuredCurve.get());
    Smooth(measuredCurve.get(), 0.2, pointCount);
    if (!profileCurve || frameCount == 0)
        return 0.0;
    if (!difference)
        difference = NewCurve(0.0f);
    if (!smoothDifference)
        smoothDifference = NewCurve(0.0f);
    for (int i = 0; i < kPoints; ++i)
        difference[i] = profileCurve[i] - measuredCurve[i];
    std::copy_n(difference.get(), kPoints, smoothDifference.get());
    Smooth(smoothDifference.get(), 0.1, kPoints);
    return Evaluate();
}

double QuillstoneFFT::Evaluate()
{
    if (!smoothDifference)
        return 0.0;
    // FitBand reads this array, so an Evaluate must come before it.
    if (!residual)
        residual = NewCurve(0.0f);
    const double* frequencies = PointFrequencies();
    double error = 0.0;
    for (int i = 0; i < kPoints; ++i) {
        double response = offset;
        for (const Biquad& band : bands)
            if (band.gain != 0.0)
                response += band.GetResponse(frequencies[i]);
        residual[i] = float(smoothDifference[i] - response);
        // A plain sum over all 760 points: an error of 760 means 1 dB off on average.
        error += std::fabs(residual[i]);
    }
    fitError = error;
    return error;
}

// A pattern search on one value: moves by a factor (or, for ranges reaching below 0, by a share
// of the range) as long as each move improves, then turns round with half the step.
double QuillstoneFFT::FitParameter(double lo, double hi, double& parameter, Biquad* band)
{
    const double e0 = Evaluate();
    const double saved = parameter;
    double d = 1.05;
    double e = e0;
    for (;;) {
        double previous;
        do {
            previous = e;
            // A factor could never move a value away from 0 or across it, and offset starts at 0.
            // Such ranges therefore step by a share: 0.3 dB at first for -3 to 3.
            if (lo >= 0.0)
                parameter *= d;
            else
                parameter += (hi - lo) * (d - 1.0);
            parameter = Clamp(parameter, lo, hi);
            if (band)
                band->Update();
            e = Evaluate();
        } while (e < previous);
        if (std::fabs(1.0 - d) < 0.005)
            return previous;
        if (parameter >= hi || parameter <= lo)
            break;
        // Successive factors are 1.05, 0.976, 1.012, 0.994 and 1.003; the last is within 0.005 of
        // 1 and ends the search.
        d = 1.0 / d + (1.0 - 1.0 / d) * 0.5;
    }
    // A search that ran into a bound may end worse than it began, so the old value is put back and
    // the section updated to match.
    if (e > e0) {
        parameter = saved;
        if (band)
            band->Update();
        return e0;
    }
    return e;
}

// Puts a band on the largest residual in points [from, to] (the last of equal ones).
void QuillstoneFFT::FitBand(int b, uint32_t type, int from, int to, double frequencyFactor)
{
    int best = from;
    for (int i = from; i <= to; ++i)
        if (std::fabs(residual[i]) >= std::fabs(residual[best]))
            best = i;
    Biquad& band = bands[b];
    band.type = type;
    // The sign carries over: where the profile is louder than the voice, the band boosts. Boost
    // has its own limit, maxFitGain, while cuts always reach -6 dB.
    band.gain = Clamp(residual[best], -6.0, maxFitGain);
    band.frequency = PointFrequency(best) * frequencyFactor;
    band.Update();
}

void QuillstoneFFT::Fit()
{
    // The first call produces the measured curve that the generic target is derived from; the
    // second compares the voice with that new target.
    ComputeCorrection();
    if (generic) {
        BuildGenericTarget();
        ComputeCorrection();
    }
    if (!smoothDifference)
        return;
    maxFitGain = generic ? 3.0 : 6.0;
    maxFitQ = generic ? 1.2 : 2.0;
    // With all bands off, the first residual is the plain difference between the curves.
    for (Biquad& band : bands) {
        band.gain = 0.0;
        band.q = 0.75;
        band.Update();
    }
    offset = 0.0;
    // Taking out the overall level first keeps the bands from spending gain on it. The offset
    // serves the fit alone; processReplacing does not apply it.
    FitParameter(-3.0, 3.0, offset, nullptr);

    if (residual) {
        if (highPassFit) {
            Biquad& hp = bands[0];
            hp.gain = -12.0;
            hp.frequency = 100.0;
            hp.q = 0.75;
            hp.Update();
            FitParameter(30.0, 220.0, hp.frequency, &hp);
        }
        // Points 76 to 252 are about 75 to 324 Hz. Each band is placed on what the ones before it
        // left over.
        FitBand(1, Biquad::Peaking, 76, 252, 1.0);
        FitParameter(0.3, maxFitQ, bands[1].q, &bands[1]);
        FitParameter(-6.0, maxFitGain, bands[1].gain, &bands[1]);
        const int64_t highEnd = int64_t(pointCount) - 61;
        // The top 60 points are kept out of the search, and the shelf is placed only if points
        // remain above 570 (4.5 kHz). With 760 points the range ends at 699, about 13.3 kHz.
        if (int64_t(pointCount) - 60 > 570) {
            FitBand(3, Biquad::HighShelf, 570, int(highEnd), 0.5);
            FitParameter(2000.0, 22000.0, bands[3].frequency, &bands[3]);
            FitParameter(0.3, 0.9, bands[3].q, &bands[3]);
        }
        FitBand(2, Biquad::Peaking, 190, 569, 1.0);
        FitParameter(0.3, maxFitQ, bands[2].q, &bands[2]);
        FitParameter(-6.0, maxFitGain, bands[2].gain, &bands[2]);

        // The bands overlap, so changing one shifts the best values of the others. Rounds repeat
        // until one lowers the summed error by no more than 1.0.
        double before;
        do {
            before = fitError;
            for (int b = highPassFit ? 0 : 1; b < kBandCount; ++b) {
                Biquad& band = bands[b];
                // The bounds can cross: a shelf at 15000 Hz gives 12000 to 10000, and Clamp then
                // yields 10000. FitParameter restores 15000 if that is worse.
                FitParameter(std::max(40.0, 0.8 * band.frequency), std::min(10000.0, 1.2 * band.frequency),
                    band.frequency, &band);
                FitParameter(-6.0, maxFitGain, band.gain, &band);
                if (b == 1 || b == 2)
                    FitParameter(0.3, 1.2, band.q, &band);
            }
        } while (before - fitError > 1.0);

        // Must precede the loop, which reports the drive as parameter 13.
        SetDriveFromPeak();
        for (int32_t index = 0; index <= 13; ++index) {
            const float value = getParameter(index);
            if (value != 0.0f)
                setParameterAutomated(index, value);
        }
    }
}

void QuillstoneFFT::SetMakeup()
{
    // Both formulas give 0.5 at drive 3, so the level does not jump there. Drive 1 gives 1, drive
    // 10 about 0.27.
    makeup = drive <= 3.0 ? 2.0 / (drive + 1.0) : 4.0 / (drive + 5.0);
}

void QuillstoneFFT::SetDriveFromPeak()
{
    // The stage is bypassed while its values change, and stays so for a zero peak, which has no
    // logarithm.
    compBypass = true;
    if (peak == 0.0f)
        return;
    // The result is held between 3 and 14 dB: a peak of 0.5 (-6 dB) gives 7 dB, a drive of 2.23,
    // and a peak of 0.1 gives the minimum, 1.41.
    const double x = std::max(3.0, 20.0 * std::log10(double(peak)) + 9.0 + 4.0);
    drive = std::pow(10.0, x > 14.0 ? 0.7 : x / 20.0);
    SetMakeup();
    compBypass = false;
}

void QuillstoneFFT::BuildGenericTarget()
{
    if (frameCount == 0 || !measuredCurve)
        return;
    // An existing profile curve is overwritten by the target.
    if (!profileCurve)
        profileCurve = NewCurve(0.0f);
    const float* m = measuredCurve.get();
    float* t = profileCurve.get();
    std::fill_n(t, kPoints, 0.0f);
    // Segment ends depend on the measurement and can lie outside the curve; such points are
    // dropped.
    auto put = [&](int i, double v) {
        if (i >= 0 && i < kPoints)
            t[i] = float(v);
    };

    // Mean magnitude over 111 points, about 200 to 495 Hz; both crossings are sought relative to
    // it.
    double level = 0.0;
    for (int i = 193; i <= 303; ++i)
        level += std::fabs(m[i]);
    level /= 111.0;
    auto firstCrossing = [&](double threshold, int from, int notFound) {
        // Starting at -99 makes the first point count as a crossing if it already reaches the
        // threshold.
        double p = -99.0;
        for (int i = from; i < kPoints; ++i) {
            if ((p < threshold && threshold <= m[i]) || (threshold < p && m[i] <= threshold))
                return i;
            p = m[i];
        }
        return notFound;
    };
    const int i1 = firstCrossing(level - 4.0, 0, -1);
    // i1 is at least -1, so a is at least 29 and the division for the slope is safe from zero.
    const int a = i1 + 30;
    const int i2 = firstCrossing(level - 6.0, 304, 303);
    const int b = i2 - 20;
    const double rate = double(GetCurrentSampleRate());
    const int top = rate >= 40000.0 ? 652 : 638;

    double v = i1 < 120 ? (120 - i1) * 0.03 + 19.0 : 19.0;
    // Drops 30 dB from point a to point 0, or more when a exceeds 120. With i1 = 60, a is 90 and v
    // 20.8, so point 0 gets -9.2.
    const double slope = std::min(-30.0 / a, -0.25);
    double x = v;
    for (int i = a; i >= 0; --i, x += slope)
        put(i, x);
    const int middle = (a + b) / 2;
    for (int i = a; i < b; ++i) {
        put(i, v);
        if (i < middle)
            v -= 0.06;
    }
    // From b to i2 + 39 there are exactly 60 points, so the ramp arrives at 0.
    const double step = v / 60.0;
    for (int i = b; i <= i2 + 39; ++i) {
        put(i, v);
        v -= step;
    }
    v = 0.0;
    if (i2 < 480) {
        for (int i = i2 + 40; i <= 519; ++i) {
            put(i, v);
            v -= 0.03;
        }
    }
    const int turn = (top + 520) / 2;
    for (int i = 520; i < top; ++i) {
        put(i, v);
        v += i < turn ? -0.2 : 0.06;
    }
    // v is negative by now, so growing it makes the curve fall ever faster: over points 652 to 759
    // a factor of 1.009 multiplies it by about 2.6.
    const double growth = rate < 40000.0 ? 1.03 : 1.009;
    for (int i = top; i < int(pointCount); ++i) {
        put(i, v);
        v *= growth;
    }
    for (int i = int(std::min<uint64_t>(pointCount, kPoints)); i < kPoints; ++i)
        t[i] = kCurveFloor;
    Smooth(t, 0.2, pointCount);
}

void QuillstoneFFT::setParameter(int32_t index, float value)
{
    int b, field;
    if (QuillstoneEQ::LocateParameter(index, b, field)) {
        QuillstoneEQ::WriteBandField(bands[b], field, value);
        bands[b].Update();
        changed = true;
        measuring = false;
        eqOff = false;
        return;
    }
    switch (index) {
    case 13:
        // The host's range, 0 .. 1 (a drive of 1 to 10); beyond it the stage would overflow.
        drive = std::pow(10.0, std::isfinite(value) ? std::clamp(double(value), 0.0, 1.0) : 0.0);
        // Derived from the drive, so it has to follow the assignment.
        SetMakeup();
        changed = true;
        compBypass = false;
        break;
    case 14:
        compBypass = value >= 0.5f;
        changed = true;
        break;
    case kLearnModeParameter: {
        // Written so that NaN fails too; the cast below is defined only for values that fit the
        // integer.
        if (!(std::fabs(value) < 2147483647.0f))
            return;
        const int32_t mode = int32_t(value);
        // Finishing depends on the mode being left, so a second 0 in a row does nothing.
        const int32_t previous = learnMode;
        learnMode = mode;
        if (mode == 1) {
            ClearMeasurement();
            peak = 0.0f;
            setBypass(true);
            measuring = true;
            changed = true;
        } else if (mode == 2) {
            if (!profileCurve)
                LoadDefaultProfile();
            ClearMeasurement();
            peak = 0.0f;
            compBypass = true;
            setBypass(true);
            measuring = true;
            eqOff = true;
            changed = true;
        } else if (mode == 0 && previous == 2) {
            Fit();
            setBypass(false);
            measuring = false;
            eqOff = false;
            changed = true;
        } else if (mode == 0 && previous == 1) {
            // With nothing measured the previous profile stays: the average of no frames is no
            // curve.
            if (frameCount > 0) {
                profileName = UString();
                if (!profileCurve)
                    profileCurve = NewCurve(kCurveFloor);
                BuildCurve(profileCurve.get());
                Smooth(profileCurve.get(), 0.2, pointCount);
                // The array may still hold an older, longer profile, and BuildCurve does not write
                // past pointCount.
                for (uint64_t i = pointCount; i < kPoints; ++i)
                    profileCurve[i] = kCurveFloor;
            }
            ClearMeasurement();
            peak = 0.0f;
            measuring = true;
        }
        break;
    }
    case kSelectProfileParameter: {
        // Rejects NaN, negative and oversized values before the cast. Entry 0 of the list built by
        // FillProfileMenu is the generic target.
        if (!(value >= 0.0f && value < 4294967296.0f))
            return;
        UString path;
        if (ProfileList::GetPath(size_t(value), path))
            LoadProfile(path);
        break;
    }
    default:
        break;
    }
}

float QuillstoneFFT::getParameter(int32_t index)
{
    int b, field;
    if (QuillstoneEQ::LocateParameter(index, b, field))
        return QuillstoneEQ::ReadBandField(bands[b], field);
    // The inverse of what setParameter does for 13: a drive of 3.16 reads as 0.5.
    if (index == 13)
        return float(std::log10(drive));
    if (index == 14)
        return compBypass ? 1.0f : 0.0f;
    return 0.0f;
}

void QuillstoneFFT::getParameterName(int32_t index, char* text)
{
    if (index == 13)
        std::strcpy(text, "Comp");
    else if (index == 14)
        std::strcpy(text, "CompBypass");
    else
        QuillstoneEQ::GetBandParameterName(index, text);
}
