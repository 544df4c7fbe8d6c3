// Files we write as other tools read them, and files other tools write as we read them. Skipped
// when sox or ffprobe is not installed.
#include "AudioFiles/Wave/AudioFile.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace WavTest;

namespace {

// Single quotes make the shell take the path literally, spaces and dollar signs included. Nothing
// here escapes the path, so it must not itself contain a single quote.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// One file to write: width is in bytes per sample, flags go to the AudioFile constructor, and
// codec is the name ffprobe must report. With recording set, the file is opened with a frame count
// of 0 instead of the real one, so the length is known only after writing.
struct Written {
    uint32_t width, channels;
    uint16_t flags;
    bool recording;
    const char* codec;
};

// A recognisable pattern in the file's own format.
Bytes Pattern(uint32_t width, uint32_t channels, uint64_t frames)
{
    Bytes b(frames * width * channels);
    // The product alone repeats every 256 bytes; the shifted index makes the repeats differ, so a
    // misplaced block shows up. Byte 0 is 0, while byte 256 is 0 ^ 2 = 2.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t((i * 37) ^ (i >> 7));
    // Byte 3 of a little-endian float holds the sign and the top seven exponent bits. Keeping the
    // sign and forcing 0x3C gives magnitudes from 2^-7 to just under 2^-5, so there is no NaN,
    // infinity or clipping on the way through sox.
    if (width == 4)
        for (size_t i = 3; i < b.size(); i += 4)
            b[i] = (b[i] & 0x80) | 0x3C; // finite floats of modest size
    return b;
}

} // namespace

// Either tool is enough to run the test: each checks the files on its own, and the skip needs both
// to be absent.
TEST(AudioFileTools, SoxAndFfprobeAcceptWhatWeWrite)
{
    const bool sox = HaveTool("sox"), ffprobe = HaveTool("ffprobe");
    if (!sox && !ffprobe)
        GTEST_SKIP() << "neither sox nor ffprobe is installed";
    RateScope rate(48000);
    TempDir dir;
    const Written cases[] = {
        { 2, 2, 0, false, "pcm_s16le" },
        { 2, 1, 0, true, "pcm_s16le" },
        { 3, 2, 0, true, "pcm_s24le" },
        { 3, 1, AudioFile::kBextChunk, false, "pcm_s24le" },
        { 4, 2, 0, true, "pcm_f32le" },
        { 4, 1, AudioFile::kBextChunk | AudioFile::kCartChunk | AudioFile::kScotChunk, true, "pcm_f32le" },
    };
    // An odd count on purpose: 24-bit mono gives 4801 * 3 = 14403 data bytes, an odd chunk size,
    // which RIFF follows with a pad byte.
    const uint64_t frames = 4801;
    for (const Written& c : cases) {
        const std::string path = dir.File("out.wav");
        const Bytes native = Pattern(c.width, c.channels, frames);
        {
            // The inner scope destroys the AudioFile before an outside tool opens the path.
            AudioFile file(
                UString(path.c_str()), c.recording ? 0 : frames, false, c.channels, 48000, c.width, c.flags);
            ASSERT_EQ(file.Write(native.data(), frames, 0), frames);
            file.EndWrite(UString());
        }
        const std::string label = std::to_string(c.width * 8) + "-bit x" + std::to_string(c.channels)
            + (c.recording ? " recording" : "") + (c.flags ? " with broadcast chunks" : "");
        if (sox) {
            const std::string info = RunCommand("sox --i " + Quote(path) + " 2>&1");
            EXPECT_NE(info.find("Channels       : " + std::to_string(c.channels)), std::string::npos)
                << label << info;
            EXPECT_NE(info.find("Sample Rate    : 48000"), std::string::npos) << label << info;
            // The leading "= " anchors the number, so that a count such as 14801 cannot match
            // 4801.
            EXPECT_NE(info.find("= " + std::to_string(frames) + " samples"), std::string::npos)
                << label << info;
            // The samples sox reads are the ones we wrote: the same bytes for integers; floats
            // pass through sox's 32-bit integer samples and come back within 2^-23.
            const Bytes raw = ReadFileOf("sox -V1 " + Quote(path) + " -t raw - 2>/dev/null");
            // Must stop on a mismatch, because the float loop below indexes native by raw's size.
            ASSERT_EQ(raw.size(), native.size()) << label;
            if (c.width != 4) {
                EXPECT_TRUE(raw == native) << label;
            } else {
                for (size_t i = 0; i < raw.size(); i += 4) {
                    float ours, theirs;
                    std::memcpy(&ours, native.data() + i, 4);
                    std::memcpy(&theirs, raw.data() + i, 4);
                    ASSERT_NEAR(theirs, ours, 1e-7) << label << " sample " << i / 4;
                }
            }
        }
        if (ffprobe) {
            const std::string out = RunCommand(
                "ffprobe -v error -show_entries stream=codec_name,channels,sample_rate,duration_ts "
                "-of default=noprint_wrappers=1 "
                + Quote(path) + " 2>&1");
            // The whole output is compared, with stderr merged in, so a single warning from
            // ffprobe fails the case too. The fields come in ffprobe's own order, sample_rate
            // before channels, not in the order requested.
            EXPECT_EQ(out,
                std::string("codec_name=") + c.codec + "\nsample_rate=48000\nchannels="
                    + std::to_string(c.channels) + "\nduration_ts=" + std::to_string(frames) + "\n")
                << label;
        }
    }
}

