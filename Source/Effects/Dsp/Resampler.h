// Resampler: the sample-rate converter and varispeed reader. Band-limited interpolation through
// a windowed-sinc table (the right half of a 4-term Blackman-Harris window), evaluated as
// polyphase rows.
//
// Converting sink: frames pushed in with WriteNative at the input rate (8, 16, 24-bit integer,
// float or double) come out at the output rate into a target AudioFile (written in place, in its
// format, with peak updates), a downstream AudioSink (in its format) or a caller-supplied 16- or
// 24-bit buffer. Output frame n is input instant n * ratio, so the output has no
// delay; the last zero-crossings input frames of a push are held back until the next push or
// Finish. 48 <-> 44.1 kHz use exact 147- and 160-phase tables; other pairs interpolate between
// 128 phases. Used by one thread at a time; no lock.
//
// Reader: pulls stereo frames from an AudioSource at a speed (input frames per output frame)
// that may change at any time and may be negative (reverse). SetSpeed, ReadBlock and
// ReadBlockDouble take the reader's own mutex; reads hold it for their whole run.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Streams/AudioSink.h"
#include "AudioFiles/Streams/AudioSource.h"
#include "Effects/Dsp/ResamplerKernels.h"
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

class Resampler : public AudioSink {
public:
    // Converting sink. bits: 8, 16, 24, 32 or 64 per input sample (32 with floatInput = float,
    // else signed 32-bit integers). gain multiplies float and double input. One channel until
    // SetSink gives it the downstream's count.
    Resampler(int inRate, int outRate, int bits, bool keepZeroCrossings = true, bool floatInput = false,
              double gain = 1.0);
    // Reader over a source (not owned). outRate 0: none, the ratio starts at 1. blockSize 0:
    // the source is read exactly as needed, else only in whole blocks of that many frames.
    Resampler(AudioSource* source, bool keepZeroCrossings = true, int outRate = 0, int blockSize = 0);
    ~Resampler() override;

    // Makes a file being written the target of a converting sink: channels and output rate
    // become the file's; inputStride (when not 0) is the interleaved samples per pushed frame.
    // With a waveCacheTag other than 0 every write hands its frames to the peak cache (the audio
    // files' AddWrittenData hook, with the tag as cookie); swapBytes writes 16-bit samples
    // big-endian. The file is not owned and must outlive the resampler.
    void SetSource(AudioFile* file, uint64_t waveCacheTag = 0, bool swapBytes = false, int inputStride = 0);
    // Makes sink (owned from now on) the downstream of a converting sink: channels and input
    // stride become the sink's channels; a known rate of the sink other than the input rate
    // becomes the output rate. Null detaches the current sink without deleting it.
    void SetSink(AudioSink* sink);
    // The downstream sink takes doubles in -1..1 through WriteNative (a writer wider than 16
    // bits that converts itself, such as a 24-bit FLAC file), not samples of its width.
    void SetDoubleOutput(bool doubles) { m_doubleOutput = doubles; }
    AudioFile* GetTarget() const { return m_target; }
    // With no downstream sink, converted frames go here as 16-bit samples (not owned), at most
    // capacityFrames a push; outputChannels 2 writes each mono sample twice.
    void SetOutputBuffer(int16_t* buffer, int64_t capacityFrames, int outputChannels = 1);
    // The same with samples of width bytes: 2 (16-bit) or 3 (packed 24-bit, little-endian).
    void SetOutputBuffer(void* buffer, int64_t capacityFrames, int outputChannels, int width);
    // Interleaved samples per pushed input frame (at least the channel count); the first
    // channels of each frame are used.
    void SetInputStride(int samples);

    // Reader: input frames per output frame; negative plays backwards.
    void SetSpeed(double speed);
    // Reads frames of interleaved stereo at the reader's speed, continuing from position (the
    // input position after the previous read continues seamlessly; any other is a jump). Samples
    // are clamped to -1..1. Returns frames, 0 on failure.
    int64_t ReadBlock(float* out, int64_t frames, int64_t position);
    // The same without clamping.
    int64_t ReadBlockDouble(double* out, int64_t frames, int64_t position);

    // Converting sink: pushes frames in the input format (null = silence). Pushes are taken as
    // contiguous. Returns frames, 0 on failure (the target file gave no room, the downstream
    // refused, the output buffer was too small, a count above 2147483646).
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) override;
    // Double frames (a resampler made with 64 bits); a gap after the last written frame is
    // pushed as silence first, in pieces of at most 1024 frames.
    uint64_t Write(const double* data, uint64_t frames, int64_t position, int channels, int pair = 0,
                   int selection = 0, void* cookie = nullptr) override;
    // Pushes taps frames of silence to flush the held-back frames, then finishes the downstream
    // sink and ends writing of the target file. Returns what the downstream's Finish returns
    // (0: the writer failed), else 1.
    int Finish() override;
    // What WriteNative does; the input stride skips the other channels of a wider buffer.
    uint64_t WriteInterleaved(const void* data, uint64_t frames, int64_t position);

    static bool NeedsConversion(int rateA, int rateB) { return rateA != rateB; }

    int GetInputRate() const { return m_inputRate; }
    int GetOutputRate() const { return m_outputRate; }
    double GetRatio() const { return m_ratio; }
    bool IsReverse() const { return m_reverse; }
    int GetZeroCrossings() const { return m_zeroCrossings; }
    int GetPhases() const { return m_phases; }
    int GetTaps() const { return m_taps; }
    bool IsInterpolating() const { return m_interpolate; }
    double GetFilterScale() const { return m_filterScale; }
    // N + 1 = zeroCrossings * phases + 1 values; index i is i / phases input frames from the
    // output instant.
    const double* GetFilterTable() const { return m_table.get(); }
    int64_t GetInputPosition() const { return m_inputPosition; }
    int64_t GetOutputPosition() const { return m_outputPosition; }
    AudioSink* GetSink() const { return m_sink; }

