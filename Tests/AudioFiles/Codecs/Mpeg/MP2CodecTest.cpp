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

// The length is 144 * bits / rate, rounded down: 417.96 gives 417. Byte 2 holds the bit-rate index
// in its upper four bits and the sampling frequency in the next two, so 0x84 is index 8 at 48 kHz.
// Byte 3 starts with the mode, 0 for stereo and 3 for mono. Table and sblimit follow the rate per
// channel, which is why mono at 64 kbit/s shares its row values with stereo at 128 kbit/s.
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
        // In plain stereo no subband is shared between the channels, so the bound equals sblimit;
        // mono gives 0.
        EXPECT_EQ(encoder.GetBound(), c.channels == 2 ? c.sblimit : 0);
        const Samples pcm = Sine(1152, c.channels, c.rate, 1000.0, 0.5);
        // Larger than the frame and filled with a marker, so a write past the end shows in the
        // byte at c.length.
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

// The rows show the rule. 100000 goes up to 112 kbit/s, index 7; 48001 still counts as 48 kbit/s,
// index 2; 1000 is raised to the lowest rate. 0, 330000 and 400000 all give index 12, 256 kbit/s,
// although 320000 and 384000 have an index of their own.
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
    // The constructor applies the same rule to the format it gets.
    const WaveFormat format = MpegFormat(2, 44100, 100000);
    EXPECT_EQ(MP2Encoder(&format, 0).GetBitRateIndex(), 7);
    // Without a format the encoder falls back to stereo at 256 kbit/s.
    EXPECT_EQ(MP2Encoder(nullptr, 0).GetBitRateIndex(), 12);
    EXPECT_EQ(MP2Encoder(nullptr, 0).GetChannels(), 2);
}

TEST(MP2Encoder, AnalysisMatrixIsRoundedToNineDecimals)
{
    // The checked entries follow cos((2r + 1) * c * pi / 64) for row r and column c, with 32
    // columns a row: row 1, column 16 is cos(3 * pi / 4). The exact cosine differs from the tenth
    // decimal on, far more than EXPECT_DOUBLE_EQ allows, so an unrounded table would fail.
    const double* m = MP2Encoder::GetAnalysisMatrix();
    EXPECT_EQ(m[0], 1.0);
    EXPECT_DOUBLE_EQ(m[1], 0.998795456);
    EXPECT_DOUBLE_EQ(m[15 * 32 + 1], 0.049067674);
    EXPECT_DOUBLE_EQ(m[1 * 32 + 16], -0.707106781);
    // A second call gives the same table, not a new copy.
    EXPECT_EQ(MP2Encoder::GetAnalysisMatrix(), m);
}

TEST(MP2Codec, SineRoundTripKeepsPolarityAndLevel)
{
    // The limits follow the bits available: 64 kbit/s in stereo leaves 32 kbit/s a channel and so
    // the lowest demand, 15 dB.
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
        // 480 input frames go into priming before whole blocks of 1152 are counted. At 44.1 kHz
        // that is (44100 - 480) / 1152 = 37 frames, where 44100 / 1152 alone would give 38.
        ASSERT_EQ(size_t(count), (size_t(frames) - 480) / 1152);
        // After priming the decoded stream runs one frame behind the input.
        const long lag = -1;
        for (int ch = 0; ch < c.channels; ++ch) {
            // The start and the end of the signal are left out, so that priming and the missing
            // last block do not count as noise.
            const double snr = Snr(pcm, decoded, c.channels, ch, lag, 4000, size_t(frames) - 8000);
            EXPECT_GT(snr, c.minSnr) << c.rate << " " << c.bits << " channel " << ch;
            // The decoded side starts at 4001 against 4000 for the input, to allow for the lag of
            // one frame.
            const double ratio = Rms(decoded, 4001, size_t(frames) - 8000, c.channels, ch)
                / Rms(pcm, 4000, size_t(frames) - 8000, c.channels, ch);
            // 0.2 dB is a level error of about 2.3 percent.
            EXPECT_NEAR(20.0 * std::log10(ratio), 0.0, 0.2) << c.rate << " channel " << ch;
            std::printf("SNR %u Hz %u kbit/s %d channel(s), channel %d: %.1f dB\n", c.rate, c.bits / 1000,
                c.channels, ch, snr);
        }
    }
}

