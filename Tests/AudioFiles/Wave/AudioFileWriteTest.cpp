// Creating and writing files: the header layout, the conversions with channel selection and
// mixing, growth, the end of writing, RF64 beyond 4 GiB and what a failed write reports.
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/AudioFileSink.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "Support/LogCapture.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

using namespace WavTest;

namespace {

// Every test gets a fresh fixture, so each one has a temporary directory of its own and may reuse
// the name w.wav. Path and UPath name the same file, one for the test's own helpers and one for
// AudioFile.
class AudioFileWrite : public ::testing::Test {
protected:
    // Stands in for a sample rate of 0: the first test passes 0 to the constructor and finds 48000
    // in the header.
    RateScope rate { 48000 };
    TempDir dir;
    std::string Path(const char* name = "w.wav") { return dir.File(name); }
    UString UPath(const char* name = "w.wav") { return UString(Path(name).c_str()); }
};

// The three little-endian bytes go into the top of a 32-bit word, and the signed shift back by 8
// extends the sign: 01 00 80 becomes 0x80000100, then 0xFF800001, which is -8388607. Reads b[at +
// 2] without a range check, so callers check the size first or bound their loop.
int32_t Sample24At(const Bytes& b, size_t at)
{
    return int32_t(uint32_t(b[at]) << 8 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 24) >> 8;
}

// One call of the AddWrittenData hook, reduced to the arguments the test compares; the data
// pointer, the file and the cookie are dropped.
struct PeakCall {
    uint64_t frames;
    int channels;
    int64_t position;
    int format;
};
// A function with a static list lets the hook's lambda record calls without capturing anything.
// The list outlives a test, so a test clears it before recording.
std::vector<PeakCall>& PeakCalls()
{
    static std::vector<PeakCall> calls;
    return calls;
}

} // namespace

// With the length declared up front the header is 12 bytes of RIFF and WAVE, 24 of "fmt " and 8 of
// "data", 44 in all. The same object is then read back after EndWrite, without being opened again.
TEST_F(AudioFileWrite, AShortFileHasTheSmallestHeader)
{
    {
        AudioFile file(UPath(), 1000, false, 2, 0, 2);
        ASSERT_TRUE(file.IsOK());
        EXPECT_FALSE(file.IsReadable()) << "being written";
        EXPECT_EQ(file.GetDataOffset(), 44u);
        std::vector<int16_t> samples(2000);
        // A ramp from -9000 to 16987 stays within 16 bits and gives every sample its own value, so
        // a shifted or swapped sample shows.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(i * 13 - 9000);
        EXPECT_EQ(file.Write(samples.data(), 1000, 0), 1000u);
        EXPECT_EQ(file.GetDataSize(), 4000u);
        // 1000 frames at 48000 last 20.83 ms; the part of a millisecond is dropped.
        EXPECT_EQ(file.GetLength(true), 20);
        file.EndWrite(UString());
        EXPECT_TRUE(file.IsReadable());
        EXPECT_EQ(file.GetLength(), 20);
        std::vector<int16_t> back(2000);
        EXPECT_EQ(file.Read(back.data(), 1000, 0), 1000u);
        EXPECT_EQ(back, samples);
    }
    Bytes b = ReadFile(Path());
    ASSERT_EQ(b.size(), 4044u);
    EXPECT_EQ(Id(b, 0), "RIFF");
    // The RIFF size leaves out its own 8-byte start: 4044 - 8.
    EXPECT_EQ(Get32(b, 4), 4036u);
    EXPECT_EQ(Id(b, 8), "WAVE");
    EXPECT_EQ(Id(b, 12), "fmt ");
    EXPECT_EQ(Get32(b, 16), 16u);
    EXPECT_EQ(Get32(b, 24), 48000u);
    // Bytes per second: 48000 frames of 2 channels with 2 bytes each.
    EXPECT_EQ(Get32(b, 28), 192000u);
    EXPECT_EQ(Id(b, 36), "data");
    EXPECT_EQ(Get32(b, 40), 4000u);
}

