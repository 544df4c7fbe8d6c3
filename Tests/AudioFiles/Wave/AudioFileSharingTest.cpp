// Many files, many threads: closing idle files when too many windows are mapped, reads racing
// with idle closing, and bus errors on mapped data.
#include "AudioFiles/Wave/AudioFile.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace WavTest;

namespace {

constexpr int64_t kFrames = 30 << 18; // 30 MiB of 16-bit stereo frames
const int64_t kMarks[] = { 0, kFrames / 3, 2 * kFrames / 3, kFrames - 1 };

// A 30 MiB sparse 16-bit stereo file at 48 kHz whose frames at the marks hold (index, mark).
void MakeSparseWav(const std::string& path, int16_t index)
{
    Bytes header = SimpleWav(1, 2, 48000, 16, Bytes());
    const uint32_t dataSize = uint32_t(kFrames * 4);
    header[40] = uint8_t(dataSize);
    header[41] = uint8_t(dataSize >> 8);
    header[42] = uint8_t(dataSize >> 16);
    header[43] = uint8_t(dataSize >> 24);
    WriteFile(path, header);
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 44 + int64_t(dataSize)), 0);
    for (int m = 0; m < 4; ++m) {
        int16_t frame[2] = { index, int16_t(m + 1) };
        ASSERT_EQ(::pwrite(fd, frame, 4, 44 + kMarks[m] * 4), 4);
    }
    ::close(fd);
}

class ChunkCounter : public AudioFileChunks {
public:
    ChunkCounter() { GetAudioFileHooks().chunks = this; }
    ~ChunkCounter() override { GetAudioFileHooks().chunks = nullptr; }
    void ReadChunk(AudioFile&, uint32_t, uint64_t, uint32_t) override { ++count; }
    void ReadDeferredCue(AudioFile&, uint64_t) override { }
    void WriteMetaChunks(AudioFile&) override { }
    std::atomic<int> count { 0 };
};

} // namespace

TEST(AudioFileSharing, TooManyWindowsCloseTheIdleFilesWhichReopenOnTheirNextRead)
{
    RateScope rate(48000);
    TempDir dir;
    ChunkCounter chunks;
    const int count = 140;
    std::vector<std::unique_ptr<AudioFile>> files;
    for (int i = 0; i < count; ++i) {
        const std::string path = dir.File("f" + std::to_string(i) + ".wav");
        MakeSparseWav(path, int16_t(i));
        // One metadata chunk after the data, to see that it is read only once.
        FILE* f = std::fopen(path.c_str(), "ab");
        const uint8_t list[]
            = { 'L', 'I', 'S', 'T', 12, 0, 0, 0, 'I', 'N', 'F', 'O', 0, 0, 0, 0, 0, 0, 0, 0 };
        std::fwrite(list, 1, sizeof list, f);
        std::fclose(f);
        files.emplace_back(new AudioFile(UString(path.c_str()), 1000, 2));
    }
    const uint32_t before = AudioFile::GetMappedRegionCount();
    int16_t frame[2];
    for (int i = 0; i < count; ++i)
        for (int m = 0; m < 3; ++m) {
            ASSERT_EQ(files[i]->Read(frame, 1, kMarks[m]), 1u);
            ASSERT_EQ(frame[0], i);
            ASSERT_EQ(frame[1], m + 1);
        }
    EXPECT_EQ(chunks.count, count);
    // 420 windows were asked for; passing 400 closed the files mapped 100 or more mappings ago.
    EXPECT_LT(AudioFile::GetMappedRegionCount(), before + 401);
    EXPECT_FALSE(files[0]->IsOpen());
    EXPECT_TRUE(files[count - 1]->IsOpen());
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(files[i]->Read(frame, 1, kMarks[3]), 1u) << i;
        EXPECT_EQ(frame[0], i);
        EXPECT_EQ(frame[1], 4);
    }
    EXPECT_EQ(chunks.count, count) << "reopening reads no metadata";
    files.clear();
    EXPECT_EQ(AudioFile::GetMappedRegionCount(), before);
}

