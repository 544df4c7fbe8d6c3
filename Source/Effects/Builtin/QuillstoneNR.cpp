/*
 * Turns host blocks into hops, filters and gates them, and converts the learned noise floor to and
 * from its band form. processReplacing hands audio to Process directly or through a staging
 * buffer. Process measures the filtered signal, updates floor and gains per bin, applies them and
 * overlap-adds the result, so floor, gains and peak holds carry over from hop to hop. The band
 * tables built in the constructor must exist before MapToBands runs, which Process, the display
 * curves and the chunk all depend on. resume clears only signal state, while ResetProfile discards
 * what was learned.
 */
#include "Effects/Builtin/QuillstoneNR.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Builtin/BuiltinEditorHooks.h"
#include "Effects/Dsp/AnalysisWindows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kFloorLevel = -300.0f;

// 20 log10 of a bin's power (4 |X|^2 / n^2), limited to -300 below.
inline float PowerLevel(double re, double im, double scale)
{
    const double power = (re * re + im * im) * scale;
    if (!(power > 1e-15))
        return kFloorLevel;
    return std::max(kFloorLevel, float(20.0 * std::log10(power)));
}

// The band range of the speech detector, from 150 Hz up to 8 kHz exclusive.
int DetectorFirstBand()
{
    static const int band = QuillstoneNR::BandIndex(150.0);
    return band;
}

int DetectorEndBand()
{
    static const int band = QuillstoneNR::BandIndex(8000.0);
    return band;
}

} // namespace

QuillstoneNR::QuillstoneNR(audioMasterCallback host)
    : BuiltinEffect(host, kParameterCount, kUniqueId, "Noise Reduction")
{
    setInitialDelay(kHop);
    for (auto& fft : m_fft)
        fft = std::make_unique<RealFFT>(kFrame);
    m_longFft = std::make_unique<RealFFT>(kLongFrame);
    m_longRing = std::make_unique<float[]>(kLongFrame);
    m_longFrame = std::make_unique<double[]>(kLongFrame);
    longSpectrum = std::make_unique<float[]>(kLongBins);
    longFloor = std::make_unique<float[]>(kLongBins);
    // A placeholder slope from -220 at bin 0 to about -270 at the top, so both long curves hold
    // finite values before any long analysis has run.
    for (int k = 0; k < kLongBins; ++k)
        longSpectrum[k] = longFloor[k] = float(-220.0 - 100.0 * k / double(kLongFrame));

    for (int c = 0; c < 2; ++c)
        std::fill_n(binLevel[c], kBins, kFloorLevel);
    std::fill_n(inputPeak, kBins, kFloorLevel);
    std::fill_n(outputPeak, kBins, kFloorLevel);
    // NaN marks the bands as not made yet; FillChunk looks for it in the profile. Here it is
    // harmless to the blend in MapToBands because the first mapping of each hop uses weight 1 and
    // replaces the value.
    std::fill_n(bandLevel, kBands, std::numeric_limits<float>::quiet_NaN());
    std::fill_n(profile, kBands, std::numeric_limits<float>::quiet_NaN());
    std::fill_n(m_mono, kHop, 0.0f);

    // The band tables are made here rather than at their first use, so that the audio thread
    // never builds one while the UI thread maps a curve with it.
    BuildBandTable(kFrame, m_bandStart, m_bandCount);
    BuildBandTable(kLongFrame, m_longBandStart, m_longBandCount);

    filters[0].Init(Biquad::HighPass);
    filters[0].frequency = 28.0;
    filters[0].q = 0.75;
    filters[0].gain = -12.0; // second order, and the slot stays active
    filters[0].Update();
    // Process skips a slot whose gain is exactly 0, so slots 1 to 11 start out idle and cost
    // nothing until a notch is given a gain.
    for (int k = 1; k < kFilterCount; ++k) {
        filters[k].Init(Biquad::Peaking);
        filters[k].gain = 0.0;
        filters[k].frequency = 40.0;
        filters[k].q = 50.0;
        filters[k].Update();
    }
    // These two calls give the gains, floors, frames and rings their first values; the arrays have
    // no initialisers of their own, so both must run before any audio does.
    ResetProfile();
    resume();
    setEditor(CreateBuiltinEditor(this, kUniqueId));
}

QuillstoneNR::~QuillstoneNR() = default;

