// Opening and reading WAV, BWF and RF64 files: the chunk walks, the conversions to stereo, the
// failures and their messages.
#include "AudioFiles/Wave/AudioFile.h"
#include "Support/LogCapture.h"
#include "ObjectModel/Values/PropertyType.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"
#include <cmath>
#include <gtest/gtest.h>
#include <wx/mstream.h>

using namespace WavTest;

namespace {

// Takes the samples as they lie in the file, channels interleaved, so the same list can serve as
// mono or stereo.
Bytes Samples16(std::initializer_list<int16_t> values)
{
    Bytes b;
    for (int16_t v : values)
        Put16(b, uint16_t(v));
    return b;
}

// Stores the lower three bytes of each value, low byte first. A negative number keeps its two's
// complement form: -1 becomes FF FF FF.
Bytes Samples24(std::initializer_list<int32_t> values)
{
    Bytes b;
    for (int32_t v : values) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v >> 16));
    }
    return b;
}

Bytes SamplesFloat(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values) {
        uint32_t u;
        // Copies the bit pattern of the float; a conversion to uint32_t would store its numeric
        // value instead.
        std::memcpy(&u, &v, 4);
        Put32(b, u);
    }
    return b;
}

Bytes Samples32(std::initializer_list<int32_t> values)
{
    Bytes b;
    for (int32_t v : values)
        Put32(b, uint32_t(v));
    return b;
}

// Records the chunks the file hands on.
class ChunkRecorder : public AudioFileChunks {
public:
    // Puts itself into the global hooks, so it must exist before the files it is to observe are
    // opened, and two recorders cannot be active together. The destructor clears the hook, leaving
    // no pointer to a dead object.
    ChunkRecorder() { GetAudioFileHooks().chunks = this; }
    ~ChunkRecorder() override { GetAudioFileHooks().chunks = nullptr; }
    void ReadChunk(AudioFile&, uint32_t id, uint64_t offset, uint32_t size) override
    {
        // The id is turned back into text from its bytes in memory, which are in the order they
        // have in the file.
        ids.push_back(std::string(reinterpret_cast<const char*>(&id), 4));
        offsets.push_back(offset);
        sizes.push_back(size);
    }
    void ReadDeferredCue(AudioFile&, uint64_t offset) override { deferred.push_back(offset); }
    void WriteMetaChunks(AudioFile&) override { }
    std::vector<std::string> ids;
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> deferred;
};

class AudioFileRead : public ::testing::Test {
protected:
    // Files at 48000 Hz match the session rate and can be read directly. The previous rate comes
    // back when the fixture is destroyed after each test.
    RateScope rate { 48000 };
    TempDir dir;
    std::string Path(const char* name = "a.wav") { return dir.File(name); }
};

} // namespace