TEST(AudioFileTools, FfprobeReadsOurRF64BeyondFourGigabytes)
{
    if (!HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    RateScope rate(48000);
    TempDir dir;
    const std::string path = dir.File("big.wav");
    // The second block starts at byte (2^30 + 100) * 4 of the data, 400 bytes past 4 GiB, so the
    // data size no longer fits a 32-bit field.
    const int64_t last = (int64_t(1) << 30) + 100; // 16-bit stereo: past 4 GiB of data
    {
        AudioFile file(UString(path.c_str()), 0, false, 2, 48000, 2);
        std::vector<int16_t> block(2048, 1);
        ASSERT_EQ(file.Write(block.data(), 1024, 0), 1024u);
        // Jumps far beyond the first block without writing the frames between, yet they count
        // towards the length: ffprobe must report last + 1024 = 1073742948 frames.
        ASSERT_EQ(file.Write(block.data(), 1024, last), 1024u);
        file.EndWrite(UString());
    }
    const std::string out
        = RunCommand("ffprobe -v error -show_entries stream=codec_name,channels,duration_ts "
                     "-of default=noprint_wrappers=1 "
            + Quote(path) + " 2>&1");
    EXPECT_EQ(out, "codec_name=pcm_s16le\nchannels=2\nduration_ts=" + std::to_string(last + 1024) + "\n");
}

TEST(AudioFileTools, WeReadWhatSoxWrites)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    RateScope rate(48000);
    TempDir dir;
    const struct {
        const char* options;
        int bits;
        bool isFloat;
        int channels;
    } cases[] = {
        { "-b 16 -c 2", 16, false, 2 },
        { "-b 16 -c 1", 16, false, 1 },
        { "-b 24 -c 2", 24, false, 2 }, // extensible
        { "-b 32 -c 1", 32, false, 1 }, // extensible 32-bit integers
        { "-e floating-point -b 32 -c 2", 32, true, 2 },
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("sox.wav");
        // 0.05 s at 48000 Hz makes the 2400 frames expected below. The two sines give the stereo
        // channels different tones, so swapped channels would not pass.
        RunCommand("sox -n -r 48000 " + std::string(c.options) + " " + Quote(path)
            + " synth 0.05 sine 440 sine 1000 vol 0.9");
        AudioFile file(UString(path.c_str()), 0, 2);
        ASSERT_TRUE(file.IsReadable()) << c.options;
        ASSERT_EQ(file.GetChannels(), c.channels) << c.options;
        const uint64_t frames = file.GetFrameCount();
        ASSERT_EQ(frames, 2400u) << c.options;
        // Two doubles per frame even for mono files, since the reads deliver stereo.
        std::vector<double> ours(frames * 2);
        ASSERT_EQ(file.ReadDouble(ours.data(), frames, 0), frames) << c.options;
        // The same samples as sox's own raw output, scaled as our reads scale them.
        const Bytes raw = ReadFileOf("sox " + Quote(path) + " -t raw - 2>/dev/null");
        const int bytes = c.bits / 8;
        ASSERT_EQ(raw.size(), frames * c.channels * bytes) << c.options;
        for (uint64_t i = 0; i < frames * uint64_t(c.channels); ++i) {
            const uint8_t* p = raw.data() + i * bytes;
            double expected;
            if (c.isFloat) {
                float f;
                std::memcpy(&f, p, 4);
                expected = f;
            } else if (bytes == 2) {
                // Dividing by 32767 maps the largest positive sample to exactly 1.0; the 24-bit
                // and 32-bit branches follow the same rule with their own maximum.
                expected = int16_t(p[0] | p[1] << 8) / 32767.0;
            } else if (bytes == 3) {
                // The three bytes go into the top of a 32-bit word, and the signed shift back down
                // extends the sign: FF FF FF becomes 0xFFFFFF00, then -1.
                expected = (int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8)
                    / 8388607.0;
            } else {
                int32_t v;
                std::memcpy(&v, p, 4);
                expected = v / 2147483647.0;
            }
            const uint64_t frame = i / c.channels;
            // Sample i = 5 of a stereo file is frame 2, right channel, at ours[5]; in a mono file
            // it is frame 5, compared at ours[10], the left slot. Equality is exact, so the reads
            // must scale in double precision with the same divisors.
            ASSERT_EQ(ours[frame * 2 + (c.channels == 2 ? i % 2 : 0)], expected)
                << c.options << " sample " << i;
        }
    }
}
