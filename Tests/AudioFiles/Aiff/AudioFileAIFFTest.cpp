// AIFF and AIFC files: the 80-bit sample rate, the sample formats of the reads, the format
// flags, MARK cue points, the 54-byte header and MARK trailer of written files, files written by
// sox and ffmpeg, and damaged chunks.
#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "ObjectModel/Values/PropertyType.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <wx/mstream.h>

using namespace WavTest;

namespace {

using CueList = std::vector<std::pair<std::string, int>>;

// Takes 32 bits so that counts can be passed directly, but keeps only the low 16.
void PutBe16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
// Goes from the highest byte to the lowest: 0x12345678 is stored as 12 34 56 78.
void PutBe32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// at() throws beyond the end, so a written file that is too short fails its test instead of being
// read out of bounds.
uint32_t GetBe32(const Bytes& b, size_t at)
{
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
uint16_t GetBe16(const Bytes& b, size_t at) { return uint16_t(b.at(at) << 8 | b.at(at + 1)); }

// Ten bytes: two for sign and exponent, eight for the mantissa. They come from the module's own
// WriteExtendedRate, so the chunks built here rely on it; the AiffRate test checks it against
// fixed numbers.
Bytes Rate80(uint32_t rate)
{
    Bytes b(10);
    WriteExtendedRate(b.data(), rate);
    return b;
}

// The size field counts the body without the pad byte that brings an odd body to an even length. A
// body of 3 bytes has size 3 and takes 8 + 3 + 1 = 12 bytes.
Bytes BeChunk(const char* id, const Bytes& body)
{
    Bytes b(id, id + 4);
    PutBe32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// The body has 2 + 4 + 2 + 10 = 18 bytes, or 24 with a compression type and its empty name.
// Exactly four characters of the compression text are copied, so it must have at least that many.
Bytes Comm(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t rate, const char* compression = nullptr)
{
    Bytes b;
    PutBe16(b, channels);
    PutBe32(b, frames);
    PutBe16(b, bits);
    const Bytes r = Rate80(rate);
    b.insert(b.end(), r.begin(), r.end());
    if (compression) {
        b.insert(b.end(), compression, compression + 4);
        b.push_back(0); // an empty name, as many writers leave it
        b.push_back(0);
    }
    return BeChunk("COMM", b);
}

// The body starts with the offset and a block size of 0, then come "offset" filler bytes and the
// samples. The filler is not zero, so samples read from the wrong place are not mistaken for
// silence.
Bytes Ssnd(const Bytes& samples, uint32_t offset = 0)
{
    Bytes b;
    PutBe32(b, offset);
    PutBe32(b, 0);
    b.insert(b.end(), offset, 0xEE);
    b.insert(b.end(), samples.begin(), samples.end());
    return BeChunk("SSND", b);
}

// Markers get the ids 1, 2, 3 and so on in list order. The length byte counts the name alone, so
// names must stay below 256 bytes.
Bytes Mark(const std::vector<std::pair<uint32_t, std::string>>& markers)
{
    Bytes b;
    PutBe16(b, uint32_t(markers.size()));
    uint16_t id = 1;
    for (const auto& [position, name] : markers) {
        PutBe16(b, id++);
        PutBe32(b, position);
        b.push_back(uint8_t(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        // Length byte and name together must be even, so it is the even names that need a pad:
        // "One" takes 4 bytes, "Two!" takes 5 and one pad.
        if (name.size() % 2 == 0)
            b.push_back(0);
    }
    return BeChunk("MARK", b);
}

// Joins the parts as they are, so a part may also be raw bytes that form no valid chunk; the
// damaged files use this.
Bytes Form(const std::vector<Bytes>& chunks, const char* type = "AIFF")
{
    Bytes b = { 'F', 'O', 'R', 'M' };
    // Starts at 4 for the type, which the size includes. The eight bytes of "FORM" and the size
    // itself are not counted.
    size_t size = 4;
    for (const Bytes& c : chunks)
        size += c.size();
    PutBe32(b, uint32_t(size));
    b.insert(b.end(), type, type + 4);
    for (const Bytes& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

// Turns the cue points into names and times in milliseconds, which compare in one step. A file
// without a CuePoints object gives an empty list.
CueList Cues(const AudioFile& file)
{
    CueList list;
    if (auto* cues = dynamic_cast<CuePoints*>(file.GetCuePoints()))
        for (const Marker* cue : cues->GetList())
            list.emplace_back(cue->GetName().c_str(), cue->GetTime());
    return list;
}

class AudioFileAIFFTest : public ::testing::Test {
protected:
    RateScope rate { 48000 };
    TempDir dir;
    std::string Path(const char* name = "a.aif") { return dir.File(name); }
    // Replaces the file of the same name. In the loops the previous reader is released at the end
    // of its round, before the next write; a test that needs a second file passes another name.
    N::Ref<AudioFileAIFF> Open(const Bytes& bytes, const char* name = "a.aif")
    {
        WriteFile(Path(name), bytes);
        return N::Ref<AudioFileAIFF>(new AudioFileAIFF(UString(Path(name).c_str()), 0, 2));
    }
};

} // namespace

// The exponent is 0x3FFF plus the position of the highest set bit, and the mantissa is the rate
// shifted until that bit is on top. 44100 is 0xAC44 with bit 15 highest, which gives 0x3FFF + 15 =
// 0x400E and 0xAC440000. 22050 is half of it: the same mantissa, one exponent lower.
TEST(AiffRate, EightyBitRatesBothWays)
{
    const struct {
        uint32_t rate;
        uint16_t exponent;
        uint32_t mantissaHigh;
    } cases[] = {
        { 44100, 0x400E, 0xAC440000 },
        { 96000, 0x400F, 0xBB800000 },
        { 22050, 0x400D, 0xAC440000 },
        { 48000, 0x400E, 0xBB800000 },
        { 8000, 0x400B, 0xFA000000 },
        { 1, 0x3FFF, 0x80000000 },
    };
    for (const auto& c : cases) {
        const Bytes b = Rate80(c.rate);
        EXPECT_EQ(GetBe16(b, 0), c.exponent) << c.rate;
        EXPECT_EQ(GetBe32(b, 2), c.mantissaHigh) << c.rate;
        EXPECT_EQ(GetBe32(b, 6), 0u) << c.rate;
        EXPECT_EQ(ReadExtendedRate(b.data()), c.rate) << c.rate;
    }
    // Negative, fractional and too large rates are no rates.
    for (uint16_t exponent : { uint16_t(0xC00E), uint16_t(0x3FFE), uint16_t(0x401F), uint16_t(0x7FFF) }) {
        // The mantissa of 44100 stays and only sign and exponent change. 0xC00E is the negative
        // rate, 0x3FFE gives about 0.67, 0x401F starts at 2^32 and no longer fits 32 bits, and
        // 0x7FFF stands for infinity or no number.
        Bytes b = Rate80(44100);
        b[0] = uint8_t(exponent >> 8);
        b[1] = uint8_t(exponent);
        EXPECT_EQ(ReadExtendedRate(b.data()), 0u) << exponent;
    }
}

// Results are always stereo, so a mono sample appears twice. In 16 bits, wider integers keep their
// upper 16 bits. As doubles, 8-bit samples are divided by 128, 16-bit ones by 32767, and 24-bit
// ones are first moved up to 32 bits, which turns 0x123456 into 0x12345600.
TEST_F(AudioFileAIFFTest, ReadsEverySampleFormat)
{
    // Floats are scaled by 32767: 0.5 gives 16383.5 and is expected as 16384, -0.25 gives -8191.75
    // and is expected as -8191, which fits adding one half and cutting toward zero. -2.0 is
    // clipped to -32768 in 16 bits but stays -2.0 as a double.
    const struct {
        const char* name;
        const char* form;
        const char* compression;
        uint16_t channels, bits;
        Bytes samples;
        std::vector<int16_t> as16;
        std::vector<double> asDouble;
    } cases[] = {
        { "8-bit stereo", "AIFF", nullptr, 2, 8, { 0x7F, 0x80 }, { 127 * 256, -32768 }, { 127 * 0.0078125, -1.0 } },
        { "16-bit big-endian", "AIFF", nullptr, 2, 16, { 0x12, 0x34, 0x80, 0x00 }, { 0x1234, -32768 },
            { 0x1234 / 32767.0, -32768 / 32767.0 } },
        { "16-bit mono", "AIFF", nullptr, 1, 16, { 0x00, 0x05 }, { 5, 5 }, { 5 / 32767.0, 5 / 32767.0 } },
        { "24-bit big-endian", "AIFF", nullptr, 2, 24, { 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF }, { 0x1234, -1 },
            { 0x12345600 / 2147483647.0, -256 / 2147483647.0 } },
        { "32-bit integer", "AIFF", nullptr, 2, 32, { 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0 }, { 32767, -32768 },
            { 1.0, -32768 / 32767.0 } },
        { "AIFC NONE", "AIFC", "NONE", 2, 16, { 0x00, 0x07, 0xFF, 0xFF }, { 7, -1 }, { 7 / 32767.0, -1 / 32767.0 } },
        { "AIFC sowt 16", "AIFC", "sowt", 2, 16, { 0x34, 0x12, 0x00, 0x80 }, { 0x1234, -32768 },
            { 0x1234 / 32767.0, -32768 / 32767.0 } },
        { "AIFC sowt 24", "AIFC", "sowt", 2, 24, { 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF }, { 0x1234, -1 },
            { 0x12345600 / 2147483647.0, -256 / 2147483647.0 } },
        { "AIFC fl32", "AIFC", "fl32", 2, 32, { 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00 }, { 16384, -32768 },
            { 0.5, -2.0 } },
        { "AIFC FL32", "AIFC", "FL32", 1, 32, { 0xBE, 0x80, 0x00, 0x00 }, { -8191, -8191 }, { -0.25, -0.25 } },
    };
    for (const auto& c : cases) {
        // Bytes divided by sample size and channels: 6 bytes of 24-bit stereo are 6 / 3 / 2 = 1
        // frame. Each row holds one frame.
        const uint32_t frames = uint32_t(c.samples.size() / (c.bits / 8) / c.channels);
        N::Ref<AudioFileAIFF> file
            = Open(Form({ Comm(c.channels, frames, c.bits, 48000, c.compression), Ssnd(c.samples) }, c.form));
        ASSERT_TRUE(file->IsOK()) << c.name;
        EXPECT_EQ(file->IsAIFC(), std::string(c.form) == "AIFC") << c.name;
        EXPECT_EQ(file->GetSampleRate(), 48000) << c.name;
        EXPECT_EQ(file->GetChannels(), c.channels) << c.name;
        std::vector<int16_t> as16(c.as16.size());
        // Asks for 10 frames although the buffer has room for one: the reader must stop at the end
        // of the data and return what it delivered.
        ASSERT_EQ(file->Read(as16.data(), 10, 0), c.as16.size() / 2) << c.name;
        EXPECT_EQ(as16, c.as16) << c.name;
        std::vector<double> asDouble(c.asDouble.size());
        ASSERT_EQ(file->ReadDouble(asDouble.data(), 10, 0), c.asDouble.size() / 2) << c.name;
        for (size_t i = 0; i < asDouble.size(); ++i)
            EXPECT_DOUBLE_EQ(asDouble[i], c.asDouble[i]) << c.name << " " << i;
    }
}

TEST_F(AudioFileAIFFTest, FormatFlagsTellTheImporterWhatToDecode)
{
    Bytes fver;
    PutBe32(fver, 0xA2805140);
    // needsDecoding and reads are separate answers. The sowt file needs decoding for the importer
    // and can still be read here, while ima4 delivers no frames at all.
    const struct {
        const char* name;
        Bytes file;
        bool aifc, needsDecoding, bigEndian, isFloat, reads;
    } cases[] = {
        { "AIFF", Form({ Comm(2, 1, 16, 48000), Ssnd(Bytes(4, 1)) }), false, false, true, false, true },
        { "AIFC with FVER", Form({ BeChunk("FVER", fver), Comm(2, 1, 16, 48000, "sowt"), Ssnd(Bytes(4, 1)) }, "AIFC"),
            true, true, false, false, true },
        { "ima4", Form({ Comm(2, 1, 16, 48000, "ima4"), Ssnd(Bytes(68, 1)) }, "AIFC"), true, true, true, false, false },
        { "fl32", Form({ Comm(1, 1, 32, 48000, "fl32"), Ssnd(Bytes(4, 0)) }, "AIFC"), true, false, true, true, true },
    };
    for (const auto& c : cases) {
        N::Ref<AudioFileAIFF> file = Open(c.file);
        EXPECT_EQ(file->IsAIFC(), c.aifc) << c.name;
        EXPECT_EQ(file->NeedsDecoding(), c.needsDecoding) << c.name;
        EXPECT_EQ(file->IsBigEndian(), c.bigEndian) << c.name;
        EXPECT_EQ(file->IsFloat(), c.isFloat) << c.name;
        // Room for one stereo frame, which the mono fl32 file fills too.
        int16_t out[2];
        EXPECT_EQ(file->Read(out, 1, 0), c.reads ? 1u : 0u) << c.name;
    }
}

TEST_F(AudioFileAIFFTest, MarkersBecomeCuePoints)
{
    // MARK before COMM converts at 48 kHz; COMM then gives the file its rate.
    N::Ref<AudioFileAIFF> file = Open(Form({ Mark({ { 48000, "One" }, { 0, "Zero" }, { 96000, "Two!" } }),
        Comm(2, 4, 16, 44100), Ssnd(Bytes(16, 0)) }));
    // 48000 frames at 48 kHz are 1000 ms; at the 44100 of COMM they would be about 1088. The
    // marker at position 0 gives no cue point, and the others stay although the file has only 4
    // frames.
    EXPECT_EQ(Cues(*file), (CueList { { "One", 1000 }, { "Two!", 2000 } }));
    EXPECT_EQ(file->GetSampleRate(), 44100);

    // Reopening after an idle close keeps the cue points once.
    file->Close(true);
    int16_t out[2];
    // This read opens the closed file again and goes through its chunks a second time, which must
    // not double the list.
    EXPECT_EQ(file->Read(out, 1, 0), 1u);
    EXPECT_EQ(Cues(*file).size(), 2u);
}

// The 54 bytes are 12 for FORM and its type, 8 + 18 for COMM, and 16 for SSND with its offset and
// block size. The samples start right after them.
TEST_F(AudioFileAIFFTest, WritesA54ByteHeaderAndBigEndianSamples)
{
    // 1500 stereo frames, 500 more than the file is created for.
    std::vector<double> samples(2 * 1500);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(double(i) * 0.01) * 0.8;
    {
        N::Ref<AudioFileAIFF> file(new AudioFileAIFF(UString(Path().c_str()), 1000, false, 2, 48000));
        ASSERT_TRUE(file->IsOK());
        EXPECT_FALSE(file->IsReadable());
        // The data never grows beyond the frames of the header.
        EXPECT_EQ(file->WriteDouble(samples.data(), 1500, 0, 2), 1000u);
        // Ends the writing and makes the same object readable.
        file->EndWrite(UString());
        EXPECT_TRUE(file->IsReadable());
        // 1000 frames at 48 kHz last 20.83 ms, and the length drops the fraction.
        EXPECT_EQ(file->GetLength(), 20);
    }
    const Bytes b = ReadFile(Path());
    // 54 bytes and 1000 frames of 4 bytes. The FORM size is 8 less, 4046, and the SSND size counts
    // its own 8 leading bytes: 4008.
    ASSERT_EQ(b.size(), 4054u);
    EXPECT_EQ(Id(b, 0), "FORM");
    EXPECT_EQ(GetBe32(b, 4), 4046u);
    EXPECT_EQ(Id(b, 8), "AIFF");
    EXPECT_EQ(Id(b, 12), "COMM");
    EXPECT_EQ(GetBe32(b, 16), 18u);
    EXPECT_EQ(GetBe16(b, 20), 2u);
    EXPECT_EQ(GetBe32(b, 22), 1000u);
    EXPECT_EQ(GetBe16(b, 26), 16u);
    // The rate field begins at 28, after channels at 20, frames at 22 and bits at 26.
    EXPECT_EQ(GetBe16(b, 28), 0x400Eu);
    EXPECT_EQ(Id(b, 38), "SSND");
    EXPECT_EQ(GetBe32(b, 42), 4008u);
    // The writer converts through single precision.
    auto expected = [&](size_t i) { return int16_t(double(float(samples[i])) * 32767.0); };
    // Sample 7 is the right channel of the fourth frame. Read as big-endian, it also proves the
    // byte order in the file itself, which reading back with the same class could not.
    EXPECT_EQ(int16_t(GetBe16(b, 54 + 2 * 7)), expected(7));

    N::Ref<AudioFileAIFF> read(new AudioFileAIFF(UString(Path().c_str()), 0, 2));
    std::vector<int16_t> back(2 * 1000);
    ASSERT_EQ(read->Read(back.data(), 1000, 0), 1000u);
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], expected(i)) << i;

    // 96000 is twice 48000, so only the exponent goes up by one. A fixed 48 kHz header would fail
    // here.
    N::Ref<AudioFileAIFF> fast(new AudioFileAIFF(UString(Path("96k.aif").c_str()), 10, false, 1, 96000));
    fast->WriteDouble(samples.data(), 10, 0, 1);
    fast->EndWrite(UString());
    EXPECT_EQ(GetBe16(ReadFile(Path("96k.aif")), 28), 0x400Fu);
}

TEST_F(AudioFileAIFFTest, CuePointsAreWrittenAsAMarkTrailer)
{
    // Writes 30 seconds of stereo, long enough for all cue times used below. The cue points are
    // attached before EndWrite, which finishes the file.
    auto write = [&](const std::string& path, const CueList& cues) {
        N::Ref<AudioFileAIFF> file(new AudioFileAIFF(UString(path.c_str()), 48000 * 30, false, 2, 48000));
        N::Ref<CuePoints> list(new CuePoints());
        for (const auto& [name, time] : cues)
            list->Add(UString(name.c_str()), time);
        file->SetCuePoints(list.get());
        std::vector<double> samples(2 * 48000 * 30, 0.1);
        file->WriteDouble(samples.data(), 48000 * 30, 0, 2);
        file->EndWrite(UString());
    };
    write(Path(), { { "Five5", 1000 }, { "Six666", 2500 } });
    const Bytes b = ReadFile(Path());
    const size_t mark = 54 + 48000 * 30 * 4;
    // After the 8-byte chunk header and the count of 2 bytes, each marker has 6 bytes of id and
    // position, then its name field. "Five5" needs 1 + 5 = 6 bytes, "Six666" needs 1 + 6 and a
    // pad, 8.
    ASSERT_EQ(b.size(), mark + 8 + 2 + (6 + 6) + (6 + 8));
    // The FORM size must include the trailer, or readers would stop before it.
    EXPECT_EQ(GetBe32(b, 4), b.size() - 8);
    EXPECT_EQ(Id(b, mark), "MARK");
    EXPECT_EQ(GetBe32(b, mark + 4), 2u + 12 + 14);
    EXPECT_EQ(GetBe16(b, mark + 8), 2u);
    EXPECT_EQ(GetBe16(b, mark + 10), 1u);
    // 1000 ms at 48 frames per millisecond.
    EXPECT_EQ(GetBe32(b, mark + 12), 48000u);
    EXPECT_EQ(b[mark + 16], 5);
    // The second marker starts 12 bytes after the first, at 10 + 12. Its position follows at 24,
    // its name length at 28, and the six letters fill 29 to 34.
    EXPECT_EQ(GetBe16(b, mark + 22), 2u); // no pad after the name of 5
    EXPECT_EQ(b[mark + 28], 6);
    EXPECT_EQ(b[mark + 35], 0); // the pad after the name of 6
    N::Ref<AudioFileAIFF> file(new AudioFileAIFF(UString(Path().c_str()), 0, 2));
    EXPECT_EQ(Cues(*file), (CueList { { "Five5", 1000 }, { "Six666", 2500 } }));

    // Far more than 4096 bytes of markers, and names beyond 255 bytes.
    CueList many;
    // Zero to twelve dashes give names of odd and even length, so markers with and without a pad
    // alternate, and one wrong pad would shift all later ones. The times end at 24000 ms, before
    // the long name.
    for (int i = 1; i <= 800; ++i)
        many.emplace_back("Marker number " + std::to_string(i) + std::string(size_t(i % 13), '-'), i * 30);
    many.emplace_back(std::string(300, 'L'), 29000);
    write(Path("many.aif"), many);
    N::Ref<AudioFileAIFF> manyFile(new AudioFileAIFF(UString(Path("many.aif").c_str()), 0, 2));
    // The length is stored in one byte, so the long name comes back cut to 255 bytes; the expected
    // list is cut the same way.
    many.back().first.resize(255);
    EXPECT_EQ(Cues(*manyFile), many);
    // The trailer must not be counted as sample data.
    EXPECT_EQ(manyFile->GetFrameCount(), 48000u * 30);
}

// The object holds the cue points it was given and then reads a file that has the same ones in its
// MARK chunk. The read must not add them a second time.
TEST_F(AudioFileAIFFTest, AWrittenFileReadByItsWriterKeepsItsOwnCuePointsOnce)
{
    N::Ref<AudioFileAIFF> file(new AudioFileAIFF(UString(Path().c_str()), 48000, false, 2, 48000));
    N::Ref<CuePoints> list(new CuePoints());
    list->Add(UString("Intro"), 250);
    file->SetCuePoints(list.get());
    std::vector<double> samples(2 * 48000, 0.1);
    ASSERT_EQ(file->WriteDouble(samples.data(), 48000, 0, 2), 48000u);
    file->EndWrite(UString());
    std::vector<int16_t> read(2 * 10);
    EXPECT_EQ(file->Read(read.data(), 10, 0), 10u);
    EXPECT_EQ(Cues(*file), (CueList { { "Intro", 250 } }));
}

// The WAV file is the reference, made by the same tool with the same sound settings. Only the
// container and sample encoding differ, so a difference in the results points to the AIFF side.
TEST_F(AudioFileAIFFTest, ReadsWhatSoxAndFfmpegWrite)
{
    if (!HaveTool("sox") || !HaveTool("ffmpeg"))
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    // The same sound as WAV (read by the WAV reader) and as AIFF must read the same; sox runs
    // without dither, so both runs give the same samples.
    const struct {
        const char* name;
        std::string wav, aiff;
        bool needsDecoding;
    } cases[] = {
        { "sox 16-bit stereo", "sox -D -n -r 48000 -c 2 -b 16 '%s' synth 0.5 sine 440 sine 660",
            "sox -D -n -r 48000 -c 2 -b 16 '%s' synth 0.5 sine 440 sine 660", false },
        { "sox 24-bit mono", "sox -D -n -r 48000 -c 1 -b 24 '%s' synth 0.5 sine 300",
            "sox -D -n -r 48000 -c 1 -b 24 '%s' synth 0.5 sine 300", false },
        { "ffmpeg 32-bit", "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=440:duration=0.5:sample_rate=48000 -ac 2 -c:a pcm_s32le '%s'",
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=440:duration=0.5:sample_rate=48000 -ac 2 -c:a pcm_s32be -f aiff '%s'",
            false },
        { "ffmpeg AIFC sowt", "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=440:duration=0.5:sample_rate=48000 -ac 2 -c:a pcm_s16le '%s'",
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=440:duration=0.5:sample_rate=48000 -ac 2 -c:a pcm_s16le -f aiff '%s'",
            true },
        { "ffmpeg AIFC fl32", "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=440:duration=0.5:sample_rate=48000 -ac 1 -c:a pcm_f32le '%s'",
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=440:duration=0.5:sample_rate=48000 -ac 1 -c:a pcm_f32be -f aiff '%s'",
            true },
    };
    for (const auto& c : cases) {
        char command[1024];
        // The table text is the format string itself, so each command needs exactly one %s, for
        // the path of its output, and no other percent sign.
        std::snprintf(command, sizeof command, c.wav.c_str(), Path("same.wav").c_str());
        ASSERT_EQ(std::system(command), 0) << command;
        std::snprintf(command, sizeof command, c.aiff.c_str(), Path("same.aif").c_str());
        ASSERT_EQ(std::system(command), 0) << command;
        N::Ref<AudioFile> wav(new AudioFile(UString(Path("same.wav").c_str()), 0, 2));
        N::Ref<AudioFileAIFF> aiff(new AudioFileAIFF(UString(Path("same.aif").c_str()), 0, 2));
        ASSERT_TRUE(aiff->IsOK()) << c.name;
        EXPECT_EQ(aiff->NeedsDecoding(), c.needsDecoding) << c.name;
        EXPECT_EQ(aiff->GetSampleRate(), 48000) << c.name;
        EXPECT_EQ(aiff->GetChannels(), wav->GetChannels()) << c.name;
        EXPECT_EQ(aiff->GetFrameCount(), wav->GetFrameCount()) << c.name;
        EXPECT_EQ(aiff->GetLength(), wav->GetLength()) << c.name;
        // Half a second at 48 kHz is 24000 frames. There is room for two channels in the mono
        // cases too, as reads deliver stereo.
        std::vector<double> a(2 * 24000), w(2 * 24000);
        ASSERT_EQ(aiff->ReadDouble(a.data(), 24000, 0), 24000u) << c.name;
        ASSERT_EQ(wav->ReadDouble(w.data(), 24000, 0), 24000u) << c.name;
        // One 16-bit step is about 0.00003, so the limit allows roughly three steps of difference
        // in scaling but no wrong byte order or shifted frame.
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], w[i], 1e-4) << c.name << " " << i;
        std::vector<int16_t> a16(2 * 1000), w16(2 * 1000);
        aiff->Read(a16.data(), 1000, 100);
        wav->Read(w16.data(), 1000, 100);
        EXPECT_EQ(a16, w16) << c.name;
    }
}

// Damage in one chunk must not cost the whole file: it opens with the frames that can still be
// found. Only a file without the FORM header, or one too short, is refused, and it then reports
// zero frames.
TEST_F(AudioFileAIFFTest, DamagedFilesOpenWithWhatTheyHold)
{
    // The count claims 65535 markers, but the chunk holds the start of a single one, whose name
    // claims 200 bytes and has 2.
    Bytes hugeMark;
    PutBe16(hugeMark, 0xFFFF);
    PutBe16(hugeMark, 1);
    PutBe32(hugeMark, 48000);
    hugeMark.push_back(200); // a name longer than the chunk
    hugeMark.insert(hugeMark.end(), { 'a', 'b' });
    Bytes longSsnd = Ssnd(Bytes(8, 0x22));
    // Byte 4 is the highest byte of the chunk size, which becomes 0x7F000010 instead of 16. The 8
    // sample bytes really present are 2 stereo frames, and those are expected.
    longSsnd[4] = 0x7F; // runs far past the file
    Bytes badOffset = Ssnd(Bytes(8, 0x22));
    // Byte 8 is the highest byte of the offset, so the samples would begin far behind the end of
    // the chunk and no frame is left.
    badOffset[8] = 0x7F; // an offset beyond the chunk
    const struct {
        const char* what;
        Bytes file;
        bool opens;
        uint64_t frames;
    } cases[] = {
        { "MARK count and name beyond the chunk", Form({ Comm(2, 2, 16, 48000), BeChunk("MARK", hugeMark), Ssnd(Bytes(8, 1)) }),
            true, 2 },
        { "SSND beyond the file", Form({ Comm(2, 2, 16, 48000), longSsnd }), true, 2 },
        { "SSND offset beyond the chunk", Form({ Comm(2, 2, 16, 48000), badOffset, Bytes(40, 0) }), true, 0 },
        { "COMM of 10 bytes", Form({ BeChunk("COMM", Bytes(10, 0x40)), Ssnd(Bytes(8, 1)), Bytes(30, 0) }), true, 0 },
        { "no rate", Form({ Comm(2, 2, 16, 0), Ssnd(Bytes(8, 1)), Bytes(30, 0) }), true, 2 },
        { "a copyright chunk of size 0 first", Form({ Bytes { '(', 'c', ')', ' ', 0, 0, 0, 0 }, Comm(1, 4, 16, 48000), Ssnd(Bytes(8, 3)) }),
            true, 4 },
        { "not FORM", Riff({ Chunk("COMM", Bytes(60, 0)) }), false, 0 },
        { "too short", Form({ Comm(1, 0, 16, 48000) }), false, 0 },
    };
    for (const auto& c : cases) {
        N::Ref<AudioFileAIFF> file = Open(c.file);
        EXPECT_EQ(file->IsOK(), c.opens) << c.what;
        EXPECT_EQ(file->GetFrameCount(), c.frames) << c.what;
        std::vector<int16_t> out(2 * 8);
        // Eight frames are asked for, more than any row has, so the count returned must equal the
        // frame count, also for the files that did not open.
        EXPECT_EQ(file->Read(out.data(), 8, 0), c.frames) << c.what;
    }
    // A NaN float sample is silence in 16 bits.
    N::Ref<AudioFileAIFF> nan = Open(Form({ Comm(1, 2, 32, 48000, "fl32"), Ssnd(Bytes { 0x7F, 0xC0, 0, 0, 0x3F, 0x80, 0, 0 }) }, "AIFC"), "nan.aif");
    // Filled with ones, so that the zero expected for the first sample must have been written by
    // the read.
    int16_t pair[4] = { 1, 1, 1, 1 };
    ASSERT_EQ(nan->Read(pair, 2, 0), 2u);
    EXPECT_EQ(pair[0], 0);
    // The second frame, 1.0, is at index 2 because each mono sample fills two places. It shows
    // that reading goes on after the NaN.
    EXPECT_EQ(pair[2], 32767);

    // The same bytes from a stream.
    const Bytes bytes = Form({ Comm(2, 2, 16, 48000), longSsnd });
    // The memory stream reads directly from "bytes" without a copy, so the vector has to outlive
    // the reader; being declared first, it is destroyed last.
    N::Ref<AudioFileAIFF> streamed(new AudioFileAIFF(new wxMemoryInputStream(bytes.data(), bytes.size())));
    EXPECT_TRUE(streamed->IsOK());
    EXPECT_EQ(streamed->GetFrameCount(), 2u);
}

// The type is registered under its name and derived from the general audio file type. An object
// made this way has no file yet, so it must report that it is not open.
TEST(AudioFileAIFFType, IsFoundByName)
{
    N::Ref<N::Property> made(N::PropertyType::CreateByName(UString("AudioFileAIFF")));
    auto* file = dynamic_cast<AudioFileAIFF*>(made.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetType(), GetAudioFileAIFFType());
    EXPECT_TRUE(N::PropertyType::IsKindOf(file->GetType(), GetAudioFileType()));
    EXPECT_FALSE(file->IsOpen());
}

// Writes the seeds of the AIFF reader's fuzz target when QS_WRITE_AIFF_SEEDS names the folder
// (Fuzz/Corpus/AiffReader).
TEST_F(AudioFileAIFFTest, WritesTheFuzzSeedsWhenAsked)
{
    // An empty value counts as not set, so an ordinary run skips the test and writes nothing.
    const char* folder = getenv("QS_WRITE_AIFF_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_AIFF_SEEDS to a folder to write the seeds";
    const std::string base(folder);
    {
        // 64 frames at 44100 Hz last about 1.45 ms, so the marks at 0 and 1 ms both lie within the
        // sound.
        N::Ref<AudioFileAIFF> file(new AudioFileAIFF(UString((base + "/written-with-marks.aif").c_str()), 64, false, 2, 44100));
        N::Ref<CuePoints> cues(new CuePoints());
        cues->Add(UString("Intro"), 0);
        cues->Add(UString("Middle"), 1);
        file->SetCuePoints(cues.get());
        std::vector<double> samples(2 * 64, 0.25);
        file->WriteDouble(samples.data(), 64, 0, 2);
        file->EndWrite(UString());
    }
    Bytes fver;
    PutBe32(fver, 0xA2805140);
    // Four frames of 16-bit stereo, 16 bytes, behind an FVER chunk.
    WriteFile(base + "/aifc-sowt.aif",
        Form({ BeChunk("FVER", fver), Comm(2, 4, 16, 48000, "sowt"), Ssnd(Bytes(16, 0x12)) }, "AIFC"));
    // Two mono frames, 0.5 and -0.5.
    WriteFile(base + "/aifc-fl32-mono.aif", Form({ Comm(1, 2, 32, 96000, "fl32"), Ssnd(Bytes { 0x3F, 0, 0, 0, 0xBF, 0, 0, 0 }) }, "AIFC"));
    // Joins three less common cases: markers before the rate is known, 24-bit mono samples, and 4
    // filler bytes that the SSND offset skips.
    WriteFile(base + "/mark-before-comm-24.aif",
        Form({ Mark({ { 48000, "One" } }), Comm(1, 4, 24, 22050), Ssnd(Bytes(12, 0x40), 4) }));
    // An empty chunk before COMM, then 8 frames of 8-bit stereo at the lowest sample value.
    WriteFile(base + "/copyright-8bit.aif",
        Form({ Bytes { '(', 'c', ')', ' ', 0, 0, 0, 0 }, Comm(2, 8, 8, 8000), Ssnd(Bytes(16, 0x80)) }));
}
