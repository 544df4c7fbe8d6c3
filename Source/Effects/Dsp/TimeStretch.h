// TimeStretch: plays another AudioSource faster or slower without changing its pitch, by cutting
// or repeating pieces of the signal and crossfading over the joins. The ratio is input frames per
// output frame: above 1 plays faster (material is cut), below 1 slower (material is repeated).
//
// Two methods share the object:
// - pitch-synchronous (ReadDouble): measures the pitch period and cuts or repeats whole periods
//   where the signal is periodic or quiet, steering the input position toward ratio x output;
// - splice (ReadFloat forward, ReadReverse backward): fixed segments of 1/15 s with a linear
//   crossfade aligned on zero crossings of a low-passed left channel. ReadDouble uses the
//   backward form while the engine plays in reverse.
// A ratio of 0 or less switches stretching off: reads pass the source through unchanged.
//
// Every read takes the input position to continue from; the position the read stopped at is
// GetInputPosition. Another position, or a switch between methods, restarts there. Source frames
// that cannot be read are silence; a read never fails. One thread reads a stretcher; no lock.
#pragma once

#include "AudioFiles/Streams/AudioSource.h"
#include <cstdint>
#include <memory>

class TimeStretch : public AudioSource {
public:
    static constexpr uint32_t kRingFrames = 65536;
    static constexpr int kWindow = 5600; // analysis samples per period
    static constexpr int kMinPeriod = 220;
    static constexpr int kMaxPeriod = 1400;

    // The source is not owned. Stereo doubles at the source's sample rate.
    explicit TimeStretch(AudioSource* source);
    ~TimeStretch() override;

    // False when the ratio is unchanged (or not a finite number); otherwise stores it for the
    // next read.
    bool SetRatio(double ratio);
    double GetRatio() const { return m_ratio; }
    // Where the last read stopped in the source (frames).
    int64_t GetInputPosition() const { return m_inputPosition; }

    // Pitch-synchronous stereo frames continuing from the input position; the backward splice
    // method while ReversePlayback is set. Returns count.
    uint64_t ReadDouble(double* buffer, uint64_t count, int64_t position) override;
    // The splice method forward, float output. Returns count.
    uint64_t ReadFloat(float* buffer, uint64_t count, int64_t position);
    // The splice method backward: the block holds the material in forward order and ends just
    // before the position, which then falls by the input consumed. Returns count.
    uint64_t ReadReverse(double* buffer, uint64_t count, int64_t position);

    // A stretcher delivers no 16-bit frames.
    uint64_t Read(int16_t*, uint64_t, int64_t) override { return 0; }

    // The average-magnitude-difference period search over x (n samples) between the lags lo
    // and hi: coarse over every sixth lag comparing every 20th sample, then fine around the
    // best. The result lies in lo..hi.
    static int FindPeriod(const float* x, int n, int lo, int hi);

    // The splice parameters the last read used (frames), for the engine and tests.
    struct SpliceParameters {
        uint64_t segment; // L
        uint64_t plain; // S0
        uint64_t crossfade; // J0
        int32_t extraJump;
        int32_t window; // W
        int32_t lastShift;
        uint64_t currentSegment; // the segment being played, with its alignment shift
    };
    SpliceParameters GetSpliceParameters() const;
    // The pitch-synchronous thresholds of the current ratio: periodicity T and energy E.
    double GetPeriodicityThreshold() const { return m_periodicityThreshold; }
    double GetEnergyThreshold() const { return m_energyThreshold; }
    // The period being played by the pitch-synchronous method.
    struct PitchState {
        int32_t period; // P, frames
        bool splicing;
        int32_t step; // k
        double width; // w
        uint64_t periods; // played since the ratio changed
    };
    PitchState GetPitchState() const { return { m_period, m_splicing, m_step, m_crossfadeWidth, m_periods }; }

private:
    enum class Mode { None, Pitch, Forward, Backward };

    int GetRate() const;
    double* Ring(std::unique_ptr<double[]>& ring);
    void PassThrough(double* out, uint64_t count, int64_t position);
    // Reads source frames into the ring past those buffered until `ahead` are, stopping short of
    // the frames behind the read index that the methods still look back at.
    void FillForward(double* ring, uint64_t ahead);

    // Pitch-synchronous method.
    void UpdatePitchParameters();
    void RestartPitch(int64_t position);
    void ReadPitchSlice(double* out, uint64_t count);
    void PlanPeriod(int64_t input, int64_t output);
    // The mono ((left + right) / 2) copy of ring frames, which the analysis windows read.
    void UpdateMono(uint32_t first, uint64_t frames);
    // Samples from .. to of the analysis window (forward for ratios of 1 and above, else
    // backward), from the mono ring.
    void CopyWindow(int from, int to);

    // Splice method.
    void UpdateSpliceParameters();
    void RestartSplice(int64_t position, bool backward);
    void ReadForwardSlice(float* out, uint64_t count);
    void AlignForward(const double* ring);
    void FillBackward(double* ring, uint64_t ahead);
    void ReadBackwardSlice(double* out, uint64_t count);
    void AlignBackward(const double* ring);
    void UseShift(int32_t shift);
    void EndSegment();

    AudioSource* m_source;
    double m_ratio = 1.0;
    bool m_ratioChanged = true;
    Mode m_mode = Mode::None;
    int m_rate = 44100; // taken from the source when a read restarts

    // Splice method.
    int32_t m_extraJump = 0;
    int32_t m_currentExtraJump = 0;
    int32_t m_lastShift = 0;
    int32_t m_alignWindow = 0;

    int64_t m_inputPosition = -1;
    int64_t m_backwardPosition = 0;
    int64_t m_outputPosition = 0;
    int64_t m_startPosition = 0;

    uint64_t m_segmentFrames = 0; // L
    uint64_t m_segmentLength = 0;
    uint64_t m_plainLength = 0; // S0
    uint64_t m_currentPlain = 0;
    uint64_t m_crossfade = 0; // J0
    uint64_t m_currentCrossfade = 0;
    uint64_t m_segmentPosition = 0;

    // Pitch-synchronous method.
    uint64_t m_spliceCount = 0;
    int32_t m_period;
    int32_t m_sampleCounter = 0;
    bool m_splicing = false;
    int32_t m_step = 1; // +1..+3 cut that many periods, -1 repeats one
    double m_energyThreshold = 0.01;
    double m_periodicityThreshold = 4.7;
    double m_crossfadeWidth = 0.9; // the crossfade's share of the period
    uint64_t m_periods = 0;

    std::unique_ptr<double[]> m_pitchRing;
    std::unique_ptr<double[]> m_spliceRing;
    int64_t m_ahead = 0; // frames buffered past the read index (below it backward)
    uint32_t m_writeIndex = 0;
    uint32_t m_readIndex = 0;
    std::unique_ptr<float[]> m_mono; // the pitch ring's frames as mono samples
    std::unique_ptr<float[]> m_analysis; // the mono window, kWindow samples
    bool m_segmentAligned = false;
};
