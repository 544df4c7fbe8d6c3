// QuillstoneFFT: the built-in "Voice Profiler" (id 'qsft'), which makes a voice resemble a voice
// profile. It measures the long-term spectrum of its input (4096-point frames at half overlap,
// each normalised to 0 dB between 500 and 2000 Hz), compares it with a profile curve (a stored
// ".qsvp" profile or a generic target made from the measurement), fits the equaliser's four bands
// and an overall offset to the difference, sets a drive-and-limit stage from the measured peak,
// and processes audio through the bands and that stage.
//
// Curves have 760 points on a logarithmic axis, point i at 40 e^(i / 120.4453...) Hz.
//
// Parameters: 0 to 12 those of the equaliser (a change also stops the measurement and switches
// the equaliser on), 13 "Comp" (the drive, 10^v), 14 "CompBypass", and two private ones that the
// profiling task sets: 8192, the learn mode (1 learn a profile, 2 learn the voice for matching,
// 0 finish), and 8193, the entry of the profile list to match.
//
// Threads: processReplacing (and with it the measurement) runs where the chain is rendered; the
// fit, the learn modes and the profile files run on the UI thread or the profiling task's worker.
// Nothing is locked: the measurement's sums and the flags are plain values.
#pragma once

#include "Effects/Builtin/BuiltinEffect.h"
#include "Effects/Dsp/Biquad.h"
#include "Effects/Dsp/RealFFT.h"
#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>

class wxMenu;

class QuillstoneFFT : public BuiltinEffect {
public:
    static constexpr int32_t kUniqueId = VstFourCC('q', 's', 'f', 't');
    static constexpr int32_t kParameterCount = 15;
    static constexpr int32_t kLearnModeParameter = 8192;
    static constexpr int32_t kSelectProfileParameter = 8193;
    static constexpr int kBandCount = 4;
    static constexpr int kFrame = 4096;
    static constexpr int kBins = 2048;
    static constexpr uint64_t kHop = 2048;
    static constexpr int kPoints = 760;
    // Curve points per natural-log unit of frequency.
    static constexpr double kPointsPerLog = 120.44530000055843;
    static constexpr double kLogOf40 = 3.6888794541139363;

    explicit QuillstoneFFT(audioMasterCallback host);
    ~QuillstoneFFT() override;

    // The plug-in manager's factory: a new voice profiler's effect record.
    static AEffect* CreateEffect(audioMasterCallback host);

    // The frequency of curve point i.
    static double PointFrequency(int point);

    void resume() override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterName(int32_t index, char* text) override;

    // Fits the offset and the bands to the current measurement and profile, then sets the drive
    // from the peak and reports every fitted parameter to the host.
    void Fit();
    // Rebuilds the measured curve and the curves derived from it; returns the fit error, or 0
    // when there is no profile or no measurement.
    double ComputeCorrection();
    // Forgets the accumulated measurement.
    void ClearMeasurement();

    // Voice profiles (".qsvp" files). An empty path selects the generic target.
    bool LoadProfile(const UString& path);
    // Loads "Default.qsvp" from the profile folder unless a profile curve exists already.
    bool LoadDefaultProfile();
    // Saves the measured voice (or the profile curve when nothing is measured) as a profile.
    bool SaveProfile(const UString& path);
    // The user's profile folder, <user data folder>/Profiles, and its "Default.qsvp".
    static UString GetProfileFolder();
    static UString GetDefaultProfilePath();
    // Rebuilds the profile list and appends its entries to the menu: "Generic" with firstId, then
    // each profile of the folder with firstId + its position, labelled with its name without
    // "_". Returns the number of entries.
    static int FillProfileMenu(wxMenu* menu, int firstId);

    // Flags.
    bool measuring = true;
    bool eqOff = true;
    bool changed = false;
    bool highPassFit = true;
    int32_t learnMode = 0;
    bool generic = false;

    // Equaliser: HP, LF, MF, HF as the equaliser's, with the high-pass off.
    Biquad bands[kBandCount];
    double offset = 0.0;
    double maxFitGain = 6.0;
    double maxFitQ = 2.0;

    // Drive and limit stage.
    bool compBypass = true;
    double drive = 1.0;
    double makeup = 1.0;
    double limitGain = 1.0;

    // Measurement.
    float peak = 0.0f;
    float spectrumSum[kBins] = {};
    uint64_t frameCount = 0;
    uint64_t firstBin = 0;
    uint64_t pointCount = kPoints;

    // Curves of kPoints values in dB; null until first used.
    std::unique_ptr<float[]> measuredCurve;
    std::unique_ptr<float[]> profileCurve;
    std::unique_ptr<float[]> difference;
    std::unique_ptr<float[]> smoothDifference;
    std::unique_ptr<float[]> residual;
    double fitError = 0.0;
    UString profileName;

private:
    void Measure(float** inputs, int32_t frames);
    void AnalyseFrame();
    // The measurement as a curve (the mean of the accumulated frames per point); needs frames.
    void BuildCurve(float* curve);
    // Four passes, forward and back, over the first count points, never below -40.
    static void Smooth(float* curve, double k, uint64_t count);
    double Evaluate();
    double FitParameter(double lo, double hi, double& parameter, Biquad* band);
    void FitBand(int band, uint32_t type, int from, int to, double frequencyFactor);
    void BuildGenericTarget();
    void SetDriveFromPeak();
    void SetMakeup();
    double BinPosition(uint64_t bin) const;

    std::unique_ptr<RealFFT> m_fft;
    float m_frameBuffer[2][kFrame];
    uint64_t m_fillCount = 0;
    double m_windowed[kFrame];
    float m_binHz = 0.0f;
};