TEST_F(AudioFileRead, DeliversStereoInEveryFormat)
{
    // Mono samples appear on both sides. Doubles are the integer divided by the largest positive
    // value, so the lowest one lies just below -1, while floats pass unchanged, even 1.5. Towards
    // 16 bits, 24-bit samples lose their low byte (0x123456 becomes 0x1234), and floats are
    // clamped and truncated: -0.25 * 32767 = -8191.75 gives -8191.
    const struct {
        const char* name;
        uint16_t tag, channels, bits;
        Bytes data;
        std::vector<int16_t> as16;
        std::vector<double> asDouble;
    } cases[] = {
        { "16-bit stereo", 1, 2, 16, Samples16({ 1, -2, 32767, -32768 }), { 1, -2, 32767, -32768 },
            { 1 / 32767.0, -2 / 32767.0, 1.0, -32768 / 32767.0 } },
        { "16-bit mono", 1, 1, 16, Samples16({ 5, -7 }), { 5, 5, -7, -7 },
            { 5 / 32767.0, 5 / 32767.0, -7 / 32767.0, -7 / 32767.0 } },
        { "24-bit stereo", 1, 2, 24, Samples24({ 0x7FFFFF, -0x800000, 0x123456, -1 }),
            { 32767, -32768, 0x1234, -1 },
            { 1.0, -8388608 / 8388607.0, 0x123456 / 8388607.0, -1 / 8388607.0 } },
        { "24-bit mono", 1, 1, 24, Samples24({ 0x400000 }), { 0x4000, 0x4000 },
            { 0x400000 / 8388607.0, 0x400000 / 8388607.0 } },
        { "32-bit integer", 1, 2, 32, Samples32({ INT32_MAX, INT32_MIN }), { 32767, -32768 },
            { 1.0, INT32_MIN / 2147483647.0 } },
        { "float", 3, 2, 32, SamplesFloat({ 1.5f, -0.25f }), { 32767, -8191 }, { 1.5, -0.25 } },
        { "float mono", 3, 1, 32, SamplesFloat({ -1.5f }), { -32768, -32768 }, { -1.5, -1.5 } },
    };
    for (const auto& c : cases) {
        WriteFile(Path(), SimpleWav(c.tag, c.channels, 48000, c.bits, c.data));
        // A length of 0 makes the constructor open the file at once to measure it, so the state
        // can be checked without a call to Open.
        AudioFile file(UString(Path().c_str()), 0, 2);
        ASSERT_TRUE(file.IsOK()) << c.name;
        ASSERT_TRUE(file.IsReadable()) << c.name;
        EXPECT_EQ(file.GetChannels(), c.channels) << c.name;
        EXPECT_EQ(file.GetSampleWidth(), c.bits / 8) << c.name;
        const uint64_t frames = c.as16.size() / 2;
        // Two elements more than the file fills, set to 99, to show below that nothing is written
        // past the delivered frames.
        std::vector<int16_t> as16(c.as16.size() + 2, 99);
        // Five frames more than exist are asked for, and the count returned must be the number
        // that are there.
        EXPECT_EQ(file.Read(as16.data(), frames + 5, 0), frames) << c.name;
        EXPECT_EQ(std::vector<int16_t>(as16.begin(), as16.begin() + c.as16.size()), c.as16) << c.name;
        EXPECT_EQ(as16[c.as16.size()], 99) << c.name;
        std::vector<double> asDouble(c.asDouble.size());
        EXPECT_EQ(file.ReadDouble(asDouble.data(), frames, 0), frames) << c.name;
        EXPECT_EQ(asDouble, c.asDouble) << c.name;
    }
}

// ReadRaw hands out the stored bytes without conversion.
TEST_F(AudioFileRead, RawReadsOnlySixteenBitSamples)
{
    WriteFile(Path(), SimpleWav(1, 2, 48000, 16, Samples16({ 1, 2, 3, 4 })));
    AudioFile file(UString(Path().c_str()), 0, 2);
    uint8_t raw[8] = {};
    EXPECT_EQ(file.ReadRaw(raw, 2, 0), 2u);
    // A stereo 16-bit frame is 4 bytes, so byte 4 is the low byte of the second frame's left
    // sample, 3.
    EXPECT_EQ(raw[4], 3);
    WriteFile(Path("b.wav"), SimpleWav(1, 2, 48000, 24, Samples24({ 1, 2 })));
    AudioFile wide(UString(Path("b.wav").c_str()), 0, 2);
    // The 24-bit file is otherwise fine, at the session's rate and in stereo; its sample width
    // alone makes the raw read return nothing.
    EXPECT_EQ(wide.ReadRaw(raw, 1, 0), 0u);
}

TEST_F(AudioFileRead, ReadsStopAtTheEndOfTheData)
{
    // Six samples in stereo make three frames: (1, 2), (3, 4) and (5, 6).
    WriteFile(Path(), SimpleWav(1, 2, 48000, 16, Samples16({ 1, 2, 3, 4, 5, 6 })));
    AudioFile file(UString(Path().c_str()), 0, 2);
    int16_t out[16] = {};
    EXPECT_EQ(file.Read(out, 4, 1), 2u) << "crossing the end gives the frames left";
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(file.Read(out, 1, 3), 0u) << "exactly at the end";
    EXPECT_EQ(file.Read(out, 1, -1), 0u);
    uint8_t* p = nullptr;
    // GetPointer is cut at the end in the same way: of the 10 frames asked for from frame 2 on,
    // one is left, and its first byte is 5.
    EXPECT_EQ(file.GetPointer(&p, 10, 2, true), 1u);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(file.GetPointer(&p, 10, 3, true), 0u);
}