TEST_F(AudioFileWrite, EveryWidthReadsBackBitExactly)
{
    const struct {
        uint32_t width, channels;
    } cases[] = { { 2, 1 }, { 2, 2 }, { 3, 1 }, { 3, 2 }, { 4, 1 }, { 4, 2 } };
    for (const auto& c : cases) {
        const uint64_t frames = 3000; // more than one write piece of WriteDouble
        const uint32_t frameSize = c.width * c.channels;
        Bytes native(frames * frameSize);
        for (size_t i = 0; i < native.size(); ++i)
            native[i] = uint8_t(i * 7 + i / 3);
        // Byte 3 of a little-endian float holds the sign and the upper exponent bits. 0x3E there
        // keeps each value from 0.125 to below 0.5; a NaN from the raw pattern would never compare
        // equal below.
        if (c.width == 4) // keep the floats finite
            for (size_t i = 3; i < native.size(); i += 4)
                native[i] = 0x3E;
        {
            AudioFile file(UPath(), 0, false, c.channels, 48000, c.width);
            ASSERT_TRUE(file.IsOK());
            // In pieces of odd sizes, as a recorder writes.
            uint64_t done = 0;
            // The pieces add up to the 3000 frames. Positions count frames, while the source
            // pointer moves in bytes, hence the factor frameSize.
            for (uint64_t n : { 1, 999, 1024, 976 }) {
                EXPECT_EQ(file.Write(native.data() + done * frameSize, n, int64_t(done)), n);
                done += n;
            }
            file.EndWrite(UString());
        }
        const Bytes b = ReadFile(Path());
        // With no length declared the header has 80 bytes: the usual 44 and a JUNK chunk of 36
        // between "WAVE" and "fmt ". That is the space a ds64 chunk takes if the file turns into
        // RF64, so the samples need not move.
        ASSERT_EQ(b.size(), 80 + native.size()) << c.width << "x" << c.channels;
        EXPECT_EQ(Id(b, 12), "JUNK");
        EXPECT_EQ(Bytes(b.begin() + 80, b.end()), native) << c.width << "x" << c.channels;

        AudioFile reader(UPath(), 0, 2);
        ASSERT_TRUE(reader.IsReadable());
        EXPECT_EQ(reader.GetFrameCount(), frames);
        // Two doubles a frame, also for a mono file, because the reader is opened for two
        // channels.
        std::vector<double> doubles(frames * 2);
        ASSERT_EQ(reader.ReadDouble(doubles.data(), frames, 0), frames);
        for (uint64_t i = 0; i < frames * c.channels; ++i) {
            const uint8_t* p = native.data() + i * c.width;
            double expected;
            // The divisor is the largest positive value, so -32768 reads as slightly less than -1.
            // The comparison is exact, so the reader has to arrive at the very same double.
            if (c.width == 2)
                expected = int16_t(p[0] | p[1] << 8) / 32767.0;
            else if (c.width == 3)
                expected = Sample24At(native, i * 3) / 8388607.0;
            else {
                float f;
                std::memcpy(&f, p, 4);
                expected = f;
            }
            const uint64_t frame = i / c.channels;
            // Sample 5 of a stereo file is expected at index 5 (frame 2, right). Sample 5 of a
            // mono file is frame 5 and is expected at index 10; the second place of a mono frame
            // is not checked.
            ASSERT_EQ(doubles[frame * 2 + (c.channels == 2 ? i % 2 : 0)], expected)
                << c.width << "x" << c.channels << " " << i;
        }
    }
}

// Full scale is 32767 or 8388607, and the product is cut towards zero: 0.99999 gives 32766.67 and
// is stored as 32766, 0.5 in 24 bits gives 4194303.5 and is stored as 4194303. Input of -1
// therefore ends one above the lowest integer, which only clamped input reaches.
TEST_F(AudioFileWrite, ConvertsFloatsAsTheWidthsDemand)
{
    const struct {
        uint32_t width;
        float in;
        int32_t out;
    } cases[] = {
        { 2, 1.5f, 32767 },
        { 2, -1.5f, -32768 },
        { 2, 1.0f, 32767 },
        { 2, -1.0f, -32767 },
        { 2, 0.99999f, 32766 },
        { 3, 1.0f, 8388607 },
        { 3, -1.0f, -8388607 },
        { 3, 2.0f, 8388607 },
        { 3, -2.0f, -8388608 },
        { 3, 0.5f, 4194303 },
    };
    for (const auto& c : cases) {
        {
            // One declared frame gives the 44-byte header, so the sample is read at offset 44
            // below.
            AudioFile file(UPath(), 1, false, 1, 48000, c.width);
            EXPECT_EQ(file.WriteFloat(&c.in, 1, 0, 1), 1u);
            file.EndWrite(UString());
        }
        const Bytes b = ReadFile(Path());
        const int32_t v = c.width == 2 ? int16_t(b.at(44) | b.at(45) << 8) : Sample24At(b, 44);
        EXPECT_EQ(v, c.out) << c.width << " " << c.in;
    }
}

