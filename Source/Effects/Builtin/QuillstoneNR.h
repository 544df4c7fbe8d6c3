// QuillstoneNR: the built-in "Noise Reduction" (id 'qsnr'). A bank of twelve filters (a fixed
// 28 Hz high-pass and up to eleven notches on mains hum and steady whistles) runs in front of a
// spectral gate: 2048-point frames at half overlap, a noise floor learned per bin from the frames
// a speech detector judges to be noise, and per-bin gains that fall towards -reduction where the
// signal stays within the threshold of that floor and recover quickly where speech returns. The
// notches are placed from a 65536-point long-term spectrum. Learning runs only while the editor
// sets `learning`; otherwise the effect applies the floor it has (learned, or from its chunk).
//
// Spectra are also described in 760 logarithmic bands from 40 Hz to 21 kHz (BandIndex,
// BandCentre, MapToBands); the chunk stores the noise floor in that form.
//
// Blocks: the analysis moves by one 1024-frame hop per frame. A stream of 1024-frame blocks is
// processed hop by hop as it comes, the output delayed by 1024 frames (the declared initial
// delay). A stream whose first block after resume has another size, or that later gets one, is
// gathered into 1024-frame hops internally: the output is then the same processed signal a
// further 1023 frames later (2047 in all), and any block size works.
//
// Threads: processReplacing runs on an audio thread; the editor on the UI thread reads the
// curves, counters and flags, sets `learning` and calls ResetProfile, DetectHum, FindWhistles and
// ToggleNotchAt, without locks: the curves are plain floats that either side may see half
// updated, as the filter coefficients may be for one block.
#pragma once

#include "Effects/Builtin/BuiltinEffect.h"
#include "Effects/Dsp/Biquad.h"
#include "Effects/Dsp/RealFFT.h"

#include <cstdint>
#include <memory>

class QuillstoneNR : public BuiltinEffect {
public:
    static constexpr int32_t kUniqueId = VstFourCC('q', 's', 'n', 'r');
    static constexpr int32_t kParameterCount = 6;
    static constexpr int kFrame = 2048;
    static constexpr int kHop = 1024;
    static constexpr int kBins = 1024;
    static constexpr int kBands = 760;
    static constexpr int kLongFrame = 65536;
    static constexpr int kLongBins = 32768;
    static constexpr int kFilterCount = 12;
    static constexpr int32_t kChunkSize = 1624;
    static constexpr int32_t kMinimumChunkSize = 1620;
    // Bands per natural-log unit of frequency: 760 bands over 40 Hz .. 21 kHz.
    static constexpr double kBandsPerLog = 121.33988102578881;

    explicit QuillstoneNR(audioMasterCallback host);
    ~QuillstoneNR() override;

    // The plug-in manager's factory: a new noise reduction's effect record.
    static AEffect* CreateEffect(audioMasterCallback host);

    // The band of a frequency: (ln f - ln 40) * kBandsPerLog truncated, in single precision.
    static int BandIndex(double frequency);
    // The centre of band j: 40 e^(j / kBandsPerLog), for j <= 100 the mean of that for j and j + 1.
    static double BandCentre(int band);