AEffect* QuillstoneNR::CreateEffect(audioMasterCallback host)
{
    return (new QuillstoneNR(host))->getAeffect();
}

int QuillstoneNR::BandIndex(double frequency)
{
    // Zero, negative and NaN input gives -1; infinity or anything from 1e9 up gives kBands.
    // Between those the result is not clamped: 30 kHz yields 803, so a caller that indexes with it
    // has to limit it, as Process does. The cast truncates towards zero, so frequencies just under
    // 40 Hz, such as 39.9, still land in band 0.
    if (!(frequency > 0.0 && frequency < 1e9))
        return frequency > 0.0 ? kBands : -1;
    const float position = (std::log(float(frequency)) - std::log(40.0f)) * float(kBandsPerLog);
    return int(position);
}

double QuillstoneNR::BandCentre(int band)
{
    const double centre = 40.0 * std::exp(band / kBandsPerLog);
    // Band 0 gives the midpoint of 40 and 40.33, about 40.17 Hz. Above band 100 the lower edge
    // itself is returned, for example 207.9 Hz for band 200.
    if (band > 100)
        return centre;
    return 0.5 * (centre + 40.0 * std::exp((band + 1) / kBandsPerLog));
}

void QuillstoneNR::resume()
{
    // New samples go into the second half of the frame; the first half holds the previous hop,
    // which is silence after this call. The read position can be any hop boundary because the
    // whole ring is zeroed with it.
    m_inputFill = kHop;
    m_readPosition = kHop;
    for (int c = 0; c < 2; ++c) {
        std::fill_n(m_frame[c], kFrame, 0.0f);
        std::fill_n(m_ring[c], kFrame, 0.0f);
        std::fill_n(m_stageOut[c], kHop, 0.0f);
    }
    for (Biquad& filter : filters)
        filter.Reset();
    // The next block that is not bypassed chooses the block mode anew, so this is the only way
    // back from Gathered to Direct.
    m_mode = BlockMode::Undecided;
    m_stageFill = 0;
}

void QuillstoneNR::ResetProfile()
{
    for (int k = 0; k < kBins; ++k) {
        average[k] = noiseFloor[k] = float(-189.0 - 0.0390625 * k);
        gain[k] = 0.0f;
    }
    // Limiting the bank to slot 0 silences the notches without touching their stored settings.
    // Setting noiseFrames to 0 below lets the next noise frame, if learning is on, replace the
    // floor outright instead of creeping towards it from the initial slope.
    lastFilter = 0;
    firstWhistleSlot = 12;
    noiseFrames = 0;
    longCount = 0;
    humActive = false;
    whistlesActive = false;
}

void QuillstoneNR::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (!inputs || !outputs || frames <= 0)
        return;
    // While bypassed nothing reaches the analysis, so frame, ring, staging buffers and block mode
    // keep their contents until processing continues.
    if (IsBypassed()) {
        if (outputs[0])
            CopyThrough(inputs, outputs, frames);
        return;
    }
    if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
        return;
    if (m_mode == BlockMode::Undecided)
        m_mode = frames == kHop ? BlockMode::Direct : BlockMode::Gathered;
    if (m_mode == BlockMode::Direct) {
        if (frames == kHop) {
            Process(inputs, outputs, kHop);
            return;
        }
        // From here on the stream is gathered; the hop in flight is dropped, which leaves a gap
        // of 1023 silent frames where the delay grows.
        m_mode = BlockMode::Gathered;
        m_stageFill = 0;
        for (auto& channel : m_stageOut)
            std::fill_n(channel, kHop, 0.0f);
    }
    ProcessGathered(inputs, outputs, frames);
}