// A file that is intact but in a format the reads do not deliver is no failure: IsOK stays true,
// IsReadable is false and Read returns 0 frames.
TEST_F(AudioFileRead, FormatsThatNeedConversionAreNotReadable)
{
    const struct {
        const char* name;
        Bytes file;
        int flags;
        bool readable;
    } cases[] = {
        { "44.1 kHz while the session runs at 48 kHz", SimpleWav(1, 2, 44100, 16, Samples16({ 1, 2 })), 0,
            false },
        { "44.1 kHz with the any-rate flag", SimpleWav(1, 2, 44100, 16, Samples16({ 1, 2 })),
            AudioFile::kOpenAnyRate, true },
        { "three channels", SimpleWav(1, 3, 48000, 16, Samples16({ 1, 2, 3 })), AudioFile::kOpenAnyRate,
            false },
        { "8-bit", SimpleWav(1, 1, 48000, 8, Bytes { 1, 2 }), 0, false },
        { "16-bit float", SimpleWav(3, 1, 48000, 16, Samples16({ 1 })), 0, false },
        { "A-law", SimpleWav(6, 1, 48000, 16, Samples16({ 1 })), 0, false },
    };
    for (const auto& c : cases) {
        WriteFile(Path(), c.file);
        // The known length of 1000 keeps the constructor from opening the file, so the first
        // opening is the one below with the flags of the case.
        AudioFile file(UString(Path().c_str()), 1000, 2);
        // Open answers whether the file can be read directly, so it returns false here for files
        // that did open.
        EXPECT_EQ(file.Open(UString(Path().c_str()), c.flags), c.readable) << c.name;
        EXPECT_EQ(file.IsReadable(), c.readable) << c.name;
        EXPECT_TRUE(file.IsOK()) << c.name;
        int16_t out[8] = {};
        EXPECT_EQ(file.Read(out, 1, 0), c.readable ? 1u : 0u) << c.name;
        // The samples stay reachable for a converter.
        uint8_t* p = nullptr;
        EXPECT_GE(file.GetPointer(&p, 1, 0, true), 1u) << c.name;
    }
}

TEST_F(AudioFileRead, ExtensibleFormatsFollowTheirSubFormat)
{
    // Extensible "fmt " bodies: the sub-format's first two bytes say integer (1) or float (3).
    auto extensible = [](uint16_t coding, uint16_t bits, const Bytes& data) {
        // The tag 0xFFFE says that the real coding is in the sub-format further on. The file is
        // mono, so one sample makes a frame.
        Bytes fmt = FmtBody(0xFFFE, 1, 48000, bits);
        // The length of the extension: 2 bytes of valid bits, 4 of channel mask and 16 of
        // sub-format. The sub-format is made up of the 2 bytes of `coding` and the 14 of `guid`.
        Put16(fmt, 22);
        Put16(fmt, bits);
        Put32(fmt, 4);
        Put16(fmt, coding);
        const uint8_t guid[]
            = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        fmt.insert(fmt.end(), std::begin(guid), std::end(guid));
        return Riff({ Chunk("fmt ", fmt), Chunk("data", data) });
    };
    WriteFile(Path(), extensible(1, 32, Samples32({ 0x40000000 })));
    AudioFile integer(UString(Path().c_str()), 0, 2);
    double out[2] = {};
    ASSERT_EQ(integer.ReadDouble(out, 1, 0), 1u);
    // The same four bytes taken as a float would be 2.0, so a result near 0.5 proves that the
    // integer coding was followed.
    EXPECT_EQ(out[0], 0x40000000 / 2147483647.0);

    WriteFile(Path("f.wav"), extensible(3, 32, SamplesFloat({ 0.75f })));
    AudioFile floating(UString(Path("f.wav").c_str()), 0, 2);
    ASSERT_EQ(floating.ReadDouble(out, 1, 0), 1u);
    EXPECT_EQ(out[0], 0.75);

    WriteFile(Path("s.wav"), extensible(1, 24, Samples24({ 0x7FFFFF })));
    AudioFile wide(UString(Path("s.wav").c_str()), 0, 2);
    ASSERT_EQ(wide.ReadDouble(out, 1, 0), 1u);
    // The second element is checked, which also shows that the mono sample was copied to the right
    // channel.
    EXPECT_EQ(out[1], 1.0);
}

