#include "ObjectModel/Data/ZipFile.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kCopyPiece = 65536;

// What the archive's central directory says of one entry, before the zip stream makes names
// relative and turns every entry into a plain file or folder.
struct RawEntry {
    std::string name;
    uint8_t system = 0; // the "made by" system; 3 is Unix
    uint32_t attributes = 0;
};

uint16_t Get16(const unsigned char* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

uint32_t Get32(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint64_t Get64(const unsigned char* at)
{
    return uint64_t(Get32(at)) | uint64_t(Get32(at + 4)) << 32;
}

bool ReadAt(wxInputStream& stream, uint64_t offset, size_t count, std::vector<unsigned char>& into)
{
    into.resize(count);
    if (stream.SeekI(wxFileOffset(offset)) == wxInvalidOffset)
        return false;
    if (count == 0)
        return true;
    stream.Read(into.data(), count);
    return stream.LastRead() == count;
}

// Reads the names and attributes of the central directory; false when there is none that fits
// inside the file.
bool ReadCentralDirectory(wxInputStream& stream, std::vector<RawEntry>& entries)
{
    const wxFileOffset length = stream.GetLength();
    if (length < 22)
        return false;
    const uint64_t size = uint64_t(length);
    const uint64_t tailSize = std::min<uint64_t>(size, 22 + 65535);
    std::vector<unsigned char> tail;
    if (!ReadAt(stream, size - tailSize, size_t(tailSize), tail))
        return false;
    // The end record is the last one whose comment reaches no further than the file.
    long end = -1;
    for (long at = long(tailSize) - 22; at >= 0; --at) {
        if (Get32(&tail[size_t(at)]) == 0x06054b50 && size_t(at) + 22 + Get16(&tail[size_t(at) + 20]) <= tail.size()) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    const unsigned char* record = &tail[size_t(end)];
    uint64_t count = Get16(record + 10);
    uint64_t directorySize = Get32(record + 12);
    uint64_t directoryOffset = Get32(record + 16);
    if (count == 0xffff || directorySize == 0xffffffff || directoryOffset == 0xffffffff) {
        // Zip64: a locator right before the end record points to the larger end record.
        if (end < 20 || Get32(&tail[size_t(end) - 20]) != 0x07064b50)
            return false;
        std::vector<unsigned char> large;
        if (!ReadAt(stream, Get64(&tail[size_t(end) - 12]), 56, large) || Get32(large.data()) != 0x06064b50)
            return false;
        count = Get64(&large[32]);
        directorySize = Get64(&large[40]);
        directoryOffset = Get64(&large[48]);
    }
    if (directoryOffset > size || directorySize > size - directoryOffset || count > directorySize / 46)
        return false;
    std::vector<unsigned char> directory;
    if (!ReadAt(stream, directoryOffset, size_t(directorySize), directory))
        return false;
    entries.clear();
    size_t at = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (directory.size() - at < 46 || Get32(&directory[at]) != 0x02014b50)
            return false;
        const size_t nameLength = Get16(&directory[at + 28]);
        const size_t variable = nameLength + Get16(&directory[at + 30]) + Get16(&directory[at + 32]);
        if (directory.size() - at - 46 < variable)
            return false;
        RawEntry entry;
        entry.system = directory[at + 5];
        entry.attributes = Get32(&directory[at + 38]);
        entry.name.assign(reinterpret_cast<const char*>(&directory[at + 46]), nameLength);
        entries.push_back(std::move(entry));
        at += 46 + variable;
    }
    return true;
}

// Whether a name may be written below the destination: relative, no ".." component (either
// slash counts as a separator here), no NUL byte.
bool IsSafeName(const std::string& name)
{
    if (name.empty())
        return true;
    if (name[0] == '/' || name[0] == '\\' || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t stop = name.find_first_of("/\\", start);
        if (stop == std::string::npos)
            stop = name.size();
        if (name.compare(start, stop - start, "..") == 0 && stop - start == 2)
            return false;
        start = stop + 1;
    }
    return true;
}

// Plain files and folders only: links, devices, pipes and sockets are refused.
bool IsPlainKind(const RawEntry& entry)
{
    if (entry.system != 3)
        return true;
    const uint32_t kind = (entry.attributes >> 16) & S_IFMT;
    return kind == 0 || kind == S_IFREG || kind == S_IFDIR;
}

// Makes every missing folder of a relative path below the base (which ends in "/"); an existing
// part must be a real folder, not a link to one.
bool MakeFolders(const std::string& base, const std::string& relative)
{
    size_t start = 0;
    while (start < relative.size()) {
        size_t stop = relative.find('/', start);
        if (stop == std::string::npos)
            stop = relative.size();
        if (stop > start) {
            const std::string path = base + relative.substr(0, stop);
            struct stat info;
            if (lstat(path.c_str(), &info) != 0) {
                if (errno != ENOENT || (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST))
                    return false;
                if (lstat(path.c_str(), &info) != 0)
                    return false;
            }
            if (!S_ISDIR(info.st_mode))
                return false;
        }
        start = stop + 1;
    }
    return true;
}

bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

// Copies the open entry to the target through a temporary file beside it.
bool WriteEntry(wxZipInputStream& zip, const wxZipEntry& entry, const std::string& target, char* buffer)
{
    static std::atomic<unsigned> counter { 0 };
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const wxFileOffset declared = entry.GetSize();
    uint64_t copied = 0;
    bool ok = true;
    for (;;) {
        zip.Read(buffer, kCopyPiece);
        const size_t got = zip.LastRead();
        copied += got;
        if (got && ((declared >= 0 && copied > uint64_t(declared)) || !WriteAll(fd, buffer, got))) {
            ok = false;
            break;
        }
        const wxStreamError error = zip.GetLastError();
        if (error == wxSTREAM_EOF)
            break;
        if (error != wxSTREAM_NO_ERROR || got == 0) {
            ok = false;
            break;
        }
    }
    if (declared >= 0 && copied != uint64_t(declared))
        ok = false;
    if (fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok) {
        struct stat info;
        // A folder of that name is not replaced; a file or a link is.
        if (lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            ok = false;
        else
            ok = rename(temporary.c_str(), target.c_str()) == 0;
    }
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

// Removes a trailing "/" and leading "./" the way the zip stream does, to tell an entry that is
// really unnamed from one whose name could not be converted.
bool IsUnnamed(std::string name)
{
    while (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name.empty() || name == ".";
}

} // namespace

ZipInput::~ZipInput()
{
    delete m_stream;
}

bool ZipInput::Open(const UString& path)
{
    delete m_stream;
    m_stream = new wxFFileInputStream(path.ToWxString(), "rb");
    if (m_stream->IsOk()) {
        m_path = path;
        m_state = StateOpen;
        return true;
    }
    delete m_stream;
    m_stream = nullptr;
    m_state = StateFailed;
    return false;
}

bool ZipInput::ExtractAll(const UString& destination)
{
    if (m_state != StateOpen || !m_stream)
        return false;
    std::vector<RawEntry> raw;
    if (!ReadCentralDirectory(*m_stream, raw)) {
        wxLogError(_("Failed to extract file %s"), m_path.ToWxString());
        return false;
    }
    if (raw.empty())
        return true;
    m_stream->SeekI(0);
    wxZipInputStream zip(*m_stream, wxConvLocal);

    std::string base = destination.c_str();
    if (base.empty() || base.back() != '/')
        base += '/';
    std::unique_ptr<char[]> buffer(new char[kCopyPiece]);
    size_t index = 0;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry()), ++index) {
        const std::string name = entry->GetName(wxPATH_UNIX).utf8_string();
        const RawEntry* original = index < raw.size() ? &raw[index] : nullptr;
        bool ok = original && IsSafeName(original->name) && IsSafeName(name) && IsPlainKind(*original);
        if (ok && name.empty()) {
            if (IsUnnamed(original->name))
                continue;
            ok = false; // a name the character set could not convert
        }
        if (ok) {
            const bool folder = entry->IsDir();
            std::string path = name;
            while (!path.empty() && path.back() == '/')
                path.pop_back();
            const size_t slash = path.rfind('/');
            const std::string parent = folder ? path : slash == std::string::npos ? std::string() : path.substr(0, slash);
            ok = MakeFolders(base, parent);
            if (ok && !folder)
                ok = WriteEntry(zip, *entry, base + path, buffer.get());
        }
        if (!ok) {
            const wxString shown = name.empty() && original ? wxString::FromUTF8(original->name) : wxString::FromUTF8(name);
            wxLogError(_("Failed to extract file %s"), shown);
            return false;
        }
    }
    // The stream stops early on a damaged entry header; the directory says how many there are.
    if (index != raw.size() || (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR)) {
        wxLogError(_("Failed to extract file %s"), m_path.ToWxString());
        return false;
    }
    return true;
}

namespace {
class ZipFileProperty : public N::PropertyType {
public:
    ZipFileProperty() : PropertyType(UString("ZipFile"), nullptr) { }
};
} // namespace

ZipFile::ZipFile() : Property(GetZipFileType(), 0) { }

N::PropertyType* GetZipFileType()
{
    static N::PropertyType* type = new ZipFileProperty;
    return type;
}

namespace {
const bool s_zipFileRegistered = (GetZipFileType(), true);
}
