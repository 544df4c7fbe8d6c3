/*
 * Turns 16-bit stereo PCM into AAC packets behind ADTS headers, and such a stream back into PCM.
 * When encoding, Process queues framed packets in m_pendingBytes and hands out whole frames; when
 * decoding, it collects coded bytes there until a frame is complete and queues the samples in
 * m_pendingFrames. A failed encode or decode clears m_ready, and Process then returns 0 until
 * Reset reopens the coder. A factory for the codec is placed in the codec hooks during static
 * initialisation.
 */
#include "AudioFiles/Codecs/CoreAudio/CoreAudioAacCodec.h"

#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Platform/MediaCodec.h"

#include <algorithm>
#include <cstring>

namespace {

// A rate's position here is the index written into the header, so the order must stay as it is.
const int kAdtsRates[] = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350 };

int AdtsRateIndex(int rate)
{
    for (int i = 0; i < 13; ++i)
        if (kAdtsRates[i] == rate)
            return i;
    return -1;
}

} // namespace

bool CoreAudioAacCodec::MakeAdtsHeader(int rate, int channels, size_t payload, uint8_t h[7])
{
    const int index = AdtsRateIndex(rate);
    const size_t length = payload + 7;
    // The 13-bit length field counts the header too, so the largest payload is 8191 - 7 = 8184
    // bytes.
    if (index < 0 || channels < 1 || channels > 7 || length > 0x1FFF)
        return false;
    h[0] = 0xFF;
    h[1] = 0xF1; // MPEG-4, no CRC
    // The channel count is split: its top bit goes here, its low two bits into h[3]. For 44100 Hz
    // stereo the index is 4 and this byte is 0x50.
    h[2] = uint8_t((1 << 6) | (index << 2) | ((channels >> 2) & 1)); // AAC-LC
    // The length is spread over three bytes. A payload of 371 gives 378, so h[3] is 0x80 for
    // stereo, h[4] is 0x2F and h[5] is 0x5F.
    h[3] = uint8_t(((channels & 3) << 6) | ((length >> 11) & 3));
    h[4] = uint8_t((length >> 3) & 0xFF);
    h[5] = uint8_t(((length & 7) << 5) | 0x1F);
    h[6] = 0xFC;
    return true;
}

size_t CoreAudioAacCodec::AdtsFrameLength(const uint8_t* b, size_t size)
{
    // The mask leaves out the MPEG version bit and the CRC bit, so either value of each passes.
    if (size < 7 || b[0] != 0xFF || (b[1] & 0xF6) != 0xF0)
        return 0;
    const size_t length = size_t(b[3] & 3) << 11 | size_t(b[4]) << 3 | size_t(b[5] >> 5);
    // A CRC adds two bytes. A length with no payload behind the header is refused, so a caller
    // that steps by the result moves forward.
    const size_t header = (b[1] & 1) ? 7 : 9;
    return length > header ? length : 0;
}

// The base class gets the PCM side, the current rate and two channels; m_rate and m_channels
// describe the coded side.
CoreAudioAacCodec::CoreAudioAacCodec(bool encode, int sampleRate, int channels, int64_t bitRate)
    : CoreAudioCodec(kAac, encode, int(GetCurrentSampleRate()), 2)
    , m_encode(encode)
    , m_rate(sampleRate > 0 ? sampleRate : int(GetCurrentSampleRate()))
    , m_channels(channels > 0 ? channels : 2)
    , m_bitRate(bitRate)
{
    m_ready = Open();
}

CoreAudioAacCodec::~CoreAudioAacCodec() = default;

bool CoreAudioAacCodec::Open()
{
    const int current = int(GetCurrentSampleRate());
    if (m_encode) {
        m_encoder = std::make_unique<MediaEncoder>();
        if (AdtsRateIndex(m_rate) < 0 || !m_encoder->Open("aac", m_rate, m_channels, m_bitRate, current, 2)) {
            m_encoder.reset();
            return false;
        }
        m_packetSize = 0x1FFF;
        return true;
    }
    m_decoder = std::make_unique<MediaDecoder>();
    if (!m_decoder->Open("aac", {}, current, 2)) {
        m_decoder.reset();
        return false;
    }
    // One AAC-LC frame: 1024 stereo frames of 4 bytes.
    m_packetSize = uint64_t(1024) * 4;
    return true;
}