// Input frame p of a hop goes to the stage; output frame p is frame p + 1 of the last processed
// hop, and the last frame of a hop is the first of the hop just processed. So the output is the
// hop-by-hop output exactly 1023 frames later, and a hop is processed once its last input frame
// has arrived, whatever the block boundaries.
void QuillstoneNR::ProcessGathered(float** inputs, float** outputs, int32_t frames)
{
    int32_t at = 0;
    while (at < frames) {
        const int m = int(std::min<int32_t>(frames - at, kHop - m_stageFill));
        // Both inputs are saved before any output is written, which lets a host pass the same
        // buffers for input and output.
        for (int c = 0; c < 2; ++c)
            std::memcpy(m_stageIn[c] + m_stageFill, inputs[c] + at, size_t(m) * sizeof(float));
        const int end = m_stageFill + m;
        // With blocks of 512, the first call emits frames 1 to 512 of the old hop. The second
        // emits 513 to 1023, runs Process, and ends with frame 0 of the new hop. The old frames
        // have to be copied out first because Process overwrites m_stageOut.
        if (end == kHop) {
            for (int c = 0; c < 2; ++c)
                std::memcpy(outputs[c] + at, m_stageOut[c] + m_stageFill + 1, size_t(m - 1) * sizeof(float));
            const float* in[2] = { m_stageIn[0], m_stageIn[1] };
            float* out[2] = { m_stageOut[0], m_stageOut[1] };
            Process(in, out, kHop);
            for (int c = 0; c < 2; ++c)
                outputs[c][at + m - 1] = m_stageOut[c][0];
            m_stageFill = 0;
        } else {
            for (int c = 0; c < 2; ++c)
                std::memcpy(outputs[c] + at, m_stageOut[c] + m_stageFill + 1, size_t(m) * sizeof(float));
            m_stageFill = end;
        }
        at += m;
    }
}