TEST_F(AudioFileRead, FindsTheDataAsTheWalksDescribe)
{
    const Bytes fmt = Chunk("fmt ", FmtBody(1, 2, 48000, 16));
    const Bytes samples = Samples16({ 11, 22, 33, 44 });
    // The body of the RF64 size chunk: the 64-bit sizes of the file and the data, the frame count,
    // and a table length of 0. The file size is left at 0, and the file must open all the same.
    Bytes ds64;
    Put64(ds64, 0);
    Put64(ds64, 8); // data size: two frames
    Put64(ds64, 2);
    Put32(ds64, 0);
    // In RF64 a data size of FFFFFFFF refers the reader to the 64-bit size in "ds64". The bytes
    // are written by hand here because Chunk would put in the true size.
    Bytes rf64Data = { 'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF };
    rf64Data.insert(rf64Data.end(), samples.begin(), samples.end());
    // The size field says 0 although 8 bytes of samples follow, as in a file whose header was not
    // completed.
    Bytes cutShort = { 'd', 'a', 't', 'a', 0, 0, 0, 0 };
    cutShort.insert(cutShort.end(), samples.begin(), samples.end());
    // Claims 0x1000 = 4096 bytes where only 8 follow.
    Bytes tooLong = { 'd', 'a', 't', 'a', 0x00, 0x10, 0, 0 };
    tooLong.insert(tooLong.end(), samples.begin(), samples.end());
    // A chunk of size 0 after "fmt " turns the walk into a search on a 4-byte step.
    Bytes zeroChunk = { 'a', 'b', 'c', 'd', 0, 0, 0, 0, 1, 2, 3, 4 };

    const struct {
        const char* name;
        Bytes file;
        uint64_t frames;
        int16_t first;
    } cases[] = {
        { "plain", Riff({ fmt, Chunk("data", samples) }), 2, 11 },
        { "a chunk before the format and one between",
            Riff({ Chunk("LIST", Bytes(10, 1)), fmt, Chunk("junk", Bytes(3, 0)), Chunk("data", samples) }), 2,
            11 },
        { "RF64 with its size in ds64", Riff({ Chunk("ds64", ds64), fmt, rf64Data }, "RF64"), 2, 11 },
        { "data size 0 covers the rest of the file", Riff({ fmt, cutShort }), 2, 11 },
        { "data size past the end is cut", Riff({ fmt, tooLong }), 2, 11 },
        { "a zero-sized chunk before the data", Riff({ fmt, zeroChunk, Chunk("data", samples) }), 2, 11 },
    };
    for (const auto& c : cases) {
        WriteFile(Path(), c.file);
        AudioFile file(UString(Path().c_str()), 0, 2);
        ASSERT_TRUE(file.IsReadable()) << c.name;
        // Each variant holds the same two frames, so the count shows whether the size was taken
        // from the right place or cut correctly.
        EXPECT_EQ(file.GetFrameCount(), c.frames) << c.name;
        int16_t out[8] = {};
        EXPECT_EQ(file.Read(out, 8, 0), c.frames) << c.name;
        EXPECT_EQ(out[0], c.first) << c.name;
    }
}

TEST_F(AudioFileRead, LengthIsRoundedFromTheData)
{
    // 48001 frames at 48 kHz: 1000.02 ms; 24 frames: 0.5 ms rounds up.
    const struct {
        // At 48 frames to the millisecond, 23 frames are 0.479 ms and round down to 0, while 24
        // are the first to give 1.
        uint64_t frames;
        int ms;
    } cases[] = { { 48001, 1000 }, { 24, 1 }, { 23, 0 }, { 96000, 2000 } };
    for (const auto& c : cases) {
        // Mono 16-bit, so two bytes make a frame.
        WriteFile(Path(), SimpleWav(1, 1, 48000, 16, Bytes(c.frames * 2, 0)));
        AudioFile file(UString(Path().c_str()), 0, 2);
        EXPECT_EQ(file.GetLength(), c.ms) << c.frames;
    }
}

TEST_F(AudioFileRead, OpensLazilyWithAKnownLength)
{
    WriteFile(Path(), SimpleWav(1, 2, 48000, 16, Samples16({ 7, 8 })));
    AudioFile file(UString(Path().c_str()), 1234, 2);
    // A length other than 0 is taken as given and the file is left closed. The 1234 ms are
    // reported though the file holds a single frame.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 1234);
    int16_t out[2];
    // The first read opens the file by itself.
    EXPECT_EQ(file.Read(out, 1, 0), 1u);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(out[1], 8);

    // The caller owns the clone. It has the same name and can read without an explicit Open.
    std::unique_ptr<AudioFile> clone(file.Clone());
    EXPECT_EQ(clone->GetName(), file.GetName());
    EXPECT_EQ(clone->Read(out, 1, 0), 1u);
}

TEST_F(AudioFileRead, FailuresGiveTheirStatusAndMessages)
{
    LogCapture log;
    AudioFile missing(UString(Path("none.wav").c_str()), 0, 2);
    // Even with a length of 0 the constructor does not try to open a path where no file exists, so
    // the only message comes from the explicit Open.
    EXPECT_TRUE(log.entries.empty()) << "no file: nothing opened yet";
    EXPECT_FALSE(missing.Open(UString(Path("none.wav").c_str()), 0));
    // The status is the system's error number, ENOENT, the same 2 that appears as the code in the
    // message.
    EXPECT_EQ(missing.GetStatus(), 2);
    EXPECT_FALSE(missing.IsOK());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "Failed to open file: \"" + Path("none.wav") + "\". Code: 00000002");
    EXPECT_EQ(log.entries[0].function, "Open");
    EXPECT_EQ(log.entries[0].level, wxLOG_Warning);
    int16_t out[4];
    EXPECT_EQ(missing.Read(out, 1, 0), 0u);

    const Bytes good = SimpleWav(1, 2, 48000, 16, Bytes(400, 1));
    Bytes notRiff = good;
    notRiff[0] = 'X';
    Bytes noFmt = Riff({ Chunk("LIST", Bytes(40, 0)), Chunk("data", Bytes(400, 1)) });
    Bytes noData = Riff({ Chunk("fmt ", FmtBody(1, 2, 48000, 16)), Chunk("LIST", Bytes(40, 0)) });
    // Eight bytes are half of the 16 that a format chunk needs at least.
    Bytes shortFmt = Riff({ Chunk("fmt ", Bytes(8, 1)), Chunk("data", Bytes(400, 1)) });
    Bytes hugeChunk = Riff({ Chunk("fmt ", FmtBody(1, 2, 48000, 16)), Chunk("LIST", Bytes(40, 0)) });
    // The RIFF header takes 12 bytes and the format chunk 24, so LIST begins at 36 and its size
    // field at 40. Low byte first, the four bytes make 0x7FFFFFFF.
    hugeChunk[40] = 0xFF; // LIST size far beyond the file
    hugeChunk[41] = 0xFF;
    hugeChunk[42] = 0xFF;
    hugeChunk[43] = 0x7F;
    // A chunk of size 0 is tolerated only once the format is known; ahead of "fmt " it ends the
    // walk and the open fails.
    Bytes zeroBeforeFmt = Riff(
        { Chunk("LIST", Bytes()), Chunk("fmt ", FmtBody(1, 2, 48000, 16)), Chunk("data", Bytes(400, 1)) });
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        { "too short", Bytes(good.begin(), good.begin() + 39) },
        { "not RIFF", notRiff },
        { "no format chunk", noFmt },
        { "no data chunk", noData },
        { "a format chunk too short", shortFmt },
        { "a chunk size beyond the file", hugeChunk },
        { "a zero-sized chunk before the format", zeroBeforeFmt },
        { "empty", Bytes() },
    };
    for (const auto& c : cases) {
        log.entries.clear();
        WriteFile(Path(), c.file);
        AudioFile file(UString(Path().c_str()), 0, 2);
        EXPECT_FALSE(file.IsOK()) << c.name;
        // Damaged content leaves the status at kStatusOpening, unlike a missing file, which gives
        // an error number. It also logs nothing, as checked below.
        EXPECT_EQ(file.GetStatus(), AudioFile::kStatusOpening) << c.name;
        EXPECT_FALSE(file.IsOpen()) << c.name;
        EXPECT_EQ(file.Read(out, 1, 0), 0u) << c.name;
        EXPECT_TRUE(log.entries.empty()) << c.name;
    }
}

