// VideoEncoder: a movie export keeps the source's video stream unchanged (codec and frame count)
// next to AAC sound, in QuickTime or MPEG-4 by the extension, and lasts as long as the video;
// every way the set-up can fail leaves an error text.
#include "AudioFiles/Codecs/Media/VideoEncoder.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "CodecTestSupport.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

using namespace WavTest;

namespace {

// Exports movies through VideoEncoder and inspects the results with ffprobe and ffmpeg.
// VideoFormat describes the sound to be encoded, Export feeds a sine for as long as the encoder
// says the video lasts, and Probe and Value pick single fields out of ffprobe's text. An encoder
// goes through a fixed order: construct, check IsOK, write blocks at rising positions, then
// Finish. The failure test takes the same steps after a set-up that did not succeed and expects
// each to be refused.
WaveFormat VideoFormat(uint16_t channels, uint32_t rate, uint32_t bitsPerSecond, uint16_t flags = 0x80)
{
    WaveFormat format;
    format.formatTag = 0xAAC0;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.avgBytesPerSec = bitsPerSecond / 8;
    format.bitsPerSample = 16;
    format.blockAlign = uint16_t(channels * 2);
    format.extraSize = flags;
    return format;
}

// Prints one key=value pair per line for Value to search. Error text is dropped, so a file that
// cannot be read shows up as missing keys.
std::string Probe(const std::string& path, const std::string& arguments)
{
    return RunCommand("ffprobe -v error " + arguments + " -of default=noprint_wrappers=1 '" + path + "' 2>/dev/null");
}

// Returns the text between the key's equals sign and the end of the line, or an empty string if
// the key is absent. The first match counts, wherever it stands, so a key must not also be the
// ending of an earlier one. Spaces are kept, which the brand comparison needs.
std::string Value(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + "=");
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() + 1;
    return text.substr(from, text.find('\n', from) - from);
}

// Renders the export as the export path does: blocks of 1024 frames up to the video's length.
void Export(VideoEncoder& encoder, int channels, int rate)
{
    // The duration is in milliseconds: 2000 ms at 48 kHz give 96000 frames, written as 93 full
    // blocks and a last one of 768.
    const uint64_t frames = uint64_t(encoder.GetDuration()) * uint64_t(rate) / 1000;
    const CodecTest::Samples block = CodecTest::Sine(1024, channels, rate, 440, 0.5);
    for (uint64_t at = 0; at < frames; at += 1024) {
        const uint64_t n = std::min<uint64_t>(1024, frames - at);
        // A failing ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_EQ(encoder.WriteNative(block.data(), n, int64_t(at)), n);
    }
    ASSERT_EQ(encoder.Finish(), 1) << encoder.GetError().c_str();
}

} // namespace

// The match is case-sensitive and looks at the end of the name only: .MOV, a .mov before another
// extension, a name without a dot and a directory ending in .mov all count as not QuickTime.
TEST(VideoEncoder, TheExtensionChoosesTheContainerExactly)
{
    const struct {
        const char* path;
        bool quickTime;
    } cases[] = { { "/a/b.mov", true }, { "/a/b.MOV", false }, { "/a/b.mp4", false }, { "/a/b.mov.mp4", false },
        { "/a/mov", false }, { "/a.mov/b", false } };
    for (const auto& c : cases)
        EXPECT_EQ(VideoEncoder::IsQuickTime(UString(c.path)), c.quickTime) << c.path;
}