void QuillstoneNR::Process(const float* const* in, float* const* out, int frames)
{
    const int n = std::clamp(frames, 0, kHop);
    const double* window = GetHannWindow2048();

    // The long analysis takes the unfiltered input; keep it before out (which may be in) is
    // overwritten.
    for (int i = 0; i < n; ++i)
        m_mono[i] = (in[0][i] + in[1][i]) * 0.5f;

    // 1. The filter bank.
    const int last = std::min(lastFilter, kFilterCount - 1);
    // The first active filter reads the input and later ones work in place on the output. If none
    // is active the input is copied, since everything below takes its samples from out.
    for (int c = 0; c < 2; ++c) {
        bool ran = false;
        for (int k = 0; k <= last; ++k) {
            if (filters[k].gain == 0.0)
                continue;
            filters[k].Process(c, ran ? out[c] : in[c], out[c], n);
            ran = true;
        }
        if (!ran && in[c] != out[c])
            std::memmove(out[c], in[c], size_t(n) * sizeof(float));
    }

    // 2.-4. Append the hop, window the frame, transform, and move the frame by the hop.
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c) {
        std::memcpy(m_frame[c] + m_inputFill, out[c], size_t(n) * sizeof(float));
        double* spectrum = m_spectrum[c];
        for (int i = 0; i < kFrame; ++i) {
            const float x = m_frame[c][i];
            // The peak covers both channels and the full 2048 samples, including the previous hop,
            // so a frame counts as silent only when both of its hops are quiet.
            peak = std::max(peak, std::fabs(x));
            spectrum[i] = double(x) * window[i];
        }
        rdft(kFrame, 1, spectrum, m_fft[c]->ip.get(), m_fft[c]->w.get());
        // Only now may the second half move down to become the history of the next frame: the
        // transform works on a windowed copy, so the stored samples stay unwindowed.
        std::memmove(m_frame[c], m_frame[c] + kHop, kHop * sizeof(float));
    }
    m_inputFill = kHop;

    // 5. Silence, and the long analysis's input.
    const bool silent = peak == 0.0f || 20.0 * std::log10(double(peak)) < -75.0;
    if (!silent)
        FeedLongAnalysis(m_mono, n);

    // 6. Bin levels.
    const double scale = 4.0 / (double(kFrame) * kFrame);
    for (int c = 0; c < 2; ++c) {
        const double* s = m_spectrum[c];
        // rdft packs two real values into the first pair, the DC term and the Nyquist term. Bin 0
        // therefore measures both together, and its gain is later applied to both.
        binLevel[c][0] = PowerLevel(s[0], s[1], scale);
        for (int k = 1; k < kBins; ++k)
            binLevel[c][k] = PowerLevel(s[2 * k], s[2 * k + 1], scale);
    }

    // 7. Band levels: the mean of the two channels.
    MapToBands(bandLevel, binLevel[0], kFrame, 1.0);
    MapToBands(bandLevel, binLevel[1], kFrame, 0.5);

    // 8. Speech detector.
    const int firstBand = DetectorFirstBand();
    const int endBand = std::min(DetectorEndBand(), kBands);
    double mean = 0.0;
    for (int j = firstBand; j < endBand; ++j)
        mean += bandLevel[j] + 0.05 * j;
    mean /= std::max(1, endBand - firstBand);
    bool noise = false;
    double rate = 0.0;
    // The frame is speech when its mean comes within the offset of the running level, which rises
    // by a fifth of the difference but falls by a thousandth. From -120, a mean of -60 lifts it to
    // -108; with an offset of -34 the limit is then -142. Silent frames move neither the level nor
    // the noise count.
    if (!silent && mean >= -150.0 && mean >= runningLevel + detectorOffset) {
        runningLevel = mean > runningLevel ? 0.8 * runningLevel + 0.2 * mean : 0.999 * runningLevel + 0.001 * mean;
        noiseRun = 0;
    } else if (silent) {
        noiseRun = 0;
    } else {
        noise = true;
        ++noiseRun;
        ++noiseFrames;
        // A run shorter than five frames barely teaches, as it may be a pause between words.
        // Longer runs count more and later frames less: run 5 at frame 5 gives 5/105 = 0.048, run
        // 20 after 400 frames gives 20/500 = 0.04. noiseFrames advances whether or not learning is
        // on.
        rate = noiseRun >= 5
            ? double(std::min<uint64_t>(noiseRun, 20)) / double(std::min<uint64_t>(noiseFrames, 400) + 100)
            : 0.00005;
    }

    // 9. Peak hold, learning and gains per bin.
    const bool learn = learning;
    // The settings are read once, so every bin of this hop is judged by the same values even if
    // the UI thread changes one meanwhile.
    const bool firstNoiseFrame = noiseFrames == 1;
    const float reductionDb = float(reduction);
    const double thresholdDb = threshold;
    const double releaseFactor = release;
    for (int k = 0; k < kBins; ++k) {
        const float v = 0.5f * (binLevel[0][k] + binLevel[1][k]);
        // The hold falls by 2 per hop. It may dip just under -300 here, but v is at least -300 and
        // lifts it back.
        if (inputPeak[k] > kFloorLevel)
            inputPeak[k] -= 2.0f;
        if (v > inputPeak[k])
            inputPeak[k] = v;
        if (learn) {
            float& floor = noiseFloor[k];
            // The floor climbs at the rate found above and sinks by 0.2 percent per frame. Bins at
            // the bottom level are left out, since an empty bin says nothing about the noise.
            if (noise && v > kFloorLevel) {
                if (firstNoiseFrame)
                    floor = v;
                else if (v > floor)
                    floor = float((1.0 - rate) * floor + rate * v);
                else
                    floor = float(0.998 * floor + 0.002 * v);
            }
            // The average rises more slowly than it falls, so it follows the quieter stretches,
            // and silence may not pull it down.
            if (v > average[k])
                average[k] = float(0.999 * average[k] + 0.001 * v);
            else if (!silent)
                average[k] = float(0.995 * average[k] + 0.005 * v);
            // This lets the floor recover when it lies far too low and the detector takes the
            // louder noise for speech. A floor of -200 under an average of -180 moves to -199.8
            // per frame.
            if (average[k] > floor + 10.0f)
                floor = float(0.99 * floor + 0.01 * average[k]);
        }
        // An open bin covers 80 percent of the way to +5, a target above zero so that it reaches 0
        // instead of only nearing it: -15 becomes +1, later cut to 0. A closed bin settles at
        // -reduction: with release 0.8 and 15.8 dB, 0 goes to -3.16, then -5.69. The gain of the
        // last hop, after smoothing, is the starting point.
        if (double(v) >= double(noiseFloor[k]) + thresholdDb)
            gain[k] = 5.0f - 0.2f * (5.0f - gain[k]);
        else
            gain[k] = float(releaseFactor * gain[k] + (releaseFactor - 1.0) * reductionDb);
    }

    // 10.-11. Smoothing across frequency; no bin is raised.
    SmoothGains(smoothing);
    for (float& g : gain)
        g = std::min(g, 0.0f);

    // 12. Apply the gains; output levels and their peak hold.
    for (int k = 0; k < kBins; ++k) {
        const float g = gain[k];
        if (outputPeak[k] > kFloorLevel)
            outputPeak[k] -= 2.0f;
        if (g < 0.0f) {
            // The gain is in ordinary decibels: -20 scales the bin by 0.1, and its level on the
            // doubled scale falls by 40.
            const double factor = std::pow(10.0, g / 20.0);
            for (int c = 0; c < 2; ++c) {
                double* s = m_spectrum[c];
                s[2 * k] *= factor;
                s[2 * k + 1] *= factor;
                outputPeak[k] = std::max(outputPeak[k], PowerLevel(s[2 * k], s[2 * k + 1], scale));
            }
        } else {
            outputPeak[k] = std::max(outputPeak[k], inputPeak[k]);
        }
    }

    // 13.
    ++frameCounter;
    spectrumReady = true;

    // 14. Inverse transform and overlap-add into the ring; the hop's output comes from the ring.
    for (int c = 0; c < 2; ++c) {
        InverseFft(c);
        const double* s = m_spectrum[c];
        float* ring = m_ring[c];
        const uint64_t start = m_readPosition;
        // The ring is exactly one frame long. The first hop of this frame completes the overlap
        // with the last one and is emitted; the second hop stays in the ring for the next call.
        // Each emitted sample must be zeroed, or the next frame would be added on top of old
        // output.
        for (int i = 0; i < kFrame; ++i)
            ring[(start + uint64_t(i)) & (kFrame - 1)] += float(s[i]);
        for (int i = 0; i < n; ++i) {
            float& r = ring[(start + uint64_t(i)) & (kFrame - 1)];
            out[c][i] = r;
            r = 0.0f;
        }
    }
    // Advanced after both channels are done, because they share the position.
    m_readPosition = (m_readPosition + uint64_t(n)) & (kFrame - 1);

    // 15.
    RunLongAnalysis();
}

