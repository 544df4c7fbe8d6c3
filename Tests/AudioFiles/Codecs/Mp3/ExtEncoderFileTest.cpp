// The MP3 writer through LAME: the binding rule (all seventeen names, a bare soname only), the
// set-up (bit rate, mode, CRC, no VBR tag), the ID3v2 tag before the audio and the ID3v1 record
// after it as ffprobe and mediainfo read them, the item that asks for no tags, the title from
// the file name, and a failed write that fails the export.
#include "AudioFiles/Codecs/Mp3/ExtEncoderFile.h"

#include "AudioFiles/Markers/Marker.h"
#include "AudioFiles/Markers/Markers.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace WavTest;

namespace {

// Drives the MP3 writer from a format description to a finished file, then checks the bytes on
// disk. Mp3Format builds the description, with the mode flags travelling in extraSize; Encode
// feeds a tone block by block and ends the stream with Finish; AudioStart finds where the frames
// begin. Where a test reads its file back, the writer lives in an inner scope and is gone before
// ReadFile runs. The fixture skips when the encoder library is not available, and clears the
// global marker list before and after a test.
WaveFormat Mp3Format(uint16_t channels, uint32_t rate, uint32_t bitsPerSecond, uint16_t flags)
{
    WaveFormat format;
    format.SetTag(0x55);
    format.SetChannels(channels);
    format.SetSampleRate(rate);
    format.SetBitRate(bitsPerSecond);
    format.blockAlign = 1;
    format.extraSize = flags;
    return format;
}

// Encodes seconds of a tone in blocks of 1152 frames.
void Encode(ExtEncoderFile& file, int channels, uint32_t rate, double seconds)
{
    const int block = 1152;
    std::vector<int16_t> samples(size_t(block * channels));
    // The division is cut to whole blocks: 3.0 s at 44100 is 132300 frames, which gives 114 blocks
    // or 131328 frames, slightly less than asked for.
    const int blocks = int(seconds * rate / block);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < channels; ++c)
                samples[size_t(i * channels + c)]
                    = int16_t(8000 * std::sin(double(b * block + i) * (0.05 + 0.02 * c)));
        // The return value is the number of frames taken, so a short write shows up here. A failed
        // ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(file.WriteNative(samples.data(), block, int64_t(b) * block), uint64_t(block));
    }
    // 1 means the export succeeded; FailedWriteFailsTheExport expects 0 from the same call.
    EXPECT_EQ(file.Finish(), 1);
}

// The offset of the first MPEG frame after the ID3v2 tag.
size_t AudioStart(const Bytes& b)
{
    // The tag size is stored as four bytes of seven bits and leaves out the ten-byte header, hence
    // the 10 added. Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the audio starts at 267.
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0)
        return 10 + ((size_t(b[6]) << 21) | (size_t(b[7]) << 14) | (size_t(b[8]) << 7) | b[9]);
    return 0;
}

class ExtEncoderFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, but TearDown still
        // runs.
        if (!ExtEncoderFile::IsAvailable())
            GTEST_SKIP() << "libmp3lame0 is not installed";
        Markers::Get()->Clear();
    }
    void TearDown() override
    {
        // Run what is still queued before clearing the markers, so that a late call cannot leave
        // markers behind for the next test.
        Dispatcher::Get()->ProcessQueue(0);
        Markers::Get()->Clear();
    }
    TempDir dir;
};

TEST_F(ExtEncoderFileTest, BindingNeedsEveryNameAndABareSoname)
{
    // The positive case comes first: it shows the library can be bound by its soname, so the
    // refusals below are not due to a missing library.
    EXPECT_TRUE(ExtEncoderFile::BindLibrary("libmp3lame.so.0"));
    // A library without the names, a path, and a library that is not there.
    EXPECT_FALSE(ExtEncoderFile::BindLibrary("libm.so.6"));
    // A name with a slash is taken by the dynamic loader as a path instead of being searched for,
    // and the binding must refuse it in both the absolute and the relative form.
    EXPECT_FALSE(ExtEncoderFile::BindLibrary("/usr/lib/x86_64-linux-gnu/libmp3lame.so.0"));
    EXPECT_FALSE(ExtEncoderFile::BindLibrary("./libmp3lame.so.0"));
    EXPECT_FALSE(ExtEncoderFile::BindLibrary("libno-such-lame.so.0"));
    // The failed attempts above must not take away the library that was already found.
    EXPECT_TRUE(ExtEncoderFile::IsAvailable());
}

