/*
 * Finds and makes the program's folders, copies and clears files, and loads pictures from bytes,
 * files or web addresses. The user's folders come from the XDG variables, with the home folder as
 * fallback; the machine-wide ones come from a search list that ends with the install prefix. Every
 * picture passes through `LoadImageFromBytes`, which checks size and structure before a decoder
 * runs, whether it was read from disk, taken from the image cache or just downloaded. State kept
 * for the whole process is small: the download hook, the image cache path, the private temporary
 * folder and the once-only registration of image handlers.
 */
#include "FileHelpers.h"
#include "Foundation/Files/BmpStructure.h"
#include "Foundation/Files/GifStructure.h"
#include "Foundation/Network/HttpConnection.h"
#include "Foundation/Network/HttpRequest.h"

#include "Foundation/Text/TextUtils.h"

#include <wx/filename.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/uri.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

const char* const kProductFolder = "Quillstone";
const char* const kSharedFolder = "quillstone";
// Put before a file's name by `CleanOldFiles` in its first pass; a later pass knows by it that the
// file is waiting out its grace period.
const char* const kMarkedPrefix = "MarkedForDeletion-";

// Uses `stat`, so a symbolic link to a folder counts as a folder; the cleaning code uses `lstat`
// instead, so that it never walks through links.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes a folder and its missing parents with the given mode; true when it exists afterwards.
bool MakeFolders(const std::string& path, mode_t mode)
{
    if (path.empty() || IsFolder(path))
        return !path.empty();
    // Parents come first. With only /a present, /a/b/c recurses up to /a, then makes /a/b and last
    // /a/b/c. The recursion ends at an existing folder, at the root or at a relative name without
    // a slash. A parent that could not be made shows up as the failure of the `mkdir` below.
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolders(path.substr(0, slash), mode);
    // The second test accepts a folder that another process made in the meantime, and a path with
    // a trailing slash, whose folder the recursion has just made.
    return mkdir(path.c_str(), mode) == 0 || IsFolder(path);
}

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home && *home)
        return home;
    struct passwd entry;
    struct passwd* result = nullptr;
    // The strings of `entry` lie in this buffer, so the path has to be copied into the returned
    // string before the function ends.
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + the default.
std::string XdgFolder(const char* variable, const char* homeDefault)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return value;
    return HomeFolder() + homeDefault;
}

// The returned path has no trailing slash, unlike the shared support folders, so callers add one.
// It is returned even when the folder could not be made. Mode 0700 keeps new folders to the user
// alone.
UString ProductFolder(const char* variable, const char* homeDefault, bool create)
{
    std::string folder = XdgFolder(variable, homeDefault) + "/" + kProductFolder;
    if (create)
        MakeFolders(folder, 0700);
    return UString(folder.data(), folder.size());
}

// The prefix of an installed program (its executable in <prefix>/bin); empty when it runs from
// elsewhere, such as its build tree.
std::string InstalledPrefix()
{
    char exe[4096];
    // `readlink` writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        std::string folder(exe, size_t(n));
        folder.erase(folder.find_last_of('/'));
        // /opt/app/bin/prog gives the folder /opt/app/bin and the prefix /opt/app. The size test
        // leaves out a program directly in /bin, whose prefix would be empty and so look like "not
        // installed".
        if (folder.size() > 4 && folder.compare(folder.size() - 4, 4, "/bin") == 0)
            return folder.substr(0, folder.size() - 4);
    }
    return std::string();
}

std::string InstallPrefix()
{
    const std::string prefix = InstalledPrefix();
    return prefix.empty() ? std::string("/usr/local") : prefix;
}

int64_t NowMs()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The later of last access and last change, so a file that is only read still counts as in use
// where the file system records access times.
int64_t LastTouchMs(const struct stat& st)
{
    int64_t access = int64_t(st.st_atim.tv_sec) * 1000 + st.st_atim.tv_nsec / 1000000;
    int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return std::max(access, modified);
}