void QuillstoneNR::InverseFft(int channel)
{
    double* s = m_spectrum[channel];
    rdft(kFrame, -1, s, m_fft[channel]->ip.get(), m_fft[channel]->w.get());
    // The unnormalised transform pair grows the samples by n/2, which this factor undoes.
    for (int i = 0; i < kFrame; ++i)
        s[i] *= 2.0 / kFrame;
}

void QuillstoneNR::SmoothGains(double strength)
{
    // The coefficients are cached and rebuilt only when the strength changes; the initial -1
    // forces the first build. A smaller coefficient smooths more: at strength 0.8 it is 0.8 for
    // bin 0 and 0.008 for bin 990.
    if (strength != m_smoothBuiltFor) {
        for (int k = 0; k < kBins; ++k)
            m_smoothCoefficients[k] = float(10.0 / (k + 10.0) * strength);
        m_smoothBuiltFor = strength;
    }
    float y = gain[0];
    for (int k = 0; k < kBins; ++k) {
        y += (gain[k] - y) * m_smoothCoefficients[k];
        gain[k] = y;
    }
    // The second pass runs downwards so that the lag of the first, which drags gain changes
    // towards higher bins, is balanced out.
    y = gain[kBins - 1];
    for (int k = kBins - 1; k >= 0; --k) {
        y += (gain[k] - y) * m_smoothCoefficients[k];
        gain[k] = y;
    }
}

// start[j] is the first bin of band j. Where bins are wider than bands (low frequencies), each
// bin starts the run of bands from the one it lies in up to the band of the next bin; the bands
// of a run after its first are interpolated by MapToBands.
void QuillstoneNR::BuildBandTable(int n, uint16_t* start, int& count) const
{
    const float width = float(double(GetCurrentSampleRate()) / n);
    const double log40 = std::log(40.0);
    auto position = [&](int k) {
        if (k <= 0)
            return -std::numeric_limits<double>::infinity();
        return (std::log(double(float(k) * width)) - log40) * kBandsPerLog;
    };
    const int half = n / 2;
    std::fill_n(start, kBands + 2, uint16_t(0));
    // Skips bin 0 and all bins below 40 Hz. At 48 kHz a bin of the 2048-point transform is 23.44
    // Hz wide, so band 0 starts at bin 2.
    int k = 1;
    while (k < half && position(k) < 0.0)
        ++k;
    int j = 0;
    count = kBands;
    while (j <= kBands) {
        start[j] = uint16_t(std::min(k, half - 1));
        int m = 1;
        while (k + m < half && position(k + m) < j + 1)
            ++m;
        const int bin = k;
        k += m;
        // The bins ran out before the bands did, which happens when half the sample rate is below
        // the top band; the bands from here on are not counted.
        if (k >= half) {
            count = std::min(j, kBands);
            break;
        }
        if (m > 1) {
            ++j;
            continue;
        }
        // One bin spans several bands. At 48 kHz bin 2 lies at 46.9 Hz and bin 3 in band 68, so
        // bands 0 to 67 all record bin 2. The limit of kBands + 1 keeps the writes inside the
        // table.
        const int next = std::min(int(position(k)), kBands + 1);
        for (int b = j; b < next; ++b)
            start[b] = uint16_t(bin);
        j = std::max(next, j + 1);
    }
    if (j > kBands)
        count = kBands;
}

