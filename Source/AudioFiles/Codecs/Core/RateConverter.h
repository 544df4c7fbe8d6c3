// RateConverter: the codecs' use of the sample-rate converter that the effects library installs
// in CodecHooks. Takes the first sample of every stride interleaved 16-bit (or packed 24-bit)
// samples from the input rate to the output rate, writing mono or duplicated stereo of the same
// width; equal rates are copied without a converter.
#pragma once

#include <cstdint>
#include <memory>

class AudioSink;

class RateConverter {
public:
    // width: bytes per sample, 2 (16-bit) or 3 (packed 24-bit, little-endian).
    RateConverter(int inRate, int outRate, int stride, int width = 2);
    ~RateConverter();

    // False when the rates differ and no converter is installed.
    bool IsValid() const { return m_inRate == m_outRate || m_sink; }
    // Converts frames into out (capacity in frames of outChannels samples); returns the frames
    // produced. The converter holds back a few frames of each push until the next.
    uint64_t Convert(const int16_t* in, uint64_t frames, int16_t* out, uint64_t capacity, int outChannels,
        int64_t position)
    {
        return Convert(static_cast<const void*>(in), frames, static_cast<void*>(out), capacity, outChannels, position);
    }
    // The same in the converter's width.
    uint64_t Convert(const void* in, uint64_t frames, void* out, uint64_t capacity, int outChannels,
        int64_t position);
    // Output frames to reserve for a push of frames input frames.
    uint64_t GetRoom(uint64_t frames) const;

    int GetInputRate() const { return m_inRate; }
    int GetOutputRate() const { return m_outRate; }
    int GetWidth() const { return m_width; }

private:
    int m_inRate;
    int m_outRate;
    int m_stride;
    int m_width;
    std::unique_ptr<AudioSink> m_sink;
};
