// Layer II streams against ffmpeg: what our encoder writes decodes in ffmpeg without errors and
// with our frame lengths and bit rates, and what ffmpeg and libtwolame write (every mode, with
// and without CRC) decodes in our decoder as in ffmpeg's.
#include "CodecTestSupport.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace CodecTest;

namespace {

// Runs Layer II audio both ways between our codec and ffmpeg, with the command-line tools passing
// streams through files in a TempDir. One test encodes a chirp per format, has ffprobe read the
// headers, then decodes the stream with ffmpeg and with MP2Decoder. The other lets ffmpeg make the
// streams and decodes them the same two ways. Both turn ffmpeg's raw output into samples and bound
// the largest difference between the decodings at 2 steps of 16 bits. Without the tools the tests
// skip instead of failing.
Bytes ReadBytes(const std::string& path)
{
    return WavTest::ReadFile(path);
}

// Joins little-endian byte pairs, the s16le layout asked of ffmpeg: 0x34, 0x12 becomes 0x1234, and
// 0xFF, 0xFF becomes -1 through the int16_t cast. An odd last byte is dropped by the division.
Samples AsSamples(const WavTest::Bytes& raw)
{
    Samples s(raw.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(raw[2 * i] | raw[2 * i + 1] << 8);
    return s;
}

// A chirp, so that the alignment of two decodings is unambiguous.
Samples Chirp(int frames, int channels, double rate)
{
    Samples s(size_t(frames) * size_t(channels));
    // The phase term 1500 t² makes the pitch climb by 3,000 Hz a second, so one second of channel
    // 0 runs from 200 to 3,200 Hz. Channel 1 starts at 400 Hz and is inverted, so swapped channels
    // would show up as well.
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * size_t(channels) + size_t(c)] = int16_t(std::lround(
                12000.0 * std::sin(2.0 * M_PI * (200.0 * (c + 1) * t + 1500.0 * t * t)) * (c == 1 ? -1.0 : 1.0)));
    }
    return s;
}

} // namespace

TEST(MP2Interop, FfmpegDecodesOurStreams)
{
    if (!WavTest::HaveTool("ffmpeg") || !WavTest::HaveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    // Bits are per second for the whole stream, as ffprobe reports them.
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint32_t bits;
    } cases[] = {
        {2, 48000, 256000}, {1, 48000, 128000}, {2, 44100, 128000}, {1, 44100, 64000}, {2, 32000, 192000},
        {1, 32000, 32000},
    };
    for (const auto& c : cases) {
        const WaveFormat format = MpegFormat(c.channels, c.rate, c.bits);
        MP2Encoder encoder(&format, 0);
        // As many frames as the rate, so one second of sound in each case.
        const Samples pcm = Chirp(int(c.rate), c.channels, c.rate);
        const Bytes stream = Encode(encoder, pcm, c.channels);
        const std::string path = dir.File("ours.mp2");
        WavTest::WriteFile(path, stream);
        const int length = encoder.GetFrameLength();
        // The stream has to end on a frame boundary; a partial last frame would leave a remainder
        // here.
        ASSERT_EQ(stream.size() % size_t(length), 0u);

        // The nw=1 output is plain key=value lines, which the substring searches below rely on;
        // 2>&1 puts ffprobe's own errors into the failure message.
        const std::string probe = WavTest::RunCommand("ffprobe -v error -show_entries stream=sample_rate,channels,"
                                                      "bit_rate,codec_name -of default=nw=1 '" + path + "' 2>&1");
        EXPECT_NE(probe.find("codec_name=mp2"), std::string::npos) << probe;
        EXPECT_NE(probe.find("sample_rate=" + std::to_string(c.rate)), std::string::npos) << probe;
        EXPECT_NE(probe.find("channels=" + std::to_string(c.channels)), std::string::npos) << probe;
        EXPECT_NE(probe.find("bit_rate=" + std::to_string(c.bits)), std::string::npos) << probe;

        // With -v error ffmpeg prints nothing for a stream it decodes without complaint, so an
        // empty string is the pass.
        const std::string errors = WavTest::RunCommand(
            "ffmpeg -nostdin -v error -i '" + path + "' -f s16le -y '" + dir.File("ffmpeg.raw") + "' 2>&1");
        EXPECT_EQ(errors, "") << c.rate << " " << c.channels;
        const Samples theirs = AsSamples(ReadBytes(dir.File("ffmpeg.raw")));
        MP2Decoder decoder(&format);
        const Samples ours = Decode(decoder, stream, c.channels);
        // Stops the test on unequal lengths, because the loop below indexes both vectors by the
        // size of one.
        ASSERT_EQ(theirs.size(), ours.size()) << c.rate << " " << c.channels;
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        EXPECT_LE(worst, 2) << c.rate << " " << c.channels;
    }
}