void QuillstoneNR::UpdateDisplayCurves()
{
    // The first curve doubles as the sign that the curves were allocated. Filling with 0xFF bytes
    // makes every value NaN, so the long spectrum curve stays NaN until a spectrum is ready.
    const bool first = !m_displayCurves[0];
    if (first) {
        for (const int k : { 0, 1, 3, 4, 5 }) {
            m_displayCurves[k] = std::make_unique<float[]>(kBands);
            std::memset(m_displayCurves[k].get(), 0xFF, kBands * sizeof(float));
        }
    }
    // The first call must replace, not blend: a NaN mixed with any weight below 1 would stay NaN.
    const double peakWeight = first ? 1.0 : 0.2;
    MapToBands(m_displayCurves[0].get(), inputPeak, kFrame, peakWeight);
    SmoothBands(m_displayCurves[0].get(), 0.8);
    MapToBands(m_displayCurves[1].get(), outputPeak, kFrame, peakWeight);
    SmoothBands(m_displayCurves[1].get(), 0.8);
    MapToBands(profile, noiseFloor, kFrame, 1.0);
    SmoothBands(profile, 0.8);
    MapToBands(m_displayCurves[3].get(), average, kFrame, 1.0);
    MapToBands(m_displayCurves[4].get(), gain, kFrame, 1.0);
    if (longSpectrumReady && longSpectrum) {
        MapToBands(m_displayCurves[5].get(), longSpectrum.get(), kLongFrame, 1.0);
        longSpectrumReady = false;
    }
}

void QuillstoneNR::SmoothBands(float* curve, double factor) const
{
    // The count is that of the 2048-point table, and the bands beyond it keep their -300.
    const int count = m_bandCount;
    if (count <= 0)
        return;
    const float f = float(factor);
    auto pass = [&](int from, int to, int step) {
        float y = curve[from];
        for (int j = from; j != to; j += step) {
            y = std::max(-300.0f, y + (curve[j] - y) * f);
            curve[j] = y;
        }
    };
    for (int round = 0; round < 2; ++round) {
        pass(0, count, 1);
        pass(count - 1, -1, -1);
    }
}

const float* QuillstoneNR::GetDisplayCurve(int k) const
{
    if (k == 2)
        return m_displayCurves[0] ? profile : nullptr;
    return k >= 0 && k < 6 ? m_displayCurves[k].get() : nullptr;
}

void QuillstoneNR::MapToBands(float* dest, const float* src, int n, double weight)
{
    const uint16_t* start = n == kLongFrame ? m_longBandStart : m_bandStart;
    const int count = n == kLongFrame ? m_longBandCount : m_bandCount;
    const int lastBin = n / 2 - 1;
    auto write = [&](int j, double value) {
        // A value below -300 is not a real level and is overwritten whatever the weight.
        if (weight == 1.0 || dest[j] < kFloorLevel)
            dest[j] = float(value);
        else
            dest[j] = float(dest[j] * (1.0 - weight) + value * weight);
    };

    int cursor = start[0];
    int previousBand = -1;
    double previousValue = 0.0;
    int j = 0;
    while (j < count) {
        // Takes at least one bin even where the table repeats a start, and stops at the last bin.
        // The value is the mean of levels in dB, not of powers.
        const int end = std::min(std::max(int(start[j + 1]), cursor + 1), lastBin + 1);
        double sum = 0.0;
        int bins = 0;
        for (int b = cursor; b < end; ++b, ++bins)
            sum += src[b];
        const double value = bins ? sum / bins : (cursor <= lastBin ? double(src[cursor]) : double(kFloorLevel));
        // Bands skipped since the last band with bins get values on the line between the two.
        if (previousBand >= 0 && j > previousBand + 1) {
            for (int s = previousBand + 1; s < j; ++s)
                write(s, previousValue + (value - previousValue) * (s - previousBand) / double(j - previousBand));
        }
        write(j, value);
        previousBand = j;
        previousValue = value;
        const int single = bins == 1 ? cursor : -1;
        cursor = std::max(end, cursor + (bins ? 0 : 1));
        ++j;
        if (single >= 0) {
            // Bands that start at the bin just used have no new data, so they are passed over and
            // filled by the interpolation above once the next value is known.
            while (j < count && int(start[j]) <= single)
                ++j;
        }
    }
    // Skipped bands at the end keep the last value.
    for (int s = previousBand + 1; s < count; ++s)
        write(s, previousValue);
    for (int s = std::max(count, 0); s < kBands; ++s)
        dest[s] = kFloorLevel;
}

