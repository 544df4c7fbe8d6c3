// SampleRateAdapter: puts a codec that runs at its own sample rate behind the 16-bit PCM of the
// current sample rate. Encoding takes the left channel of stereo frames to the codec rate and
// hands the mono block to the inner codec; decoding takes the inner codec's mono output to the
// current rate, fed to every output channel. Without an inner codec the resampled PCM itself is
// the result. Equal rates need no converter: the samples are copied.
#pragma once

#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Codecs/Core/RateConverter.h"

#include <memory>

class SampleRateAdapter : public Codec {
public:
    // inner (owned, may be null); codecRate: the inner codec's rate; channels: the output
    // channels when decoding.
    SampleRateAdapter(Codec* inner, int codecRate, bool encode, int channels);
    ~SampleRateAdapter() override;

    // Encoding: input is size stereo 16-bit frames at the current rate; the result is the inner
    // codec's for the mono block at the codec rate, or without one the mono samples written to
    // output (at most capacity). Decoding: the inner codec decodes input into mono 16-bit
    // samples (without one, input is size frames of the adapter's channels at the codec rate,
    // of which the first channel is taken); the result is the frames written to output at the
    // current rate (at most capacity frames of the adapter's channels). 0 when the rates differ
    // and no converter is installed.
    uint64_t Process(const void* input, uint64_t size, void* output, uint64_t capacity) override;
    void Reset() override {}
    void SetMeters(double* peak, void* second) override;

    int GetCodecRate() const { return m_codecRate; }
    int GetChannels() const { return m_channels; }
    Codec* GetInner() const { return m_inner.get(); }
    uint64_t GetPosition() const { return m_position; }

private:
    // Grows the intermediate buffer to hold samples 16-bit samples.
    void Reserve(uint64_t samples);
    void Advance(uint64_t frames);

    RateConverter m_resampler;
    bool m_encode;
    int m_codecRate;
    std::unique_ptr<Codec> m_inner;
    int m_channels;
    std::unique_ptr<int16_t[]> m_buffer;
    uint64_t m_capacity = 0; // samples
    uint64_t m_position = 0;
};
