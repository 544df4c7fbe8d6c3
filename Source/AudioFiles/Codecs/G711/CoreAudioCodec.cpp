/*
 * Converts between 16-bit stereo at the current rate and G.711 codes, in either direction as fixed
 * at construction. Process picks Encode or Decode, and both work in two stages: new input goes
 * through the rate converter to the end of m_pending, then as much as the caller's output can take
 * is drawn from its front. m_pendingCount, not the vector's size, says how many samples are
 * waiting.
 */
#include "AudioFiles/Codecs/G711/CoreAudioCodec.h"

#include "AudioFiles/Codecs/G711/G711.h"
#include "AudioFiles/Wave/AudioFile.h"

#include <algorithm>
#include <cstring>

// Encoding converts from the current rate to sampleRate, decoding the other way round. A
// sampleRate or channel count below 1 is taken as 1. m_valid starts with the format test alone,
// because the converter is initialised after it and can only be asked in the body.
CoreAudioCodec::CoreAudioCodec(uint32_t formatId, bool encode, int sampleRate, int channels)
    : m_formatId(formatId)
    , m_encode(encode)
    , m_valid(formatId == kALaw || formatId == kMuLaw)
    , m_codedChannels(encode ? 2 : std::max(channels, 1))
    , m_converter(encode ? int(GetCurrentSampleRate()) : std::max(sampleRate, 1),
          encode ? std::max(sampleRate, 1) : int(GetCurrentSampleRate()), encode ? 2 : 1)
{
    m_packetSize = uint64_t(std::max(channels, 1)) * kPacketFrames;
    m_valid = m_valid && m_converter.IsValid();
}

CoreAudioCodec::~CoreAudioCodec() = default;

uint64_t CoreAudioCodec::Process(const void* input, uint64_t size, void* output, uint64_t capacity)
{
    if (!m_valid)
        return 0;
    if (m_encode)
        return Encode(static_cast<const int16_t*>(input), input ? size / 4 : 0, static_cast<uint8_t*>(output),
            capacity);
    return Decode(static_cast<const uint8_t*>(input), input ? size : 0, static_cast<int16_t*>(output), capacity);
}

uint64_t CoreAudioCodec::Encode(const int16_t* input, uint64_t frames, uint8_t* output, uint64_t packets)
{
    if (frames > 0) {
        const uint64_t room = m_converter.GetRoom(frames);
        if (m_pending.size() < m_pendingCount + room)
            m_pending.resize(m_pendingCount + room);
        // m_position counts the input frames already passed in, so consecutive blocks reach the
        // converter as one continuous run.
        m_pendingCount += m_converter.Convert(input, frames, m_pending.data() + m_pendingCount, room, 1, m_position);
        m_position += int64_t(frames);
    }
    if (!output)
        return 0;
    const bool aLaw = m_formatId == kALaw;
    uint64_t written = 0;
    size_t used = 0;
    // Only whole packets leave. With 400 samples pending and room for five packets, two are
    // written and the last 80 samples move to the front; with room for one, 240 stay.
    while (written < packets && m_pendingCount - used >= size_t(kPacketFrames)) {
        const int16_t* s = m_pending.data() + used;
        uint8_t* out = output + written * kPacketFrames;
        for (int i = 0; i < kPacketFrames; ++i)
            out[i] = aLaw ? LinearToALaw(s[i]) : LinearToMuLaw(s[i]);
        used += kPacketFrames;
        ++written;
    }
    if (used > 0) {
        std::memmove(m_pending.data(), m_pending.data() + used, (m_pendingCount - used) * sizeof(int16_t));
        m_pendingCount -= used;
    }
    return written;
}

uint64_t CoreAudioCodec::Decode(const uint8_t* input, uint64_t bytes, int16_t* output, uint64_t frames)
{
    if (bytes > 0) {
        // Only the first coded channel is heard (the codes of a frame lie side by side).
        const uint64_t codedFrames = bytes / uint64_t(m_codedChannels);
        if (m_work.size() < codedFrames)
            m_work.resize(codedFrames);
        const bool aLaw = m_formatId == kALaw;
        for (uint64_t i = 0; i < codedFrames; ++i) {
            const uint8_t code = input[i * uint64_t(m_codedChannels)];
            m_work[i] = aLaw ? ALawToLinear(code) : MuLawToLinear(code);
        }
        const uint64_t room = m_converter.GetRoom(codedFrames);
        // Room is counted in frames but m_pending in samples, hence the factor of two for stereo
        // here and in the count below.
        if (m_pending.size() < m_pendingCount + room * 2)
            m_pending.resize(m_pendingCount + room * 2);
        m_pendingCount += 2 * m_converter.Convert(m_work.data(), codedFrames, m_pending.data() + m_pendingCount,
                                  room, 2, m_position);
        m_position += int64_t(codedFrames);
    }
    if (!output)
        return 0;
    const uint64_t n = std::min<uint64_t>(frames, m_pendingCount / 2);
    if (n == 0)
        return 0;
    std::memcpy(output, m_pending.data(), n * 2 * sizeof(int16_t));
    std::memmove(m_pending.data(), m_pending.data() + n * 2, (m_pendingCount - n * 2) * sizeof(int16_t));
    m_pendingCount -= size_t(n * 2);
    return n;
}