void QuillstoneNR::RecomputeNotchQ()
{
    // Slot 0 is left out, so the high-pass keeps its own Q of 0.75.
    for (int k = 1; k < kFilterCount; ++k) {
        filters[k].q = filterQ;
        filters[k].Update();
    }
}

void QuillstoneNR::setParameter(int32_t index, float value)
{
    const double p = value;
    switch (index) {
    case 1:
        // Reduction drags three other settings along: 0.5 gives 20 dB, threshold 12, offset -30
        // and smoothing 0.65. Restoring a full set of parameters must therefore apply indices 2
        // and 4 after 1, or their values are lost.
        reduction = 40.0 * p;
        threshold = 0.35 * reduction + 5.0;
        detectorOffset = 0.5 * reduction - 40.0;
        smoothing = 0.5 * p + 0.4;
        break;
    case 2:
        threshold = 15.0 * p;
        break;
    case 3:
        release = p;
        break;
    case 4:
        smoothing = p;
        break;
    case 5:
        filterGain = 40.0 * p;
        break;
    case 6:
        filterQ = std::max(4.0, 100.0 * p);
        RecomputeNotchQ();
        break;
    default:
        break;
    }
}

float QuillstoneNR::getParameter(int32_t index)
{
    switch (index) {
    case 1:
        return float(reduction / 40.0);
    case 2:
        return float(threshold / 15.0);
    case 3:
        return float(release);
    case 4:
        return float(smoothing);
    case 5:
        return float(filterGain / 40.0);
    case 6:
        return float(filterQ / 100.0);
    default:
        return 0.0f;
    }
}

void QuillstoneNR::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = { "", "Reduction", "Threshold", "Release", "", "FilterGain", "FilterQ" };
    std::strcpy(text, index >= 0 && index <= 6 ? names[index] : "");
}

