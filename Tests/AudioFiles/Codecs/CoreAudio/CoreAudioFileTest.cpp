// CoreAudioFile: AAC, ALAC and WAVE exports read back by ffprobe and ffmpeg, their MP4 tags, the
// refusals with their texts, and that a failed export leaves an existing file alone.
#include "AudioFiles/Codecs/CoreAudio/CoreAudioFile.h"
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "CodecTestSupport.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

using namespace WavTest;

namespace {

// The rate comes in bits a second and is stored in bytes, so 128000 becomes 16000; the lossless
// and plain cases pass 0. Input samples have 16 bits in every case, which makes a stereo frame 4
// bytes. Codec options such as kHighEfficiency travel in extraSize.
WaveFormat ExportFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bitsPerSecond, uint16_t flags = 0)
{
    WaveFormat format;
    format.formatTag = tag;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.avgBytesPerSec = bitsPerSecond / 8;
    format.bitsPerSample = 16;
    format.blockAlign = uint16_t(channels * 2);
    format.extraSize = flags;
    return format;
}

// The output has one key=value pair on a line with no section marks, so tests look for texts such
// as "channels=2". Error output is dropped, and a file that ffprobe cannot read gives no pairs and
// fails those searches.
std::string Probe(const std::string& path, const char* entries)
{
    std::string text = RunCommand("ffprobe -v error -show_entries " + std::string(entries)
        + " -of default=noprint_wrappers=1 '" + path + "' 2>/dev/null");
    return text;
}

// Writes frames of samples in blocks of 1000 frames, as the export does.
void WriteAll(CoreAudioFile& file, const CodecTest::Samples& samples, int channels)
{
    const size_t frames = samples.size() / size_t(channels);
    for (size_t at = 0; at < frames; at += 1000) {
        // Positions count frames while the pointer moves in samples, hence the factor of channels.
        // The last block may be short: 44100 frames make 44 full blocks and one of 100, and the
        // count returned must match in either case.
        const size_t n = std::min<size_t>(1000, frames - at);
        ASSERT_EQ(file.WriteNative(samples.data() + at * size_t(channels), n, int64_t(at)), n);
    }
}

} // namespace

