// Helpers of the codec tests: test signals, Layer II streams through our encoder and decoder,
// and the comparison of decoded audio with a reference.
#pragma once

#include "AudioFiles/Codecs/Mpeg/MP2Decoder.h"
#include "AudioFiles/Codecs/Mpeg/MP2Encoder.h"
#include "AudioFiles/Wave/WaveFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace CodecTest {

using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

inline WaveFormat MpegFormat(uint16_t channels, uint32_t rate, uint32_t bitsPerSecond)
{
    WaveFormat format;
    format.formatTag = 0x50;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.avgBytesPerSec = bitsPerSecond / 8;
    format.blockAlign = uint16_t(channels * 2);
    return format;
}

// frames of a sine of the frequency and peak amplitude (of 32767) on every channel, the right
// channel (when there is one) at a different frequency when asked.
inline Samples Sine(int frames, int channels, double rate, double frequency, double amplitude,
    double rightFrequency = 0.0)
{
    Samples s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double f = c == 1 && rightFrequency > 0.0 ? rightFrequency : frequency;
            s[size_t(i) * size_t(channels) + size_t(c)]
                = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * f * i / rate)));
        }
    return s;
}

// Encodes whole blocks of 1152 frames (the rest is dropped) after a priming block of the
// first 480 frames, as the encoder file does.
inline Bytes Encode(MP2Encoder& encoder, const Samples& pcm, int channels)
{
    Bytes out;
    const size_t frames = pcm.size() / size_t(channels);
    std::vector<uint8_t> frame(8192);
    Samples prime(size_t(1152) * size_t(channels), 0);
    std::copy(pcm.begin(), pcm.begin() + std::min<size_t>(480 * size_t(channels), pcm.size()),
        prime.begin() + 672 * channels);
    encoder.Process(prime.data(), prime.size() * 2, nullptr, 0);
    for (size_t at = 480; at + 1152 <= frames; at += 1152) {
        const uint64_t n = encoder.Process(pcm.data() + at * size_t(channels), 1152 * 2 * size_t(channels),
            frame.data(), frame.size());
        out.insert(out.end(), frame.begin(), frame.begin() + long(n));
    }
    return out;
}

// Decodes a stream frame by frame, stepping one byte past anything that is not a frame.
inline Samples Decode(MP2Decoder& decoder, const Bytes& stream, int outputChannels, int* frames = nullptr)
{
    Samples out;
    Samples block(size_t(1152) * size_t(outputChannels));
    int count = 0;
    for (size_t at = 0; at < stream.size();) {
        const uint64_t n = decoder.Process(stream.data() + at, stream.size() - at, block.data(), block.size());
        if (n == 0) {
            ++at;
            continue;
        }
        out.insert(out.end(), block.begin(), block.end());
        at += n;
        ++count;
    }
    if (frames)
        *frames = count;
    return out;
}

inline double Rms(const Samples& s, size_t from, size_t count, int channels, int channel)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        const double v = s[i * size_t(channels) + size_t(channel)];
        sum += v * v;
    }
    return std::sqrt(sum / double(count));
}

// Signal-to-noise ratio in dB of decoded against reference frames of one channel, decoded
// frame i matching reference frame i + lag, over count frames from reference frame from.
inline double Snr(const Samples& reference, const Samples& decoded, int channels, int channel, long lag,
    size_t from, size_t count)
{
    double signal = 0.0, noise = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        const double r = reference[i * size_t(channels) + size_t(channel)];
        const double d = decoded[size_t(long(i) - lag) * size_t(channels) + size_t(channel)];
        signal += r * r;
        noise += (r - d) * (r - d);
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

// The lag (decoded frame i = reference frame i + lag) within -limit..limit with the best match.
inline long BestLag(const Samples& reference, const Samples& decoded, int channels, size_t from, size_t count,
    long limit)
{
    long best = 0;
    double bestNoise = 1e300;
    for (long lag = -limit; lag <= limit; ++lag) {
        double noise = 0.0;
        for (size_t i = from; i < from + count; ++i) {
            const long j = long(i) - lag;
            if (j < 0 || size_t(j) * size_t(channels) >= decoded.size()) {
                noise = 1e300;
                break;
            }
            const double d = reference[i * size_t(channels)] - decoded[size_t(j) * size_t(channels)];
            noise += d * d;
        }
        if (noise < bestNoise) {
            bestNoise = noise;
            best = lag;
        }
    }
    return best;
}

} // namespace CodecTest
