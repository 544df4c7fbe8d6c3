// The codecs of the audio-file library through the sample-rate converter installed here:
// G.711 and the rate adapter between the current rate and the codec's own.
#include "AudioFiles/Codecs/Core/SampleRateAdapter.h"
#include "AudioFiles/Codecs/G711/CoreAudioCodec.h"
#include "SampleRateScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Interleaved frames with the tone on the first channel and silence on the second. A coder that
// averaged the two would bring the level down from 0.5 to 0.25.
std::vector<int16_t> StereoSine(int frames, double rate, double frequency, double amplitude)
{
    std::vector<int16_t> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        s[2 * size_t(i)] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        s[2 * size_t(i) + 1] = 0;
    }
    return s;
}

// Amplitude of the frequency in samples (stride apart) by correlation with sine and cosine.
double Amplitude(const int16_t* s, size_t count, int stride, double rate, double frequency)
{
    double a = 0.0, b = 0.0;
    for (size_t i = 0; i < count; ++i) {
        a += s[i * size_t(stride)] * std::sin(2.0 * M_PI * frequency * double(i) / rate);
        b += s[i * size_t(stride)] * std::cos(2.0 * M_PI * frequency * double(i) / rate);
    }
    // Combining both sums makes the result independent of phase, so the converters' delay does not
    // matter. It is exact over whole periods: 24000 frames at 48 kHz hold 250 periods of 500 Hz.
    return 2.0 * std::hypot(a, b) / double(count) / 32767.0;
}

} // namespace

TEST(CodecResampler, G711RoundTripAtTheSessionRate)
{
    SampleRateScope rate(48000);
    for (uint32_t id : {CoreAudioCodec::kALaw, CoreAudioCodec::kMuLaw}) {
        CoreAudioCodec encoder(id, true, 8000, 1);
        CoreAudioCodec decoder(id, false, 8000, 1);
        ASSERT_TRUE(encoder.HasConverter());
        ASSERT_TRUE(decoder.HasConverter());
        const int frames = 48000;
        const std::vector<int16_t> pcm = StereoSine(frames, 48000, 500.0, 0.5);
        // Room for 64 packets of 160 codes, each 20 ms at 8000 codes a second.
        std::vector<uint8_t> packets(160 * 64);
        std::vector<int16_t> decoded;
        std::vector<int16_t> block(2 * 4096);
        size_t coded = 0;
        // 20 ms blocks as the codec's block size says.
        const size_t step = encoder.GetBlockSize() / 4;
        ASSERT_EQ(step, 960u);
        for (size_t at = 0; at + step <= size_t(frames); at += step) {
            // The input size is in bytes, 960 frames of 4 bytes = 3840, while the capacity and the
            // result count packets. The decoder takes bytes again, hence n * 160, and returns
            // frames.
            const uint64_t n = encoder.Process(pcm.data() + 2 * at, step * 4, packets.data(), 64);
            coded += n * 160;
            const uint64_t out = decoder.Process(packets.data(), n * 160, block.data(), 4096);
            decoded.insert(decoded.end(), block.begin(), block.begin() + long(2 * out));
        }
        // 8000 codes a second, less what the converters still hold.
        EXPECT_GT(coded, 7500u);
        EXPECT_LE(coded, 8000u);
        ASSERT_GT(decoded.size(), size_t(2 * 40000));
        // Leaves out the first 0.1 s, where the converters start up. The 40000 frames asserted
        // above cover the 28800 needed here.
        const size_t from = 4800, count = 24000;
        const double level = Amplitude(decoded.data() + 2 * from, count, 2, 48000, 500.0);
        EXPECT_NEAR(level, 0.5, 0.02) << id;
        for (size_t i = 0; i < decoded.size(); i += 2)
            ASSERT_EQ(decoded[i], decoded[i + 1]) << "both outputs carry the coded channel";
    }
}

TEST(CodecResampler, AdapterConvertsBetweenTheRates)
{
    SampleRateScope rate(44100);
    SampleRateAdapter encoder(nullptr, 8000, true, 1);
    const std::vector<int16_t> pcm = StereoSine(44100, 44100, 300.0, 0.5);
    std::vector<int16_t> mono(16000);
    size_t produced = 0;
    // Ten blocks make one second. Each is appended after what was produced so far, and the room
    // passed on shrinks by the same amount.
    for (size_t at = 0; at < 44100; at += 4410)
        produced += encoder.Process(pcm.data() + 2 * at, 4410, mono.data() + produced, mono.size() - produced);
    EXPECT_GT(produced, 7800u);
    EXPECT_LE(produced, 8000u);
    // Frames 800 to 6799 lie within the 7800 expected above and past the start-up of the
    // converter.
    EXPECT_NEAR(Amplitude(mono.data() + 800, 6000, 1, 8000, 300.0), 0.5, 0.02);

    // Decoding takes frames of the adapter's channels, of which the first is heard on both.
    std::vector<int16_t> stereo(2 * produced);
    // The second channel is the first one inverted, so a decoder that mixed the two would give
    // silence in place of the tone.
    for (size_t i = 0; i < produced; ++i) {
        stereo[2 * i] = mono[i];
        stereo[2 * i + 1] = int16_t(-mono[i]);
    }
    SampleRateAdapter decoder(nullptr, 8000, false, 2);
    std::vector<int16_t> back(2 * 50000);
    const uint64_t n = decoder.Process(stereo.data(), produced, back.data(), 50000);
    EXPECT_GT(n, 40000u);
    // Skips 0.1 s at 44.1 kHz; the level must survive the way down to 8000 Hz and back.
    EXPECT_NEAR(Amplitude(back.data() + 2 * 4410, 30000, 2, 44100, 300.0), 0.5, 0.02);
    EXPECT_EQ(back[2 * 10000], back[2 * 10000 + 1]);
}
