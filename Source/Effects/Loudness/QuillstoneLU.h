// QuillstoneLU: the built-in loudness meter "Loudness Meter" (id 'qslu'), measuring after ITU-R
// BS.1770 with EBU R128 gating: momentary (400 ms), short-term (3 s) and integrated loudness,
// loudness range, true peak and a smoothed momentary value, plus the dynamics figure. Given a gain
// and a ceiling it is also the export normaliser: it amplifies what passes through it, keeps
// sample peaks under the ceiling with an instant-attack limiter and pulls true peaks back under it.
//
// The mixer and the export make private instances without a host and feed them interleaved
// doubles through ProcessInterleaved; effect chains run it through processReplacing. One thread
// processes an instance at a time; readers of the values (meters, the panel) take plain doubles
// without a lock.
#pragma once

#include "Effects/Builtin/BuiltinEffect.h"
#include "Effects/Dsp/Biquad.h"

#include <cstdint>
#include <memory>

class QuillstoneLU : public BuiltinEffect {
public:
    static constexpr int32_t kUniqueId = VstFourCC('q', 's', 'l', 'u');

    // Parameter indices of the private interface.
    enum : int32_t {
        kIntegrated = 0x1000, // LUFS; the short-term loudness while nothing was gated yet
        kRange = 0x1001, // LU
        kTruePeak = 0x1002, // dBTP
        kMaxMomentary = 0x1003,
        kMaxShortTerm = 0x1004,
        kTruePeakOff = 0x2000, // set: true-peak measurement off when the value is 0.5 or more
        kDynamics = 0x2001,
        kGain = 0x3000, // set: the gain in dB
        kCeiling = 0x3001, // set: the true-peak ceiling in dBTP
        kReset = 0x9999,
    };

    static constexpr int kBins = 700;
    static constexpr int kRingBlocks = 30;
    static constexpr int kCurves = 5;
    static constexpr int kCurveLength = 600;

    // A history curve of the short-term loudness for the panel: the mean over each period of
    // blocks, in a ring of kCurveLength values (the periods 1, 5, 15, 60 and 1 blocks span 1, 5,
    // 15 and 60 minutes and 1 minute).
    struct HistoryCurve {
        int period = 1;
        double accumulator = 0;
        int32_t position = 0;
        double values[kCurveLength] = {};
    };

    // Channel modes of ProcessInput for stereo input.
    enum InputMode : int { kInputStereo = 0, kInputSum = 1, kInputLeft = 2, kInputRight = 3 };

    // reduced: the record path's coarser true-peak measurement (2 x oversampling, 16 taps).
    explicit QuillstoneLU(audioMasterCallback host = nullptr, bool reduced = false);
    ~QuillstoneLU() override;

    // The plug-in manager's factory: a normal-resolution instance.
    static AEffect* CreateEffect(audioMasterCallback host);

    // Planar float: passes the input to the outputs (when given) and measures it; the inputs are
    // left holding the K-weighted signal.
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterName(int32_t index, char* text) override;

    // Interleaved doubles of 1 or 2 channels: applies the gain and the ceiling in place, measures,
    // and returns this call's loudness (-100 for silence). Nothing past the frames is read or
    // written; blocks of any size work.
    double ProcessInterleaved(double* buffer, uint64_t frames, int channels);

    // The record path: interleaved floats of 1 or 2 channels, copied into the meter's own
    // channel buffers (stereo input per the channel mode) and measured through processReplacing.
    void ProcessInput(const float* input, uint64_t frames, int channels, int mode);

    // Back to the state after construction (measurements, maxima, histograms, true peaks, gain
    // and ceiling off); filter states, bypass and the true-peak switch stay.
    void Reset();

    // Brings the integrated loudness and the loudness range up to date (getParameter 0x1000 runs
    // it).
    void UpdateIntegrated();