TEST_F(AudioFileRead, HandsOtherChunksToTheMetadataReaderOnce)
{
    // Declared before the reader, so the hook is set when the constructor opens the file and is
    // cleared only after the reader is gone.
    ChunkRecorder chunks;
    const Bytes file = Riff(
        { Chunk("LIST", Bytes(10, 1)), Chunk("fmt ", FmtBody(1, 2, 48000, 16)), Chunk("cue ", Bytes(3, 2)),
            Chunk("data", Bytes(4000, 0)), Chunk("labl", Bytes(20, 3)), Chunk("ID3 ", Bytes(12, 3)) });
    WriteFile(Path(), file);
    AudioFile reader(UString(Path().c_str()), 0, 2);
    // The chunks arrive in file order, those before the data and those after it. "fmt " and "data"
    // are handled by the file itself and not handed on.
    EXPECT_EQ(chunks.ids, (std::vector<std::string> { "LIST", "cue ", "labl", "ID3 " }));
    // The offset is that of the chunk's header, directly after the 12 bytes of RIFF header, and
    // not of its body.
    EXPECT_EQ(chunks.offsets[0], 12u);
    // The size is the one in the header, without the padding byte that follows the 3 bytes.
    EXPECT_EQ(chunks.sizes[1], 3u);
    // Reopening after an idle close reads no metadata again.
    reader.Close(true);
    int16_t out[2];
    // The read opens the closed file again, and the count of ids stays at 4.
    EXPECT_EQ(reader.Read(out, 1, 0), 1u);
    EXPECT_EQ(chunks.ids.size(), 4u);

    // Private clones of the peak cache skip the metadata.
    chunks.ids.clear();
    // The length of 10 delays the opening. With 0 the constructor would open the file and hand on
    // the chunks before the flag could be set.
    AudioFile clone(UString(Path().c_str()), 10, 2);
    clone.SetChunkFlags(AudioFile::kSkipMetaChunks);
    EXPECT_TRUE(clone.Open(UString(Path().c_str()), 0));
    EXPECT_TRUE(chunks.ids.empty());
}

