// The sliding window of MappedFile over files of several sizes.
#include "AudioFiles/Streams/MappedFile.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of the given length whose byte at offset i is (i / 4096 + i) & 0xFF.
void MakeFile(const std::string& path, int64_t length, bool sparse = false)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The length is set before any data is written. A sparse file stops here and reads as zeros,
    // without 5 GiB having to be written for the large file test.
    ASSERT_EQ(::ftruncate(fd, length), 0);
    if (!sparse) {
        std::vector<uint8_t> block(1 << 20);
        // The file is written in blocks of 1 MiB, the last one cut to what is left: a file of 5000
        // bytes is a single write of 5000.
        for (int64_t start = 0; start < length; start += int64_t(block.size())) {
            int64_t n = std::min<int64_t>(int64_t(block.size()), length - start);
            for (int64_t i = 0; i < n; ++i)
                block[i] = uint8_t((start + i) / 4096 + start + i);
            ASSERT_EQ(::pwrite(fd, block.data(), size_t(n), start), n);
        }
    }
    ::close(fd);
}

// Adding the page number makes the same place in neighbouring pages differ, so a window that is
// off by one page shows up. Offset 10000 gives 2 + 10000 = 10002, which is 18 in a byte, while
// 5904, one page lower, gives 17.
uint8_t Expected(int64_t offset) { return uint8_t(offset / 4096 + offset); }

// Asks the file system by path and not the MappedFile, so it shows what is really on disk. A file
// that cannot be examined gives -1.
int64_t FileLength(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

} // namespace

TEST(MappedFile, SlidesItsWindowToThePageBelowTheRequest)
{
    // With 4 KiB pages a request at 10000 is mapped from 8192, the page start below it. Another
    // page size would move the window and make the pointer comparisons below meaningless.
    ASSERT_EQ(sysconf(_SC_PAGESIZE), 4096) << "the offsets below assume 4 KiB pages";
    TempDir dir;
    MakeFile(dir.File("a"), 20 << 20);
    MappedFile file;
    ASSERT_TRUE(file.Open(dir.File("a").c_str(), false));
    EXPECT_EQ(file.GetSize(), 20 << 20);

    uint8_t* p = file.MapOffset(10000, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], Expected(10000));
    // The window starts at 8192, so a request at 12000 is served from it without remapping.
    uint8_t* q = file.MapOffset(12000, 100);
    // Equal distance between pointers and offsets, 12000 - 10000 = 2000, shows that the same
    // mapping served both requests.
    EXPECT_EQ(q, p + 2000);
    EXPECT_EQ(q[99], Expected(12099));

    // 15 MiB into a 20 MiB file: the window is the 5 MiB left.
    uint8_t* r = file.MapOffset(15 << 20, 5 << 20);
    ASSERT_NE(r, nullptr);
    // The last byte of this request is also the last byte of the file, so the shortened window
    // must reach exactly to the end.
    EXPECT_EQ(r[(5 << 20) - 1], Expected((20 << 20) - 1));
    // Ending one byte past the window remaps at the new request's page.
    uint8_t* s = file.MapOffset(8192 + MappedFile::kWindowSize - 10, 11);
    ASSERT_NE(s, nullptr);
    // Index 10 is the eleventh and last byte requested, at 8192 + kWindowSize, the first offset a
    // window starting at 8192 does not cover.
    EXPECT_EQ(s[10], Expected(8192 + MappedFile::kWindowSize));
}

TEST(MappedFile, RefusesRequestsOutsideTheFileOrWindow)
{
    TempDir dir;
    MakeFile(dir.File("a"), 3 << 20);
    MappedFile file;
    ASSERT_TRUE(file.Open(dir.File("a").c_str(), false));
    {
        LogCapture log;
        // The request starts inside the file, 4 bytes before its end, but needs 8. It is refused
        // as a whole and not shortened.
        EXPECT_EQ(file.MapOffset((3 << 20) - 4, 8), nullptr);
        EXPECT_EQ(file.MapOffset(-1, 8), nullptr);
        // One log entry for each of the two refusals.
        EXPECT_EQ(log.entries.size(), 2u);
    }
    // A 3 MiB file is one window from 0.
    uint8_t* whole = file.MapOffset(0, 3 << 20);
    ASSERT_NE(whole, nullptr);
    // The pointer lies exactly 2 MiB above `whole`, so the second request was answered from the
    // window already mapped.
    EXPECT_EQ(file.MapOffset(2 << 20, 16), whole + (2 << 20));

    MappedFile big;
    MakeFile(dir.File("big"), 20 << 20);
    ASSERT_TRUE(big.Open(dir.File("big").c_str(), false));
    LogCapture log;
    // The request lies inside the file, so only its length is the obstacle: 4100 rounds down to
    // 4096, and the window would need 4 bytes more than kWindowSize.
    EXPECT_EQ(big.MapOffset(4100, MappedFile::kWindowSize), nullptr) << "longer than one window";
}

