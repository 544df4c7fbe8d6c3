// CoreAudioAacCodec: the AAC form of CoreAudioCodec (format id 'aac '), made by Codec::Create for
// tag 0xAAC0 through CodecHooks, over the media layer's AAC encoder and decoder. The 16-bit side
// is stereo at the current sample rate; the coded side is AAC-LC at the format's rate and
// channels, as a stream of ADTS frames, so that the coded bytes carry their own packet
// boundaries. What does not fit into the caller's output waits for the next call.
#pragma once

#include "AudioFiles/Codecs/G711/CoreAudioCodec.h"

#include <cstdint>
#include <memory>
#include <vector>

class MediaDecoder;
class MediaEncoder;

class CoreAudioAacCodec : public CoreAudioCodec {
public:
    static constexpr uint32_t kAac = 0x61616320; // 'aac '

    // sampleRate 0: the current rate; channels 0: 2; bitRate 0: the encoder's default.
    CoreAudioAacCodec(bool encode, int sampleRate, int channels, int64_t bitRate);
    ~CoreAudioAacCodec() override;

    // Encoding: input is size bytes of 16-bit stereo frames at the current rate (null: flush
    // what is held); output takes at most capacity bytes of ADTS frames (whole frames only);
    // the result is the bytes written. Decoding: input is size bytes of ADTS frames (a frame cut
    // at the end waits for the rest); output takes at most capacity stereo frames; the result
    // is the frames written.
    uint64_t Process(const void* input, uint64_t size, void* output, uint64_t capacity) override;
    void Reset() override;

    bool IsReady() const { return m_ready; }
    int GetCodedRate() const { return m_rate; }
    int GetCodedChannels() const { return m_channels; }

    // The 7-byte ADTS header of an AAC-LC frame of payload bytes; false for a rate ADTS cannot
    // name or a frame too long for it.
    static bool MakeAdtsHeader(int rate, int channels, size_t payload, uint8_t header[7]);
    // The whole length of the ADTS frame at bytes (0 when no valid header is there).
    static size_t AdtsFrameLength(const uint8_t* bytes, size_t size);

private:
    bool Open();

    bool m_encode;
    bool m_ready = false;
    int m_rate;
    int m_channels;
    int64_t m_bitRate;
    std::unique_ptr<MediaEncoder> m_encoder;
    std::unique_ptr<MediaDecoder> m_decoder;
    std::vector<uint8_t> m_pendingBytes; // encoded frames, or coded input waiting for its end
    std::vector<int16_t> m_pendingFrames; // decoded stereo samples
    size_t m_pendingStart = 0;
};