    // Current values, read by the meters: the running true peaks (linear, per channel; the mixer
    // multiplies them by 0.8 after each read), the loudness figures in LUFS.
    double runningPeak[2] = {};
    double maxTruePeak[2] = {};
    double momentary = -70;
    double maxMomentary = -70;
    double smoothed = -70;
    double maxSmoothed = -70;
    double shortTerm = -70;
    double maxShortTerm = -70;
    double integrated = -70;
    double gatedMean = -70;
    double loudnessRange = 0;
    HistoryCurve curves[kCurves];

    int GetTaps() const { return m_taps; }

private:
    void AddBlock(double power);
    // K-weights frames of one channel and returns the sum of squares of the output.
    double Weigh(double* work, int64_t frames, int channel);
    void MeasurePieces(const double* const* planes, int channels, uint64_t frames, bool stopAtNaN);
    void UpdateDynamics(double loudness);
    double CallLoudness(double sum, uint64_t frames) const;
    void MeasureBlocks(double sum, uint64_t piece);
    // True peak of one channel's run (x[i * stride]) around a sample (phases 1.. while rising).
    template <class T> double Candidate(const T* x, int64_t i, int stride, int phases) const;
    // Visits positions from .. max(measureEnd, limitEnd) - 1 of one channel's run: positions
    // below measureEnd raise the running and maximum true peaks, positions in [limitFrom,
    // limitEnd) are pulled back under the ceiling (changing only samples from limitFrom on). True
    // when samples changed.
    template <class T>
    bool ScanRun(T* x, int stride, int channel, int64_t from, int64_t measureEnd, int64_t limitFrom,
        int64_t limitEnd, int phases);
    void ScanPlanar(int channel, const float* block, int64_t frames);

    int m_factor;
    int m_taps;
    int m_historyLength;
    std::unique_ptr<float[]> m_filter; // factor * taps + 1 coefficients
    // The true-peak scans lag the stream by up to taps - 1 samples, the positions whose
    // interpolation needs samples not yet seen; each call scans them joined to its own.
    std::unique_ptr<float[]> m_history[2]; // planar: the last historyLength samples per channel
    int64_t m_unscanned[2] = {};
    std::unique_ptr<double[]> m_frameHistory; // interleaved: the last historyLength frames
    int64_t m_unscannedFrames = 0;
    std::unique_ptr<double[]> m_scratch; // interleaved: history, block and zero-padded tail
    uint64_t m_scratchCapacity = 0; // doubles
    std::unique_ptr<float[]> m_planarRun; // planar: history and block of one channel
    uint64_t m_planarCapacity = 0; // floats
    std::unique_ptr<float[]> m_inputs[2]; // the record path's channel buffers
    uint64_t m_inputCapacity = 0;
    int m_inputChannels = 0;
    Biquad m_stage1 {};
    Biquad m_stage2 {};

    int32_t m_channels = 2;
    double m_gain = 0;
    double m_ceiling = 0;
    double m_limitThreshold = 0;
    double m_limiterGain = 1.0;
    double m_blockSum = 0;
    uint64_t m_blockCount = 0;
    uint64_t m_samplesPerBlock = 0;
    double m_blockRing[kRingBlocks] = {};
    uint64_t m_ringPos = 0;
    uint64_t m_blocksTotal = 0;
    uint64_t m_gatedBlocks = 0;
    double m_gatedPowerSum = 0;
    double m_momentarySum = 0;
    double m_shortTermSum = 0;
    double m_smoothedPower = 0;
    uint64_t m_momentaryHistogram[kBins] = {};
    double m_momentaryPower[kBins] = {}; // the summed block powers of each momentary bin
    uint64_t m_shortTermHistogram[kBins] = {};
    uint64_t m_integratedAtBlocks = 0;
    uint64_t m_dynCounted = 0;
    uint64_t m_dynChanges = 0;
    bool m_dynAbove = false;
    bool m_truePeakOn = true;
};