TEST_F(AudioFileRead, ChunkSizesHandedOnAreCutToTheFile)
{
    ChunkRecorder chunks;
    // A LIST chunk after the data that claims 1000 bytes of which 40 are there.
    Bytes list = { 'L', 'I', 'S', 'T' };
    // Built by hand, since Chunk would write the true size of 40.
    Put32(list, 1000);
    list.insert(list.end(), 40, 3);
    WriteFile(Path(), Riff({ Chunk("fmt ", FmtBody(1, 2, 48000, 16)), Chunk("data", Bytes(400, 0)), list }));
    AudioFile reader(UString(Path().c_str()), 0, 2);
    ASSERT_EQ(chunks.ids.size(), 1u);
    // The recorder gets the 40 bytes that exist, so a metadata reader relying on the size stays
    // within the file.
    EXPECT_EQ(chunks.sizes[0], 40u);
}

TEST_F(AudioFileRead, TinyFilesOpen)
{
    // One frame, and a file whose data chunk holds nothing yet.
    WriteFile(Path(), SimpleWav(1, 2, 48000, 16, Samples16({ 9, 10 })));
    AudioFile one(UString(Path().c_str()), 0, 2);
    int16_t out[2] = {};
    EXPECT_EQ(one.Read(out, 1, 0), 1u);
    EXPECT_EQ(out[1], 10);

    Bytes headerOnly = SimpleWav(1, 2, 48000, 16, Bytes(400, 1));
    // Leaves just the 44 bytes of headers. The data size field still says 400, so the frame count
    // of 0 must come from the actual end of the file.
    headerOnly.resize(44);
    WriteFile(Path("h.wav"), headerOnly);
    AudioFile empty(UString(Path("h.wav").c_str()), 0, 2);
    EXPECT_TRUE(empty.IsOK());
    EXPECT_EQ(empty.GetFrameCount(), 0u);
    // A file without frames reports 1 ms, not 0.
    EXPECT_EQ(empty.GetLength(), 1);
    EXPECT_EQ(empty.Read(out, 1, 0), 0u);
}

TEST_F(AudioFileRead, StreamFilesAreReachedThroughPointers)
{
    // The stream reads from this vector without copying it, so `bytes` has to be declared before
    // the file and outlive it.
    const Bytes bytes = SimpleWav(1, 2, 44100, 16, Samples16({ 3, 4, 5, 6 }));
    AudioFile file(new wxMemoryInputStream(bytes.data(), bytes.size()));
    EXPECT_TRUE(file.IsOK());
    // The content is sound, but Read delivers nothing from a stream; GetPointer is the way to its
    // samples.
    EXPECT_FALSE(file.IsReadable());
    EXPECT_EQ(file.GetFrameCount(), 2u);
    int16_t out[4];
    EXPECT_EQ(file.Read(out, 2, 0), 0u);
    uint8_t* p = nullptr;
    // Frame 1 is the last of the two, so only one of the two requested frames is returned,
    // beginning with sample 5.
    ASSERT_EQ(file.GetPointer(&p, 2, 1, true), 1u);
    EXPECT_EQ(p[0], 5);

    // The cast selects the stream constructor for the null pointer, which must leave an unreadable
    // file and not crash.
    AudioFile none(static_cast<wxInputStream*>(nullptr));
    EXPECT_FALSE(none.IsReadable());
}

