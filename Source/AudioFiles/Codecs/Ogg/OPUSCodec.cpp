/*
 * Wraps libopus encoding and decoding at 48 kHz behind the codec interface and registers a factory
 * for both. Each constructor tries to create its libopus state and keeps a null pointer when that
 * fails, which makes the later coding calls return 0. The Process methods feed the peak meter from
 * the PCM side: the encoder before coding, the decoder after it.
 */
#include "AudioFiles/Codecs/Ogg/OPUSCodec.h"

#include "AudioFiles/LogIn.h"
#include "AudioFiles/Wave/WaveFormat.h"

#include <opus.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The format's own channel count: libopus refuses what it cannot code (none, or more than two
// without a mapping), and the codec then codes nothing.
uint32_t ChannelsOf(const WaveFormat& format) { return format.channels; }

// The level of a block of 16-bit samples: the largest magnitude over 32767, 1.01 for a block
// that holds -32768 (a clipped sample); the meter only rises.
void FeedMeter(double* meter, const int16_t* samples, size_t count)
{
    if (!meter)
        return;
    int peak = 0;
    bool clipped = false;
    for (size_t i = 0; i < count; ++i) {
        // Widened to int because the magnitude of -32768 does not fit in 16 bits.
        const int s = samples[i];
        clipped |= s == -32768;
        peak = std::max(peak, std::abs(s));
    }
    const double level = clipped ? 1.01 : peak / 32767.0;
    if (level > *meter)
        *meter = level;
}

} // namespace

OPUSEncoder::OPUSEncoder(const WaveFormat& format)
    : m_channels(ChannelsOf(format))
{
    // Counted in bytes: 960 frames of two bytes make 1920 a channel, so 3840 for stereo.
    m_blockSize = uint64_t(m_channels) * 1920;
    // The factor 160 / 8000 is 20 ms of the coded byte rate: 16000 bytes per second give 320, plus
    // 20 makes 340.
    m_packetSize = uint64_t(format.avgBytesPerSec) * 160 / 8000 + 20;
    int error = 0;
    m_encoder = opus_encoder_create(48000, int(m_channels), OPUS_APPLICATION_AUDIO, &error);
    if (!m_encoder || error != OPUS_OK) {
        if (m_encoder)
            opus_encoder_destroy(m_encoder);
        m_encoder = nullptr;
        QS_WARNING_IN("OPUSEncoder")("Failed to create OPUS encoder");
        return;
    }
    // The format holds bytes per second and libopus takes bits: 16000 becomes 128000.
    opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(opus_int32(format.avgBytesPerSec * 8)));
    opus_int32 lookahead = 0;
    if (opus_encoder_ctl(m_encoder, OPUS_GET_LOOKAHEAD(&lookahead)) == OPUS_OK && lookahead > 0)
        m_lookahead = uint32_t(lookahead);
}

OPUSEncoder::~OPUSEncoder()
{
    if (m_encoder)
        opus_encoder_destroy(m_encoder);
}

uint64_t OPUSEncoder::Process(const void* input, uint64_t size, void* output, uint64_t capacity)
{
    if (!m_encoder || !input || !output)
        return 0;
    const auto* samples = static_cast<const int16_t*>(input);
    // The encoder check above must stay ahead of this division: with 0 channels no encoder exists,
    // so the divisor is never 0 here. Bytes that do not fill a whole frame are left out.
    const uint64_t frames = std::min<uint64_t>(size / 2 / m_channels, INT_MAX);
    FeedMeter(m_peakMeter, samples, size_t(frames * m_channels));
    const opus_int32 result = opus_encode(m_encoder, samples, int(frames), static_cast<unsigned char*>(output),
        opus_int32(std::min<uint64_t>(capacity, INT_MAX)));
    // A size is never negative: a libopus error gives 0 (no packet).
    return result > 0 ? uint64_t(result) : 0;
}

int OPUSEncoder::EncodeFloat(const float* input, int frames, uint8_t* output, int capacity)
{
    if (!m_encoder || !input || !output)
        return 0;
    return opus_encode_float(m_encoder, input, frames, output, capacity);
}

OPUSDecoder::OPUSDecoder(const WaveFormat& format)
    : m_channels(ChannelsOf(format))
{
    m_packetSize = uint64_t(m_channels) * 1920;
    int error = 0;
    m_decoder = opus_decoder_create(48000, int(m_channels), &error);
    if (!m_decoder || error != OPUS_OK) {
        if (m_decoder)
            opus_decoder_destroy(m_decoder);
        m_decoder = nullptr;
    }
}

OPUSDecoder::~OPUSDecoder()
{
    if (m_decoder)
        opus_decoder_destroy(m_decoder);
}

uint64_t OPUSDecoder::Process(const void* input, uint64_t size, void* output, uint64_t capacity)
{
    if (!m_decoder || !input || !output || size == 0 || size > INT_MAX)
        return 0;
    // Capacity in bytes becomes frames per channel: 3840 bytes of stereo hold 960.
    const int frames = int(std::min<uint64_t>(capacity / 2 / m_channels, INT_MAX));
    const int result = opus_decode(m_decoder, static_cast<const unsigned char*>(input), opus_int32(size),
        static_cast<opus_int16*>(output), frames, 0);
    if (result <= 0)
        return 0;
    FeedMeter(m_peakMeter, static_cast<const int16_t*>(output), size_t(result) * m_channels);
    return uint64_t(result);
}

namespace {

// The initialiser runs for its side effect of setting the hook; the bool only gives it a place to
// run during static initialisation.
const bool s_installed = [] {
    GetCodecHooks().CreateOpusCodec = [](const WaveFormat& format, bool encode) -> Codec* {
        if (encode)
            return new OPUSEncoder(format);
        return new OPUSDecoder(format);
    };
    return true;
}();

} // namespace
