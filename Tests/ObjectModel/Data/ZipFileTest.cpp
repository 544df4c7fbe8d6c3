// Zip extraction. The archives are built here byte by byte, so that entries no ordinary zip tool
// writes (absolute names, "..", links) can be tried.
#include "ObjectModel/Data/ZipFile.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One entry of a test archive. The defaults describe an uncompressed regular file with mode
// rw-r--r--, so most tests give just a name and data.
struct ZipItem {
    std::string name;
    std::string data;
    uint32_t unixMode = 0100644; // 0: made by MS-DOS, no Unix attributes
    bool deflate = false;
    bool badCrc = false;
};

// Zip numbers are little-endian whatever the machine: 0x1234 is appended as 34 12.
void Put16(std::string& out, uint32_t value)
{
    out += char(value & 0xff);
    out += char((value >> 8) & 0xff);
}

// The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark at the start of
// an entry.
void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

// Compresses in a single call. The negative window size asks zlib for raw deflate data, without
// the zlib header and checksum, which is the form zip entries hold.
std::string Deflate(const std::string& data)
{
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // With room for the worst case, one deflate call with Z_FINISH can finish the stream. The
    // unused rest is cut off below by total_out.
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = (Bytef*)data.data();
    stream.avail_in = uInt(data.size());
    stream.next_out = (Bytef*)out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Builds the archive in two strings: out takes a local header and the data for each entry, while
// directory collects the matching central records. The directory is appended after the last entry,
// followed by the end record that tells where it starts.
std::string MakeZip(const std::vector<ZipItem>& items)
{
    std::string out, directory;
    for (const auto& item : items) {
        const std::string stored = item.deflate ? Deflate(item.data) : item.data;
        // The checksum covers the uncompressed data, also for deflated entries. With badCrc one
        // bit is flipped, and both headers get the same wrong value, so they agree with each other
        // and only the data contradicts them.
        uint32_t crc = uint32_t(crc32(0, (const Bytef*)item.data.data(), uInt(item.data.size())));
        if (item.badCrc)
            crc ^= 1;
        // Taken before the local header is written, because the central record must point to its
        // first byte. After an entry "f.txt" holding "one", the next offset is 30 + 5 + 3 = 38.
        const uint32_t offset = uint32_t(out.size());
        const uint16_t method = item.deflate ? 8 : 0;
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, method);
        Put32(out, 0);
        Put32(out, crc);
        Put32(out, uint32_t(stored.size()));
        Put32(out, uint32_t(item.data.size()));
        Put16(out, uint32_t(item.name.size()));
        Put16(out, 0);
        out += item.name + stored;

        Put32(directory, 0x02014b50);
        // The high byte names the system that made the entry; 3 is Unix and makes the mode in the
        // attributes below count. The low byte, 20, stands for version 2.0 of the format.
        Put16(directory, item.unixMode ? (3 << 8 | 20) : 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, uint32_t(stored.size()));
        Put32(directory, uint32_t(item.data.size()));
        Put16(directory, uint32_t(item.name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        const bool folder = !item.name.empty() && item.name.back() == '/';
        // The Unix mode fills the upper 16 bits, and 0x10 is the DOS folder flag. A folder with
        // mode 040755 (0x41ed) gives 0x41ed0010.
        Put32(directory, (item.unixMode << 16) | (folder ? 0x10 : 0));
        Put32(directory, offset);
        directory += item.name;
    }
    // Must be taken before the directory is appended, while the size of out is still the place
    // where the directory will begin.
    const uint32_t directoryOffset = uint32_t(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(items.size()));
    Put16(out, uint32_t(items.size()));
    Put32(out, uint32_t(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

// Keeps what is logged while it lives.
class LogCatcher : public wxLog {
public:
    // Takes over as the active wxLog target, and the destructor puts the former one back. Catchers
    // must therefore end in the reverse order of their creation, which local variables do by
    // themselves.
    LogCatcher() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCatcher() override { wxLog::SetActiveTarget(m_previous); }
    std::string text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override { text += message.utf8_string() + "\n"; }

private:
    wxLog* m_previous;
};

// An archive file in the folder, and a destination folder "out/" beside it.
class ZipFileTest : public testing::Test {
protected:
    // Writes to the same path each time, so a second call within a test replaces the first
    // archive.
    std::string Archive(const std::vector<ZipItem>& items)
    {
        const std::string path = m_folder.File("archive.zip");
        WriteFile(path, MakeZip(items));
        return path;
    }
    // Without a name this is the destination itself, with a slash at its end.
    std::string Out(const std::string& name = std::string()) { return m_folder.File("out/" + name); }
    void SetUp() override { mkdir(Out().c_str(), 0777); }

    TempDir m_folder;
};

} // namespace

TEST_F(ZipFileTest, ExtractsFoldersAndFiles)
{
    ZipInput zip;
    EXPECT_EQ(zip.GetState(), ZipFile::StateNotOpened);
    // The entries cover an explicit folder, a file in it, a deflated file, and a file whose parent
    // folders have no entries of their own and must be created on the way.
    ASSERT_TRUE(zip.Open(Archive({
        { "a/", "", 040755 },
        { "a/b.txt", "hello" },
        { "root.txt", std::string(100000, 'r'), 0100644, true },
        { "x/y/z.txt", "deep, without folder entries", 0 },
    }).c_str()));
    EXPECT_EQ(zip.GetState(), ZipFile::StateOpen);
    EXPECT_EQ(zip.GetPath(), m_folder.File("archive.zip").c_str());
    EXPECT_TRUE(zip.ExtractAll(Out().c_str()));
    EXPECT_EQ(ReadFile(Out("a/b.txt")), "hello");
    EXPECT_EQ(ReadFile(Out("root.txt")), std::string(100000, 'r'));
    EXPECT_EQ(ReadFile(Out("x/y/z.txt")), "deep, without folder entries");
}

TEST_F(ZipFileTest, DestinationWithoutTrailingSlash)
{
    ZipInput zip;
    ASSERT_TRUE(zip.Open(Archive({ { "f.txt", "one" } }).c_str()));
    std::string destination = Out();
    destination.pop_back();
    EXPECT_TRUE(zip.ExtractAll(destination.c_str()));
    EXPECT_EQ(ReadFile(Out("f.txt")), "one");
}

TEST_F(ZipFileTest, EmptyArchiveAndNothingOpened)
{
    ZipInput empty;
    // An archive without entries consists of the end record alone. Extracting it succeeds, while
    // an input that was never opened, or failed to open, reports failure.
    ASSERT_TRUE(empty.Open(Archive({}).c_str()));
    EXPECT_TRUE(empty.ExtractAll(Out().c_str()));

    ZipInput never;
    EXPECT_FALSE(never.ExtractAll(Out().c_str()));

    LogCatcher log;
    ZipInput missing;
    EXPECT_FALSE(missing.Open(m_folder.File("missing.zip").c_str()));
    EXPECT_EQ(missing.GetState(), ZipFile::StateFailed);
    EXPECT_FALSE(missing.ExtractAll(Out().c_str()));
}

TEST_F(ZipFileTest, ReplacesExistingFilesAndLinks)
{
    // The old contents are longer than the new ones, so a file overwritten without being shortened
    // would show leftovers.
    WriteFile(Out("same.txt"), "old contents that are longer");
    const std::string outside = m_folder.File("outside.txt");
    WriteFile(outside, "not to be touched");
    // The link itself has to be replaced by a regular file. Writing through it would change
    // outside.txt, which is checked at the end.
    ASSERT_EQ(symlink(outside.c_str(), Out("link.txt").c_str()), 0);
    ZipInput zip;
    ASSERT_TRUE(zip.Open(Archive({ { "same.txt", "new" }, { "link.txt", "replaces the link" } }).c_str()));
    EXPECT_TRUE(zip.ExtractAll(Out().c_str()));
    EXPECT_TRUE(zip.ExtractAll(Out().c_str())) << "a second extraction from the same archive";
    EXPECT_EQ(ReadFile(Out("same.txt")), "new");
    EXPECT_EQ(ReadFile(Out("link.txt")), "replaces the link");
    EXPECT_EQ(ReadFile(outside), "not to be touched");
}

TEST_F(ZipFileTest, RefusesEntriesThatWouldLeaveTheFolder)
{
    // Names that are absolute or climb out with "..", and entries whose mode marks them as a link
    // (0120777) or a pipe (010644). For "a/../../up2.txt" the first ".." only undoes "a"; the
    // second one leaves out/.
    const struct {
        ZipItem item;
        const char* escaped; // where a careless extraction would have written, relative to out/
    } cases[] = {
        { { "/abs.txt", "x" }, "abs.txt" },
        { { "../up.txt", "x" }, "../up.txt" },
        { { "a/../../up2.txt", "x" }, "../up2.txt" },
        { { "a\\..\\..\\up3.txt", "x" }, "a\\..\\..\\up3.txt" },
        { { "link", "/etc/passwd", 0120777 }, "link" },
        { { "pipe", "", 010644 }, "pipe" },
    };
    for (const auto& c : cases) {
        LogCatcher log;
        ZipInput zip;
        // The refused entry stands between two ordinary ones. What came before it stays on disk,
        // and extraction stops there, so last.txt never appears.
        ASSERT_TRUE(zip.Open(Archive({ { "first.txt", "safe" }, c.item, { "last.txt", "after" } }).c_str()));
        EXPECT_FALSE(zip.ExtractAll(Out().c_str())) << c.item.name;
        EXPECT_NE(log.text.find("Failed to extract file"), std::string::npos) << c.item.name;
        EXPECT_FALSE(Exists(Out(c.escaped))) << c.item.name;
        EXPECT_TRUE(Exists(Out("first.txt"))) << c.item.name;
        EXPECT_FALSE(Exists(Out("last.txt"))) << c.item.name;
        // Removed so that the next round cannot pass its check with the file of this one.
        unlink(Out("first.txt").c_str());
    }
}

TEST_F(ZipFileTest, NeverWritesThroughALinkedFolder)
{
    const std::string elsewhere = m_folder.File("elsewhere");
    mkdir(elsewhere.c_str(), 0777);
    // The name "sub/evil.txt" has nothing suspicious in it; it is the link already on disk that
    // leads out of the folder. Looking at names alone would not catch this.
    ASSERT_EQ(symlink(elsewhere.c_str(), Out("sub").c_str()), 0);
    LogCatcher log;
    ZipInput zip;
    ASSERT_TRUE(zip.Open(Archive({ { "sub/evil.txt", "x" } }).c_str()));
    EXPECT_FALSE(zip.ExtractAll(Out().c_str()));
    EXPECT_FALSE(Exists(elsewhere + "/evil.txt"));
}

TEST_F(ZipFileTest, DamagedArchivesFailAndKeepExistingFiles)
{
    WriteFile(Out("data.txt"), "kept");
    const std::string good = MakeZip({ { "data.txt", std::string(5000, 'd'), 0100644, true } });
    // The last 10 bytes of an archive are the directory's size and offset and the comment length,
    // so "cut short" loses the way to the directory. The first 60 bytes hold the local header and
    // name (38 bytes) and some bytes more, but no end record.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "bad checksum", MakeZip({ { "data.txt", "changed", 0100644, false, true } }) },
        { "cut short", good.substr(0, good.size() - 10) },
        { "cut in the data", good.substr(0, 60) },
        { "not a zip", std::string(3000, 'z') },
        { "empty file", std::string() },
    };
    for (const auto& c : cases) {
        LogCatcher log;
        WriteFile(m_folder.File("damaged.zip"), c.bytes);
        ZipInput zip;
        // Open succeeds for any file that can be opened, even an empty one. Damage is reported
        // only by ExtractAll.
        ASSERT_TRUE(zip.Open(m_folder.File("damaged.zip").c_str()));
        EXPECT_FALSE(zip.ExtractAll(Out().c_str())) << c.what;
        EXPECT_EQ(ReadFile(Out("data.txt")), "kept") << c.what;
    }
    // Nothing half-written is left behind.
    std::vector<std::string> names;
    // The damaged archives lie outside out/, so a name other than data.txt could only be a
    // leftover of a failed extraction.
    for (const auto& item : std::filesystem::directory_iterator(Out()))
        names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "data.txt" });
}

TEST(ZipFile, IsAValueOfItsOwnType)
{
    ZipInput zip;
    // ZipInput brings no type of its own name: its values carry the type registered as "ZipFile".
    EXPECT_EQ(zip.GetType(), N::PropertyType::FindType(UString("ZipFile")));
    EXPECT_EQ(zip.GetState(), uint32_t(ZipFile::StateNotOpened));
}