// Collects the regular files of a folder that match the pattern; hidden entries and symbolic
// links are skipped, subfolders are entered when recursing. Names that are not valid UTF-8
// cannot be matched and are skipped.
void CollectFiles(const std::string& folder, const wxString& pattern, bool recurse, std::vector<std::string>& into)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> subfolders;
    while (struct dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string path = folder + "/" + entry->d_name;
        // `lstat` describes a link itself, so a link is neither folder nor regular file here and
        // is skipped; this keeps the walk inside the starting folder and free of link cycles.
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (recurse)
                subfolders.push_back(path);
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        wxString name = wxString::FromUTF8(entry->d_name);
        if (name.empty())
            continue;
        // An empty pattern takes every file. The last argument turns off the special treatment of
        // leading dots, as hidden names are already gone.
        if (pattern.empty() || wxMatchWild(pattern, name, false))
            into.push_back(path);
    }
    // Subfolders are entered only after this folder is closed, so one directory handle is open at
    // a time however deep the tree is.
    closedir(dir);
    for (const std::string& sub : subfolders)
        CollectFiles(sub, pattern, recurse, into);
}

// Removes the subfolders that hold nothing at all; a folder that holds only empty folders is
// left for the next run.
void RemoveEmptyFolders(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> subfolders;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        std::string path = folder + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            subfolders.push_back(path);
    }
    closedir(dir);
    for (const std::string& sub : subfolders) {
        // `rmdir` removes only an empty folder, so its failure is the test for contents and no
        // file can be lost here. The starting folder itself is never removed, and hidden
        // subfolders are included, unlike in `CollectFiles`.
        if (rmdir(sub.c_str()) != 0)
            RemoveEmptyFolders(sub); // not empty: look inside
    }
}

