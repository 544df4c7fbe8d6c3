// Codec: a block codec between 16-bit PCM and coded packets (the Layer II encoder and decoder,
// G.711, Opus and AAC, and the rate adapter). Codec::Create picks the implementation from a
// WaveFormat tag and a direction. A codec belongs to one thread at a time.
#pragma once

#include <cstdint>

class AudioSink;
struct WaveFormat;
namespace N {
class Element;
}
class Codec;

// What the codecs need of higher subsystems; filled once at start-up, by tests with fakes.
struct CodecHooks {
    // The sample-rate converter: a converting sink from inRate to outRate (owned by the caller)
    // of bits 16 (16-bit samples) or 24 (packed 24-bit samples, little-endian) that takes the
    // first sample of every inputStride interleaved samples, its output buffer of samples of the
    // same width (capacity in frames; outputChannels 2 writes each sample twice) and the frames
    // it has put out so far. Installed by the effects library.
    AudioSink* (*CreateResampler)(int inRate, int outRate, int inputStride, int bits) = nullptr;
    void (*SetResamplerOutput)(AudioSink* resampler, void* buffer, int64_t capacityFrames, int outputChannels)
        = nullptr;
    int64_t (*GetResamplerOutputPosition)(AudioSink* resampler) = nullptr;
    // The current session's metadata element (not a new reference), or null.
    N::Element* (*GetSessionMetaData)() = nullptr;
    // The codecs of other libraries: the Opus encoder and decoder (tag 0x704F) and the AAC
    // converter (tag 0xAAC0). Without them Codec::Create returns null for those tags.
    Codec* (*CreateOpusCodec)(const WaveFormat& format, bool encode) = nullptr;
    Codec* (*CreateAacCodec)(const WaveFormat& format, bool encode) = nullptr;
};
CodecHooks& GetCodecHooks();

class Codec {
public:
    // Flag of Create: the Layer II encoder's broadcast-wave variant (peaks in ancillary bytes).
    static constexpr unsigned kBroadcastWave = 16;

    // Tag 1 PCM (a rate adapter without an inner codec), 6 A-law, 7 mu-law, 0x50 MPEG Layer II,
    // 0x704F Opus, 0xAAC0 AAC; null for any other tag or when the codec is not available.
    static Codec* Create(const WaveFormat& format, bool encode, unsigned flags = 0);

    virtual ~Codec() = default;
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    // The units of the sizes and of the result belong to each implementation: an encoder takes
    // 16-bit PCM and returns the coded bytes written (with a null output it only analyses); the
    // Layer II decoder takes a coded frame and returns the bytes it occupied (0: no frame).
    virtual uint64_t Process(const void* input, uint64_t size, void* output, uint64_t capacity) = 0;
    // Back to the initial state: filter histories and bit buffers cleared.
    virtual void Reset() = 0;
    virtual void SetMeters(double* peak, void* second)
    {
        m_peakMeter = peak;
        m_secondMeter = second;
    }

    // Bytes of input an encoder takes per call (20 ms of 16-bit stereo unless the codec says).
    uint64_t GetBlockSize() const { return m_blockSize; }
    // Bytes of one coded packet (an encoder) or of one decoded block (a decoder).
    uint64_t GetPacketSize() const { return m_packetSize; }
    double* GetPeakMeter() const { return m_peakMeter; }
    void* GetSecondMeter() const { return m_secondMeter; }

protected:
    Codec();

    uint64_t m_blockSize;
    uint64_t m_packetSize = 160;
    double* m_peakMeter = nullptr;
    void* m_secondMeter = nullptr;
};