TEST(MP2Interop, OurDecoderMatchesFfmpegOnItsStreams)
{
    if (!WavTest::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string encoders = WavTest::RunCommand("ffmpeg -hide_banner -encoders 2>/dev/null");
    // libtwolame is an optional part of an ffmpeg build; without it the cases marked twolame are
    // passed over and the others still run.
    const bool twolame = encoders.find("libtwolame") != std::string::npos;
    TempDir dir;
    const struct {
        const char* what;
        int channels;
        int rate;
        const char* options;
        bool twolame;
    } cases[] = {
        {"stereo 48 kHz", 2, 48000, "-c:a mp2 -b:a 256k", false},
        {"stereo 44.1 kHz", 2, 44100, "-c:a mp2 -b:a 128k", false},
        {"stereo 32 kHz low rate", 2, 32000, "-c:a mp2 -b:a 64k", false},
        {"mono 44.1 kHz", 1, 44100, "-c:a mp2 -b:a 96k", false},
        {"mono 48 kHz low rate", 1, 48000, "-c:a mp2 -b:a 48k", false},
        {"joint stereo", 2, 44100, "-c:a libtwolame -b:a 128k -mode joint_stereo", true},
        {"joint stereo low rate", 2, 48000, "-c:a libtwolame -b:a 64k -mode joint_stereo", true},
        {"dual channel", 2, 48000, "-c:a libtwolame -b:a 192k -mode dual_channel", true},
        {"stereo with CRC", 2, 32000, "-c:a libtwolame -b:a 160k -mode stereo -error_protection 1", true},
        {"mono with CRC", 1, 48000, "-c:a libtwolame -b:a 80k -mode mono -error_protection 1", true},
    };
    for (const auto& c : cases) {
        if (c.twolame && !twolame)
            continue;
        const std::string path = dir.File("theirs.mp2");
        // In aevalsrc the bar separates one expression per channel; the double quotes keep the
        // shell from taking it as a pipe.
        const std::string source = c.channels == 1
            ? "-f lavfi -i \"aevalsrc=0.4*sin(2*PI*(300*t+2000*t*t))\""
            : "-f lavfi -i \"aevalsrc=0.4*sin(2*PI*(300*t+2000*t*t))|0.3*sin(2*PI*(700*t))\"";
        const std::string made = WavTest::RunCommand("ffmpeg -nostdin -v error -y " + source + " -t 1.5 -ar "
            + std::to_string(c.rate) + " -ac " + std::to_string(c.channels) + " " + c.options + " -f mp2 '" + path
            + "' 2>&1");
        ASSERT_EQ(made, "") << c.what;
        WavTest::RunCommand(
            "ffmpeg -nostdin -v error -i '" + path + "' -f s16le -y '" + dir.File("ref.raw") + "' 2>&1");
        const Samples theirs = AsSamples(ReadBytes(dir.File("ref.raw")));
        const Bytes stream = ReadBytes(path);
        // The bit rate is given as 0, so the format tells the decoder nothing about it.
        const WaveFormat format = MpegFormat(uint16_t(c.channels), uint32_t(c.rate), 0);
        MP2Decoder decoder(&format);
        int frames = 0;
        const Samples ours = Decode(decoder, stream, c.channels, &frames);
        ASSERT_GT(frames, 10) << c.what;
        // ffmpeg's reader may pass over a first frame whose header differs from the next
        // ones (the mode extension of joint stereo); its decoding then starts a frame later.
        const size_t block = size_t(1152) * size_t(c.channels);
        // Also guards the unsigned subtraction below, which would wrap if ours were the shorter.
        ASSERT_GE(ours.size(), theirs.size()) << c.what;
        const size_t skipped = ours.size() - theirs.size();
        ASSERT_LE(skipped, block) << c.what;
        // After a skipped frame ffmpeg starts with an empty filter history where ours already
        // holds the previous frame, so one more block is left out. In stereo with 2,304 samples
        // skipped, the comparison begins at theirs[2304] against ours[4608].
        const size_t settled = skipped ? block : 0;
        int worst = 0;
        for (size_t i = settled; i < theirs.size(); ++i)
            worst = std::max(worst, std::abs(ours[i + skipped] - theirs[i]));
        EXPECT_LE(worst, 2) << c.what;
    }
}