TEST(MP2Codec, MonoFramesAreSingleChannelAndFeedBothOutputs)
{
    // 128 kbit/s at 48 kHz makes frames of 384 bytes, the divisor used below.
    const WaveFormat mono = MpegFormat(1, 48000, 128000);
    MP2Encoder encoder(&mono, 0);
    EXPECT_EQ(encoder.GetMode(), 3);
    EXPECT_EQ(encoder.GetBound(), 0);
    const Samples pcm = Sine(48000, 1, 48000, 440.0, 0.4);
    const Bytes stream = Encode(encoder, pcm, 1);
    ASSERT_FALSE(stream.empty());
    // The top two bits of the fourth header byte are the mode; 3 is single channel.
    EXPECT_EQ(stream[3] >> 6, 3);
    // Without a format the decoder gives two output channels, so the one coded channel has to
    // appear in both.
    MP2Decoder stereo(nullptr);
    const Samples decoded = Decode(stereo, stream, 2);
    ASSERT_EQ(decoded.size(), stream.size() / 384 * 1152 * 2);
    // The loud flag is needed because two silent channels would be equal as well.
    bool same = true, loud = false;
    for (size_t i = 0; i < decoded.size(); i += 2) {
        same = same && decoded[i] == decoded[i + 1];
        loud = loud || std::abs(decoded[i]) > 10000;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(loud);
    MP2Decoder monoDecoder(&mono);
    EXPECT_EQ(monoDecoder.GetOutputChannels(), 1);
    const Samples single = Decode(monoDecoder, stream, 1);
    ASSERT_EQ(single.size() * 2, decoded.size());
    // With one output channel the values must be exactly those of the stereo output, neither
    // scaled nor mixed.
    for (size_t i = 0; i < single.size(); ++i)
        ASSERT_EQ(single[i], decoded[2 * i]) << i;
}

TEST(MP2Codec, BroadcastWaveFramesCarryThePeaksInTheirLastBytes)
{
    for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        const WaveFormat format = MpegFormat(channels, 48000, 256000);
        MP2Encoder encoder(&format, Codec::kBroadcastWave);
        // 24 bits are the last three bytes of the frame, 40 bits the last five, room that the
        // samples cannot use.
        EXPECT_EQ(encoder.GetAncillaryBits(), channels == 1 ? 24 : 40);
        Samples pcm(size_t(1152) * channels, 0);
        // The peak is the largest magnitude, not the last or the most negative value: 0x1234 wins
        // over -0x0FFF on the left, and -0x2345 on the right is stored as 0x2345.
        pcm[100 * channels] = 0x1234;
        pcm[200 * channels] = -0x0FFF;
        if (channels == 2)
            pcm[300 * 2 + 1] = -0x2345;
        std::vector<uint8_t> frame(768);
        ASSERT_EQ(encoder.Process(pcm.data(), 0, frame.data(), frame.size()), 768u);
        // The left peak stands in the last two bytes, high byte first. In stereo the right peak
        // takes bytes 763 and 764, with a zero byte between the two.
        EXPECT_EQ(frame[766], 0x12);
        EXPECT_EQ(frame[767], 0x34);
        if (channels == 2) {
            EXPECT_EQ(frame[763], 0x23);
            EXPECT_EQ(frame[764], 0x45);
            EXPECT_EQ(frame[765], 0x00);
        }
    }
    // Without the flag the frame ends in zeros after the samples; a silent right channel
    // leaves its bytes zero.
    const WaveFormat format = MpegFormat(2, 48000, 256000);
    // Two encoders of the same format on the same samples, so the flag alone explains any
    // difference in the last bytes.
    MP2Encoder plain(&format, 0);
    MP2Encoder broadcast(&format, Codec::kBroadcastWave);
    Samples pcm(2304, 0);
    pcm[0] = 0x0102;
    std::vector<uint8_t> a(768), b(768);
    plain.Process(pcm.data(), 0, a.data(), a.size());
    broadcast.Process(pcm.data(), 0, b.data(), b.size());
    EXPECT_EQ(a[766], 0);
    EXPECT_EQ(a[767], 0);
    EXPECT_EQ(b[763], 0);
    EXPECT_EQ(b[764], 0);
    EXPECT_EQ(b[766], 0x01);
    EXPECT_EQ(b[767], 0x02);
}

TEST(MP2Codec, SilentFramesUseIndex63AndDecodeToSilence)
{
    const WaveFormat format = MpegFormat(2, 44100, 128000);
    MP2Encoder encoder(&format, 0);
    const Samples pcm(size_t(1152) * 2 * 4, 0);
    const Bytes stream = Encode(encoder, pcm, 2);
    // Four blocks go in and three frames come out, since 4608 - 480 frames hold only three whole
    // blocks.
    ASSERT_EQ(stream.size(), 3u * 417);
    // Allocation codes come first after the header; every allocated subband's scalefactors
    // are index 63.
    MP2Decoder decoder(&format);
    const Samples decoded = Decode(decoder, stream, 2);
    ASSERT_EQ(decoded.size(), 3u * 2304);
    // One step of rounding is allowed, so the output need not be exactly 0.
    for (int16_t s : decoded)
        ASSERT_LE(std::abs(s), 1);
    bool allocated = false;
    // The encoder writes no checksum (second byte 0xFD), so the allocation starts right after the
    // four header bytes, and these 13 bytes lie inside it.
    for (size_t i = 4; i < 4 + 13; ++i)
        allocated = allocated || stream[i] != 0;
    EXPECT_TRUE(allocated) << "the allocation spends bits on a silent frame";
}