std::string Unescape(const std::string& field)
{
    // /proc/self/mounts writes blanks, tabs, new lines and backslashes as octal escapes.
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three octal digits: \040 gives 0 * 64 + 4 * 8 + 0 = 32,
        // a blank. Anything else is copied as it stands.
        bool octal = field[i] == '\\' && i + 3 < field.size();
        for (size_t k = 1; octal && k <= 3; ++k)
            octal = field[i + k] >= '0' && field[i + k] <= '7';
        if (octal) {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The file-system type named by the mount table for the mount holding a folder.
std::string MountType(const std::string& folder)
{
    char resolved[PATH_MAX];
    // The mount table lists real paths, so links and relative parts are resolved first. A folder
    // that cannot be resolved gives an empty type.
    if (!realpath(folder.c_str(), resolved))
        return std::string();
    std::string path = resolved;
    std::ifstream mounts("/proc/self/mounts");
    std::string line, best, bestType;
    while (std::getline(mounts, line)) {
        char device[1024], point[1024], type[256];
        if (sscanf(line.c_str(), "%1023s %1023s %255s", device, point, type) != 3)
            continue;
        // Unescaped only after the line is split, since a blank inside the mount point would
        // otherwise end the field early.
        std::string mountPoint = Unescape(point);
        // The character after the mount point must be a slash: /mnt/music lies inside /mnt but not
        // inside /mnt/mus.
        bool inside = path == mountPoint || mountPoint == "/"
            || (path.compare(0, mountPoint.size(), mountPoint) == 0 && path[mountPoint.size()] == '/');
        // The longest mount point that holds the path wins, so /mnt beats the root. With equal
        // length the later line wins, because a file system mounted over another at the same place
        // is listed after it and hides it.
        if (inside && mountPoint.size() >= best.size()) {
            best = mountPoint;
            bestType = type;
        }
    }
    return bestType;
}

// All FUSE file systems report the same type number to `statfs`, so the name in the mount table
// has to tell remote ones apart. A type outside this list, or an unknown one, counts as local.
bool IsNetworkFuse(const std::string& folder)
{
    std::string type = MountType(folder);
    for (const char* network : { "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.gcsfuse", "fuse.gvfsd-fuse",
             "fuse.davfs", "fuse.curlftpfs", "fuse.glusterfs" })
        if (type == network)
            return true;
    return false;
}

// A name is valid when `MakeValidFileName` would leave it unchanged.
bool IsValidFileName(const UString& name)
{
    return !name.IsEmpty() && MakeValidFileName(name) == name;
}

// The private temporary folder, removed with its contents when the process ends.
struct PrivateTempFolder {
    // Stays empty when the folder could not be made; the destructor then removes nothing and
    // `GetTempFolder` falls back to the system's folder.
    std::string path;
    PrivateTempFolder()
    {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/Quillstone-XXXXXX";
        // `mkdtemp` replaces the X's in place with a unique ending and makes the folder accessible
        // to this user only.
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~PrivateTempFolder()
    {
        if (!path.empty()) {
            std::error_code ec;
            // The form with an error code does not throw for file-system errors, which must not
            // leave a destructor that runs while the process ends.
            std::filesystem::remove_all(path, ec);
        }
    }
};

} // namespace

namespace {

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
// The top byte is widened before the shift: as a plain int, a value of 128 or more would be
// shifted into the sign bit.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Le16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// A JPEG's size from its first start-of-frame marker, walking the marker segments as the decoder
// does (stray bytes between segments are passed over).
bool PeekJpegSize(const uint8_t* p, size_t n, uint32_t& width, uint32_t& height)
{
    // Starts behind the two-byte start-of-image marker that the caller has already matched.
    size_t at = 2;
    while (at + 4 <= n) {
        if (p[at] != 0xFF) { // stray bytes between segments: the decoder skips them too
            ++at;
            continue;
        }
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // These markers stand alone with no length field, so only their two bytes are passed over.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, or entropy-coded data before any frame
            return false;
        const size_t length = Be16(p + at + 2);
        // The three values left out lie in the frame range but mark Huffman tables, a reserved
        // code and arithmetic-coding conditions.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Behind the marker come two bytes of length, one of sample precision, two of height
            // and two of width: 9 bytes with the marker, of which the length counts 7.
            if (at + 9 > n || length < 7)
                return false;
            height = Be16(p + at + 5);
            width = Be16(p + at + 7);
            return true;
        }
        if (length < 2)
            return false;
        // The length counts its own two bytes but not the marker: a segment at 20 with length 16
        // is followed by the next one at 38. A length below 2 is refused above because it could
        // not even cover itself.
        at += 2 + length;
    }
    return false;
}

} // namespace

// Reads a picture's size from its header without decoding; width and height are set only when it
// returns true. The values are the header's own claim and may be zero or huge, so callers have to
// check them.
bool PeekImageSize(const uint8_t* p, size_t n, uint32_t& width, uint32_t& height)
{
    if (!p)
        return false;
    static const uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // IHDR must be the first chunk of a PNG: after 8 bytes of signature and 4 of chunk length its
    // name stands at 12, and width and height follow at 16 and 20.
    if (n >= 24 && std::memcmp(p, png, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
        width = Be32(p + 16);
        height = Be32(p + 20);
        return true;
    }
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8)
        return PeekJpegSize(p, n, width, height);
    if (n >= 10 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) {
        width = Le16(p + 6);
        height = Le16(p + 8);
        return true;
    }
    if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
        const uint32_t header = Le32(p + 14);
        if (header == 12) { // the old core header: 16-bit sizes
            width = Le16(p + 18);
            height = Le16(p + 20);
        } else {
            width = Le32(p + 18);
            const int32_t h = int32_t(Le32(p + 22)); // negative for top-down rows
            // The subtraction is done unsigned because the lowest 32-bit value has no positive
            // counterpart as an int: -2 gives 2, and the lowest gives 2147483648.
            height = h < 0 ? uint32_t(0) - uint32_t(h) : uint32_t(h);
        }
        return true;
    }
    return false;
}