private:
    struct FreeDeleter {
        void operator()(double* p) const { std::free(p); }
    };
    using Doubles = std::unique_ptr<double, FreeDeleter>;
    static Doubles AllocateDoubles(size_t count);

    void MakeFilter();
    // Converts frames of input in the input format into the history planes from frame at on.
    void ConvertInput(const void* data, int64_t frames, int64_t at);
    // Sink: takes a new channel count (the history restarts from silence).
    void SetChannelCount(int channels);
    // Sink: converts and pushes at most one slice of input.
    bool PushSlice(const uint8_t* data, int64_t frames);
    // Sink: the sample width of the output (2, 3 or 4) and its dither table.
    int GetOutputWidth() const;
    // Sink: writes produced double frames into the output format at out.
    void StoreOutput(const double* y, int64_t frames, uint8_t* out, int width, int outChannels);
    // Reader.
    int64_t Read(float* outFloat, double* outDouble, int64_t frames, int64_t position);
    bool ReadForward(float* outFloat, double* outDouble, int64_t frames);
    bool ReadReverse(float* outFloat, double* outDouble, int64_t frames);
    // Produces reader output from the history; floats are clamped to -1..1.
    void ProduceReader(float* outFloat, double* outDouble, int64_t first, int64_t frames, int64_t origin,
                       int64_t valid);
    // Grows the history to hold frames frames, keeping its first keep frames.
    bool EnsureHistory(int64_t frames, int64_t keep);
    static bool EnsureBuffer(Doubles& buffer, int64_t& capacity, int64_t doubles);
    bool ReadSource(double* out, int64_t frames, int64_t position);
    // Appends frames from whole source blocks to the history from frame at on.
    bool ReadBlocks(int64_t at, int64_t frames);
    // Stereo frames into the history planes from frame at on, in reverse order when asked.
    void ToPlanes(const double* interleaved, int64_t frames, int64_t at, bool reversed);
    // Moves every plane of the history down by shift frames, keeping frames frames.
    void ShiftHistory(int64_t shift, int64_t frames);
    void Reposition(int64_t position, bool jump);
    int64_t Produce(int64_t first, int64_t count, int64_t lastK, int belowContext, int64_t origin, int64_t valid,
                    double* out);

    AudioFile* m_target = nullptr;     // counted
    uint64_t m_waveCacheTag = 0;
    bool m_swapBytes = false;
    AudioSink* m_sink = nullptr;       // owned
    AudioSource* m_source = nullptr;   // not owned
    bool m_reader = false;
    bool m_keepZeroCrossings = true;
    int32_t m_inputRate = 0;
    int32_t m_outputRate = 0;
    int32_t m_outputChannels = 1;
    int32_t m_inputStride = 1;
    double m_ratio = 1.0;
    double m_gain = 1.0;
    double m_filterScale = 1.0;
    bool m_interpolate = false;
    bool m_reverse = false;
    bool m_filterStale = false;
    bool m_floatInput = false;
    bool m_doubleOutput = false;
    bool m_exact = false;
    int64_t m_exactStep = 0;
    int64_t m_inputPosition = 0;
    int64_t m_outputPosition = 0;
    int64_t m_nextWritePosition = 0;
    std::recursive_mutex m_lock;

    // Reader history: frames [m_historyOrigin, m_historyOrigin + m_carried) are in m_history.
    // Reverse: history frame i holds source frame m_reverseTop - i.
    int64_t m_historyOrigin = 0;
    int64_t m_reverseTop = 0;
    int64_t m_sourceReadPosition = 0;
    int64_t m_historyCapacity = 0; // frames per plane
    int64_t m_carried = 0;
    int64_t m_workCapacity = 0; // doubles
    int64_t m_positionInBlock = 0;
    int64_t m_blockSize = 0;

    int32_t m_taps = 0;
    int32_t m_phases = 0;
    int32_t m_zeroCrossings = 0;
    int64_t m_planeStride = 0; // doubles from one channel's history plane to the next

    Doubles m_history; // one plane per channel
    Doubles m_table;
    Doubles m_rows;
    Doubles m_work;           // reader: frames read from the source (a block in block mode)
    Doubles m_produced;       // kernel output before conversion
    int64_t m_producedCapacity = 0; // doubles
    Doubles m_sourceFrames;   // a source's frames when it is not stereo
    int64_t m_sourceFramesCapacity = 0; // doubles
    bool m_historyReversed = false; // the reader's history holds reversed frames
    int64_t m_ditherIndex = 0;
    std::atomic<double> m_speed{1.0}; // the last speed set, for SetSpeed's unlocked check
    std::unique_ptr<uint8_t[]> m_output; // sink: frames in the downstream's format
    int64_t m_outputCapacity = 0;
    double* m_dither = nullptr; // from DitherNoise, freed with free()
    uint8_t* m_callerBuffer = nullptr;
    int32_t m_callerWidth = 2;
    int64_t m_callerCapacity = 0;
    int64_t m_callerWritten = 0; // frames of the current push already in the caller's buffer
    ResamplerKernel m_kernel;

    // Filter key of the current rows, so an unchanged design is not rebuilt.
    int32_t m_builtZeroCrossings = 0;
    int32_t m_builtPhases = 0;
    double m_builtScale = 0;
};
