/*
 * Turns double frames into the form a sink writes and keeps gaps out of the written stream. Write
 * converts the samples for narrow sinks, lets WriteSilence fill up to the requested position, then
 * hands the frames to WriteNative. Both share m_endPosition, the frame where the next gap would
 * begin.
 */
#include "AudioFiles/Streams/AudioSink.h"
#include <algorithm>
#include <cmath>

namespace {
// Silence for gaps: 1024 frames of up to 8 channels, as doubles or as 16-bit samples.
constexpr uint64_t kSilenceFrames = 1024;
constexpr int kSilenceChannels = 8;
const double kSilence[kSilenceFrames * kSilenceChannels] = {};
} // namespace

AudioSink::~AudioSink() = default;

bool AudioSink::WriteSilence(int64_t position)
{
    // All-zero bytes are silence both as doubles and as 16-bit samples.
    const uint64_t samples = m_width > 2 ? sizeof(kSilence) / sizeof(double) : sizeof(kSilence) / 2;
    const uint64_t chunkLimit
        = std::clamp<uint64_t>(samples / uint64_t(std::max(m_channels, 1)), 1, kSilenceFrames);
    // A position at or before the end skips the loop, so overlapping writes get no silence. With
    // 16 channels of doubles a chunk is 8192 / 16 = 512 frames; a gap of 1300 frames then goes out
    // as 512, 512 and 276.
    while (m_endPosition < position) {
        uint64_t chunk = std::min<uint64_t>(chunkLimit, uint64_t(position - m_endPosition));
        if (WriteNative(kSilence, chunk, m_endPosition) != chunk)
            return false;
        m_endPosition += int64_t(chunk);
    }
    return true;
}

uint64_t AudioSink::Write(
    const double* data, uint64_t frames, int64_t position, int channels, int, int, void*)
{
    if (m_width > 2) {
        if (!WriteSilence(position))
            return 0;
        m_endPosition = position + int64_t(frames);
        return WriteNative(data, frames, position);
    }
    const uint64_t samples = frames * uint64_t(std::max(channels, 0));
    if (m_conversionSamples < samples) {
        m_conversion.reset();
        m_conversion.reset(new int16_t[samples]);
        m_conversionSamples = samples;
    }
    int16_t* out = m_conversion.get();
    for (uint64_t i = 0; i < samples; ++i)
        out[i] = int16_t(std::clamp(data[i] * 32767.0, -32768.0, 32767.0));
    if (!WriteSilence(position))
        return 0;
    m_endPosition = position + int64_t(frames);
    return WriteNative(out, frames, position);
}

int AudioSink::Finish() { return 0; }