// The first channel taken is twice the pair, plus one for selection 2. Pair 0 with selection 2
// into a stereo file thus takes channels 1 and 2 of four, counted from 0: 0.2 and 0.3 become 6553
// and 9830. Selection 3 into a mono file stores the mean of the two channels: (0.5 - 0.25) / 2 =
// 0.125 becomes 4095.
TEST_F(AudioFileWrite, SelectsAndMixesChannels)
{
    const float stereo[] = { 1.0f, 1.0f, -1.0f, -1.0f, 0.5f, -0.25f };
    const float quad[] = { 0.1f, 0.2f, 0.3f, 0.4f };
    const struct {
        const char* name;
        uint32_t width, fileChannels;
        const float* source;
        int channels, frames, pair, selection;
        std::vector<int32_t> expected;
    } cases[] = {
        { "mix L+R", 2, 1, stereo, 2, 3, 0, 3, { 32767, -32767, 4095 } },
        { "left", 2, 1, stereo, 2, 3, 0, 0, { 32767, -32767, 16383 } },
        { "right", 2, 1, stereo, 2, 3, 0, 2, { 32767, -32767, -8191 } },
        { "24-bit mix", 3, 1, stereo, 2, 3, 0, 3, { 8388607, -8388607, 1048575 } },
        { "second pair of four", 2, 2, quad, 4, 1, 1, 0, { 9830, 13106 } },
        { "pair one later", 2, 2, quad, 4, 1, 0, 2, { 6553, 9830 } },
        { "one channel of four", 2, 1, quad, 4, 1, 1, 2, { 13106 } },
    };
    for (const auto& c : cases) {
        {
            AudioFile file(UPath(), 0, false, c.fileChannels, 48000, c.width);
            EXPECT_EQ(file.WriteFloat(c.source, uint64_t(c.frames), 0, c.channels, c.pair, c.selection),
                uint64_t(c.frames))
                << c.name;
            file.EndWrite(UString());
        }
        const Bytes b = ReadFile(Path());
        std::vector<int32_t> got;
        // Samples start after the 80-byte header, as no length was declared; the bound leaves out
        // an incomplete sample at the end.
        for (size_t at = 80; at + c.width <= b.size(); at += c.width)
            got.push_back(c.width == 2 ? int16_t(b[at] | b[at + 1] << 8) : Sample24At(b, at));
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // Channels the source does not hold are not read.
    AudioFile file(UPath("x.wav"), 0, false, 2, 48000, 2);
    // Pair 1 with selection 2 starts at channel 3, counted from 0, and a stereo file would need
    // channel 4 too. The write is refused as a whole and reports 0 frames.
    EXPECT_EQ(file.WriteFloat(quad, 1, 0, 4, 1, 2), 0u);
    EXPECT_EQ(file.WriteFloat(quad, 1, 0, 1, 0, 0), 0u) << "a mono source has no pair for a stereo file";
}

// The flag takes effect when source and file have the same two channels, and not when one channel
// is picked from a stereo source. Both files start with the sample 16383, so only the byte order
// differs.
TEST_F(AudioFileWrite, SwapsBytesOfPlainSixteenBitSamplesOnly)
{
    const float samples[] = { 0.5f, -0.5f };
    {
        AudioFile file(UPath(), 0, false, 2, 48000, 2, AudioFile::kSwapBytes);
        file.WriteFloat(samples, 1, 0, 2);
        file.EndWrite(UString());
    }
    Bytes b = ReadFile(Path());
    EXPECT_EQ(b.at(80), 0x3F); // 16383 = 0x3FFF, high byte first
    EXPECT_EQ(b.at(81), 0xFF);
    {
        AudioFile file(UPath(), 0, false, 1, 48000, 2, AudioFile::kSwapBytes);
        file.WriteFloat(samples, 1, 0, 2, 0, 0);
        file.EndWrite(UString());
    }
    b = ReadFile(Path());
    EXPECT_EQ(b.at(80), 0xFF) << "a selected channel is written as it is";
}

// Of the two writes only the one with a cookie reaches the hook. It reports one channel, the
// file's count after mixing, not the two of the source, and the position in frames as the caller
// gave it.
TEST_F(AudioFileWrite, TellsThePeakCacheWhatWasWritten)
{
    PeakCalls().clear();
    GetAudioFileHooks().AddWrittenData
        = [](const void*, uint64_t frames, int channels, int64_t position, AudioFile*, void*, int format) {
              PeakCalls().push_back({ frames, channels, position, format });
          };
    const float stereo[8] = {};
    int cookie = 0;
    {
        AudioFile file(UPath(), 0, false, 1, 48000, 3);
        file.WriteFloat(stereo, 4, 10, 2, 0, 3, &cookie);
        file.WriteFloat(stereo, 4, 14, 2, 0, 3, nullptr);
        file.EndWrite(UString());
    }
    // The hooks are shared by all files in the process; a lambda left here would go on recording
    // what later tests write.
    GetAudioFileHooks().AddWrittenData = nullptr;
    ASSERT_EQ(PeakCalls().size(), 1u);
    EXPECT_EQ(PeakCalls()[0].frames, 4u);
    EXPECT_EQ(PeakCalls()[0].channels, 1);
    EXPECT_EQ(PeakCalls()[0].position, 10);
    EXPECT_EQ(PeakCalls()[0].format, 3);
}

// SetDataLength counts frames: 1024 are written, 1000 declared, so EndWrite cuts the data from
// 4096 to 4000 bytes and the file with it.
TEST_F(AudioFileWrite, ADeclaredLengthCutsTheData)
{
    std::vector<int16_t> samples(2048, 5);
    {
        AudioFile file(UPath(), 0, false, 2, 48000, 2);
        file.Write(samples.data(), 1024, 0);
        file.SetDataLength(1000);
        file.EndWrite(UString());
        EXPECT_EQ(file.GetDataSize(), 4000u);
    }
    EXPECT_EQ(FileLength(Path()), 80 + 4000);
}

// Chunks stand in the order bext, fmt, cart, scot, data. Each starts where the one before ends:
// bext at 12 with 8 + 858 bytes puts "fmt " at 878, and its 24 bytes put cart at 902.
TEST_F(AudioFileWrite, ReservesTheBroadcastChunks)
{
    {
        AudioFile file(UPath(), 10, false, 2, 48000, 2,
            AudioFile::kBextChunk | AudioFile::kCartChunk | AudioFile::kScotChunk);
        // The offset is that of the chunk's body, 8 bytes after its id: 12 + 8 for bext, 902 + 8 =
        // 910 for cart.
        EXPECT_EQ(file.GetReservedChunkOffset(RiffBytes::kBext), 20u);
        EXPECT_EQ(file.GetReservedChunkOffset(RiffBytes::kCart), 20u + 858 + 24 + 8);
        std::vector<int16_t> samples(20, 1);
        file.Write(samples.data(), 10, 0);
        file.EndWrite(UString());
    }
    const Bytes b = ReadFile(Path());
    EXPECT_EQ(Id(b, 12), "bext");
    EXPECT_EQ(Get32(b, 16), 858u);
    EXPECT_EQ(Id(b, 878), "fmt ");
    EXPECT_EQ(Id(b, 902), "cart");
    EXPECT_EQ(Get32(b, 906), 2048u);
    EXPECT_EQ(Id(b, 2958), "scot");
    EXPECT_EQ(Id(b, 3398), "data");
    EXPECT_EQ(b.size(), 3406u + 40);
    AudioFile reader(UPath(), 0, 2);
    EXPECT_TRUE(reader.IsReadable());
    EXPECT_EQ(reader.GetFrameCount(), 10u);
}

// Without a declared length the file is made larger than its data and grows ahead of the writer.
// EndWrite then cuts it to the 80 header bytes and the 12 MiB written.
TEST_F(AudioFileWrite, ARecordingGrowsInSteps)
{
    AudioFile file(UPath(), 0, false, 2, 48000, 2);
    const int64_t initial = FileLength(Path());
    EXPECT_EQ(initial, 4096 + AudioFile::kWindowSize);
    std::vector<int16_t> block(2048, 3);
    int64_t position = 0;
    // The position counts frames of 4 bytes, so 3 Mi frames make the 12 MiB.
    while (position < 3 * 1024 * 1024) { // 12 MiB of data
        ASSERT_EQ(file.Write(block.data(), 1024, position), 1024u);
        position += 1024;
    }
    EXPECT_GT(FileLength(Path()), int64_t(12) << 20);
    // The space held in advance may not exceed two windows beyond header and data.
    EXPECT_LE(FileLength(Path()), (int64_t(12) << 20) + 80 + 2 * int64_t(AudioFile::kWindowSize));
    // While writing, the header on disk names the data of the last buffer change.
    Bytes head = ReadAt(Path(), 0, 84);
    // Offset 76 is the size field of the data chunk. Its 8 MiB are 2048 blocks of 4096 bytes, less
    // than the 12 MiB written so far, since the field is not brought up to date with every write.
    EXPECT_EQ(Get32(head, 76), 8388608u) << "up to the end of the block that moved the buffer on";
    file.EndWrite(UString());
    EXPECT_EQ(FileLength(Path()), 80 + position * 4);
}

// Five writes of 1000 frames, then the destructor alone has to leave a file that opens with all
// 5000. Each write repeats the same block, so the last 1000 frames must equal the start of the
// block.
TEST_F(AudioFileWrite, AnInterruptedRecordingKeepsItsAudio)
{
    std::vector<int16_t> block(2048);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = int16_t(i);
    {
        AudioFile file(UPath(), 0, false, 2, 48000, 2);
        for (int64_t position = 0; position < 5000; position += 1000)
            file.Write(block.data(), 1000, position);
        // Destroyed without EndWrite, as when the program goes down while recording.
    }
    AudioFile reader(UPath(), 0, 2);
    ASSERT_TRUE(reader.IsReadable());
    EXPECT_EQ(reader.GetFrameCount(), 5000u);
    std::vector<int16_t> back(2000);
    EXPECT_EQ(reader.Read(back.data(), 1000, 4000), 1000u);
    EXPECT_EQ(back, std::vector<int16_t>(block.begin(), block.begin() + 2000));
}

TEST_F(AudioFileWrite, AFailedGrowthIsAnErrorTheWriterSees)
{
    // A file size limit makes the growth of the file fail, as a full disk does.
    struct rlimit saved { };
    getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // system call fail with EFBIG instead. It has to be ignored before the limit is set.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Only the soft limit is lowered, to 24 MiB; the hard limit stays, so the old value can be put
    // back without privileges.
    limit.rlim_cur = 24 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    LogCapture log;
    uint64_t written = 0;
    uint64_t offered = 0;
    {
        AudioFile file(UPath(), 0, false, 2, 48000, 2);
        std::vector<double> block(2048, 0.25);
        // Up to 10 Mi frames of 4 bytes, or 40 MiB, so the loop must meet the limit on its way. A
        // short count ends it, and offered then includes the block that failed.
        for (int64_t position = 0; position < 10 * 1024 * 1024; position += 1024) {
            offered += 1024;
            uint64_t n = file.WriteDouble(block.data(), 1024, position, 2);
            written += n;
            if (n < 1024)
                break;
        }
        EXPECT_FALSE(file.IsOK());
        EXPECT_EQ(file.GetStatus(), EFBIG);
    }
    // The file object is already gone here, so its destructor ran under the limit as well. The
    // limit goes back before the signal handling, so the signal stays ignored as long as the low
    // limit holds.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_LT(written, offered);
    // The data alone stays below the limit, because the header takes its share of the 24 MiB.
    EXPECT_LT(written * 4, uint64_t(24) << 20);
    ASSERT_FALSE(log.entries.empty());
    // The code is errno in hexadecimal: 0x1B is 27, EFBIG on Linux.
    EXPECT_EQ(log.entries[0].text, "Failed to extend file. \"" + Path() + "\", Code: 0000001B");
    EXPECT_EQ(log.entries[0].function, "GrowFile");
    // What was reported written is in the file.
    AudioFile reader(UPath(), 0, 2);
    // The file may hold more than was reported, but never less: a frame counted as written must
    // not be lost when the growth fails.
    EXPECT_GE(reader.GetFrameCount(), written);
}

// A temporary file that could not be made must not remove what stands at its path when it goes:
// here a socket, which cannot be opened as a file but could be unlinked.
TEST_F(AudioFileWrite, AFailedTemporaryFileLeavesWhatWasThere)
{
    LogCapture log;
    int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string path = Path("taken.wav");
    // sun_path is a small fixed array. Strictly less leaves room for the terminating zero that
    // strcpy adds, so a long temporary path fails here instead of overrunning it.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    // Binding is what creates the socket's entry in the file system.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    {
        AudioFile file(UString(path.c_str()), 0, true, 2, 48000, 2);
        EXPECT_FALSE(file.IsOK());
        // The object was asked to be temporary but gave that up when opening failed; otherwise its
        // end would unlink the path.
        EXPECT_FALSE(file.IsTemporary());
    }
    struct stat st {};
    // lstat looks at the entry itself and does not open it, so it works on a socket.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ::close(socketFd);
}