namespace {

// These helpers fix the chunk's byte order as low byte first, independent of the machine.
void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

uint16_t GetU16(const uint8_t* at)
{
    return uint16_t(at[0] | (at[1] << 8));
}

void PutFloat(uint8_t* at, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

float GetFloat(const uint8_t* at)
{
    const uint32_t v = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The 760 band values end at 1522 and two zero bytes pad to 1524. Twelve frequency and gain pairs
// of 8 bytes then reach 1620, the shortest length setChunk accepts, and the Q fills the last four
// bytes.
constexpr int kProfileOffset = 2;
constexpr int kFilterOffset = 1524;
constexpr int kQOffset = 1620;

} // namespace

void QuillstoneNR::FillChunk()
{
    // The profile is made by the whistle search and the editor's display; before either ran it
    // is made here from the floor.
    if (std::any_of(profile, profile + kBands, [](float v) { return std::isnan(v); }))
        MapToBands(profile, noiseFloor, kFrame, 1.0);
    // The buffer must already be allocated, which getChunk sees to.
    uint8_t* chunk = m_chunk.get();
    std::memset(chunk, 0, kChunkSize);
    PutU16(chunk, 2);
    for (int j = 0; j < kBands; ++j) {
        // -100 x dB truncated, held to what the field holds (0 .. -655.35 dB). The small nudge
        // absorbs the rounding of the float level, so a loaded profile is written back as read.
        const double stored = std::trunc(double(profile[j]) * -100.0 + 0.005);
        const uint16_t v = stored > 0.0 ? uint16_t(std::min(stored, 65535.0)) : 0;
        PutU16(chunk + kProfileOffset + 2 * j, v);
    }
    for (int k = 0; k < kFilterCount; ++k) {
        PutFloat(chunk + kFilterOffset + 8 * k, float(filters[k].frequency));
        PutFloat(chunk + kFilterOffset + 8 * k + 4, float(filters[k].gain));
    }
    PutFloat(chunk + kQOffset, float(filterQ));
}

int32_t QuillstoneNR::getChunk(void** data, bool)
{
    // Nothing is offered when no noise frame has been counted since construction or since a chunk
    // was loaded. With a null data pointer only the size is returned. The buffer stays owned by
    // the effect and is rewritten by the next call.
    if (noiseFrames == loadedFrames)
        return 0;
    if (!data)
        return kChunkSize;
    if (!m_chunk)
        m_chunk = std::make_unique<uint8_t[]>(kChunkSize);
    FillChunk();
    *data = m_chunk.get();
    return kChunkSize;
}

int32_t QuillstoneNR::setChunk(void* data, int32_t length, bool)
{
    if (!data || length < kMinimumChunkSize)
        return 0;
    const uint8_t* chunk = static_cast<const uint8_t*>(data);
    // Chunks of version below 2, or without the last four bytes, leave the current Q in place, as
    // does a value that is not finite and positive. It is read first because the filter loop below
    // copies it into the notches.
    if (GetU16(chunk) >= 2 && length >= kChunkSize) {
        const float q = GetFloat(chunk + kQOffset);
        if (std::isfinite(q) && q > 0.0f)
            filterQ = q;
    }
    for (int j = 0; j < kBands; ++j)
        profile[j] = float(GetU16(chunk + kProfileOffset + 2 * j) / -100.0);

    for (int k = 0; k < kFilterCount; ++k) {
        Biquad& filter = filters[k];
        const float frequency = GetFloat(chunk + kFilterOffset + 8 * k);
        float gainDb = GetFloat(chunk + kFilterOffset + 8 * k + 4);
        // A damaged slot is switched off rather than allowed to make the filter blow up. The
        // notch slots only ever cut: a boost there is damage too (twelve boosts at the limit
        // would overflow the samples).
        if (!std::isfinite(frequency) || !std::isfinite(gainDb) || frequency <= 0.0f || (k > 0 && gainDb > 0.0f))
            gainDb = 0.0f;
        filter.frequency = std::isfinite(frequency) ? frequency : filter.frequency;
        filter.gain = std::clamp(double(gainDb), -100.0, 100.0);
        if (k > 0)
            filter.q = filterQ;
        if (filter.gain == 0.0)
            continue;
        filter.Update();
        lastFilter = k;
        // Which kind of notch a slot holds is not stored, so it is inferred from the frequency:
        // from 1000 Hz up a whistle, between 40 and 1000 Hz hum. The 28 Hz high-pass sets neither
        // flag.
        if (filter.frequency >= 1000.0) {
            if (!whistlesActive)
                firstWhistleSlot = k;
            whistlesActive = true;
        } else if (filter.frequency > 40.0) {
            humActive = true;
        }
    }

    // The floor per bin, interpolated between the band centres.
    const double rate = double(GetCurrentSampleRate());
    int current = 0;
    double previous = -100.0;
    for (int j = 0; j < kBands; ++j) {
        // The last band is tied to the top bin, so that at rates such as 48 kHz the bins above its
        // real frequency also receive a floor.
        const int bin = j == kBands - 1 ? kBins - 1 : int(BandCentre(j) * kFrame / rate);
        // At low frequencies several bands fall on one bin; the first of them sets it and the
        // others are skipped.
        if (bin < current)
            continue;
        if (bin > kBins - 1)
            break;
        // The line starts from -100 just below bin 0. At 48 kHz band 0 lies on bin 1, so a stored
        // -120 gives bin 0 -110 and bin 1 -120.
        const double step = (profile[j] - previous) / double(bin - current + 1);
        for (int b = current; b <= bin; ++b)
            noiseFloor[b] = float(previous + step * (b - current + 1));
        previous = profile[j];
        current = bin + 1;
    }
    // Equal counts make getChunk report nothing new until another noise frame is counted. The
    // value is above 1, so the next noise frame adjusts the loaded floor instead of replacing it.
    noiseFrames = loadedFrames = 10;
    return 1;
}