TEST_F(ExtEncoderFileTest, ExportWithTagsChaptersAndCrc)
{
    ID3ExportData tags;
    tags.metaData = { { UString("Title"), UString("Export Title") }, { UString("Artist"), UString("The Artist") }, { UString("Author"), UString("The Author") },
        { UString("Album"), UString("The Album") }, { UString("Genre"), UString("Podcast") },
        { UString("Track"), UString("9") } };
    tags.title = UString("Export Title");
    // In milliseconds. No chapter follows the last one, so this is where it ends: ffprobe must
    // show "Middle" from 1500 to 3000.
    tags.sessionLength = 3000;
    tags.markers.push_back({ 0, 3, Marker::kChapter, UString("Opening"), UString(), UString(), wxImage() });
    tags.markers.push_back({ 1500, 4, Marker::kChapter, UString("Middle"), UString("m.test"), UString(), wxImage() });
    const std::string path = dir.File("export.mp3");
    {
        ExtEncoderFile file(UString(path.c_str()), Mp3Format(2, 44100, 128000, ExtEncoderFile::kJointStereo), &tags,
            nullptr, 0, 44100 * 3);
        ASSERT_TRUE(file.HasOutput());
        // The format holds bits per second and the writer reports kilobits, so 128000 becomes 128.
        EXPECT_EQ(file.GetBitRate(), 128);
        EXPECT_EQ(file.GetMode(), 1);
        Encode(file, 2, 44100, 3.0);
    }
    const Bytes b = ReadFile(path);
    // A result of 10 would be a bare tag header with nothing in it, so the check below asks for
    // more than that.
    const size_t start = AudioStart(b);
    ASSERT_GT(start, 10u);
    ASSERT_LT(start + 4, b.size());
    EXPECT_EQ(b[start], 0xFF);
    EXPECT_EQ(b[start + 1], 0xFA); // MPEG-1 Layer III, protection bit clear: a CRC follows
    // The high four bits are an index into the bit rate table, not a rate; index 9 is the 128 of
    // MPEG-1 Layer III.
    EXPECT_EQ(b[start + 2] >> 4, 9); // 128 kbit/s
    EXPECT_EQ(b[start + 3] >> 6, 1); // joint stereo
    ASSERT_GE(b.size(), 128u);
    // An ID3v1 record is the last 128 bytes of the file and starts with "TAG". The title follows
    // at offset 3, which is 125 bytes from the end, and the string stops at the zero that pads the
    // field.
    EXPECT_EQ(std::memcmp(b.data() + b.size() - 128, "TAG", 3), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + b.size() - 125)), "Export Title");
    // No VBR tag in the first frame.
    EXPECT_EQ(std::string(b.begin() + long(start), b.begin() + long(start) + 200).find("Xing"), std::string::npos);
    // LAME marks a constant bit rate file with "Info" instead of "Xing", so for this export both
    // names have to be looked for.
    EXPECT_EQ(std::string(b.begin() + long(start), b.begin() + long(start) + 200).find("Info"), std::string::npos);

    // Without the tool these checks are left out and the test rests on the byte checks above.
    if (HaveTool("ffprobe")) {
        const std::string tagsOut = RunCommand("ffprobe -v error -show_entries format_tags -of default=nw=1 '" + path + "'");
        EXPECT_NE(tagsOut.find("TAG:title=Export Title"), std::string::npos) << tagsOut;
        // "Author" is the lead performer (TPE1), "Artist" the album artist (TPE2).
        EXPECT_NE(tagsOut.find("TAG:artist=The Author"), std::string::npos) << tagsOut;
        EXPECT_NE(tagsOut.find("TAG:album_artist=The Artist"), std::string::npos) << tagsOut;
        EXPECT_NE(tagsOut.find("TAG:album=The Album"), std::string::npos) << tagsOut;
        EXPECT_NE(tagsOut.find("TAG:genre=Podcast"), std::string::npos) << tagsOut;
        EXPECT_NE(tagsOut.find("TAG:track=9"), std::string::npos) << tagsOut;
        // The compact form prints a chapter as one line with its fields split by bars, so a single
        // search can tie times and title together.
        const std::string chapters = RunCommand("ffprobe -v error -show_chapters -of compact '" + path + "'");
        EXPECT_NE(chapters.find("start_time=0.000000|end=1500|end_time=1.500000|tag:title=Opening"), std::string::npos)
            << chapters;
        EXPECT_NE(chapters.find("start=1500|start_time=1.500000|end=3000|end_time=3.000000|tag:title=Middle"),
            std::string::npos)
            << chapters;
    }
    if (HaveTool("mediainfo")) {
        const std::string info = RunCommand("mediainfo --Output=JSON '" + path + "'");
        EXPECT_NE(info.find("\"Format\": \"MPEG Audio\""), std::string::npos) << info;
        EXPECT_NE(info.find("\"Format_Version\": \"1\""), std::string::npos) << info;
        EXPECT_NE(info.find("\"Format_Profile\": \"Layer 3\""), std::string::npos) << info;
        EXPECT_NE(info.find("\"BitRate_Mode\": \"CBR\""), std::string::npos) << info;
        EXPECT_NE(info.find("\"BitRate\": \"128000\""), std::string::npos) << info;
        EXPECT_NE(info.find("\"Format_Settings_Mode\": \"Joint stereo\""), std::string::npos) << info;
    }
}