TEST_F(AudioFileRead, TheRegistryHoldsEveryLiveFile)
{
    auto contains = [](AudioFile* file) {
        AudioFile::List& list = AudioFile::GetList();
        // The list is shared between threads, so its mutex is held for the whole search.
        std::lock_guard<std::mutex> lock(list.mutex);
        return std::find(list.files.begin(), list.files.end(), file) != list.files.end();
    };
    // The path does not exist, but with a known length nothing is opened: a file is registered
    // when it is constructed, not when it is opened.
    auto* file = new AudioFile(UString(Path().c_str()), 10, 2);
    EXPECT_TRUE(contains(file));
    delete file;
    // The search compares addresses only and does not touch the deleted object.
    EXPECT_FALSE(contains(file));
}

TEST_F(AudioFileRead, PackedSamplesConvertAtEveryOffsetAndLength)
{
    for (int channels : { 1, 2 }) {
        // An odd number of frames, so that conversions working on several samples at a time always
        // meet a remainder somewhere.
        const int frames = 37;
        Bytes data;
        std::vector<int32_t> values;
        for (int i = 0; i < frames * channels; ++i) {
            // Scatters values over the whole 24-bit range: the product wraps at 32 bits, its upper
            // 24 bits give 0 to 0xFFFFFF, and the subtraction centres them on zero. Index 0 gives
            // -0x800000 and index 1 gives 0x1E3779.
            const int32_t v = int32_t((uint32_t(i) * 2654435761u) >> 8) - 0x800000;
            values.push_back(v);
            data.push_back(uint8_t(v));
            data.push_back(uint8_t(v >> 8));
            data.push_back(uint8_t(v >> 16));
        }
        WriteFile(Path(), SimpleWav(1, uint16_t(channels), 48000, 24, data));
        AudioFile file(UString(Path().c_str()), 0, 2);
        std::vector<double> out(2 * frames);
        std::vector<int16_t> out16(2 * frames);
        // Every start frame is combined with lengths 1, 4, 7 and so on up to the end. Packed
        // 3-byte samples thus begin at changing alignments and end at changing distances from the
        // end of the data.
        for (int start = 0; start < frames; ++start)
            for (int n = 1; start + n <= frames; n += 3) {
                ASSERT_EQ(file.ReadDouble(out.data(), uint64_t(n), start), uint64_t(n));
                ASSERT_EQ(file.Read(out16.data(), uint64_t(n), start), uint64_t(n));
                for (int f = 0; f < n; ++f)
                    for (int ch = 0; ch < 2; ++ch) {
                        // In stereo the channel picks the sample, in mono both sides use the same
                        // one. Stereo with start 2, f 1 and channel 1 gives index 3 * 2 + 1 = 7.
                        const int32_t v = values[size_t((start + f) * channels + (channels == 2 ? ch : 0))];
                        ASSERT_EQ(out[size_t(2 * f + ch)], v / 8388607.0)
                            << channels << " " << start << " " << n;
                        // Dropping the low byte shifts the sign along, so negative values round
                        // down, not towards zero.
                        ASSERT_EQ(out16[size_t(2 * f + ch)], int16_t(v >> 8));
                    }
            }
    }
}

