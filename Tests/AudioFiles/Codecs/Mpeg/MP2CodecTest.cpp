// The Layer II encoder and decoder: frame lengths and headers, the bit-rate rule, the round
// trip of a sine, mono and broadcast-wave frames, clipping, and rejected input.
#include "AudioFiles/Codecs/Core/Codec.h"
#include "CodecTestSupport.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

using namespace CodecTest;

TEST(MP2Encoder, FrameLengthsAndHeadersFollowRateAndChannels)
{
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint32_t bits;
        int length;
        uint8_t byte2;
        uint8_t byte3;
        int table;
        int sblimit;
    } cases[] = {
        {2, 44100, 128000, 417, 0x80, 0x04, 1, 27},
        {2, 48000, 128000, 384, 0x84, 0x04, 1, 27},
        {2, 32000, 128000, 576, 0x88, 0x04, 1, 27},
        {2, 44100, 256000, 835, 0xC0, 0x04, 1, 30},
        {2, 48000, 256000, 768, 0xC4, 0x04, 1, 27},
        {2, 32000, 64000, 288, 0x48, 0x04, 0, 12},
        {2, 48000, 64000, 192, 0x44, 0x04, 0, 8},
        {1, 48000, 64000, 192, 0x44, 0xC4, 1, 27},
        {1, 44100, 128000, 417, 0x80, 0xC4, 1, 30},
        {1, 32000, 32000, 144, 0x18, 0xC4, 0, 12},
    };
    for (const auto& c : cases) {
        const WaveFormat format = MpegFormat(c.channels, c.rate, c.bits);
        MP2Encoder encoder(&format, 0);
        EXPECT_EQ(encoder.GetFrameLength(), c.length) << c.rate << " " << c.bits;
        EXPECT_EQ(encoder.GetPacketSize(), uint64_t(c.length));
        EXPECT_EQ(encoder.GetBlockSize(), uint64_t(c.channels) * 1152);
        EXPECT_EQ(encoder.GetTableNumber(), c.table) << c.rate << " " << c.bits;
        EXPECT_EQ(encoder.GetSblimit(), c.sblimit) << c.rate << " " << c.bits;
        EXPECT_EQ(encoder.GetBound(), c.channels == 2 ? c.sblimit : 0);
        const Samples pcm = Sine(1152, c.channels, c.rate, 1000.0, 0.5);
        std::vector<uint8_t> frame(4096, 0xEE);
        ASSERT_EQ(encoder.Process(pcm.data(), 0, frame.data(), frame.size()), uint64_t(c.length));
        EXPECT_EQ(frame[0], 0xFF);
        EXPECT_EQ(frame[1], 0xFD);
        EXPECT_EQ(frame[2], c.byte2) << c.rate << " " << c.bits;
        EXPECT_EQ(frame[3], c.byte3);
        EXPECT_EQ(frame[size_t(c.length)], 0xEE) << "wrote beyond the frame";
        EXPECT_EQ(MP2Decoder::ParseHeader(frame.data(), frame.size()), c.length);
    }
}

TEST(MP2Encoder, BitRateIndexRule)
{
    const struct {
        uint32_t bits;
        int index;
    } cases[] = {
        {0, 12}, {128000, 8}, {192000, 10}, {256000, 12}, {384000, 14}, {100000, 7}, {400000, 12},
        {320000, 13}, {330000, 12}, {32000, 1}, {1000, 1}, {48001, 2}, {224000, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MP2Encoder::BitRateIndexFor(c.bits), c.index) << c.bits;
    const WaveFormat format = MpegFormat(2, 44100, 100000);
    EXPECT_EQ(MP2Encoder(&format, 0).GetBitRateIndex(), 7);
    EXPECT_EQ(MP2Encoder(nullptr, 0).GetBitRateIndex(), 12);
    EXPECT_EQ(MP2Encoder(nullptr, 0).GetChannels(), 2);
}

TEST(MP2Encoder, AnalysisMatrixIsRoundedToNineDecimals)
{
    const double* m = MP2Encoder::GetAnalysisMatrix();
    EXPECT_EQ(m[0], 1.0);
    EXPECT_DOUBLE_EQ(m[1], 0.998795456);
    EXPECT_DOUBLE_EQ(m[15 * 32 + 1], 0.049067674);
    EXPECT_DOUBLE_EQ(m[1 * 32 + 16], -0.707106781);
    EXPECT_EQ(MP2Encoder::GetAnalysisMatrix(), m);
}

TEST(MP2Codec, SineRoundTripKeepsPolarityAndLevel)
{
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint32_t bits;
        double minSnr;
    } cases[] = {
        {2, 48000, 256000, 40.0},
        {2, 44100, 128000, 30.0},
        {1, 32000, 128000, 40.0},
        {2, 32000, 64000, 15.0},
    };
    for (const auto& c : cases) {
        const WaveFormat format = MpegFormat(c.channels, c.rate, c.bits);
        MP2Encoder encoder(&format, 0);
        const int frames = int(c.rate); // one second
        const Samples pcm = Sine(frames, c.channels, c.rate, 1000.0, 0.5, 500.0);
        const Bytes stream = Encode(encoder, pcm, c.channels);
        MP2Decoder decoder(&format);
        int count = 0;
        const Samples decoded = Decode(decoder, stream, c.channels, &count);
        ASSERT_EQ(size_t(count), (size_t(frames) - 480) / 1152);
        // After priming the decoded stream runs one frame behind the input.
        const long lag = -1;
        for (int ch = 0; ch < c.channels; ++ch) {
            const double snr = Snr(pcm, decoded, c.channels, ch, lag, 4000, size_t(frames) - 8000);
            EXPECT_GT(snr, c.minSnr) << c.rate << " " << c.bits << " channel " << ch;
            const double ratio = Rms(decoded, 4001, size_t(frames) - 8000, c.channels, ch)
                / Rms(pcm, 4000, size_t(frames) - 8000, c.channels, ch);
            EXPECT_NEAR(20.0 * std::log10(ratio), 0.0, 0.2) << c.rate << " channel " << ch;
            std::printf("SNR %u Hz %u kbit/s %d channel(s), channel %d: %.1f dB\n", c.rate, c.bits / 1000,
                c.channels, ch, snr);
        }
    }
}
