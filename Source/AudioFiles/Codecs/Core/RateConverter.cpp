/*
 * Carries the first sample of each stride from one rate to the other, through a sink made by the
 * codec hooks when the rates differ and by plain copying when they agree. Unless all three
 * resampler hooks are set there is no sink, and unequal rates yield 0 frames. A caller sizes its
 * output with GetRoom, then calls Convert, which lends that output to the sink for one push.
 */
#include "AudioFiles/Codecs/Core/RateConverter.h"

#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Streams/AudioSink.h"

#include <algorithm>
#include <cstring>

RateConverter::RateConverter(int inRate, int outRate, int stride, int width)
    : m_inRate(std::max(inRate, 1))
    , m_outRate(std::max(outRate, 1))
    , m_stride(std::max(stride, 1))
    , m_width(width == 3 ? 3 : 2)
{
    const CodecHooks& hooks = GetCodecHooks();
    if (m_inRate != m_outRate && hooks.CreateResampler && hooks.SetResamplerOutput
        && hooks.GetResamplerOutputPosition)
        m_sink.reset(hooks.CreateResampler(m_inRate, m_outRate, m_stride, m_width * 8));
}

RateConverter::~RateConverter() = default;

uint64_t RateConverter::GetRoom(uint64_t frames) const
{
    // Scales the fixed reserve with upsampling: 22050 to 44100 gives 3, so 1000 frames reserve
    // 2000 + 6144 = 8144.
    const uint64_t ratio = uint64_t(m_outRate / m_inRate) + 1;
    return frames * uint64_t(m_outRate) / uint64_t(m_inRate) + 2048 * ratio;
}

uint64_t RateConverter::Convert(const void* in, uint64_t frames, void* out, uint64_t capacity, int outChannels,
    int64_t position)
{
    if (frames == 0 || capacity == 0 || !out)
        return 0;
    if (m_inRate == m_outRate) {
        const uint64_t n = std::min(frames, capacity);
        const auto* from = static_cast<const uint8_t*>(in);
        auto* to = static_cast<uint8_t*>(out);
        const size_t width = size_t(m_width);
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* s = from + i * uint64_t(m_stride) * width;
            for (int c = 0; c < outChannels; ++c)
                std::memcpy(to + (i * uint64_t(outChannels) + uint64_t(c)) * width, s, width);
        }
        return n;
    }
    if (!m_sink)
        return 0;
    const CodecHooks& hooks = GetCodecHooks();
    hooks.SetResamplerOutput(m_sink.get(), out, int64_t(capacity), outChannels);
    // Read after the output is set, so that only the difference made by this push counts.
    const int64_t before = hooks.GetResamplerOutputPosition(m_sink.get());
    m_sink->WriteNative(in, frames, position);
    const int64_t produced = hooks.GetResamplerOutputPosition(m_sink.get()) - before;
    // Detaches the caller's buffer, which may be gone by the next push.
    hooks.SetResamplerOutput(m_sink.get(), nullptr, 0, outChannels);
    return std::min<uint64_t>(uint64_t(std::max<int64_t>(produced, 0)), capacity);
}