// Every 16- and 24-bit sample value, mono and stereo, reads as exactly its division by full
// scale, whichever way the processor computes the quotients.
TEST_F(AudioFileRead, EverySampleValueReadsAsItsExactQuotient)
{
    struct Case {
        int width;
        int channels;
    };
    for (const Case c : { Case { 2, 1 }, Case { 2, 2 }, Case { 3, 1 }, Case { 3, 2 } }) {
        // The number of values the width can hold: 65536 for 2 bytes and 16777216 for 3.
        const int64_t count = int64_t(1) << (8 * c.width);
        const int64_t low = -count / 2;
        // The largest positive value, 32767 or 8388607.
        const double divisor = double(count / 2 - 1);
        Bytes data;
        data.reserve(size_t(count * c.width));
        // Writes the values in rising order from the lowest, so a sample's value follows from its
        // place in the file and no table of expected values is needed.
        for (int64_t v = low; v < low + count; ++v)
            for (int b = 0; b < c.width; ++b)
                data.push_back(uint8_t(uint64_t(v) >> (8 * b)));
        WriteFile(Path(), SimpleWav(1, uint16_t(c.channels), 48000, uint16_t(8 * c.width), data));
        AudioFile file(UString(Path().c_str()), 0, 2);
        // In stereo two neighbouring values share a frame, which halves the number of frames.
        const uint64_t frames = uint64_t(count / c.channels);
        std::vector<double> out(2 * 65536);
        // Differences are counted and checked once at the end; a check of its own for each of up
        // to 16 million values would be slow and could flood the output.
        int64_t mismatches = 0;
        // Reads in pieces of 65536 frames, the size of the buffer, with the last piece cut to what
        // is left.
        for (uint64_t at = 0; at < frames; at += 65536) {
            const uint64_t n = std::min<uint64_t>(65536, frames - at);
            ASSERT_EQ(file.ReadDouble(out.data(), n, int64_t(at)), n);
            for (uint64_t f = 0; f < n; ++f)
                for (int ch = 0; ch < 2; ++ch) {
                    // Undoes the order of writing: mono frame 10 holds low + 10 on both sides,
                    // stereo frame 10 holds low + 20 and low + 21.
                    const int64_t v = low + int64_t((at + f) * uint64_t(c.channels)) + (c.channels == 2 ? ch : 0);
                    // Compared without a tolerance, so a product with the reciprocal that is off
                    // in the last bit would be counted.
                    mismatches += out[2 * f + uint64_t(ch)] != double(v) / divisor;
                }
        }
        EXPECT_EQ(mismatches, 0) << c.width << " bytes, " << c.channels << " channels";
    }
}

TEST_F(AudioFileRead, IsACountedObjectFoundByTypeName)
{
    // Creates the object from its type name alone, with no path; the reference holds it until the
    // end of the test.
    N::Ref<N::Property> made(N::PropertyType::CreateByName(UString("AudioFile")));
    AudioFile* empty = dynamic_cast<AudioFile*>(made.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetName().IsEmpty());
    // A length of 0 normally leads to opening the file, but without a name there is nothing to
    // open and the object stays closed.
    EXPECT_EQ(empty->GetLength(), 0);
    EXPECT_FALSE(empty->IsOpen());
    EXPECT_TRUE(N::PropertyType::IsKindOf(empty->GetType(), GetObjectType()));
    empty->SetId(42);
    // The text form of the file as a property is its id, while its path is reached through the
    // "Name" value below.
    EXPECT_EQ(N::Property::ToString(empty), "42");

    WriteFile(Path(), SimpleWav(1, 2, 48000, 16, Samples16({ 1, 2 })));
    // Held by a plain pointer, so the test has to give back its references itself.
    auto* file = new AudioFile(UString(Path().c_str()), 0, 2);
    EXPECT_EQ(N::Property::ToString(file->GetValue(UString("Name"))), UString(Path().c_str()));
    // The second reference, which is given back through the AudioSource interface below and must
    // lower the same count.
    file->AddRef();
    AudioSource* source = file;
    EXPECT_EQ(AudioSource::Release(source), 0) << "one reference of two";
    EXPECT_EQ(file->GetCount(), 1u);
    int16_t out[2];
    // The file must still work after that release, because one reference is left.
    EXPECT_EQ(file->Read(out, 1, 0), 1u);
    // Gives back the last reference; the pointer must not be used after this.
    file->Release();
}

TEST_F(AudioFileRead, OpeningAnotherFileMeasuresIt)
{
    // At 4 bytes a frame the files hold 10000 and 100 frames. Their fill bytes differ, so a sample
    // shows which file it came from.
    WriteFile(Path("long.wav"), SimpleWav(1, 2, 48000, 16, Bytes(40000, 1)));
    WriteFile(Path("short.wav"), SimpleWav(1, 2, 48000, 16, Bytes(400, 2)));
    AudioFile file(UString(Path("long.wav").c_str()), 0, 2);
    EXPECT_EQ(file.GetFrameCount(), 10000u);
    // Open is called while the long file is still open, and must replace both the data and the
    // measured frame count.
    ASSERT_TRUE(file.Open(UString(Path("short.wav").c_str()), 0));
    EXPECT_EQ(file.GetFrameCount(), 100u);
    std::vector<int16_t> out(2 * 200);
    // A frame count kept from the long file would let this read run past the 100 frames of the
    // short one.
    EXPECT_EQ(file.Read(out.data(), 200, 0), 100u);
    // Two fill bytes of 2 make one sample, 0x0202; data of the long file would give 0x0101.
    EXPECT_EQ(out[0], 0x0202);
    EXPECT_TRUE(file.IsOK());
}