// The order matters: the claimed size is limited first, then GIF and BMP structure is checked, and
// only then does a decoder allocate and read. The caller's image is assigned only on success, so a
// failure leaves it as it was.
bool LoadImageFromBytes(const void* bytes, size_t length, wxImage& image, wxBitmapType type)
{
    if (!bytes || length == 0)
        return false;
    constexpr uint64_t kMaxSide = 16384;
    constexpr uint64_t kMaxPixels = 64ull << 20;
    uint32_t width = 0;
    uint32_t height = 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Only pictures whose header gives their size are decoded: other handlers (TGA, ICO, PCX
    // and the like) would take whatever memory their header claims before reading a pixel.
    if (!PeekImageSize(p, length, width, height) || width == 0 || height == 0)
        return false;
    // The product is taken in 64 bits. 8192 x 8192 is exactly the 67108864 pixels allowed; 16384 x
    // 16384 passes the side limit but not this one.
    if (width > kMaxSide || height > kMaxSide || uint64_t(width) * height > kMaxPixels)
        return false;
    // The toolkit's GIF decoder leaks and asserts on damaged pictures: it sees only sound ones,
    // and it holds every frame at once, each of its own declared size.
    if (IsGifSignature(p, length) || type == wxBITMAP_TYPE_GIF) {
        GifExtent extent;
        if (!IsSoundGif(p, length, &extent))
            return false;
        if (extent.width > kMaxSide || extent.height > kMaxSide || uint64_t(extent.width) * extent.height > kMaxPixels
            || extent.framePixels > kMaxPixels)
            return false;
    }
    // Its BMP decoder trusts the header's sizes and asserts on a picture of no width.
    if ((IsBmpSignature(p, length) || type == wxBITMAP_TYPE_BMP) && !IsSoundBmp(p, length))
        return false;
    // Palette pictures are decoded here (width and height as peeked above, from the same header).
    if (IsBmpSignature(p, length) && (type == wxBITMAP_TYPE_ANY || type == wxBITMAP_TYPE_BMP)
        && IsIndexedBmp(p, length)) {
        wxImage decoded(int(width), int(height), false);
        if (!decoded.IsOk() || !DecodeIndexedBmp(p, length, decoded.GetData()))
            return false;
        image = decoded;
        return true;
    }
    EnsureImageHandlers();
    // Silences the toolkit's log messages until the function returns; a picture that cannot be
    // read is reported by the result alone.
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes, length);
    wxImage loaded;
    if (!loaded.LoadFile(stream, type) || !loaded.IsOk())
        return false;
    image = loaded;
    return true;
}

bool LoadImageFromFile(const wxString& path, wxImage& image, wxBitmapType type)
{
    // Larger than any picture the size limits let through.
    constexpr uint64_t kMaxFileBytes = 512ull << 20;
    std::ifstream in(std::string(path.fn_str()), std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    // The position is -1 when the end cannot be found, which the next test refuses along with
    // empty files.
    const std::streamoff size = in.tellg();
    if (size <= 0 || uint64_t(size) > kMaxFileBytes)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        return false;
    return LoadImageFromBytes(bytes.data(), bytes.size(), image, type);
}

void EnsureImageHandlers()
{
    // The initialiser of a local static runs once, even with several threads calling. Handlers
    // already registered are kept, and wxImage owns the ones added here. BMP needs no entry, as
    // wxImage registers that handler itself.
    static const bool added = [] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            wxImage::AddHandler(new wxJPEGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
            wxImage::AddHandler(new wxGIFHandler);
        return true;
    }();
    (void)added;
}

UString GetUserDataFolder(bool create)
{
    return ProductFolder("XDG_DATA_HOME", "/.local/share", create);
}

void UseXdgFileLayout()
{
    // Call this before anything asks wxStandardPaths for the configuration path, since paths
    // obtained earlier follow the previous layout.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    // The preferences file lies directly in the configuration folder, which a new account does
    // not have yet: the toolkit would fail to write into it.
    MakeFolders(XdgFolder("XDG_CONFIG_HOME", "/.config"), 0700);
}

UString GetUserCacheFolder(bool create)
{
    return ProductFolder("XDG_CACHE_HOME", "/.cache", create);
}

// The folders in search order, each once and ending with a slash. /usr/share/ and /usr/share in
// the variable give one entry, because trailing slashes are cut before the comparison; empty and
// relative entries are dropped. The install prefix is added last if it is not there yet, so the
// list is never empty.
UStringArray GetSharedSupportFolders()
{
    UStringArray folders;
    const char* dirs = getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        while (entry.size() > 1 && entry.back() == '/')
            entry.pop_back();
        if (!entry.empty() && entry[0] == '/') {
            UString folder = UString(entry.c_str()) + "/" + kSharedFolder + "/";
            if (folders.Index(folder) < 0)
                folders.Add(folder);
        }
        start = end + 1;
    }
    UString installed = UString(InstallPrefix().c_str()) + "/share/" + kSharedFolder + "/";
    if (folders.Index(installed) < 0)
        folders.Add(installed);
    return folders;
}

