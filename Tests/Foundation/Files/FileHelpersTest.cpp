#include "Foundation/Files/FileHelpers.h"

#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"
#include "Support/TestMain.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets access and modification times to the given ages in days before now.
void SetAge(const std::string& path, double accessDays, double modifiedDays)
{
    struct timespec times[2];
    time_t now = time(nullptr);
    times[0].tv_sec = now - time_t(accessDays * 86400);
    times[1].tv_sec = now - time_t(modifiedDays * 86400);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

double AgeDays(const std::string& path)
{
    struct stat st;
    stat(path.c_str(), &st);
    return double(time(nullptr) - std::max(st.st_atime, st.st_mtime)) / 86400;
}

int Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST(FileHelpers, UserFoldersFollowXdg)
{
    const std::string home = TestSupport::GetTestHome();
    EXPECT_EQ(std::string(GetUserDataFolder().c_str()), home + "/data/Quillstone");
    EXPECT_EQ(Mode(home + "/data/Quillstone"), 0700);
    EXPECT_EQ(std::string(GetUserCacheFolder().c_str()), home + "/cache/Quillstone");
    EXPECT_EQ(Mode(home + "/cache/Quillstone"), 0700);

    TempDir dir;
    ScopedEnv homeVar("HOME", dir.Path().c_str());
    {
        ScopedEnv unset("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(std::string(GetUserDataFolder(false).c_str()), dir.Path() + "/.local/share/Quillstone");
        EXPECT_FALSE(Exists(dir.Path() + "/.local"));
        GetUserDataFolder(true); // parents are made too
        EXPECT_EQ(Mode(dir.Path() + "/.local/share/Quillstone"), 0700);
    }
    ScopedEnv relative("XDG_CACHE_HOME", "relative/cache"); // only absolute paths count
    EXPECT_EQ(std::string(GetUserCacheFolder(false).c_str()), dir.Path() + "/.cache/Quillstone");
}

TEST(FileHelpers, SharedSupportFolders)
{
    TempDir dir;
    std::string first = dir.File("one"), second = dir.File("two");
    std::string dirs = first + ":" + second + "/:relative:";
    ScopedEnv env("XDG_DATA_DIRS", dirs.c_str());

    UStringArray folders = GetSharedSupportFolders();
    ASSERT_GE(folders.GetCount(), 3u);
    EXPECT_EQ(std::string(folders[0].c_str()), first + "/quillstone/");
    EXPECT_EQ(std::string(folders[1].c_str()), second + "/quillstone/");
    EXPECT_TRUE(folders[folders.GetCount() - 1].Contains("/share/quillstone/"));
    // Run from the build tree, a file none of them holds comes from the build's folder: the
    // machine-wide settings the program ships.
    EXPECT_EQ(std::string(FindSharedSupportFile("Config.xml").c_str()),
        std::string(GetBuildShareFolder()) + "Config.xml");

    // None exists: the first one is named, and creating needs its parent.
    EXPECT_EQ(std::string(GetSharedSupportFolder(false).c_str()), first + "/quillstone/");
    fs::create_directories(second);
    EXPECT_EQ(std::string(GetSharedSupportFolder(true).c_str()), second + "/quillstone/");
    EXPECT_TRUE(fs::is_directory(second + "/quillstone"));
    EXPECT_FALSE(Exists(first));

    EXPECT_TRUE(FindSharedSupportFile("Machine.xml").IsEmpty());
    WriteFile(second + "/quillstone/Machine.xml", "data");
    EXPECT_EQ(std::string(FindSharedSupportFile("Machine.xml").c_str()), second + "/quillstone/Machine.xml");
    WriteFile(first + "/quillstone/Machine.xml", "data"); // earlier folders win
    EXPECT_EQ(std::string(FindSharedSupportFile("Machine.xml").c_str()), first + "/quillstone/Machine.xml");
    EXPECT_EQ(std::string(GetSharedSupportFolder(false).c_str()), first + "/quillstone/");
}

TEST(FileHelpers, HardLinksAndCopies)
{
    TempDir dir;
    std::string source = dir.File("take.wav");
    WriteFile(source, "audio");

    ASSERT_TRUE(TryHardLink(source.c_str(), dir.File("linked.wav").c_str()));
    struct stat a, b;
    stat(source.c_str(), &a);
    stat(dir.File("linked.wav").c_str(), &b);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_FALSE(TryHardLink(source.c_str(), dir.File("linked.wav").c_str())); // the name is taken

    // Cloud folders must hold real copies: no link is tried, even where one could be made.
    for (const char* folder : { "Dropbox", "Library/CloudStorage/Box" }) {
        std::string target = dir.File(std::string(folder) + "/take.wav");
        fs::create_directories(fs::path(target).parent_path());
        EXPECT_FALSE(TryHardLink(source.c_str(), target.c_str())) << folder;
        EXPECT_FALSE(Exists(target)) << folder;
        ASSERT_TRUE(HardLinkOrCopy(source.c_str(), target.c_str())) << folder;
        stat(target.c_str(), &b);
        EXPECT_NE(a.st_ino, b.st_ino) << folder;
        EXPECT_EQ(ReadFile(target), "audio") << folder;
    }

    // A copy that cannot be made leaves the file at the new path as it was.
    std::string existing = dir.File("existing.wav");
    WriteFile(existing, "keep me");
    EXPECT_FALSE(CopyFileSafely(dir.File("missing.wav").c_str(), existing.c_str()));
    EXPECT_FALSE(CopyFileSafely(dir.Path().c_str(), existing.c_str())); // a folder is no file
    EXPECT_EQ(ReadFile(existing), "keep me");
    EXPECT_EQ(fs::directory_entry(dir.Path()).exists(), true);
    size_t entries = 0;
    for (auto& entry : fs::directory_iterator(dir.Path()))
        entries += entry.path().filename().string().find("existing.wav.") == 0; // no temporary left
    EXPECT_EQ(entries, 0u);
    ASSERT_TRUE(CopyFileSafely(source.c_str(), existing.c_str()));
    EXPECT_EQ(ReadFile(existing), "audio");
}

TEST(FileHelpers, HardLinkFallsBackToCopyAcrossFileSystems)
{
    TempDir dir;
    std::string source = dir.File("take.wav");
    WriteFile(source, "audio");
    struct stat here, shm;
    if (stat(dir.Path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev
        || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    std::string target = "/dev/shm/qs-link-test-" + std::to_string(getpid());
    EXPECT_FALSE(TryHardLink(source.c_str(), target.c_str()));
    ASSERT_TRUE(HardLinkOrCopy(source.c_str(), target.c_str()));
    EXPECT_EQ(ReadFile(target), "audio");
    unlink(target.c_str());
}

TEST(FileHelpers, CleanOldFilesDeletesWithoutGrace)
{
    TempDir dir;
    const struct {
        const char* name;
        double accessDays, modifiedDays;
        bool kept;
    } files[] = {
        { "old.wav", 20, 20, false },
        { "new.wav", 1, 1, true },
        { "read-lately.wav", 2, 20, true }, // the later of the two times counts
        { "old.txt", 20, 20, true }, // not matching the pattern
        { ".hidden.wav", 20, 20, true },
        { "sub/old.wav", 20, 20, true }, // mode 0 stays in the folder
    };
    for (const auto& f : files) {
        WriteFile(dir.File(f.name), "data");
        SetAge(dir.File(f.name), f.accessDays, f.modifiedDays);
    }
    CleanOldFiles(dir.Path(), "*.wav", 14, 0, 0);
    for (const auto& f : files)
        EXPECT_EQ(Exists(dir.File(f.name)), f.kept) << f.name;

    CleanOldFiles(dir.Path(), "", 14, 0, 1); // all files, subfolders too
    EXPECT_FALSE(Exists(dir.File("sub/old.wav")));
    EXPECT_FALSE(Exists(dir.File("old.txt")));
    EXPECT_TRUE(Exists(dir.File(".hidden.wav")));
    EXPECT_TRUE(Exists(dir.File("sub")));

    CleanOldFiles(dir.File("no such folder"), "", 1, 0, 2); // nothing happens
}

TEST(FileHelpers, CleanOldFilesTakesAtLeastOneDay)
{
    TempDir dir;
    WriteFile(dir.File("a"), "data");
    WriteFile(dir.File("b"), "data");
    SetAge(dir.File("a"), 1.5, 1.5);
    SetAge(dir.File("b"), 0.5, 0.5);
    CleanOldFiles(dir.Path(), "", 0, 0, 0);
    EXPECT_FALSE(Exists(dir.File("a")));
    EXPECT_TRUE(Exists(dir.File("b")));
}

TEST(FileHelpers, CleanOldFilesMarksBeforeDeleting)
{
    TempDir dir;
    const std::string marked = "MarkedForDeletion-";
    const struct {
        const char* name;
        double age;
        const char* after; // the name afterwards, null when deleted
    } files[] = {
        { "fresh.png", 1, "fresh.png" },
        { "stale.png", 4, "MarkedForDeletion-stale.png" },
        { "MarkedForDeletion-recent.png", 2, "MarkedForDeletion-recent.png" },
        { "MarkedForDeletion-expired.png", 4, nullptr }, // grace 5 is cut to the 3 days
        { "deep/stale.png", 4, "deep/MarkedForDeletion-stale.png" },
        { "MarkedForDeletion-old/inside.png", 4, nullptr }, // the path holds the mark
    };
    for (const auto& f : files) {
        WriteFile(dir.File(f.name), f.name);
        SetAge(dir.File(f.name), f.age, f.age);
    }
    // An older mark of the same name is replaced by the newly marked file.
    WriteFile(dir.File("MarkedForDeletion-stale.png"), "older");
    SetAge(dir.File("MarkedForDeletion-stale.png"), 1, 1);

    CleanOldFiles(dir.Path(), "", 3, 5, 1);
    for (const auto& f : files) {
        if (f.after) {
            EXPECT_TRUE(Exists(dir.File(f.after))) << f.name;
        }
        if (!f.after || std::string(f.after) != f.name) {
            EXPECT_FALSE(Exists(dir.File(f.name))) << f.name;
        }
    }
    EXPECT_EQ(ReadFile(dir.File("MarkedForDeletion-stale.png")), "stale.png");
    EXPECT_LT(AgeDays(dir.File("MarkedForDeletion-stale.png")), 0.01); // the grace period starts now

    // A marked file opened again within its grace period is kept; untouched, it goes.
    SetAge(dir.File("MarkedForDeletion-stale.png"), 2, 2);
    CleanOldFiles(dir.Path(), "", 3, 3, 0);
    EXPECT_TRUE(Exists(dir.File("MarkedForDeletion-stale.png")));
    SetAge(dir.File("MarkedForDeletion-stale.png"), 4, 4);
    CleanOldFiles(dir.Path(), "", 3, 3, 0);
    EXPECT_FALSE(Exists(dir.File("MarkedForDeletion-stale.png")));
}

TEST(FileHelpers, CleanOldFilesRemovesEmptyFoldersOneLevelARun)
{
    TempDir dir;
    fs::create_directories(dir.File("outer/inner"));
    WriteFile(dir.File("hidden/.keep"), "data");
    WriteFile(dir.File("full/old.wav"), "data");
    SetAge(dir.File("full/old.wav"), 30, 30);
    WriteFile(dir.File("outside/old.wav"), "data");
    SetAge(dir.File("outside/old.wav"), 30, 30);
    fs::create_directories(dir.File("root"));
    fs::create_directory_symlink(dir.File("outside"), dir.File("root/link"));
    fs::rename(dir.File("outer"), dir.File("root/outer"));
    fs::rename(dir.File("hidden"), dir.File("root/hidden"));
    fs::rename(dir.File("full"), dir.File("root/full"));

    CleanOldFiles(dir.File("root"), "", 7, 0, 2);
    EXPECT_FALSE(Exists(dir.File("root/full/old.wav")));
    EXPECT_FALSE(Exists(dir.File("root/outer/inner")));
    EXPECT_TRUE(Exists(dir.File("root/outer"))); // empty only now: removed on the next run
    EXPECT_FALSE(Exists(dir.File("root/full"))); // its files went first
    EXPECT_TRUE(Exists(dir.File("root/hidden/.keep")));
    EXPECT_TRUE(Exists(dir.File("outside/old.wav"))); // links are not followed
    CleanOldFiles(dir.File("root"), "", 7, 0, 2);
    EXPECT_FALSE(Exists(dir.File("root/outer")));
    EXPECT_TRUE(Exists(dir.File("root/hidden")));
    EXPECT_TRUE(Exists(dir.File("root/link")));
    EXPECT_TRUE(Exists(dir.File("root")));
}

TEST(FileHelpers, VolumeKind)
{
    TempDir dir;
    EXPECT_EQ(GetVolumeKind(wxString::FromUTF8(dir.File("take.wav").c_str())), 0);
    EXPECT_EQ(GetVolumeKind(wxString::FromUTF8(dir.File("missing/take.wav").c_str())), 4);

    // A read-only system mount, when the system has one.
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, type, options;
    const std::string systemMounts[] = { "/", "/usr", "/sys", "/proc/sys", "/sys/fs/cgroup" };
    while (mounts >> device >> point >> type >> options) {
        mounts.ignore(1024, '\n');
        bool system = std::find(std::begin(systemMounts), std::end(systemMounts), point) != std::end(systemMounts);
        if (system && (options == "ro" || options.rfind("ro,", 0) == 0)) {
            EXPECT_EQ(GetVolumeKind(wxString::FromUTF8((point + "/file").c_str())), 3) << point;
            return;
        }
    }
}

namespace {

int g_fetches = 0;
std::string g_content;

bool FakeFetch(const UString&, wxMemoryBuffer& content)
{
    ++g_fetches;
    content.AppendData(g_content.data(), g_content.size());
    return true;
}

std::string EncodeImage(wxBitmapType type)
{
    wxImage image(4, 3);
    image.SetRGB(1, 1, 200, 10, 20);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(FileHelpers, ImageCache)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    const std::string folder = TestSupport::GetTestHome() + "/cache/Quillstone/Images";
    EXPECT_EQ(std::string(GetImageCacheFolder().c_str()), folder);

    wxImage image;
    GetImageCacheHooks().FetchUrl = nullptr;
    EXPECT_FALSE(DownloadImageToCache("https://example.com/covers/show.png", image)); // no client yet

    GetImageCacheHooks().FetchUrl = FakeFetch;
    g_fetches = 0;
    g_content = EncodeImage(wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(DownloadImageToCache("https://example.com/covers/show.png?size=big", image));
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(g_fetches, 1);
    EXPECT_TRUE(Exists(folder + "/show.png"));
    wxImage again;
    ASSERT_TRUE(DownloadImageToCache("https://other.example.com/show.png", again)); // found by name
    EXPECT_EQ(g_fetches, 1);
    EXPECT_EQ(again.GetRed(1, 1), 200);

    g_content = EncodeImage(wxBITMAP_TYPE_JPEG);
    wxImage photo;
    EXPECT_TRUE(DownloadImageToCache("http://example.com/photo.JPG", photo));
    EXPECT_TRUE(Exists(folder + "/photo.JPG"));

    // Bad data, names that are no file name and other schemes give no image and cache nothing.
    g_content = "not a picture";
    g_fetches = 0;
    const char* refused[] = { "https://example.com/broken.png", "https://example.com/dir/", "https://example.com/..",
        "file:///etc/cover.png", "https:///nohost.png", "cover.png" };
    for (const char* url : refused) {
        wxImage none;
        EXPECT_FALSE(DownloadImageToCache(url, none)) << url;
    }
    EXPECT_EQ(g_fetches, 1); // only the first was fetched
    EXPECT_FALSE(Exists(folder + "/broken.png"));
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2u); // no temporary files left
    GetImageCacheHooks().FetchUrl = nullptr;
}

// Pictures from outside data declare their size in the header: a real picture of each kind reads
// its size there and decodes, and the same bytes claiming a huge size are refused undecoded.
TEST(FileHelpers, OutsidePicturesAreSizedBeforeDecoding)
{
    EnsureImageHandlers();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP))
        wxImage::AddHandler(new wxBMPHandler);
    struct Case {
        wxBitmapType type;
        size_t widthAt; // where the header's width field starts (0: found by a marker walk)
        int bytes;
        bool bigEndian;
    };
    const Case cases[] = {
        { wxBITMAP_TYPE_PNG, 16, 4, true },
        { wxBITMAP_TYPE_JPEG, 0, 2, true },
        { wxBITMAP_TYPE_BMP, 18, 4, false },
    };
    for (const Case& c : cases) {
        std::string bytes = EncodeImage(c.type);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(PeekImageSize(p, bytes.size(), width, height)) << c.type;
        EXPECT_EQ(width, 4u) << c.type;
        EXPECT_EQ(height, 3u) << c.type;
        wxImage image;
        ASSERT_TRUE(LoadImageFromBytes(bytes.data(), bytes.size(), image, c.type)) << c.type;
        EXPECT_EQ(image.GetWidth(), 4) << c.type;

        size_t at = c.widthAt;
        if (at == 0) { // the JPEG's start-of-frame marker
            at = bytes.find("\xff\xc0");
            ASSERT_NE(at, std::string::npos);
            at += 7;
        }
        const uint32_t huge = 40000; // pixels wide
        for (int i = 0; i < c.bytes; ++i) {
            const int shift = 8 * (c.bigEndian ? c.bytes - 1 - i : i);
            bytes[at + size_t(i)] = char((huge >> shift) & 0xFF);
        }
        ASSERT_TRUE(PeekImageSize(p, bytes.size(), width, height)) << c.type;
        EXPECT_GT(width, 16384u) << c.type;
        wxImage refused;
        EXPECT_FALSE(LoadImageFromBytes(bytes.data(), bytes.size(), refused, c.type)) << c.type;
        EXPECT_FALSE(refused.IsOk()) << c.type;
    }
    // Stray bytes between a JPEG's segments are passed over, as the decoder does.
    std::string jpeg = EncodeImage(wxBITMAP_TYPE_JPEG);
    const size_t frame = jpeg.find("\xff\xdb");
    ASSERT_NE(frame, std::string::npos);
    jpeg.insert(frame, std::string("\x00\x00\x12", 3));
    const size_t sof = jpeg.find("\xff\xc0") + 5;
    jpeg[sof] = char(0x56), jpeg[sof + 1] = char(0x42), jpeg[sof + 2] = char(0x52), jpeg[sof + 3] = char(0x49);
    {
        uint32_t w = 0;
        uint32_t h = 0;
        ASSERT_TRUE(PeekImageSize(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), w, h));
        EXPECT_EQ(h, 0x5642u);
        EXPECT_EQ(w, 0x5249u);
        wxImage refused;
        EXPECT_FALSE(LoadImageFromBytes(jpeg.data(), jpeg.size(), refused));
        // Cut before its frame header, a JPEG is not decoded at all.
        EXPECT_FALSE(LoadImageFromBytes(jpeg.data(), frame, refused));
    }
    // A GIF header, cut-short headers and other data.
    const uint8_t gif[] = { 'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xF0, 0x00 };
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(PeekImageSize(gif, sizeof gif, width, height));
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    const std::string png = EncodeImage(wxBITMAP_TYPE_PNG);
    EXPECT_FALSE(PeekImageSize(reinterpret_cast<const uint8_t*>(png.data()), 20, width, height));
    const uint8_t jpegCut[] = { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A };
    EXPECT_FALSE(PeekImageSize(jpegCut, sizeof jpegCut, width, height));
    const uint8_t text[] = "not a picture";
    EXPECT_FALSE(PeekImageSize(text, sizeof text, width, height));
    wxImage none;
    EXPECT_FALSE(LoadImageFromBytes(text, sizeof text, none));
    // A picture kind that does not give its size up front is not decoded, even with its handler
    // installed: these 41 bytes read as a TGA claim about two gigabytes of pixels.
    wxInitAllImageHandlers();
    const uint8_t claims[41] = { 0x03, 0x00, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23, 0x52,
        0xf5, 0x3e, 0x40, 0x20, 0x60, 0x00, 0x00, 0x00, 0x40 };
    EXPECT_FALSE(PeekImageSize(claims, sizeof claims, width, height));
    EXPECT_FALSE(LoadImageFromBytes(claims, sizeof claims, none));
    EXPECT_FALSE(none.IsOk());
    EXPECT_FALSE(LoadImageFromBytes(nullptr, 0, none));
}

TEST(FileHelpers, PrivateTempFolder)
{
    std::string folder(GetTempFolder().utf8_str());
    EXPECT_EQ(folder.rfind(TestSupport::GetTestHome() + "/tmp/", 0), 0u) << folder;
    EXPECT_EQ(Mode(folder), 0700);
    EXPECT_NE(folder.back(), '/');
    EXPECT_EQ(GetTempFolder(), wxString::FromUTF8(folder.c_str()));
}

TEST(FileHelpers, UserFullNameFitsItsBuffer)
{
    wxString name = GetUserFullName();
    EXPECT_LE(strlen(name.utf8_str()), 63u);
    EXPECT_EQ(name.Find(','), wxNOT_FOUND);
}

TEST(FileHelpers, DenormalsFlushToZero)
{
    float before = 1, after = 1;
    std::thread worker([&] {
        volatile float tiny = 1e-38f, scale = 1e-3f;
        before = tiny * scale;
        SetDenormalsToZero();
        after = tiny * scale;
    });
    worker.join();
    EXPECT_NE(before, 0.0f);
    EXPECT_EQ(std::fpclassify(before), FP_SUBNORMAL);
    EXPECT_EQ(after, 0.0f);
}