// Drops everything still queued. Open reads the current sample rate again, so a change of rate
// takes effect here.
void CoreAudioAacCodec::Reset()
{
    m_encoder.reset();
    m_decoder.reset();
    m_pendingBytes.clear();
    m_pendingFrames.clear();
    m_pendingStart = 0;
    m_ready = Open();
}

uint64_t CoreAudioAacCodec::Process(const void* input, uint64_t size, void* output, uint64_t capacity)
{
    if (!m_ready)
        return 0;
    if (m_encode) {
        std::vector<std::vector<uint8_t>> packets;
        const bool ok = input ? m_encoder->Encode(static_cast<const int16_t*>(input), int64_t(size / 4), packets)
                              : m_encoder->Flush(packets);
        if (!ok) {
            m_ready = false;
            return 0;
        }
        for (const auto& packet : packets) {
            uint8_t header[7];
            if (!MakeAdtsHeader(m_rate, m_channels, packet.size(), header))
                continue;
            m_pendingBytes.insert(m_pendingBytes.end(), header, header + 7);
            m_pendingBytes.insert(m_pendingBytes.end(), packet.begin(), packet.end());
        }
        if (!output)
            return 0;
        // Whole frames only.
        auto* out = static_cast<uint8_t*>(output);
        size_t written = 0;
        for (size_t at = 0; at < m_pendingBytes.size();) {
            const size_t length = AdtsFrameLength(m_pendingBytes.data() + at, m_pendingBytes.size() - at);
            // With frames of 300 and 400 bytes queued and a capacity of 600, 300 bytes are written
            // and the second frame waits.
            if (length == 0 || written + length > capacity)
                break;
            std::memcpy(out + written, m_pendingBytes.data() + at, length);
            written += length;
            at += length;
        }
        m_pendingBytes.erase(m_pendingBytes.begin(), m_pendingBytes.begin() + ptrdiff_t(written));
        return written;
    }

    if (input && size > 0) {
        const auto* in = static_cast<const uint8_t*>(input);
        m_pendingBytes.insert(m_pendingBytes.end(), in, in + size);
    }
    size_t at = 0;
    while (at < m_pendingBytes.size()) {
        const size_t length = AdtsFrameLength(m_pendingBytes.data() + at, m_pendingBytes.size() - at);
        if (length == 0) {
            // Not a frame: look for the next header.
            if (m_pendingBytes.size() - at < 7)
                break;
            // Moves on by one byte at a time. The last 6 bytes are kept, since they may begin a
            // header that the next call completes.
            ++at;
            continue;
        }
        if (at + length > m_pendingBytes.size())
            break;
        if (!m_decoder->Decode(m_pendingBytes.data() + at, length, m_pendingFrames)) {
            m_ready = false;
            return 0;
        }
        at += length;
    }
    m_pendingBytes.erase(m_pendingBytes.begin(), m_pendingBytes.begin() + ptrdiff_t(at));
    // m_pendingStart counts samples, not frames, hence the halving here and the doubling below.
    const size_t available = (m_pendingFrames.size() - m_pendingStart) / 2;
    const size_t n = output ? std::min<size_t>(available, size_t(capacity)) : 0;
    if (n)
        std::memcpy(output, m_pendingFrames.data() + m_pendingStart, n * 4);
    m_pendingStart += n * 2;
    // Shifts the queue only once half of it is consumed, so small reads do not move it each time.
    // With 4096 samples queued, taking 1000 frames moves the start to 2000 and erases nothing; the
    // next 1000 bring it to 4000 and erase.
    if (m_pendingStart * 2 >= m_pendingFrames.size()) {
        m_pendingFrames.erase(m_pendingFrames.begin(), m_pendingFrames.begin() + ptrdiff_t(m_pendingStart));
        m_pendingStart = 0;
    }
    return n;
}

namespace {

// The format gives bytes per second and the codec wants bits: 16000 becomes 128000.
const bool s_installed = [] {
    GetCodecHooks().CreateAacCodec = [](const WaveFormat& format, bool encode) -> Codec* {
        return new CoreAudioAacCodec(encode, int(format.samplesPerSec), int(format.channels),
            int64_t(format.avgBytesPerSec) * 8);
    };
    return true;
}();

} // namespace
