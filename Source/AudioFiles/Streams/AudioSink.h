// AudioSink: a push writer of interleaved frames at an absolute frame position. File writers,
// encoders, the resampler, the disk ring buffer and the record multiplexer implement it.
// The interface carries no lock; each implementation says who may call it from which thread.
#pragma once

#include <cstdint>
#include <memory>

class AudioSink {
public:
    // Width in bytes of the native samples: 2 for 16-bit, 3 for 24-bit, 4 for float.
    explicit AudioSink(int width)
        : m_width(width)
    {
    }
    virtual ~AudioSink();
    AudioSink(const AudioSink&) = delete;
    AudioSink& operator=(const AudioSink&) = delete;

    // Writes frames in the sink's native form and returns the frames written. Reached through
    // Write, the form is signed 16-bit samples for a width of 2 or less and doubles for a larger
    // width; direct callers pass what the implementing sink documents.
    virtual uint64_t WriteNative(const void* data, uint64_t frames, int64_t position) = 0;
    // Writes double frames in -1..1 with the given channel count. A gap between the end of what
    // was written and the position is filled with silence first. The channel pair, the channel
    // selection and the cookie are ignored here; the audio file's sink hands them on to the
    // file's channel selection and the peak cache. Returns what WriteNative returns for the data
    // (0 also when the silence before it could not be written).
    virtual uint64_t Write(const double* data, uint64_t frames, int64_t position, int channels, int pair = 0,
        int selection = 0, void* cookie = nullptr);
    // Ends writing (flush, trailer). The default does nothing and returns 0.
    virtual int Finish();

    int GetChannels() const { return m_channels; }
    void SetChannels(int channels) { m_channels = channels; }
    int GetSampleWidth() const { return m_width; }
    int GetSampleRate() const { return m_sampleRate; }
    void SetSampleRate(int rate) { m_sampleRate = rate; }
    // One past the last frame handed on through Write.
    int64_t GetEndPosition() const { return m_endPosition; }

protected:
    int32_t m_channels = 2;
    int32_t m_width;
    int32_t m_sampleRate = 0;

private:
    bool WriteSilence(int64_t position);

    std::unique_ptr<int16_t[]> m_conversion;
    uint64_t m_conversionSamples = 0;
    int64_t m_endPosition = 0;
};