// The directory is missing and is not created. The object stays usable after the failure: it keeps
// the errno, 2 for ENOENT, logs once and answers writes with 0 frames.
TEST_F(AudioFileWrite, CreateFailuresLeaveNoFileBehind)
{
    LogCapture log;
    AudioFile file(UString((Path("missing") + "/x.wav").c_str()), 0, false, 2, 48000, 2);
    EXPECT_FALSE(file.IsOK());
    EXPECT_EQ(file.GetStatus(), ENOENT);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "Failed to open file: \"" + Path("missing") + "/x.wav\". Code: 00000002");
    EXPECT_EQ(log.entries[0].function, "Create");
    std::vector<int16_t> samples(4);
    EXPECT_EQ(file.Write(samples.data(), 2, 0), 0u);
}

TEST_F(AudioFileWrite, BeyondFourGigabytesTheFileBecomesRF64)
{
    // A recording that jumps past 4 GiB: the file stays sparse, only the tail is written.
    const int64_t far = (int64_t(1) << 30) + 5000; // frames of 4 bytes: past 4 GiB of data
    std::vector<int16_t> block(2048);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = int16_t(1000 + i);
    {
        AudioFile file(UPath(), 0, false, 2, 48000, 2);
        ASSERT_EQ(file.Write(block.data(), 1000, 0), 1000u);
        ASSERT_EQ(file.Write(block.data(), 1000, far), 1000u);
        file.EndWrite(UString());
    }
    const uint64_t dataSize = uint64_t(far + 1000) * 4;
    Bytes head = ReadAt(Path(), 0, 84);
    ASSERT_EQ(head.size(), 84u);
    EXPECT_EQ(Id(head, 0), "RF64");
    // All ones in a 32-bit size field say that the real size is in the ds64 chunk; the size of the
    // data chunk at 76 does the same.
    EXPECT_EQ(Get32(head, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Id(head, 12), "ds64");
    EXPECT_EQ(Get32(head, 16), 28u);
    // The ds64 body holds 64-bit values: the RIFF size (file size less 8) at 20, the data size at
    // 28 and the number of frames at 36. It took the place of JUNK, so "fmt " is still at 48 and
    // the data at 80.
    EXPECT_EQ(Get64(head, 20), 80 + dataSize - 8);
    EXPECT_EQ(Get64(head, 28), dataSize);
    EXPECT_EQ(Get64(head, 36), dataSize / 4);
    EXPECT_EQ(Id(head, 48), "fmt ");
    EXPECT_EQ(Id(head, 72), "data");
    EXPECT_EQ(Get32(head, 76), 0xFFFFFFFFu);
    EXPECT_EQ(FileLength(Path()), int64_t(80 + dataSize));

    AudioFile reader(UPath(), 0, 2);
    ASSERT_TRUE(reader.IsReadable());
    EXPECT_EQ(reader.GetFrameCount(), uint64_t(far + 1000));
    std::vector<int16_t> back(2000);
    // 2000 frames are asked for but only 1000 follow this position; the count is cut at the end of
    // the data, and back has room for just those 1000 stereo frames.
    EXPECT_EQ(reader.Read(back.data(), 2000, far), 1000u);
    EXPECT_EQ(back, std::vector<int16_t>(block.begin(), block.begin() + 2000));
    EXPECT_EQ(reader.Read(back.data(), 1, far - 1), 1u);
    EXPECT_EQ(back[0], 0) << "the hole reads as silence";
    EXPECT_GT(reader.GetLength(), 0);
}

TEST_F(AudioFileWrite, AFileSizedBeyondFourGigabytesStartsAsRF64)
{
    // 4 GiB + 40 bytes of data, just over what the 32-bit fields can hold.
    const uint64_t frames = (uint64_t(1) << 30) + 10;
    {
        AudioFile file(UPath(), frames, false, 2, 48000, 2);
        ASSERT_TRUE(file.IsOK());
        // The header as it was made at creation. The file is already marked RF64, but the chunk at
        // 12 is still called JUNK.
        const Bytes& head = file.GetSavedHeader();
        ASSERT_EQ(head.size(), 80u);
        EXPECT_EQ(Id(head, 0), "RF64");
        EXPECT_EQ(Get32(head, 4), 0xFFFFFFFFu);
        EXPECT_EQ(Id(head, 12), "JUNK");
        EXPECT_EQ(Get64(head, 20), frames * 4 + 48 - 8);
        std::vector<int16_t> block(20, 7);
        file.Write(block.data(), 10, 0);
        // Ends far below 4 GiB: a plain RIFF file.
        file.EndWrite(UString());
    }
    Bytes b = ReadFile(Path());
    // The declared size does not bind the end: EndWrite goes by the 10 frames written, cuts the
    // file to 120 bytes and turns the id back into RIFF, with 120 - 8 = 112 as its size.
    ASSERT_EQ(b.size(), 80u + 40);
    EXPECT_EQ(Id(b, 0), "RIFF");
    EXPECT_EQ(Get32(b, 4), 112u);
    EXPECT_EQ(Id(b, 12), "JUNK");
    EXPECT_EQ(Get32(b, 76), 40u);
}

// EndWrite with a name renames the finished file within its directory: the slash, which cannot be
// part of a file name, becomes a space and the extension is kept. The object follows to the new
// path and can still read.
TEST_F(AudioFileWrite, RenamesWithoutReplacingAnotherFile)
{
    AudioFile file(UPath("take.wav"), 0, false, 1, 48000, 2);
    std::vector<int16_t> samples(10, 1);
    file.Write(samples.data(), 10, 0);
    file.EndWrite(UString("Take 1/a"));
    EXPECT_EQ(std::string(file.GetPath().c_str()), Path("Take 1 a.wav"));
    EXPECT_EQ(file.GetName(), file.GetPath());
    EXPECT_EQ(FileLength(Path("Take 1 a.wav")), 100);
    EXPECT_TRUE(file.IsReadable());
    int16_t out[2];
    EXPECT_EQ(file.Read(out, 1, 0), 1u);

    WriteFile(Path("other.wav"), Bytes(5, 1));
    // Rename takes the name without extension, so this means other.wav, which exists. The call is
    // refused and both files stay as they are.
    EXPECT_FALSE(file.Rename("other"));
    EXPECT_EQ(FileLength(Path("other.wav")), 5);
    EXPECT_TRUE(file.Rename("Take 1 a")) << "the same name is nothing to do";
    EXPECT_FALSE(file.Rename(".."));
}

// The third argument makes the file temporary, and the destructor removes it. FileLength gives -1
// for a path where there is no file.
TEST_F(AudioFileWrite, TemporaryFilesGoWithTheirObject)
{
    {
        AudioFile file(UPath("t.wav"), 10, true, 1, 48000, 2);
        EXPECT_GT(FileLength(Path("t.wav")), 0);
    }
    EXPECT_EQ(FileLength(Path("t.wav")), -1);
}

TEST_F(AudioFileWrite, CommitsAReplacement)
{
    // The object reads the new file at its name; the stored path is the replaced one.
    WriteFile(Path("new.wav"), SimpleWav(1, 1, 48000, 16, Bytes(4, 0)));
    WriteFile(Path("old.wav"), SimpleWav(1, 1, 48000, 16, Bytes(4, 0)));
    // The constructor stores old.wav as the path; Open then moves only the name to new.wav. This
    // difference is what CommitReplacement settles.
    AudioFile file(UPath("old.wav"), 10, 1);
    file.Open(UPath("new.wav"), 0);
    file.SetTemporary(true);
    file.CommitReplacement(false);
    EXPECT_TRUE(file.IsTemporary()) << "name and path differ";
    // With true the replaced file is deleted, the path becomes new.wav and the temporary mark
    // goes, so the destructor no longer removes the file that is now the valid one.
    file.CommitReplacement(true);
    EXPECT_FALSE(file.IsTemporary());
    EXPECT_EQ(FileLength(Path("old.wav")), -1);
    EXPECT_EQ(std::string(file.GetPath().c_str()), Path("new.wav"));
}

// EndWrite puts the pending file in place of what was written: the result has 44 + 8 = 52 bytes,
// the source is gone and the pending path is cleared. It must be set before EndWrite.
TEST_F(AudioFileWrite, APendingCopyReplacesTheWrittenFile)
{
    WriteFile(Path("source.wav"), SimpleWav(1, 1, 48000, 16, Bytes(8, 2)));
    {
        AudioFile file(UPath(), 0, false, 1, 48000, 2, AudioFile::kBextChunk);
        std::vector<int16_t> samples(10, 1);
        file.Write(samples.data(), 10, 0);
        file.SetPendingCopy(UPath("source.wav"));
        file.EndWrite(UString());
        EXPECT_TRUE(file.GetPendingCopy().IsEmpty());
    }
    EXPECT_EQ(FileLength(Path()), 52);
    EXPECT_EQ(FileLength(Path("source.wav")), -1);

    LogCapture log;
    AudioFile file(UPath("b.wav"), 0, false, 1, 48000, 2, AudioFile::kBextChunk);
    file.SetPendingCopy(UPath("none.wav"));
    file.EndWrite(UString());
    EXPECT_TRUE(log.Contains("Failed to write \"" + Path("b.wav") + "\"."));
    // The header alone: 12 + 36 for JUNK + 866 for bext + 24 for "fmt " + 8 for "data" = 946.
    EXPECT_EQ(FileLength(Path("b.wav")), 946) << "the written file stays, cut to its empty data";
}

// Asking for a bext chunk is enough to give a new file a metadata element with one entry; without
// it the pointer is null, so callers have to check.
TEST_F(AudioFileWrite, BroadcastChunksGiveTheFileMetadata)
{
    AudioFile plain(UPath("p.wav"), 10, false, 1, 48000, 2);
    EXPECT_EQ(plain.GetMetaData(), nullptr);
    AudioFile bext(UPath("b.wav"), 10, false, 1, 48000, 2, AudioFile::kBextChunk);
    ASSERT_NE(bext.GetMetaData(), nullptr);
    EXPECT_EQ(bext.GetMetaData()->GetCount(), 1u);
}

TEST_F(AudioFileWrite, TheSinkWritesThroughTheFile)
{
    {
        AudioFileSink sink(new AudioFile(UPath(), 0, false, 1, 44100, 3));
        EXPECT_EQ(sink.GetChannels(), 1);
        EXPECT_EQ(sink.GetSampleWidth(), 3);
        EXPECT_EQ(sink.GetSampleRate(), 44100);
        const double stereo[] = { 1.0, 1.0, 0.5, 0.0 };
        // Selection 3 mixes both channels into the mono file: (1.0 + 1.0) / 2 gives 8388607 and
        // (0.5 + 0.0) / 2 gives 2097151.
        EXPECT_EQ(sink.Write(stereo, 2, 0, 2, 0, 3, nullptr), 2u);
        const uint8_t native[] = { 1, 2, 3 };
        // Native samples are stored as they are. Position 2 counts frames, so the three bytes land
        // at 80 + 2 * 3 = 86.
        EXPECT_EQ(sink.WriteNative(native, 1, 2), 1u);
        // Finish ends the writing; the file is readable from here on.
        EXPECT_EQ(sink.Finish(), 1);
        EXPECT_TRUE(sink.GetFile()->IsReadable());
    }
    const Bytes b = ReadFile(Path());
    ASSERT_EQ(b.size(), 80u + 9);
    EXPECT_EQ(Sample24At(b, 80), 8388607);
    EXPECT_EQ(Sample24At(b, 83), 2097151);
    EXPECT_EQ(b[86], 1);
}