TEST(CoreAudioFile, WritesEachFormatThatFFprobeReads)
{
    if (!HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe not installed";
    TempDir dir;
    const struct {
        uint16_t tag;
        uint16_t channels;
        uint32_t rate;
        uint32_t bitRate;
        const char* name;
        const char* codec;
        const char* format;
    } cases[] = {
        { 0xAAC0, 2, 44100, 128000, "stereo.m4a", "aac", "mov,mp4,m4a,3gp,3g2,mj2" },
        { 0xAAC0, 1, 48000, 64000, "mono.m4a", "aac", "mov,mp4,m4a,3gp,3g2,mj2" },
        { 0x6C61, 2, 48000, 0, "lossless.m4a", "alac", "mov,mp4,m4a,3gp,3g2,mj2" },
        { 1, 2, 44100, 0, "plain.wav", "pcm_s16le", "wav" },
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        {
            // The inner scope matters: the file is completed when the object is destroyed at its
            // end, and ffprobe must not look before that.
            CoreAudioFile file(UString(path.c_str()), ExportFormat(c.tag, c.channels, c.rate, c.bitRate), nullptr);
            ASSERT_TRUE(file.IsOK()) << c.name << ": " << file.GetError().c_str();
            WriteAll(file, CodecTest::Sine(int(c.rate), c.channels, c.rate, 440, 0.5), c.channels);
        }
        const std::string probed = Probe(path, "stream=codec_name,sample_rate,channels:format=format_name,duration");
        // The line end is part of the search, so a codec whose name merely begins with the
        // expected one does not pass.
        EXPECT_NE(probed.find("codec_name=" + std::string(c.codec) + "\n"), std::string::npos) << c.name << probed;
        EXPECT_NE(probed.find("sample_rate=" + std::to_string(c.rate)), std::string::npos) << c.name << probed;
        EXPECT_NE(probed.find("channels=" + std::to_string(c.channels)), std::string::npos) << c.name << probed;
        EXPECT_NE(probed.find("format_name=" + std::string(c.format)), std::string::npos) << c.name << probed;
        const size_t at = probed.find("duration=");
        ASSERT_NE(at, std::string::npos) << probed;
        // Nine characters skip "duration=", and stod stops at the line end. The tolerance of 0.05
        // s leaves room for coders that work in whole packets.
        EXPECT_NEAR(std::stod(probed.substr(at + 9)), 1.0, 0.05) << c.name;
    }
}

// Compares what ffmpeg decodes with what went in, byte for byte. The size is checked first, both
// to catch padding left at the end and to keep memcmp within the decoded bytes.
TEST(CoreAudioFile, AlacKeepsTheSamplesExactly)
{
    if (!HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const std::string path = dir.File("exact.m4a");
    // 10000 frames do not fill a whole number of ALAC's usual 4096-frame packets, so the short
    // last packet is covered as well.
    const CodecTest::Samples samples = CodecTest::Sine(10000, 2, 44100, 1000, 0.9, 1500);
    {
        CoreAudioFile file(UString(path.c_str()), ExportFormat(0x6C61, 2, 44100, 0), nullptr);
        ASSERT_TRUE(file.IsOK()) << file.GetError().c_str();
        WriteAll(file, samples, 2);
    }
    const Bytes decoded = ReadFileOf("ffmpeg -v error -i '" + path + "' -f s16le -");
    ASSERT_EQ(decoded.size(), samples.size() * 2);
    EXPECT_EQ(std::memcmp(decoded.data(), samples.data(), decoded.size()), 0);
}

TEST(CoreAudioFile, HighEfficiencyAacIsWrittenAsLowComplexityWithAWarning)
{
    if (!HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe not installed";
    TempDir dir;
    const std::string path = dir.File("he.m4a");
    // Capturing starts before the file is made, since the warning may come as early as the
    // constructor.
    LogCapture log;
    {
        CoreAudioFile file(
            UString(path.c_str()), ExportFormat(0xAAC0, 2, 44100, 64000, CoreAudioFile::kHighEfficiency), nullptr);
        ASSERT_TRUE(file.IsOK()) << file.GetError().c_str();
        WriteAll(file, CodecTest::Sine(44100, 2, 44100, 440, 0.5), 2);
    }
    // One warning for the whole export, not one for each of its 45 blocks. The assertion also
    // guards the access to the first text below.
    ASSERT_EQ(log.Texts(wxLOG_Warning).size(), 1u);
    EXPECT_NE(log.Texts(wxLOG_Warning)[0].find("AAC-LC"), std::string::npos);
    EXPECT_NE(Probe(path, "stream=profile").find("profile=LC"), std::string::npos);
}

TEST(CoreAudioFile, TagsTheFileAfterClosingIt)
{
    if (!HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe not installed";
    TempDir dir;
    const std::string path = dir.File("tagged.m4a");
    N::Ref<N::Element> meta(new MetaData);
    N::Ref<N::Property> title(new N::Property("Morning Show"));
    N::Ref<N::Property> album(new N::Property("Radio Nord"));
    meta->SetValue(UString("Title"), title.get());
    meta->SetValue(UString("Album"), album.get());
    // The tags are collected before the file is opened and handed over as shared, constant data.
    std::shared_ptr<const MP4TagSource> tags(MP4TagSource::Collect(meta.get(), nullptr, nullptr, 1000, nullptr));
    {
        CoreAudioFile file(UString(path.c_str()), ExportFormat(0xAAC0, 2, 44100, 128000), nullptr, tags);
        ASSERT_TRUE(file.IsOK()) << file.GetError().c_str();
        EXPECT_TRUE(file.HasMetaData());
        WriteAll(file, CodecTest::Sine(44100, 2, 44100, 440, 0.5), 2);
        // Finish completes and tags the file, once; the destructor then leaves it alone.
        EXPECT_EQ(file.Finish(), 1);
        EXPECT_EQ(file.Finish(), 1);
        EXPECT_NE(Probe(path, "format_tags=title").find("title=Morning Show"), std::string::npos);
    }
    // Probed a second time now that the object is gone: the tags read inside the scope must have
    // survived the destructor.
    const std::string probed = Probe(path, "format_tags=title,album:stream=codec_name");
    EXPECT_NE(probed.find("title=Morning Show"), std::string::npos) << probed;
    EXPECT_NE(probed.find("album=Radio Nord"), std::string::npos) << probed;
    EXPECT_NE(probed.find("codec_name=aac"), std::string::npos) << probed;
}

// The file that stands at the path beforehand must come through each refusal unchanged. No
// external tool is needed, so this runs everywhere.
TEST(CoreAudioFile, RefusalsCarryTheirTextAndLeaveAnExistingFileAlone)
{
    TempDir dir;
    // The last case asks for 2000000 bits a second at 8000 Hz, far more than the 256000 of the
    // uncompressed stereo samples themselves.
    const struct {
        WaveFormat format;
        const char* error;
    } cases[] = {
        { ExportFormat(0x55AA, 2, 44100, 128000), "Unknown format tag: 55aa" },
        { ExportFormat(0xAAC0, 2, 12345, 128000), "Unsupported sample rate / bit rate combination" },
        { ExportFormat(0xAAC0, 2, 8000, 2000000), "Unsupported sample rate / bit rate combination" },
    };
    const std::string path = dir.File("kept.m4a");
    const Bytes before = { 'k', 'e', 'e', 'p' };
    WriteFile(path, before);
    for (const auto& c : cases) {
        {
            CoreAudioFile file(UString(path.c_str()), c.format, nullptr);
            EXPECT_FALSE(file.IsOK());
            EXPECT_EQ(std::string(file.GetError().c_str()), c.error);
            // A refused file can still be called: writing takes 0 frames and Finish gives 0, so an
            // export that ignores the constructor's outcome still learns of the failure.
            EXPECT_EQ(file.WriteNative(CodecTest::Sine(100, 2, 44100, 440, 0.5).data(), 100, 0), 0u);
            EXPECT_EQ(file.Finish(), 0);
        }
        // Read after the object is destroyed, so its cleanup is also held to leave the four bytes
        // alone.
        EXPECT_EQ(ReadFile(path), before) << c.error;
    }
    // A folder that does not exist: an error text, no file.
    CoreAudioFile missing(UString(dir.File("none/out.m4a").c_str()), ExportFormat(0xAAC0, 2, 44100, 128000), nullptr);
    EXPECT_FALSE(missing.IsOK());
    // The text comes from opening the target and is not fixed here; it only has to be there.
    EXPECT_FALSE(missing.GetError().IsEmpty());
    EXPECT_EQ(FileLength(dir.File("none/out.m4a")), -1);
}
