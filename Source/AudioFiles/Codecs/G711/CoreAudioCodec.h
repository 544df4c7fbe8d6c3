// CoreAudioCodec: the G.711 A-law and mu-law codec. The 16-bit side is stereo at the current
// sample rate; the coded side is mono at 8000 Hz in packets of 160 one-byte codes. Encoding takes
// the left channel to 8 kHz, decoding brings the one coded channel back to the current rate on
// both output channels, both through the sample-rate converter. Samples that do not fill a whole
// packet or that find no room in the caller's output wait for the next call.
#pragma once

#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Codecs/Core/RateConverter.h"

#include <cstdint>
#include <vector>

class CoreAudioCodec : public Codec {
public:
    static constexpr uint32_t kALaw = 0x616C6177; // 'alaw'
    static constexpr uint32_t kMuLaw = 0x756C6177; // 'ulaw'
    static constexpr int kPacketFrames = 160;

    // A format other than A-law or mu-law leaves the codec without a converter (Process gives 0).
    CoreAudioCodec(uint32_t formatId, bool encode, int sampleRate, int channels);
    ~CoreAudioCodec() override;

    // Encoding: input is size bytes of 16-bit stereo frames at the current rate; output takes
    // at most capacity packets of 160 bytes; the result is the packets written (a null output
    // keeps the input pending). Decoding: input is size bytes of codes; output takes at most
    // capacity stereo 16-bit frames at the current rate; the result is the frames written.
    uint64_t Process(const void* input, uint64_t size, void* output, uint64_t capacity) override;
    void Reset() override {}

    uint32_t GetFormatId() const { return m_formatId; }
    bool HasConverter() const { return m_valid; }
    int GetCodedChannels() const { return m_codedChannels; }

private:
    uint64_t Encode(const int16_t* input, uint64_t frames, uint8_t* output, uint64_t packets);
    uint64_t Decode(const uint8_t* input, uint64_t bytes, int16_t* output, uint64_t frames);

    uint32_t m_formatId;
    bool m_encode;
    bool m_valid;
    int m_codedChannels;
    RateConverter m_converter;
    // Samples waiting for the next call: mono 8 kHz when encoding, stereo frames when decoding.
    std::vector<int16_t> m_pending;
    size_t m_pendingCount = 0; // samples
    std::vector<int16_t> m_work;
    int64_t m_position = 0;
};
