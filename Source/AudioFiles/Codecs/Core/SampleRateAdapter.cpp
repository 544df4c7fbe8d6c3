/*
 * Joins a RateConverter and an optional inner codec into one Codec: encoding resamples before the
 * inner codec runs, decoding after it. Process picks one of four paths by direction and by whether
 * an inner codec exists, with m_buffer between the two stages. Each path passes the running
 * position to the converter, then advances it by the frames the converter was fed.
 */
#include "AudioFiles/Codecs/Core/SampleRateAdapter.h"

#include "AudioFiles/Wave/AudioFile.h"

#include <algorithm>

namespace {

constexpr uint64_t kPositionLimit = 0x7FFFFFFF;

int CodecRate(int rate)
{
    return rate > 0 ? rate : int(GetCurrentSampleRate());
}

} // namespace

// The stride is 2 for stereo input when encoding, 1 after an inner decoder, whose output is mono,
// and otherwise the clamped channel count.
SampleRateAdapter::SampleRateAdapter(Codec* inner, int codecRate, bool encode, int channels)
    : m_resampler(encode ? int(GetCurrentSampleRate()) : CodecRate(codecRate),
          encode ? CodecRate(codecRate) : int(GetCurrentSampleRate()),
          encode ? 2 : (inner ? 1 : std::clamp(channels, 1, 2)))
    , m_encode(encode)
    , m_codecRate(CodecRate(codecRate))
    , m_inner(inner)
    , m_channels(std::clamp(channels, 1, 2))
{
}

SampleRateAdapter::~SampleRateAdapter() = default;

void SampleRateAdapter::SetMeters(double* peak, void* second)
{
    if (m_inner)
        m_inner->SetMeters(peak, second);
}

void SampleRateAdapter::Reserve(uint64_t samples)
{
    if (samples <= m_capacity)
        return;
    // The old samples are not kept, as each use fills the buffer anew.
    m_buffer.reset(new int16_t[samples]);
    m_capacity = samples;
}

void SampleRateAdapter::Advance(uint64_t frames)
{
    m_position += frames;
    if (m_position > kPositionLimit)
        m_position = 0;
}

uint64_t SampleRateAdapter::Process(const void* input, uint64_t size, void* output, uint64_t capacity)
{
    if (!input || size == 0 || !m_resampler.IsValid())
        return 0;
    const int16_t* in = static_cast<const int16_t*>(input);
    const int64_t at = int64_t(m_position);
    if (m_encode) {
        if (!m_inner) {
            const uint64_t n = m_resampler.Convert(in, size, static_cast<int16_t*>(output), capacity, 1, at);
            Advance(size);
            return n;
        }
        Reserve(m_resampler.GetRoom(size));
        const uint64_t n = m_resampler.Convert(in, size, m_buffer.get(), m_capacity, 1, at);
        Advance(size);
        return m_inner->Process(m_buffer.get(), n, output, capacity);
    }
    int16_t* out = static_cast<int16_t*>(output);
    if (!m_inner) {
        const uint64_t n = m_resampler.Convert(in, size, out, capacity, m_channels, at);
        Advance(size);
        return n;
    }
    // Inner decoders that run here return the mono samples they wrote.
    Reserve(std::max<uint64_t>(size * 2, 1152 * 2));
    // Capped so that the converter cannot read past the buffer, which holds at least 2304 samples.
    const uint64_t decoded = std::min(m_inner->Process(input, size, m_buffer.get(), m_capacity), m_capacity);
    const uint64_t n = m_resampler.Convert(m_buffer.get(), decoded, out, capacity, m_channels, at);
    // Counts decoded samples, not the coded size.
    Advance(decoded);
    return n;
}
