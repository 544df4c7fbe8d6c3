/*
 * Checks that a PackageStream shows a window of a larger file as a stream of its own, with places
 * counted from the window's start. The tests write a numbered file, open a window over it by an
 * open wxFFile or by path, and tell from the byte values which offsets were read. Window lengths
 * are either fixed or -1, which runs to the end of the file.
 */
#include "Foundation/Files/PackageStream.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// A file whose byte at offset i is i modulo 251, so every read shows where it came from.
std::string MakeNumberedFile(const TempDir& dir, size_t size)
{
    const std::string path = dir.File("package.bin");
    std::ofstream out(path, std::ios::binary);
    // 251 is below 256, so each value fits one byte, and offset 500 gives 249. Values above 127
    // come back unchanged because the tests read into unsigned char.
    for (size_t i = 0; i < size; ++i)
        out.put(char(i % 251));
    // The stream closes as the function returns, so the last buffered bytes are on disk before a
    // caller opens the path.
    return path;
}

} // namespace

TEST(PackageStream, WindowReadsItsBytesThenEnds)
{
    TempDir dir;
    wxFFile file(MakeNumberedFile(dir, 1000), "rb");
    PackageStream stream(&file, 100, 10);
    ASSERT_TRUE(stream.IsOk());
    EXPECT_EQ(stream.GetLength(), 10);

    unsigned char bytes[64] = {};
    // Asks for 64 bytes though the file has 900 left after offset 100, so only the window can
    // limit the read to 10.
    stream.Read(bytes, sizeof bytes);
    ASSERT_EQ(stream.LastRead(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[i], (100 + i) % 251);
    EXPECT_TRUE(stream.Eof());
    stream.Read(bytes, 1);
    EXPECT_EQ(stream.LastRead(), 0u);
    EXPECT_EQ(stream.GetLastError(), wxSTREAM_EOF);
}

TEST(PackageStream, SeeksRelativeToTheWindow)
{
    TempDir dir;
    wxFFile file(MakeNumberedFile(dir, 1000), "rb");
    PackageStream stream(&file, 100, 10);
    unsigned char bytes[3];
    stream.Read(bytes, 3);
    // Three bytes are read, so 3 + 4 gives 7. The shared file itself moves at once, to 100 + 7.
    EXPECT_EQ(stream.SeekI(4, wxFromCurrent), 7);
    EXPECT_EQ(file.Tell(), 107);
    EXPECT_EQ(stream.TellI(), 7);

    // Two before the end of a 10-byte window is place 8, which is file offset 108.
    EXPECT_EQ(stream.SeekI(-2, wxFromEnd), 8);
    unsigned char byte = 0;
    stream.Read(&byte, 1);
    EXPECT_EQ(byte, 108);
    EXPECT_EQ(stream.SeekI(1, wxFromStart), 1);
    stream.Read(&byte, 1);
    EXPECT_EQ(byte, 101);
    // Before the window start there is nothing to seek to.
    EXPECT_EQ(stream.SeekI(-1, wxFromStart), wxInvalidOffset);
    // The refused seek leaves the place alone: seek to 1, then one byte read, gives 2.
    EXPECT_EQ(stream.TellI(), 2);
}

TEST(PackageStream, OpenEndedWindowReadsToTheEndOfTheFile)
{
    TempDir dir;
    PackageStream stream(UString(MakeNumberedFile(dir, 1000).c_str()), 990, -1);
    ASSERT_TRUE(stream.IsOk());
    // The length is that of the whole file, although only the 10 bytes from offset 990 can be
    // read.
    EXPECT_EQ(stream.GetLength(), 1000);
    // Only a known window length has an end to seek from.
    EXPECT_EQ(stream.SeekI(0, wxFromEnd), wxInvalidOffset);

    unsigned char bytes[64] = {};
    stream.Read(bytes, sizeof bytes);
    ASSERT_EQ(stream.LastRead(), 10u);
    EXPECT_EQ(bytes[0], 990 % 251);
    EXPECT_EQ(bytes[9], 999 % 251);
    EXPECT_TRUE(stream.Eof());
}

TEST(PackageStream, WindowsSharingOneFileKeepTheirOwnPlace)
{
    TempDir dir;
    wxFFile file(MakeNumberedFile(dir, 1000), "rb");
    PackageStream first(&file, 0, 100);
    PackageStream second(&file, 500, 100);
    unsigned char a = 0, b = 0;
    first.Read(&a, 1);
    second.Read(&b, 1);
    // The second stream has left the shared file at 501, so the first must go back to its own
    // place to get byte 1.
    first.Read(&a, 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 500 % 251);
}

TEST(PackageStream, MissingOrReadOnlyFiles)
{
    TempDir dir;
    PackageStream missing(UString(dir.File("none.bin").c_str()), 0, -1);
    EXPECT_FALSE(missing.IsOk());
    unsigned char byte;
    missing.Read(&byte, 1);
    EXPECT_EQ(missing.LastRead(), 0u);

    // An installed package is read-only for the user; it still opens.
    const std::string path = MakeNumberedFile(dir, 20);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    PackageStream readOnly(UString(path.c_str()), 5, 5);
    EXPECT_TRUE(readOnly.IsOk());
    readOnly.Read(&byte, 1);
    EXPECT_EQ(byte, 5);
}