TEST(MappedFile, MapsBeyond4GiB)
{
    TempDir dir;
    // The cast comes before the shift because 5 << 30 does not fit a 32-bit int.
    const int64_t length = (int64_t(5) << 30);
    MakeFile(dir.File("sparse"), length, true);
    {
        MappedFile file;
        ASSERT_TRUE(file.Open(dir.File("sparse").c_str(), true));
        // An offset cut to 32 bits would become 123457 and still be inside the file, so the write
        // would succeed in the wrong place. Only reading the byte back tells the two apart.
        const int64_t offset = (int64_t(4) << 30) + 123457;
        uint8_t* p = file.MapOffset(offset, 4);
        ASSERT_NE(p, nullptr);
        p[0] = 0xAB;
    }
    // The byte is read through a descriptor of its own after the MappedFile is gone, so it must
    // have reached the file and not just the mapping.
    int fd = ::open(dir.File("sparse").c_str(), O_RDONLY);
    uint8_t byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, (int64_t(4) << 30) + 123457), 1);
    ::close(fd);
    EXPECT_EQ(byte, 0xAB);
}

TEST(MappedFile, GrowsAndCutsToAFinalLength)
{
    TempDir dir;
    MakeFile(dir.File("a"), 5000);
    {
        MappedFile file;
        ASSERT_TRUE(file.Open(dir.File("a").c_str(), true));
        // A window is mapped before the file grows, so the growth and the request after it are
        // tried with a mapping already in place.
        ASSERT_NE(file.MapOffset(0, 100), nullptr);
        EXPECT_TRUE(file.GrowFile(1000)); // below the size: nothing changes
        EXPECT_EQ(file.GetSize(), 5000);
        EXPECT_TRUE(file.GrowFile(9000));
        EXPECT_EQ(FileLength(dir.File("a")), 9000);
        // These are the last 10 bytes of the grown file. They lie beyond the original 5000, and
        // bytes added by growing read as zero.
        uint8_t* p = file.MapOffset(8990, 10);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], 0);
        EXPECT_TRUE(file.SetFinalLength(1000));
    }
    // The length is checked after the inner scope has ended, when the MappedFile has been
    // destroyed and can no longer change the file.
    EXPECT_EQ(FileLength(dir.File("a")), 1000);

    // Only a length above 0 and below the current size cuts the file. Zero, a larger length and
    // the same length return false and leave all 5000 bytes, even after the object is destroyed.
    const struct {
        int64_t finalLength;
        bool cuts;
    } cases[] = { { 0, false }, { 6000, false }, { 5000, false } };
    for (const auto& c : cases) {
        MakeFile(dir.File("b"), 5000);
        {
            MappedFile file;
            ASSERT_TRUE(file.Open(dir.File("b").c_str(), true));
            EXPECT_EQ(file.SetFinalLength(c.finalLength), c.cuts);
        }
        EXPECT_EQ(FileLength(dir.File("b")), 5000) << c.finalLength;
    }
}

TEST(MappedFile, OpenFailuresAreLoggedOnceAndASecondOpenIsRefusedSilently)
{
    TempDir dir;
    MakeFile(dir.File("a"), 10);
    LogCapture log;
    MappedFile missing;
    EXPECT_FALSE(missing.Open(dir.File("none").c_str(), false));
    ASSERT_EQ(log.entries.size(), 1u);
    // The code is the system's error number as eight hex digits; 2 is ENOENT, no such file.
    EXPECT_EQ(log.entries[0].text, "Failed to open file: \"" + dir.File("none") + "\". Code: 00000002");
    EXPECT_EQ(log.entries[0].level, wxLOG_Warning);
    EXPECT_TRUE(missing.Open(dir.File("a").c_str(), false)) << "a failed open may be tried again";

    MappedFile file;
    ASSERT_TRUE(file.Open(dir.File("a").c_str(), false));
    log.entries.clear();
    // The refusal is for the object being open already, not for the path, which opened without
    // trouble just before.
    EXPECT_FALSE(file.Open(dir.File("a").c_str(), false));
    EXPECT_TRUE(log.entries.empty());
}
