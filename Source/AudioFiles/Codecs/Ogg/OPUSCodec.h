// OPUSEncoder and OPUSDecoder: the Codec implementations over libopus, always at 48,000 Hz with
// the format's channel count (one or two: libopus refuses others and the codec then codes
// nothing), on 20 ms blocks. Codec::Create makes them for tag 0x704F.
#pragma once

#include "AudioFiles/Codecs/Core/Codec.h"

#include <cstdint>

struct OpusEncoder;
struct OpusDecoder;
struct WaveFormat;

class OPUSEncoder : public Codec {
public:
    // Block size: 960 frames of 16-bit samples; packet size from the format's bytes per second.
    // Logs "Failed to create OPUS encoder" when libopus refuses; such an encoder gives 0.
    explicit OPUSEncoder(const WaveFormat& format);
    ~OPUSEncoder() override;

    // 16-bit interleaved samples (size in bytes) into one packet of at most capacity bytes;
    // returns its length, 0 on a libopus error or without an encoder.
    uint64_t Process(const void* input, uint64_t size, void* output, uint64_t capacity) override;
    void Reset() override { }
    // Float frames into one packet: its length, a negative libopus error, 0 without an
    // encoder. The peak meter is not fed.
    int EncodeFloat(const float* input, int frames, uint8_t* output, int capacity);

    bool IsValid() const { return m_encoder != nullptr; }
    int GetChannels() const { return int(m_channels); }
    // The encoder's lookahead in 48 kHz samples: the stream's pre-skip.
    uint32_t GetLookahead() const { return m_lookahead; }

private:
    OpusEncoder* m_encoder = nullptr;
    uint32_t m_channels;
    uint32_t m_lookahead = 0;
};

class OPUSDecoder : public Codec {
public:
    explicit OPUSDecoder(const WaveFormat& format);
    ~OPUSDecoder() override;

    // One packet into 16-bit interleaved frames (capacity in bytes); returns the frames per
    // channel decoded, 0 on an error or without a decoder.
    uint64_t Process(const void* input, uint64_t size, void* output, uint64_t capacity) override;
    void Reset() override { }

    bool IsValid() const { return m_decoder != nullptr; }
    int GetChannels() const { return int(m_channels); }

private:
    OpusDecoder* m_decoder = nullptr;
    uint32_t m_channels;
};
