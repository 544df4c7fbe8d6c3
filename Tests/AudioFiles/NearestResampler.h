// A nearest-sample converter in place of the effects library's sample-rate converter, installed
// in CodecHooks for a test, and a wait for the background tasks: what the codec import tests share.
#pragma once

#include "AudioFiles/Codecs/Core/Codec.h"
#include "AudioFiles/Streams/AudioSink.h"
#include "Foundation/Tasks/TaskManager.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

// A nearest-sample converter in place of the effects library's, enough to follow the frames
// through the decoder's conversion path.
class NearestResampler : public AudioSink {
public:
    NearestResampler(int in, int out, int stride, int bits = 16)
        : AudioSink(bits == 24 ? 3 : 2)
        , m_inRate(in)
        , m_outRate(out)
        , m_stride(stride)
    {
    }
    uint64_t WriteNative(const void* data, uint64_t frames, int64_t) override
    {
        const auto* in = static_cast<const uint8_t*>(data);
        const size_t width = size_t(m_width);
        const int64_t end = (m_in + int64_t(frames)) * m_outRate / m_inRate;
        for (; m_out < end; ++m_out) {
            const int64_t j = std::clamp<int64_t>(m_out * m_inRate / m_outRate - m_in, 0, int64_t(frames) - 1);
            if (m_buffer && m_out - m_base < m_capacity)
                for (int c = 0; c < m_outChannels; ++c)
                    std::memcpy(m_buffer + ((m_out - m_base) * m_outChannels + c) * int64_t(width),
                        in + j * m_stride * int64_t(width), width);
        }
        m_in += int64_t(frames);
        return frames;
    }
    int64_t m_inRate, m_outRate, m_stride, m_in = 0, m_out = 0, m_base = 0, m_capacity = 0;
    uint8_t* m_buffer = nullptr;
    int m_outChannels = 1;
};

struct NearestResamplerScope {
    NearestResamplerScope()
    {
        CodecHooks& hooks = GetCodecHooks();
        hooks.CreateResampler = [](int in, int out, int stride, int bits) -> AudioSink* {
            return new NearestResampler(in, out, stride, bits);
        };
        hooks.SetResamplerOutput = [](AudioSink* sink, void* buffer, int64_t capacity, int channels) {
            auto* r = static_cast<NearestResampler*>(sink);
            r->m_buffer = static_cast<uint8_t*>(buffer);
            r->m_capacity = capacity;
            r->m_outChannels = channels;
            r->m_base = r->m_out;
        };
        hooks.GetResamplerOutputPosition = [](AudioSink* sink) { return static_cast<NearestResampler*>(sink)->m_out; };
    }
    ~NearestResamplerScope() { GetCodecHooks() = saved; }
    CodecHooks saved = GetCodecHooks();
};


// Waits until the background task worker has run every queued task.
inline void WaitForTasks()
{
    for (int i = 0; i < 4000 && !TaskManager::Get()->IsEmpty(); ++i)
        wxMilliSleep(5);
    ASSERT_TRUE(TaskManager::Get()->IsEmpty());
}