TEST_F(ExtEncoderFileTest, ModesAndBitRates)
{
    const struct {
        uint16_t channels;
        uint16_t flags;
        uint32_t bits;
        int kbps;
        int mode;
        // The channel mode in the top two bits of the fourth header byte: 0 stereo, 1 joint
        // stereo, 3 mono.
        int headerMode;
    } cases[] = {
        { 2, 0, 192000, 192, 0, 0 }, // stereo without the flag is plain stereo
        { 1, ExtEncoderFile::kJointStereo, 64000, 64, 3, 3 }, // mono whatever its flags
        { 2, ExtEncoderFile::kJointStereo, 128000, 128, 1, 1 },
    };
    for (const auto& c : cases) {
        // The cases share one file name, so a writer must replace what the last one left.
        // Neighbouring cases differ in header mode, so a stale file would fail the check.
        const std::string path = dir.File("mode.mp3");
        {
            ExtEncoderFile file(UString(path.c_str()), Mp3Format(c.channels, 48000, c.bits, c.flags), nullptr, nullptr,
                0, 48000);
            ASSERT_TRUE(file.HasOutput());
            EXPECT_EQ(file.GetBitRate(), c.kbps);
            EXPECT_EQ(file.GetMode(), c.mode);
            Encode(file, c.channels, 48000, 0.5);
        }
        const Bytes b = ReadFile(path);
        ASSERT_GT(b.size(), 4u);
        // No tags at all: the file starts with a frame and ends with audio.
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[3] >> 6, c.headerMode) << c.channels << " " << c.flags;
        EXPECT_NE(std::memcmp(b.data() + b.size() - 128, "TAG", 3), 0);
    }
    // A format without channels or rate leaves the writer without output and makes no file.
    const std::string none = dir.File("none.mp3");
    // Zero channels must be turned down before the file is opened: FileLength gives -1 for a
    // missing file, so even an empty one would fail.
    ExtEncoderFile bad(UString(none.c_str()), Mp3Format(0, 44100, 128000, 0), nullptr, nullptr, 0, 0);
    EXPECT_FALSE(bad.HasOutput());
    EXPECT_EQ(FileLength(none), -1);
}

TEST_F(ExtEncoderFileTest, ItemWithoutTagsAndTitleFromFileName)
{
    ID3ExportData off;
    off.title = UString("Part");
    // The title set above must not bring a tag back: this switch outranks it, at the start of the
    // file and at its end.
    off.writeTags = false;
    const std::string plain = dir.File("plain.mp3");
    {
        ExtEncoderFile file(UString(plain.c_str()), Mp3Format(1, 44100, 64000, 0), &off, nullptr, 0, 44100);
        Encode(file, 1, 44100, 0.3);
    }
    Bytes b = ReadFile(plain);
    EXPECT_EQ(AudioStart(b), 0u);
    EXPECT_NE(std::memcmp(b.data() + b.size() - 128, "TAG", 3), 0);

    // Left at its defaults, the data has no title but does ask for tags, so the writer has to find
    // a title itself.
    ID3ExportData untitled;
    const std::string show = dir.File("show.mp3");
    {
        ExtEncoderFile file(UString(show.c_str()), Mp3Format(1, 44100, 64000, 0), &untitled, nullptr, 0, 44100);
        // Read before any audio is encoded, so the record is built with the writer. Folder and
        // extension are dropped: show.mp3 gives "show".
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetID3v1() + 3)), "show");
        Encode(file, 1, 44100, 0.3);
    }
    b = ReadFile(show);
    ASSERT_GT(AudioStart(b), 10u);
    ID3Tag tag(b.data(), b.size());
    N::Ref<N::Element> meta(tag.ReadMetaData());
    ASSERT_TRUE(meta);
    EXPECT_EQ(std::string(N::Property::ToString(N::Element::GetValue(meta.get(), UString("Title"))).c_str()), "show");
    // The scan has to get past the ID3v2 tag to a real frame header to report this rate.
    EXPECT_EQ(tag.ScanAudioHeader(), 44100u);
}

TEST_F(ExtEncoderFileTest, FailedWriteFailsTheExport)
{
    // On Linux this device opens normally but fails writes as if the disk were full, so the error
    // comes after a good start.
    if (FileLength("/dev/full") < 0)
        GTEST_SKIP() << "no /dev/full";
    ExtEncoderFile file(UString("/dev/full"), Mp3Format(2, 44100, 128000, 0), nullptr, nullptr, 0, 44100);
    ASSERT_TRUE(file.HasOutput());
    std::vector<int16_t> samples(1152 * 2 * 4, 1000);
    // Starts non-zero so that the loop is entered.
    uint64_t written = 1;
    // Early calls may succeed while data is still buffered, so up to 16 are made. They hold 73728
    // frames, about 1.7 s or 26 kB at 128 kbit/s, and the loop stops at the first failure.
    for (int i = 0; i < 16 && written; ++i)
        written = file.WriteNative(samples.data(), 1152 * 4, 0);
    EXPECT_EQ(written, 0u);
    // The error must also outlast the write that met it, or the export would end as a success.
    EXPECT_EQ(file.Finish(), 0);
}

} // namespace
