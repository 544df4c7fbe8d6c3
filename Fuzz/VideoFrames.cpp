// Feeds arbitrary bytes to the video decoding path as a media file read through callbacks: the
// first video stream is opened, the frames at a few times are decoded and scaled as the player
// does (a seek back, reading on, past the end), then up to 30 frames in a row as thumbnails.
#include "Platform/VideoDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class BytesInput : public MediaInput {
public:
    BytesInput(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(int64_t(size))
    {
    }
    int64_t Read(uint8_t* into, int64_t size) override
    {
        const int64_t n = std::min(size, m_size - m_at);
        if (n <= 0)
            return 0;
        std::memcpy(into, m_data + m_at, size_t(n));
        m_at += n;
        return n;
    }
    bool Seek(int64_t position) override
    {
        if (position < 0 || position > m_size)
            return false;
        m_at = position;
        return true;
    }
    int64_t GetSize() override { return m_size; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VideoDecoder decoder;
    if (!decoder.Open(std::make_unique<BytesInput>(data, size), "mp4"))
        return 0;
    const int duration = std::min(decoder.GetDurationMs(), 1 << 30);
    VideoFrame frame;
    for (int at : { duration / 2, 0, duration / 2 + 40, duration + 1000 }) {
        if (decoder.FrameAt(at, 10, frame, 32, 24) && frame.rgb.size() != size_t(32 * 24 * 3))
            __builtin_trap();
    }
    if (!decoder.SeekTo(0))
        return 0;
    for (int i = 0; i < 30 && decoder.ReadFrame(frame, 16, 12); ++i)
        if (frame.width != 16 || frame.rgb.size() != size_t(16 * 12 * 3))
            __builtin_trap();
    return 0;
}