    void resume() override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterName(int32_t index, char* text) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t length, bool isPreset) override;

    // One hop of exactly kHop frames: filters, analysis, gains and overlap-add; out holds the
    // output of the hop afterwards. in and out may be the same buffers.
    void Process(const float* const* in, float* const* out, int frames);

    // Band values of a bin curve of an n-point transform (n = 2048 or 65536): with weight 1 they
    // replace dest, otherwise dest = dest * (1 - weight) + value * weight (a dest below -300 is
    // replaced). Bands beyond the band count are set to -300.
    void MapToBands(float* dest, const float* src, int n, double weight);
    // Smooths the gains across frequency, lightly at low bins and strongly at high ones.
    void SmoothGains(double strength);
    // The editor's curves in bands, made at every paint: the input and output peak holds
    // (followed with weight 0.2 after the first call) and the noise floor as `profile`, each
    // smoothed; the average and the gains; the long spectrum once it is ready (clearing the flag).
    void UpdateDisplayCurves();
    // Four passes over the bands (forward, backward, forward, backward), each value drawn towards
    // the one before it: y = max(-300, y + (value - y) x factor), in single precision.
    void SmoothBands(float* curve, double factor) const;
    // Band curve k of the editor (0 input peak, 1 output peak, 2 the profile, 3 average, 4 gains,
    // 5 long spectrum); null before the first UpdateDisplayCurves.
    const float* GetDisplayCurve(int k) const;
    // Back to the initial floor slope, no gains, only the high-pass running, nothing learned.
    void ResetProfile();

    // Hum notches from the long floor: runs when force is set, or when whenInactive is set and
    // no hum notch is active; in every other case it only clears humActive.
    void DetectHum(bool whenInactive, bool force);
    // Whistle notches from the noise floor, unless onlyIfNone is set and some are active.
    void FindWhistles(bool onlyIfNone);
    // Places a notch on the long floor's peak near the frequency, or removes the one there.
    void ToggleNotchAt(double frequency);
    // The frequency of a spectral peak at bin k of an n-point transform, refined between its
    // neighbours.
    double RefinePeak(const float* spectrum, int k, int n) const;

    int GetBandCount(int n) const { return n == kLongFrame ? m_longBandCount : m_bandCount; }

    // Flags (the editor reads and clears spectrumReady and longSpectrumReady, and sets learning).
    bool learning = false;
    bool humActive = false;
    bool whistlesActive = false;
    bool spectrumReady = false;
    bool longSpectrumReady = false;

    // Per channel.
    float binLevel[2][kBins];

    // Per bin, dB (on the doubled scale of 20 log10 of the bin power).
    float inputPeak[kBins];
    float outputPeak[kBins];
    float average[kBins];
    float noiseFloor[kBins];
    float gain[kBins];

    // Per band.
    float bandLevel[kBands];
    float profile[kBands]; // the noise floor in bands, as the chunk stores it; NaN until made

    // Parameters.
    double reduction = 15.8; // dB
    double threshold = 6.0; // dB
    double release = 0.8; // per-frame factor
    double smoothing = 0.8; // strength of the smoothing across frequency
    double filterGain = 30.0; // dB, scales the hum notch depths
    double filterQ = 50.0; // Q of the notch slots 1..11

    // Speech detector.
    double runningLevel = -120.0;
    double detectorOffset = -34.0;

    // Counters.
    uint64_t frameCounter = 0;
    uint64_t noiseRun = 0;
    uint64_t noiseFrames = 0;
    uint64_t loadedFrames = 0;
    uint64_t longFill = 0;
    uint64_t longCount = 0;

    // Filter bank: slot 0 the high-pass; slot 1 the hum fundamental; slots 2 .. firstWhistleSlot - 1
    // its harmonics; firstWhistleSlot .. 11 the whistles. Slots above lastFilter do not run.
    Biquad filters[kFilterCount];
    int32_t lastFilter = 0;
    int32_t firstWhistleSlot = 12;

    // Long-term spectrum, dB per bin of the 65536-point transform.
    std::unique_ptr<float[]> longSpectrum; // smoothed
    std::unique_ptr<float[]> longFloor;

private:
    enum class BlockMode : uint8_t { Undecided, Direct, Gathered };

    void BuildBandTable(int n, uint16_t* start, int& count) const;
    // The channel's spectrum back to samples, in place, scaled by 2 / kFrame.
    void InverseFft(int channel);
    void FeedLongAnalysis(const float* mono, int frames);
    void RunLongAnalysis();
    void ProcessGathered(float** inputs, float** outputs, int32_t frames);
    void RecomputeNotchQ();
    void FillChunk();

    std::unique_ptr<RealFFT> m_fft[2];
    float m_frame[2][kFrame];
    float m_ring[2][kFrame];
    double m_spectrum[2][kFrame];
    uint64_t m_inputFill = kHop;
    uint64_t m_readPosition = kHop;
    float m_mono[kHop]; // the mean of the unfiltered inputs of the current hop

    uint16_t m_bandStart[kBands + 2];
    uint16_t m_longBandStart[kBands + 2];
    int m_bandCount = kBands;
    int m_longBandCount = kBands;

    float m_smoothCoefficients[kBins];
    double m_smoothBuiltFor = -1.0;

    std::unique_ptr<float[]> m_longRing;
    std::unique_ptr<double[]> m_longFrame;
    std::unique_ptr<RealFFT> m_longFft;

    std::unique_ptr<uint8_t[]> m_chunk;
    std::unique_ptr<float[]> m_displayCurves[6]; // curve 2 is `profile`

    BlockMode m_mode = BlockMode::Undecided;
    int m_stageFill = 0;
    float m_stageIn[2][kHop];
    float m_stageOut[2][kHop];
};