// Returns the first folder that exists. With create, the first one whose parent exists and can be
// written to is made; parents are not made here. If nothing works, the first name of the list is
// returned although no such folder exists, so callers must be ready for that.
UString GetSharedSupportFolder(bool create)
{
    UStringArray folders = GetSharedSupportFolders();
    for (size_t i = 0; i < folders.GetCount(); ++i)
        if (IsFolder(folders[i].c_str()))
            return folders[i];
    if (create) {
        for (size_t i = 0; i < folders.GetCount(); ++i) {
            std::string folder(folders[i].c_str(), folders[i].Length() - 1);
            if (IsFolder(folder.substr(0, folder.find_last_of('/'))) && mkdir(folder.c_str(), 0777) == 0)
                return folders[i];
        }
    }
    return folders[0];
}

UString FindSharedSupportFile(const UString& name)
{
    UStringArray folders = GetSharedSupportFolders();
    // A program run from its build tree reads the machine-wide files the build put there.
    const UString built(GetBuildShareFolder());
    if (InstalledPrefix().empty() && !built.IsEmpty() && folders.Index(built) < 0)
        folders.Add(built);
    for (size_t i = 0; i < folders.GetCount(); ++i) {
        // No separator is added, so each folder in the list has to end with a slash.
        UString path = folders[i] + name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return UString();
}

bool TryHardLink(const UString& existingPath, const UString& newPath)
{
    if (newPath.Find("Dropbox") > 0 || newPath.Find("CloudStorage/") > 0)
        return false;
    return link(existingPath.c_str(), newPath.c_str()) == 0;
}

// Copies into a temporary file beside the target and renames it at the end, so the target name
// shows either its old content or the complete new one. An existing target is replaced; only
// regular files are copied.
bool CopyFileSafely(const UString& existingPath, const UString& newPath)
{
    int in = open(existingPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    // The same folder means the same file system, which `rename` needs to replace the target in
    // one step.
    std::string temp = std::string(newPath.c_str()) + ".XXXXXX";
    int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        close(in);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; done < got && ok;) {
            ssize_t put = write(out, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as a failure, otherwise this loop could go round
            // without progress.
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok)
            break;
    }
    close(in);
    // `mkostemp` makes the file readable by its owner only, so the source's permissions are set
    // here. The data is flushed to disk before the rename gives it the final name.
    ok = ok && fchmod(out, st.st_mode & 0777) == 0 && fsync(out) == 0;
    // `close` stands first so that it runs even after an earlier failure; its own error can be the
    // first sign of a failed write.
    ok = close(out) == 0 && ok;
    if (ok && rename(temp.c_str(), newPath.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

// A hard link shares its content with the original, so writing into one in place changes both.
// `link` refuses an existing target; the copy then replaces it.
bool HardLinkOrCopy(const UString& existingPath, const UString& newPath)
{
    return TryHardLink(existingPath, newPath) || CopyFileSafely(existingPath, newPath);
}

// Deletes files not touched for the given days, in one step without a grace period or in two with
// one. With 30 days and 7 of grace, a file idle for 31 days is renamed with the mark, and a run
// more than 7 days later deletes it. Mode 0 looks at the folder alone, 1 at subfolders too, and 2
// also removes empty subfolders.
void CleanOldFiles(const wxString& folder, const wxString& pattern, int days, int graceDays, int mode)
{
    std::string root(folder.utf8_str());
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty() || !IsFolder(root))
        return;
    if (days < 2)
        days = 1;
    // The grace period cannot exceed the age limit: 10 days of grace with a limit of 5 become 5.
    int grace = std::clamp(graceDays, 0, days);

    std::vector<std::string> files;
    CollectFiles(root, pattern, mode >= 1, files);

    const int64_t dayMs = 86400000;
    int64_t now = NowMs();
    int64_t limit = now - days * dayMs;
    int64_t graceLimit = now - grace * dayMs;
    for (const std::string& path : files) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        int64_t touched = LastTouchMs(st);
        if (grace == 0) {
            if (touched < limit)
                unlink(path.c_str());
            continue;
        }
        if (path.find(kMarkedPrefix) != std::string::npos) {
            if (touched < graceLimit)
                unlink(path.c_str());
        } else if (touched < limit) {
            size_t slash = path.find_last_of('/');
            std::string marked = path.substr(0, slash + 1) + kMarkedPrefix + path.substr(slash + 1);
            // Null times set the file's access and change times to now, which starts the grace
            // period; without it the old times would let the next run delete the file at once.
            if (rename(path.c_str(), marked.c_str()) == 0)
                utimensat(AT_FDCWD, marked.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
        }
    }
    if (mode >= 2)
        RemoveEmptyFolders(root);
}

// Returns 0 for local, 1 for network, 2 for automounted, 3 for read-only and 4 when the folder
// cannot be examined. The folder part of the path is asked, so the file need not exist. Read-only
// is tested first, so a network share mounted read-only gives 3.
int GetVolumeKind(const wxString& path)
{
    std::string text(path.utf8_str());
    size_t slash = text.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    struct statfs fs;
    struct statvfs vfs;
    if (statfs(folder.c_str(), &fs) != 0 || statvfs(folder.c_str(), &vfs) != 0)
        return 4;
    if (vfs.f_flag & ST_RDONLY)
        return 3;
    // The field is signed on common platforms; the cast lets values with the top bit set match the
    // constants below.
    switch (static_cast<uint32_t>(fs.f_type)) {
    case 0x0187: // autofs
        return 2;
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
    case 0x564C: // NCP
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
        return 1;
    case 0x65735546: // FUSE: local or remote by its kind
        return IsNetworkFuse(folder) ? 1 : 0;
    default:
        return 0;
    }
}

ImageCacheHooks& GetImageCacheHooks()
{
    static ImageCacheHooks hooks;
    return hooks;
}

// Worked out at the first call and then fixed, so later changes to the environment have no effect.
// Nothing is created here; `DownloadImageToCache` makes the folder when it has a picture to store.
UString GetImageCacheFolder()
{
    static const UString folder = GetUserCacheFolder(false) + "/Images";
    return folder;
}

bool FetchUrlOverHttp(const UString& url, wxMemoryBuffer& content)
{
    wxURI uri(url.ToWxString());
    wxString scheme = uri.GetScheme().Lower();
    if ((scheme != "http" && scheme != "https") || uri.GetServer().empty())
        return false;
    // The connection's base URL is https for port 443 and http otherwise; a port of its own
    // travels with the host.
    wxString host = uri.GetServer();
    int port = scheme == "https" ? 443 : 80;
    if (uri.HasPort()) {
        long given = 0;
        if (!uri.GetPort().ToLong(&given) || given <= 0 || given > 65535)
            return false;
        // https on port 8443 connects with "host:8443" and 443, while http on port 8080 passes the
        // bare host and 8080.
        if (scheme == "https")
            host += ":" + uri.GetPort();
        else
            port = int(given);
    }
    wxString path = uri.GetPath().empty() ? wxString("/") : uri.GetPath();
    if (uri.HasQuery())
        path += "?" + uri.GetQuery();
    HttpSession session;
    HttpConnection connection(&session, host, port);
    HttpRequest request(connection, "GET", path, false);
    if (!request.Send() || request.GetStatus() != 200)
        return false;
    content.Clear();
    char buffer[65536];
    for (size_t n; (n = request.Read(buffer, sizeof buffer)) > 0;)
        content.AppendData(buffer, n);
    return request.GetStatus() == 200;
}

bool DownloadImageToCache(const UString& url, wxImage& image)
{
    EnsureImageHandlers();
    // Query and fragment are cut before the last path part is taken: /art/cover.png?size=2 is
    // cached as cover.png.
    UString name = url.BeforeFirst('#').BeforeFirst('?').AfterLast('/');
    if (!IsValidFileName(name))
        return false;
    UString folder = GetImageCacheFolder();
    UString path = folder + "/" + name;
    wxString widePath = path.ToWxString();
    {
        wxLogNull quiet;
        if (wxFileName::FileExists(widePath))
            return LoadImageFromFile(widePath, image);
    }

    wxURI uri(url.ToWxString());
    wxString scheme = uri.GetScheme().Lower();
    if ((scheme != "http" && scheme != "https") || uri.GetServer().empty())
        return false;
    auto fetch = GetImageCacheHooks().FetchUrl;
    if (!fetch)
        fetch = FetchUrlOverHttp;
    wxMemoryBuffer content;
    if (!fetch || !fetch(url, content) || content.GetDataLen() == 0)
        return false;

    bool png = name.Lower().Find(".png") > 0;
    wxImage fetched;
    if (!LoadImageFromBytes(content.GetData(), content.GetDataLen(), fetched, png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG))
        return image.IsOk();
    image = fetched;

    // Cache under the file name's own type; a half-written file never takes the cache name.
    std::string cacheRoot(GetUserCacheFolder(false).c_str());
    wxString extension = wxFileName(widePath).GetExt().Lower();
    // Without a handler for the name's extension the picture is still returned, just not cached.
    wxImageHandler* handler = extension.empty() ? nullptr : wxImage::FindHandler(extension, wxBITMAP_TYPE_ANY);
    // The cache root is made first with its private mode; left to the second call, it would be
    // made as a missing parent with the wider mode.
    if (handler && MakeFolders(cacheRoot, 0700) && MakeFolders(folder.c_str(), 0777)) {
        std::string temp = std::string(path.c_str()) + ".XXXXXX";
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            wxString wideTemp = wxString::FromUTF8(temp.c_str());
            // The type is given outright because the temporary name ends in random characters that
            // say nothing about the format. A failure here only loses the cache entry, not the
            // picture.
            if (!image.SaveFile(wideTemp, handler->GetType()) || rename(temp.c_str(), path.c_str()) != 0)
                unlink(temp.c_str());
        }
    }
    return image.IsOk();
}

wxString GetUserFullName()
{
    struct passwd entry;
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_gecos)
        return wxString();
    std::string name = result->pw_gecos;
    // The account's comment field holds the full name up to the first comma; without a comma the
    // whole field is taken.
    name = name.substr(0, name.find(','));
    if (name.size() > 63) {
        size_t cut = 63;
        // Steps back to the first byte of the character that the limit would split and drops it
        // whole: with a two-byte character at 62 and 63, 62 bytes remain.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never split a UTF-8 sequence
        name.resize(cut);
    }
    return wxString::FromUTF8(name.c_str());
}

wxString GetTempFolder()
{
    // Made at the first call and shared by all later ones; its contents are gone once the process
    // ends, so nothing meant to last belongs there.
    static PrivateTempFolder folder;
    if (folder.path.empty())
        return wxFileName::GetTempDir();
    return wxString::FromUTF8(folder.path.c_str());
}

void SetDenormalsToZero()
{
#if defined(__x86_64__) || defined(__i386__)
    // The existing bits are kept, so rounding and exception settings stay as they were. The
    // register belongs to the calling thread, so each thread that needs this has to call the
    // function itself; on other processors it does nothing.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#elif defined(__aarch64__)
    uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= uint64_t(1) << 24; // FZ: flush denormal inputs and results to zero
    asm volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
}