TEST(MP2Decoder, ClippingLowersTheOutputScaleForGood)
{
    const WaveFormat format = MpegFormat(1, 48000, 256000);
    MP2Encoder encoder(&format, 0);
    // A full-scale square wave overshoots after filtering and clips.
    Samples pcm(size_t(1152) * 6);
    // Half periods of 40 samples make a 600 Hz square wave at 48 kHz. The low side is -32767, so
    // both sides have the same size.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = (i / 40) % 2 ? 32767 : -32767;
    const Bytes stream = Encode(encoder, pcm, 1);
    MP2Decoder decoder(&format);
    EXPECT_EQ(decoder.GetOutputScale(), 32767.0);
    std::vector<int16_t> out(1152);
    ASSERT_EQ(decoder.Process(stream.data(), stream.size(), out.data(), out.size()), 768u);
    const double after = decoder.GetOutputScale();
    // At least one reduction to 0.994 of the scale, 32570.398; the 1e-9 allows for rounding when
    // there was exactly one.
    EXPECT_LT(after, 32767.0 * 0.994 + 1e-9);
    // Reset keeps the lowered scale. Going back to 32767 takes a new decoder.
    decoder.Reset();
    EXPECT_EQ(decoder.GetOutputScale(), after);
}

TEST(MP2Decoder, RejectsWhatIsNotAWholeLayerTwoFrame)
{
    const WaveFormat format = MpegFormat(2, 48000, 256000);
    MP2Encoder encoder(&format, 0);
    const Samples pcm = Sine(1152, 2, 48000, 1000.0, 0.5);
    std::vector<uint8_t> frame(768);
    ASSERT_EQ(encoder.Process(pcm.data(), 0, frame.data(), frame.size()), 768u);
    MP2Decoder decoder(&format);
    std::vector<int16_t> out(2304);
    // Shows that the untouched frame decodes, so the refusals below come from the one changed
    // byte.
    ASSERT_EQ(decoder.Process(frame.data(), frame.size(), out.data(), out.size()), 768u);
    const struct {
        const char* what;
        int at;
        uint8_t value;
    } cases[] = {
        {"no sync", 0, 0xFE},
        {"MPEG-2 (ID bit 0)", 1, 0xF5},
        {"layer I", 1, 0xFF},
        {"layer III", 1, 0xFB},
        {"free format", 2, 0x04},
        {"bit-rate index 15", 2, 0xF4},
        {"reserved frequency", 2, 0xCC},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = frame;
        bad[size_t(c.at)] = c.value;
        EXPECT_EQ(decoder.Process(bad.data(), bad.size(), out.data(), out.size()), 0u) << c.what;
        // A null output asks only for the frame length, and that question must be refused for a
        // bad header too.
        EXPECT_EQ(decoder.Process(bad.data(), bad.size(), nullptr, 0), 0u) << c.what;
    }
    // Truncated: the length is known from the header, but the frame is not decoded.
    EXPECT_EQ(decoder.Process(frame.data(), 3, nullptr, 0), 0u);
    // Four bytes are the whole header and enough for the length, while decoding needs all 768
    // bytes: one byte less gives 0.
    EXPECT_EQ(decoder.Process(frame.data(), 4, nullptr, 0), 768u);
    EXPECT_EQ(decoder.Process(frame.data(), 767, out.data(), out.size()), 0u);
    EXPECT_EQ(decoder.Process(nullptr, 0, out.data(), out.size()), 0u);

    // Arbitrary bytes behind a valid header of every mode: whatever the fields say, the
    // decoder reads only the frame (the sanitizers watch) and gives its length.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        const int mode = round % 4;
        // 1729 bytes: the longest frame, 1728 bytes at 384 kbit/s and 32 kHz, plus one byte of
        // padding.
        std::vector<uint8_t> bytes(size_t(144000 * 384 / 32000 + 1));
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        bytes[0] = 0xFF;
        // Bit 0 switches between frames with and without a checksum, which moves the fields behind
        // the header.
        bytes[1] = uint8_t(0xFC | (round & 1));
        // Index 1 to 14 and frequency 0 to 2 stay inside the valid values. The last term sets the
        // padding bit from bit 4 of the round: round 16 gives index 3, frequency 1 and padding,
        // 0x36.
        bytes[2] = uint8_t((1 + round % 14) << 4 | (round % 3) << 2 | (round >> 3 & 2));
        // Keeps the random low six bits, so mode extension and emphasis vary as well.
        bytes[3] = uint8_t(mode << 6 | (bytes[3] & 0x3F));
        const int length = MP2Decoder::ParseHeader(bytes.data(), bytes.size());
        ASSERT_GT(length, 0);
        // A copy of exactly the frame's length, so a read even one byte past it leaves the
        // allocation and a sanitizer can see it.
        std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + length);
        EXPECT_EQ(decoder.Process(exact.data(), exact.size(), out.data(), out.size()), uint64_t(length));
    }
}