TEST(AudioFileSharing, IdleClosingNeverUnmapsAWindowAnotherThreadReads)
{
    RateScope rate(48000);
    TempDir dir;
    const int count = 6;
    std::vector<std::unique_ptr<AudioFile>> files;
    for (int i = 0; i < count; ++i) {
        const std::string path = dir.File("f" + std::to_string(i) + ".wav");
        MakeSparseWav(path, int16_t(i));
        files.emplace_back(new AudioFile(UString(path.c_str()), 1000, 2));
    }
    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 };
    std::atomic<int64_t> reads { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            std::vector<double> block(2 * 4096);
            uint32_t seed = uint32_t(t * 7919 + 1);
            while (!stop) {
                seed = seed * 1103515245 + 12345;
                const int i = int(seed >> 8) % count;
                const int m = int(seed >> 16) % 4;
                // A block that ends on the mark, so that it spans a window boundary now and then.
                const int64_t start = std::max<int64_t>(0, kMarks[m] - 4095);
                const uint64_t n = uint64_t(kMarks[m] - start + 1);
                if (files[i]->ReadDouble(block.data(), n, start) != n || block[2 * (n - 1)] != i / 32767.0
                    || block[2 * (n - 1) + 1] != (m + 1) / 32767.0)
                    ++wrong;
                ++reads;
            }
        });
    std::thread closer([&] {
        while (!stop)
            AudioFile::CloseIdle(0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop = true;
    for (std::thread& t : readers)
        t.join();
    closer.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reads, 100);
}

TEST(AudioFileSharing, ABusErrorFailsTheReadInsteadOfTheProcess)
{
    RateScope rate(48000);
    TempDir dir;
    const std::string path = dir.File("shrinks.wav");
    MakeSparseWav(path, 5);
    AudioFile file(UString(path.c_str()), 1000, 2);
    int16_t frame[2];
    ASSERT_EQ(file.Read(frame, 1, 0), 1u);
    // The file shrinks under the mapping, as when its volume goes away.
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    std::vector<int16_t> block(2 * 1024);
    testing::internal::CaptureStdout();
    EXPECT_EQ(file.Read(block.data(), 1024, 100000), 0u);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Got signal 0\n");
    EXPECT_EQ(file.GetStatus(), AudioFile::kStatusBusError);
    EXPECT_FALSE(file.IsOK());
    EXPECT_EQ(file.Read(frame, 1, 0), 0u) << "nothing more is delivered";
}

// The samples' pages are touched before the visitor runs: a file that shrank fails the visit
// before the visitor has seen (and summed) any of its piece.
TEST(AudioFileSharing, ABusErrorEndsAVisitBeforeTheVisitorSeesThePiece)
{
    RateScope rate(48000);
    TempDir dir;
    const std::string path = dir.File("shrinks.wav");
    MakeSparseWav(path, 5);
    AudioFile file(UString(path.c_str()), 1000, 2);
    uint64_t visited = 0, done = 0;
    auto count = [](void* context, const uint8_t*, uint64_t frames, int, uint64_t) {
        *static_cast<uint64_t*>(context) += frames;
    };
    ASSERT_TRUE(file.VisitSamples16(1024, 0, count, &visited, &done));
    ASSERT_EQ(done, 1024u);
    visited = 0;
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(file.VisitSamples16(1024, 100000, count, &visited, &done));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Got signal 0\n");
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(visited, 0u);
    EXPECT_EQ(file.GetStatus(), AudioFile::kStatusBusError);
    EXPECT_FALSE(file.VisitSamples16(1, 0, count, &visited, &done)) << "nothing more is visited";
}

TEST(AudioFileSharingDeathTest, ABusErrorOutsideAGuardedReadStillEndsTheProcess)
{
    RateScope rate(48000);
    TempDir dir;
    const std::string path = dir.File("a.wav");
    MakeSparseWav(path, 1);
    AudioFile file(UString(path.c_str()), 1000, 2);
    int16_t frame[2];
    ASSERT_EQ(file.Read(frame, 1, 0), 1u); // the guard is installed by now
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(raise(SIGBUS), "");
}
