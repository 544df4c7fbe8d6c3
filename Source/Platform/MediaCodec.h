// MediaEncoder and MediaDecoder: one FFmpeg audio codec without a container, for the block
// codecs. The encoder takes interleaved 16-bit frames at an input rate and channel count,
// converts them (libswresample) to the codec's rate and channels, and gives whole coded
// packets; the decoder takes coded packets and gives interleaved 16-bit frames at an output rate
// and channel count (a mono stream fills every output channel). Every FFmpeg result is checked;
// a failure leaves an error text made with av_strerror. One thread uses an object at a time.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>
#include <memory>
#include <vector>

class MediaEncoder {
public:
    MediaEncoder();
    ~MediaEncoder();
    MediaEncoder(const MediaEncoder&) = delete;
    MediaEncoder& operator=(const MediaEncoder&) = delete;

    // bitRate 0: the codec's default.
    bool Open(const char* encoder, int rate, int channels, int64_t bitRate, int inputRate, int inputChannels);
    // Encodes frames (null with count 0 at the end: flushes) and appends every finished packet.
    bool Encode(const int16_t* frames, int64_t count, std::vector<std::vector<uint8_t>>& packets);
    bool Flush(std::vector<std::vector<uint8_t>>& packets);

    const UString& GetError() const { return m_error; }
    // The codec's set-up (an MPEG-4 AudioSpecificConfig for AAC), empty when it has none.
    const std::vector<uint8_t>& GetConfiguration() const { return m_configuration; }
    int GetFrameSize() const;

private:
    struct State;
    bool Fail(const char* what, int error);
    bool Drain(std::vector<std::vector<uint8_t>>& packets, bool flush);

    std::unique_ptr<State> m_state;
    std::vector<uint8_t> m_configuration;
    UString m_error;
};

class MediaDecoder {
public:
    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // configuration: the codec's set-up bytes (may be empty when the packets carry their own).
    bool Open(const char* decoder, const std::vector<uint8_t>& configuration, int outputRate, int outputChannels);
    // Decodes one packet and appends its frames to out; false when the codec failed (a damaged
    // packet is skipped and gives true with no frames).
    bool Decode(const uint8_t* packet, size_t size, std::vector<int16_t>& out);

    const UString& GetError() const { return m_error; }

private:
    struct State;
    bool Fail(const char* what, int error);

    std::unique_ptr<State> m_state;
    UString m_error;
};