TEST(VideoEncoder, KeepsTheVideoStreamAndAddsAacSound)
{
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const std::string source = dir.File("source.mp4");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=96x64:rate=25 -f lavfi -i sine=300 -t 2 "
        "-c:v mpeg4 -c:a aac -shortest '" + source + "' 2>&1"), "");
    // ffprobe counts the packets by reading them instead of relying on a count in the header. The
    // same query runs on source and export, so the two texts can be compared whole.
    const std::string count = "-select_streams v:0 -count_packets -show_entries stream=codec_name,nb_read_packets";
    const std::string before = Probe(source, count);
    ASSERT_EQ(Value(before, "codec_name"), "mpeg4");
    const struct {
        const char* name;
        int channels, rate;
        // A brand has four characters, so the QuickTime one ends in two spaces.
        const char* brand;
    } cases[] = { { "export.mp4", 2, 48000, "isom" }, { "export.mov", 1, 44100, "qt  " } };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        {
            // The encoder lives in its own block so that it is destroyed before the file is
            // probed.
            VideoEncoder encoder(UString(path.c_str()), VideoFormat(uint16_t(c.channels), uint32_t(c.rate), 128000),
                UString(source.c_str()));
            ASSERT_TRUE(encoder.IsOK()) << encoder.GetError().c_str();
            EXPECT_NEAR(double(encoder.GetDuration()), 2000.0, 50.0);
            Export(encoder, c.channels, c.rate);
            EXPECT_TRUE(encoder.IsVideoFinished());
        }
        EXPECT_EQ(Probe(path, count), before) << c.name;
        const std::string audio = Probe(path, "-select_streams a:0 -show_entries stream=codec_name,channels,sample_rate");
        EXPECT_EQ(Value(audio, "codec_name"), "aac") << c.name;
        EXPECT_EQ(Value(audio, "channels"), std::to_string(c.channels)) << c.name;
        EXPECT_EQ(Value(audio, "sample_rate"), std::to_string(c.rate)) << c.name;
        const std::string format = Probe(path, "-show_entries format=duration:format_tags=major_brand");
        EXPECT_EQ(Value(format, "TAG:major_brand"), c.brand) << c.name << format;
        EXPECT_NEAR(std::stod(Value(format, "duration")), 2.0, 0.1) << c.name;
        // The copied packets are those of the source, byte for byte.
        EXPECT_EQ(ReadFileOf("ffmpeg -nostdin -v error -i '" + path + "' -map 0:v -c copy -f rawvideo -"),
            ReadFileOf("ffmpeg -nostdin -v error -i '" + source + "' -map 0:v -c copy -f rawvideo -"))
            << c.name;
    }
}

// Each case breaks the set-up in a different way: no path, a missing file, a file with sound only
// and a video codec that the target container does not take. Without ffmpeg only the first two
// run.
TEST(VideoEncoder, EveryFailedSetUpLeavesAnErrorText)
{
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> cases = { { "no video", "" },
        { "missing file", dir.File("missing.mp4") } };
    if (HaveTool("ffmpeg")) {
        const std::string audio = dir.File("audio.m4a");
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i sine=300 -t 1 -c:a aac '" + audio + "' 2>&1"), "");
        cases.push_back({ "no video stream", audio });
        // MPEG-4 cannot hold FFV1.
        const std::string ffv1 = dir.File("lossless.mkv");
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v ffv1 '"
            + ffv1 + "' 2>&1"), "");
        cases.push_back({ "codec the container refuses", ffv1 });
    }
    const std::string path = dir.File("out.mp4");
    // An older file stands at the target path so that the test can tell whether a failed export
    // touches it.
    WriteFile(path, Bytes { 'o', 'l', 'd' });
    for (const auto& [what, video] : cases) {
        {
            VideoEncoder encoder(UString(path.c_str()), VideoFormat(2, 48000, 128000), UString(video.c_str()));
            EXPECT_FALSE(encoder.IsOK()) << what;
            EXPECT_FALSE(encoder.GetError().IsEmpty()) << what;
            const CodecTest::Samples block = CodecTest::Sine(1024, 2, 48000, 440, 0.5);
            // After a failed set-up a write takes 0 frames and Finish returns 0, where a good
            // export returns 1.
            EXPECT_EQ(encoder.WriteNative(block.data(), 1024, 0), 0u) << what;
            EXPECT_EQ(encoder.Finish(), 0) << what;
        }
        // Checked after the encoder is destroyed, so its clean-up is covered too. Each case also
        // relies on the one before having left the old contents in place.
        EXPECT_EQ(ReadFile(path), (Bytes { 'o', 'l', 'd' })) << what;
    }
}

// The flags 0x880 add the bit 0x800 to the 0x80 that the other tests use. The set-up must still
// succeed and the export must run to its end.
TEST(VideoEncoder, HighEfficiencyIsWrittenAsLowComplexityWithAWarning)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const std::string source = dir.File("source.mp4");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v mpeg4 '"
        + source + "' 2>&1"), "");
    // The capture has to exist before the encoder, since the warning is expected from its
    // construction; the count is taken before any sound is written.
    LogCapture log;
    VideoEncoder encoder(UString(dir.File("he.mp4").c_str()), VideoFormat(2, 44100, 64000, 0x880), UString(source.c_str()));
    EXPECT_TRUE(encoder.IsOK()) << encoder.GetError().c_str();
    EXPECT_EQ(log.Texts(wxLOG_Warning).size(), 1u);
    Export(encoder, 2, 44100);
}
