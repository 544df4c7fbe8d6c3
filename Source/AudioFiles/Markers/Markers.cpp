/*
 * Keeps the session's markers as a list of counted references, tells listeners about changes, and
 * moves the list to and from session XML, text files and cue points. The first list constructed
 * becomes the global one, which listeners attach to. Editing methods change the list first and
 * then call NotifyChanged, with NotifyChanging before it where an existing marker moves; time -1
 * with a null marker stands for the whole list. Ids below 3 are reserved: they do not mark the
 * session as modified and stay out of text and cue point exports. Saving may also write or link
 * pictures and update the markers' paths.
 */
#include "AudioFiles/Markers/Markers.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/TimeText.h"
#include "Platform/SystemFiles.h"

#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/thread.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Markers* g_globalMarkers = nullptr;

// Each start tag sits at an even index with its partner right after it. SetTagPair and
// AppendTagMenu reach the partner as index + 1, so this order must stay.
const char* const kTagNames[Markers::kTagCount]
    = { "AUDs", "AUDe", "INTs", "INTe", "SEGs", "SEGe", "SEC", "TER" };

int ClampToInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// A decimal number as the C library reads it, held to the int range; fallback for empty text.
int ParseDecimal(const wxString& text, int fallback)
{
    if (text.empty())
        return fallback;
    // Text that does not begin with a number gives 0, not the fallback; digits followed by other
    // text give the digits.
    return ClampToInt(std::strtoll(text.utf8_str(), nullptr, 10));
}

// The cast matters: a negative char, such as a byte of a UTF-8 sequence, is not a valid argument
// for isspace.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

UString TrimBoth(const UString& text)
{
    size_t begin = 0, end = text.Length();
    while (begin < end && IsSpace(text.GetChar(begin)))
        ++begin;
    while (end > begin && IsSpace(text.GetChar(end - 1)))
        --end;
    return text.Mid(begin, end - begin);
}

// The text after the first `open` up to the next `close` (or the end); empty without `open`.
UString Between(const UString& text, char open, char close)
{
    // From the text Intro "Part one" this takes Part one; a missing closing mark takes everything
    // to the end.
    long start = text.Find(open);
    if (start < 0)
        return UString();
    UString rest = text.Mid(size_t(start) + 1);
    long stop = rest.Find(close);
    return stop < 0 ? rest : rest.Left(size_t(stop));
}

// A title in double quotes or a URL in angle brackets loses them.
UString Unwrap(const UString& text, char open)
{
    // Only the opening mark is checked; the last character goes with it. Titles cut out by Between
    // have lost their quotes already and pass through unchanged.
    if (text.Length() > 3 && text.GetChar(0) == open)
        return text.Mid(1, text.Length() - 2);
    return text;
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// "h:m:s:hundredths" (11 bytes with ":" at 8), else the session time text.
int ParseImportTime(const UString& text)
{
    // "00:01:02:50" gives 62 seconds and 50 hundredths, so 62500 ms. "00:01:02.500" has 12 bytes
    // and goes to ParseMilliseconds instead.
    if (text.Length() == 11 && text.GetChar(8) == ':') {
        int64_t parts[4] = { 0, 0, 0, 0 };
        const char* p = text.c_str();
        for (int i = 0; i < 4; ++i) {
            char* end = nullptr;
            // strtoll sets errno only on failure, so an old ERANGE would otherwise be taken for a
            // new one.
            errno = 0;
            long long value = std::strtoll(p, &end, 10);
            if (end == p || errno == ERANGE)
                break;
            parts[i] = value;
            if (*end != ':')
                break;
            p = end + 1;
        }
        // Parts that were not reached stay 0. With at most 11 characters of input the sum fits
        // easily into 64 bits, and only the result needs clamping.
        return ClampToInt(((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3] * 10);
    }
    return ParseMilliseconds(text.ToWxString());
}

// Writes the bytes to a new file beside the path, forces it to disk and renames it over the
// path, so a failed write leaves whatever was at the path as it was. A new file gets the mode
// of the file it replaces, else 0644.
bool WriteFileReplacing(const UString& path, const void* bytes, size_t size)
{
    // The temporary file lies in the same folder because rename replaces a file in one step only
    // within a file system. mkostemp writes the final name into this string, so it must be a
    // writable buffer.
    std::string temp = std::string(path.c_str()) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    const auto* data = static_cast<const char*>(bytes);
    for (size_t done = 0; ok && done < size;) {
        ssize_t put = write(fd, data + done, size - done);
        // A signal may interrupt the write before any byte was taken; that is a retry, not a
        // failure.
        if (put < 0 && errno == EINTR)
            continue;
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped. Zero
        // bytes count as failure, or the loop could run forever.
        ok = put > 0;
        if (ok)
            done += size_t(put);
    }
    struct stat existing;
    // mkostemp creates the file readable by its owner only, so the mode has to be set explicitly.
    mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0644;
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // close stands first so that the descriptor is closed even after an earlier failure, and its
    // own error still counts.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

// Places the file at `from` at `to` as a hard link (made under a temporary name and renamed
// over `to`) or, failing that, as a safe copy; whatever was at `to` stays when both fail.
bool LinkOrCopyReplacing(const UString& from, const UString& to)
{
    std::string temp = std::string(to.c_str()) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        // mkostemp is used only to find an unused name. A hard link cannot be made over an
        // existing file, so the placeholder goes first.
        unlink(temp.c_str());
        if (TryHardLink(from, UString(temp.c_str()))) {
            if (rename(temp.c_str(), to.c_str()) == 0)
                return true;
            unlink(temp.c_str());
        }
    }
    return CopyFileSafely(from, to);
}

UString WithoutTrailingSlash(const wxString& folder)
{
    UString text(folder);
    // Stops at one character so that the root folder "/" stays as it is.
    while (text.Length() > 1 && text.GetChar(text.Length() - 1) == '/')
        text = text.Left(text.Length() - 1);
    return text;
}

bool FileExists(const UString& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Something at the path that belongs to another user: an image file named after a marker never
// replaces it.
bool OwnedByAnotherUser(const UString& path)
{
    struct stat st;
    // lstat looks at a symbolic link itself rather than at the file it leads to. A path with
    // nothing there gives false.
    return lstat(path.c_str(), &st) == 0 && st.st_uid != geteuid();
}

} // namespace

// A static list: the first list constructed, so it is the global one.
static Markers s_globalList;

MarkersHooks& GetMarkersHooks()
{
    // A local static is made on first use, so the hooks can be set from other static initializers
    // too.
    static MarkersHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------------------------
// Listeners

Markers::Listener::Listener()
{
    // A listener made while there is no global list is not attached, and nothing attaches it
    // later.
    if (g_globalMarkers)
        g_globalMarkers->AddListener(this);
}

Markers::Listener::~Listener()
{
    // The global list may be gone before the listener, for example at exit.
    if (g_globalMarkers)
        g_globalMarkers->RemoveListener(this);
}

void Markers::AddListener(Listener* listener) { m_listeners.push_back(listener); }

void Markers::RemoveListener(Listener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    // During a notification the entry is only emptied, because erasing would shift the entries the
    // running loop has yet to visit. The outermost notification removes the empty ones.
    if (m_notifying)
        *it = nullptr;
    else
        m_listeners.erase(it);
}

void Markers::NotifyChanging(int time, Marker* marker)
{
    // A counter rather than a flag, since a listener may change the list and start a nested
    // notification. The loop goes by index and reads the size each time, so a listener added
    // meanwhile does not invalidate it and is called as well.
    ++m_notifying;
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (Listener* listener = m_listeners[i])
            listener->OnMarkerChanging(time, marker);
    if (--m_notifying == 0)
        std::erase(m_listeners, nullptr);
}

void Markers::NotifyChanged(int time, Marker* marker)
{
    // Shares the counter with NotifyChanging, so empty entries are removed only when neither is
    // running.
    ++m_notifying;
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (Listener* listener = m_listeners[i])
            listener->OnMarkerChanged(time, marker);
    if (--m_notifying == 0)
        std::erase(m_listeners, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The list

Markers::Markers()
{
    if (!g_globalMarkers)
        g_globalMarkers = this;
}

Markers::~Markers()
{
    // Get returns null from here on, before Clear reports the emptied list to the listeners still
    // attached.
    if (g_globalMarkers == this)
        g_globalMarkers = nullptr;
    Clear();
}

Markers* Markers::Get() { return g_globalMarkers; }

bool Markers::Clear()
{
    // The list is emptied before the first Release, so nothing that runs meanwhile can find a
    // marker that is going away.
    Marker::List markers;
    markers.swap(m_markers);
    for (Marker* marker : markers)
        marker->Release();
    NotifyChanged(-1, nullptr);
    return true;
}

Marker* Markers::GetAt(int index, int* idOut) const
{
    // An index outside the list gives null and leaves idOut untouched.
    if (index < 0 || size_t(index) >= m_markers.size())
        return nullptr;
    Marker* marker = m_markers[size_t(index)];
    if (idOut)
        *idOut = marker->GetId();
    return marker;
}

Marker* Markers::FindById(int id) const
{
    // Ids can repeat after Load or SetId; the first marker in list order wins.
    for (Marker* marker : m_markers)
        if (marker->GetId() == id)
            return marker;
    return nullptr;
}

Marker* Markers::FindByName(const UString& name) const
{
    for (Marker* marker : m_markers)
        if (marker->GetName() == name)
            return marker;
    return nullptr;
}

Marker* Markers::FindNear(int time, bool includeReserved, int tolerance) const
{
    for (Marker* marker : m_markers) {
        if (!includeReserved && marker->GetId() < 3)
            continue;
        const int64_t t = marker->GetTime();
        // The window reaches only backwards from the marker: with a tolerance of 50, a marker at
        // 1000 is found for 950 to 1000 but not for 1001. The 64-bit subtraction cannot overflow
        // near the smallest int.
        if (t - tolerance <= time && time <= t)
            return marker;
    }
    return nullptr;
}

bool Markers::Contains(const Marker* marker) const
{
    // Compares pointers without reading the marker, so callers can test a pointer before they use
    // it.
    return marker && std::find(m_markers.begin(), m_markers.end(), marker) != m_markers.end();
}

void Markers::SortById()
{
    // Stable, so markers with equal ids keep their order.
    std::stable_sort(m_markers.begin(), m_markers.end(),
        [](const Marker* a, const Marker* b) { return a->GetId() < b->GetId(); });
}

Marker* Markers::Add(int time, int id, const wxString& name, bool chapter)
{
    Marker* marker = nullptr;
    // A negative id asks for a new marker. Any other id updates the marker that has it, or creates
    // one under that id; an updated marker keeps its name.
    if (id < 0) {
        // The highest id + 1: the last marker's in a list kept in id order, but a loaded list
        // keeps the file's order and SetId does not sort, and a new id must not be taken.
        int64_t next = int64_t(id);
        if (!m_markers.empty()) {
            int highest = INT_MIN;
            for (const Marker* other : m_markers)
                highest = std::max(highest, other->GetId());
            next = int64_t(highest) + 1;
        }
        // Ids 0 to 2 are never handed out: an empty list or a highest id of 2 gives 3, while a
        // highest id of 7 gives 8.
        if (next < 4)
            next = 3;
        if (next > INT_MAX) {
            // Every id up to the largest is not necessarily taken: use the lowest free one.
            next = 3;
            // The search ends because a list cannot hold a marker for every int.
            while (FindById(int(next)))
                ++next;
        }
        id = int(next);
    } else {
        marker = FindById(id);
    }
    if (marker) {
        // Listeners hear the old time before it is overwritten; a new marker has no earlier place
        // to report.
        NotifyChanging(marker->GetTime(), marker);
        marker->SetTime(time);
    } else {
        wxString text = name.empty() ? wxString::Format(_("Marker %d"), id) : name;
        marker = new Marker(time, UString(text), id);
        // The list takes over the reference that comes with the new marker; the pointer returned
        // to the caller carries none of its own.
        m_markers.push_back(marker);
    }
    // Only the chapter bit follows the argument, so updating a marker keeps its RAD bit.
    marker->SetFlags(
        chapter ? marker->GetFlags() | Marker::kChapter : marker->GetFlags() & ~Marker::kChapter);
    SortById();
    NotifyChanged(time, marker);
    if (id >= 3)
        MarkSessionModified();
    return marker;
}

void Markers::SetId(Marker* marker, int id)
{
    if (!Contains(marker))
        return;
    // The id is neither checked for duplicates nor is the list sorted, so markers keep their
    // places.
    marker->SetId(id);
    NotifyChanged(marker->GetTime(), marker);
}

void Markers::Rename(Marker* marker, const UString& name)
{
    if (!Contains(marker))
        return;
    marker->SetName(name);
    NotifyChanged(marker->GetTime(), marker);
}

bool Markers::Move(Marker* marker, int time)
{
    if (!Contains(marker))
        return false;
    // Listeners get the old time before the move and the new time after it, enough to update both
    // places.
    NotifyChanging(marker->GetTime(), marker);
    marker->SetTime(time);
    NotifyChanged(time, marker);
    if (marker->GetId() > 2)
        MarkSessionModified();
    return true;
}

void Markers::Remove(Marker* marker)
{
    auto it = std::find(m_markers.begin(), m_markers.end(), marker);
    if (!marker || it == m_markers.end())
        return;
    if (marker->GetId() >= 3)
        MarkSessionModified();
    // The time is read before Release, which may delete the marker; the notification then passes
    // null instead of the marker.
    const int time = marker->GetTime();
    m_markers.erase(it);
    marker->Release();
    NotifyChanged(time, nullptr);
}

void Markers::Ripple(int a, int b, bool removed, bool before, Markers* holding)
{
    // The range from a up to b is cut out when removed is set, otherwise inserted; before chooses
    // the markers ahead of a to move instead of the later ones. For a 1000 and b 3000, a cut moves
    // 5000 to 3000 and takes out a marker at 2000. With before, 5000 stays and 500 moves to 2500.
    const int64_t d = int64_t(b) - a;
    bool changed = false;
    auto shift = [&](Marker* marker, int64_t by) {
        // A shift by nothing does not count as a change, so it causes no notification and no
        // modified session.
        if (by == 0)
            return;
        // Times pushed past the int range stop at its end instead of wrapping round.
        marker->SetTime(ClampToInt(marker->GetTime() + by));
        changed = true;
    };
    for (size_t i = 0; i < m_markers.size();) {
        Marker* marker = m_markers[i];
        const int t = marker->GetTime();
        if (t < a) {
            if (before)
                shift(marker, removed ? d : -d);
        } else if (t < b && removed) {
            // The list's reference goes into holding, unless holding has the marker already.
            if (holding && !holding->Contains(marker))
                holding->m_markers.push_back(marker);
            else
                marker->Release();
            // The next marker moves to index i, so the loop continues without advancing.
            m_markers.erase(m_markers.begin() + long(i));
            changed = true;
            continue;
        } else if (!before) {
            shift(marker, removed ? -d : d);
        }
        ++i;
    }
    if (holding && !removed && !holding->m_markers.empty()) {
        // Undoing a cut: the held markers come back, under a free id when theirs was taken.
        for (Marker* marker : holding->m_markers) {
            // Holding may carry markers that do not belong to this insertion: earlier than a, with
            // a reserved id, or already back in the list.
            if (marker->GetTime() < a || marker->GetId() < 3 || Contains(marker))
                continue;
            // The id counts up to the first free one: with 5 and 6 taken, a held marker with id 5
            // returns as 7. The limit keeps the increment from overflowing.
            while (FindById(marker->GetId()) && marker->GetId() < INT_MAX)
                marker->SetId(marker->GetId() + 1);
            // Holding keeps its own reference, so the list needs another; without it both would
            // release the same one.
            marker->AddRef();
            m_markers.push_back(marker);
            changed = true;
        }
        SortById();
    }
    if (changed) {
        // One notification covers the whole operation, since many markers may have moved.
        NotifyChanged(a, nullptr);
        MarkSessionModified();
    }
}

void Markers::OffsetIds()
{
    if (m_markers.empty())
        return;
    // Every id grows by 2, so 1, 2 and 5 become 3, 4 and 7. The order stays, and ids 1 and 2 leave
    // the reserved range.
    for (Marker* marker : m_markers)
        marker->SetId(ClampToInt(int64_t(marker->GetId()) + 2));
    // The ids are what the views know markers by: they read the list again.
    NotifyChanged(-1, nullptr);
}

void Markers::MarkSessionModified()
{
    // Either hook may be unset, for instance when no window is in use. The window hook is called
    // on the main thread only, the other on whichever thread made the change.
    const MarkersHooks& hooks = GetMarkersHooks();
    if (hooks.SetUnsavedChanges)
        hooks.SetUnsavedChanges();
    if (hooks.SetWindowModified && wxThread::IsMain())
        hooks.SetWindowModified();
}

// ---------------------------------------------------------------------------------------------
// Session file form and chapter images

bool Markers::IsImageOfOtherMarker(const UString& path, const Marker* owner) const
{
    // The owner is left out, so a marker saved again can keep its own file name.
    for (const Marker* marker : m_markers)
        if (marker != owner && marker->GetImagePath() == path)
            return true;
    return false;
}

// folder/base + extension, or, when another marker's image is that file, the first of
// "base 2", "base 3", ... that is no other marker's image.
UString Markers::FreeImagePath(
    const UString& folder, const UString& base, const UString& extension, const Marker* owner) const
{
    UString path = folder + "/" + base + extension;
    // Only the paths of the other markers count, not the files on disk, so saving the same session
    // again arrives at the same name instead of a new number each time.
    for (int n = 2; IsImageOfOtherMarker(path, owner); ++n)
        path = folder + "/" + base + UString::Format(" %d", n) + extension;
    return path;
}

UString Markers::SaveImage(Marker* marker, const wxString& folderText, bool saveImages, wxString& usedFolder)
{
    // The result becomes the "Image" attribute: empty writes none, "-" means a picture that could
    // not be stored, a bare name lies in the folder, and otherwise the old path is kept. The
    // folder goes into usedFolder once a picture is to be stored there.
    const UString path = marker->GetImagePath();
    if (path.IsEmpty())
        return UString();
    const UString folder = folderText.empty() ? UString() : WithoutTrailingSlash(folderText);

    if (path == "-") {
        if (!saveImages || folder.IsEmpty())
            return UString();
        wxImage* image = marker->GetImage();
        if (!image || !image->IsOk())
            return UString();
        usedFolder = folder.ToWxString();
        // The file is named after the marker, as far as its name makes a file name at all.
        const UString name = marker->GetName();
        UString base = (name.IsEmpty() || name == "-") ? UString() : MakeValidFileName(name);
        // Without a usable name the file gets the first "Img" number whose text occurs in no
        // marker's path. The test is for any occurrence, so "Img10.jpg" also rules out "Img1".
        if (base.IsEmpty()) {
            for (int n = 1;; ++n) {
                base = UString::Format("Img%d", n);
                bool used = false;
                for (const Marker* other : m_markers)
                    if (other->GetImagePath().Contains(base.c_str())) {
                        used = true;
                        break;
                    }
                if (!used)
                    break;
            }
        }
        const UString target = FreeImagePath(folder, base, ".jpg", marker);
        if (OwnedByAnotherUser(target))
            return "-";
        // The picture is encoded in memory first, so a failed encoding never touches the target
        // file.
        wxMemoryOutputStream stream;
        bool written = false;
        {
            wxLogNull quiet;
            if (image->SaveFile(stream, wxBITMAP_TYPE_JPEG)) {
                const wxStreamBuffer* buffer = stream.GetOutputStreamBuffer();
                written = WriteFileReplacing(target, buffer->GetBufferStart(), size_t(stream.GetLength()));
            }
        }
        if (!written)
            return "-";
        // From now on the marker has a real path, so the next save takes the branch for files
        // below.
        marker->SetImageFile(target);
        return target.AfterLast('/');
    }

    // Pictures that are not collected, or whose file is missing, keep the path they have.
    if (!saveImages || folder.IsEmpty() || !FileExists(path))
        return path;
    usedFolder = folder.ToWxString();
    const long slash = path.Find('/', true);
    const UString directory = slash < 0 ? UString() : path.Left(size_t(slash));
    const UString fileName = slash < 0 ? path : path.Mid(size_t(slash) + 1);
    // The picture already lies in the folder: nothing to copy, the name alone is enough.
    if (directory == folder)
        return fileName;
    // The last dot splits the name: "pic.1.jpg" gives "pic.1" and ".jpg". A dot at the very start
    // belongs to the name.
    const long dot = fileName.Find('.', true);
    const UString base = dot > 0 ? fileName.Left(size_t(dot)) : fileName;
    const UString extension = dot > 0 ? fileName.Mid(size_t(dot)) : UString();
    const UString target = FreeImagePath(folder, base, extension, marker);
    // On failure the marker keeps pointing to the original file, which is still in place.
    if (OwnedByAnotherUser(target) || !LinkOrCopyReplacing(path, target))
        return path;
    marker->SetImageFile(target);
    return target.AfterLast('/');
}

bool Markers::Save(wxXmlNode* element, const wxString& folder, bool saveImages)
{
    wxString usedFolder;
    wxXmlNode* previous = nullptr;
    for (Marker* marker : m_markers) {
        auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, "Marker");
        node->AddAttribute("Id", wxString::Format("%d", marker->GetId()));
        node->AddAttribute("Name", marker->GetName().ToWxString());
        node->AddAttribute("Time", FormatMilliseconds(marker->GetTime()));
        const uint32_t flags = marker->GetFlags();
        wxString type;
        // Both chapter bits are written as the same word, so after a reload only the current bit
        // is set.
        if (flags & (Marker::kChapter | Marker::kChapterOld))
            type = "Chapter";
        if (flags & Marker::kRAD)
            type += type.empty() ? "RAD" : " RAD";
        if (!type.empty())
            node->AddAttribute("Type", type);
        const UString image = SaveImage(marker, folder, saveImages, usedFolder);
        if (!image.IsEmpty())
            node->AddAttribute("Image", image.ToWxString());
        const wxPoint offset = marker->GetImageOffset();
        // Equal coordinates are written as one number, which Load applies to both: 12 and 12 give
        // "12", 12 and 30 give "12, 30". No attribute means no offset.
        if (offset.x != 0 || offset.y != 0)
            node->AddAttribute("ImageOffset",
                offset.x == offset.y ? wxString::Format("%d", offset.x)
                                     : wxString::Format("%d, %d", offset.x, offset.y));
        if (marker->GetImageZoom() != 1.0f)
            node->AddAttribute("ImageZoom", wxString::Format("%g", double(marker->GetImageZoom())));
        // Brings the angle into the range above -180 up to 180, so 270 is written as -90. Angles
        // that are not quarter turns are not written.
        int rotation = marker->GetImageRotation() % 360;
        if (rotation <= -180)
            rotation += 360;
        else if (rotation > 180)
            rotation -= 360;
        if (rotation == 90 || rotation == 180 || rotation == -90)
            node->AddAttribute("ImageRotate", wxString::Format("%d", rotation));
        if (!marker->GetTitle().IsEmpty())
            node->AddAttribute("Title", marker->GetTitle().ToWxString());
        if (!marker->GetURL().IsEmpty())
            node->AddAttribute("URL", marker->GetURL().ToWxString());
        for (const UString* name : { &MarkerNames::MapsURL(), &MarkerNames::WikiURL() }) {
            UString text = N::Property::ToString(marker->GetLocalValue(*name));
            if (!text.IsEmpty())
                node->AddAttribute(name->ToWxString(), text.ToWxString());
        }
        // The first marker goes ahead of any children the element already has and each later one
        // behind its predecessor, so the file keeps the list's order.
        if (previous)
            element->InsertChildAfter(node, previous);
        else if (element->GetChildren())
            element->InsertChild(node, element->GetChildren());
        else
            element->AddChild(node);
        previous = node;
    }
    // Only the last part of the folder is stored, and Load joins it to its base folder, so the
    // session can be moved together with its pictures.
    if (!usedFolder.empty())
        element->AddAttribute("Path", wxFileName(usedFolder).GetFullName());
    return true;
}

namespace {

// A relative name that stays inside the folder it is read against: not absolute, no ".." part.
bool StaysInside(const wxString& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    // The null escape character makes a backslash an ordinary character. Whole parts are compared,
    // so "..a" passes, while "a/../b" is refused even though it would end up inside.
    for (const wxString& part : wxSplit(name, '/', '\0'))
        if (part == "..")
            return false;
    return true;
}

} // namespace

bool Markers::Load(wxXmlNode* element, const wxString& baseFolder, bool confined)
{
    Clear();
    wxString imageFolder;
    const wxString path = element->GetAttribute("Path");
    if (confined) {
        // Another session's pictures are looked for only inside its own folder.
        imageFolder = baseFolder;
        // A path that leads out of the base folder gives an empty picture folder, and the test
        // further down then skips every picture.
        if (!path.empty())
            imageFolder = StaysInside(path) ? baseFolder + "/" + path : wxString();
    } else if (!path.empty()) {
        if (path[0] == '/')
            imageFolder = path;
        else if (!baseFolder.empty())
            imageFolder = baseFolder + "/" + path;
    }
    for (wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        // A missing "Id" becomes -1. Ids are taken as they stand, without a check for duplicates.
        auto* marker = new Marker(ParseMilliseconds(child->GetAttribute("Time")),
            UString(child->GetAttribute("Name")), ParseDecimal(child->GetAttribute("Id"), -1));
        const wxString type = child->GetAttribute("Type");
        uint32_t flags = 0;
        if (type.Contains("Chapter"))
            flags |= Marker::kChapter;
        if (type.Contains("RAD"))
            flags |= Marker::kRAD;
        marker->SetFlags(flags);

        const wxString image = child->GetAttribute("Image");
        if (!image.empty() && (!confined || (!imageFolder.empty() && StaysInside(image)))) {
            UString imagePath(image[0] == '/' ? image : imageFolder + "/" + image);
            // The file may not be on this machine yet. The path is set anyway, because GetImage
            // reads the picture only when it is first needed.
            if (IsICloudItem(imagePath))
                StartICloudDownload(imagePath);
            // SetImage resets offset, zoom and rotation, so it has to come before those attributes
            // are read.
            marker->SetImage(imagePath);
        }
        const wxString offset = child->GetAttribute("ImageOffset");
        if (!offset.empty()) {
            // Reads back both forms that Save writes; the blank after the comma is skipped by the
            // number parser.
            if (offset.Contains(",")) {
                marker->SetImageOffset(wxPoint(
                    ParseDecimal(offset.BeforeFirst(','), 0), ParseDecimal(offset.AfterFirst(','), 0)));
            } else {
                const int both = ParseDecimal(offset, 0);
                marker->SetImageOffset(wxPoint(both, both));
            }
        }
        const wxString zoom = child->GetAttribute("ImageZoom");
        if (!zoom.empty()) {
            // A zoom that cannot be drawn (0, negative, not a number) leaves the default.
            const double value = ParseDouble(zoom);
            if (std::isfinite(value) && value > 0)
                marker->SetImageZoom(float(value));
        }
        const wxString rotate = child->GetAttribute("ImageRotate");
        // No picture is loaded yet, so this only stores the angle, and GetImage turns the picture
        // later.
        if (!rotate.empty())
            marker->SetImageRotation(ParseDecimal(rotate, 0));
        marker->SetLink(UString(child->GetAttribute("URL")), UString(child->GetAttribute("Title")));
        for (const UString* name : { &MarkerNames::MapsURL(), &MarkerNames::WikiURL() }) {
            const wxString text = child->GetAttribute(name->ToWxString());
            if (!text.empty()) {
                N::Property value { UString(text) };
                marker->SetValue(*name, &value);
            }
        }
        // Markers stay in the file's order; the next Add sorts them by id.
        m_markers.push_back(marker);
    }
    NotifyChanged(-1, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text and session-file import, text export

bool Markers::Import(const wxString& path, bool chapters)
{
    const wxString extension = path.AfterLast('.');
    // A name without a dot has no extension. Like an unknown extension further down, it leaves the
    // list alone and still counts as success.
    if (path.Find('.') == wxNOT_FOUND)
        return true;
    if (extension == "qstx") {
        wxXmlDocument document;
        {
            wxLogNull quiet;
            if (!document.Load(path, "UTF-8") || !document.GetRoot())
                return false;
        }
        const wxString folder = wxFileName(path).GetPath();
        // Load empties the list first, so of several "Markers" elements the last one remains. A
        // session without any leaves the current markers in place. The last argument confines
        // pictures to that session's folder.
        for (wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext())
            if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "Markers")
                Load(child, folder, true);
        return true;
    }
    if (extension != "txt")
        return true;

    wxString content;
    {
        wxLogNull quiet;
        // wxConvAuto takes the encoding from a byte order mark when the file starts with one.
        wxFFile file(path, "rb");
        if (!file.IsOpened() || !file.ReadAll(&content, wxConvAuto()))
            return false;
    }
    const UString text(content);

    int layout = 0; // 1: name first, 2: time first; decided on the file's first field
    size_t lineStart = 0;
    while (lineStart <= text.Length()) {
        // Lines end with a line feed, CR LF, or a carriage return alone (as chapter lists for
        // show notes are written).
        size_t lineEnd = lineStart;
        while (lineEnd < text.Length() && text.GetChar(lineEnd) != '\n' && text.GetChar(lineEnd) != '\r')
            ++lineEnd;
        UString line = text.Mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // CR LF is one line end. Without the extra step the line feed would form an empty line,
        // which ends the import.
        if (lineEnd + 1 < text.Length() && text.GetChar(lineEnd) == '\r' && text.GetChar(lineEnd + 1) == '\n')
            ++lineStart;

        // Fields at tabs; an empty one ends the line's fields.
        std::vector<UString> fields;
        for (size_t start = 0; start <= line.Length();) {
            long tab = line.Find('\t', start);
            size_t end = tab < 0 ? line.Length() : size_t(tab);
            UString field = TrimBoth(line.Mid(start, end - start));
            if (field.IsEmpty())
                break;
            fields.push_back(field);
            start = end + 1;
        }
        // An empty line, or one that begins with a tab, ends the import; the markers added so far
        // stay.
        if (fields.empty())
            break;
        if (layout == 0) {
            const UString& first = fields[0];
            // A time shows by a digit at the start and another in one of the next two places:
            // "1:02:03.500" passes through its third character, "Intro" fails on its first. Later
            // lines follow this choice without a test of their own.
            const bool timeFirst = first.Length() > 3 && IsHexDigit(first.GetChar(0))
                && (IsHexDigit(first.GetChar(1)) || IsHexDigit(first.GetChar(2)));
            layout = timeFirst ? 2 : 1;
        }

        UString name, timeText, title, url;
        auto titleOrUrl = [&](const UString& field) {
            // Fields are never empty here, so the first character exists.
            if (field.GetChar(0) == '<')
                url = field;
            else
                title = field;
        };
        if (layout == 1) {
            name = fields[0];
            if (fields.size() > 1)
                timeText = fields[1];
        } else {
            const UString& first = fields[0];
            // The first field may hold everything, parted by blanks: 00:10 Intro "Part one" gives
            // the time 00:10, the name Intro and the title Part one.
            const long blank = first.Find(' ');
            timeText = blank < 0 ? first : first.Left(size_t(blank));
            name = blank < 0 ? UString() : first.Mid(size_t(blank) + 1);
            const bool hasQuote = name.Contains('"');
            if (hasQuote || name.Contains('<')) {
                title = Between(name, '"', '"');
                url = Between(name, '<', '>');
                name = TrimBoth(name.BeforeFirst(hasQuote ? '"' : '<'));
            }
            // A second field is the name and wins over what followed the time in the first field.
            if (fields.size() > 1)
                name = fields[1];
        }
        if (fields.size() > 2)
            titleOrUrl(fields[2]);
        if (fields.size() > 3)
            url = fields[3];
        title = Unwrap(title, '"');
        url = Unwrap(url, '<');
        // A line without a time also ends the import.
        if (timeText.IsEmpty())
            break;
        // Each marker gets the next id, so sorting by id keeps the order of the lines. A URL makes
        // the marker a chapter even when chapters were not asked for.
        Marker* marker = Add(ParseImportTime(timeText), -1, name.ToWxString(), chapters || !url.IsEmpty());
        marker->SetLink(url, title);
    }
    return true;
}

bool Markers::ExportText(const wxString& path, bool chaptersOnly)
{
    UString text;
    for (const Marker* marker : m_markers) {
        if (marker->GetId() < 3 || (chaptersOnly && !marker->IsChapter()))
            continue;
        const int ms = marker->GetTime();
        // 3723004 ms becomes " 1:02:03.004". Import finds the time in the first field and takes
        // the name after the tab.
        text += UString::Format(
            "%2d:%02d:%02d.%03d\t", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        // Tabs and line breaks inside a name would split it when the list is read back.
        UString name = marker->GetName();
        for (size_t i = 0; i < name.Length(); ++i)
            if (name.GetChar(i) == '\t' || name.GetChar(i) == '\r' || name.GetChar(i) == '\n')
                name[i] = ' ';
        text += name;
        text += "\r\n";
    }
    return WriteFileReplacing(UString(path), text.c_str(), text.Length());
}

// ---------------------------------------------------------------------------------------------
// Cue points and tags

CuePoints* Markers::ToCuePoints() const
{
    CuePoints* cues = nullptr;
    for (const Marker* marker : m_markers) {
        // Reserved markers and tags are left out. The cue list is made only for the first marker
        // that qualifies, so the result is null when none does; otherwise the caller owns the new
        // list.
        if (marker->GetId() < 3)
            continue;
        const UString name = marker->GetName();
        if (IsMarkerTag(name))
            continue;
        if (!cues)
            cues = new CuePoints();
        cues->Add(name, marker->GetTime());
    }
    return cues;
}

bool Markers::ImportTags(CuePoints* cues)
{
    if (!cues)
        return false;
    bool moved = false;
    Marker::List& points = cues->GetList();
    for (size_t i = 0; i < points.size();) {
        Marker* cue = points[i];
        const UString name = cue->GetName();
        if (!IsMarkerTag(name)) {
            ++i;
            continue;
        }
        // Runs once, at the first tag in the file; a file without tags leaves the session's own in
        // place.
        if (!moved) {
            // The file's tags replace the session's.
            for (size_t k = 0; k < m_markers.size();) {
                Marker* marker = m_markers[k];
                if (!marker->IsTag()) {
                    ++k;
                    continue;
                }
                const int time = marker->GetTime();
                m_markers.erase(m_markers.begin() + long(k));
                marker->Release();
                NotifyChanged(time, nullptr);
            }
            moved = true;
        }
        // The marker is added before the cue is released. Passing -1 gives each tag an id of its
        // own, even when a name occurs twice.
        Add(cue->GetTime(), -1, name.ToWxString(), false);
        // The tag leaves the cue list, so it lives on only as a session marker; i stays, since the
        // next cue moves to this place.
        points.erase(points.begin() + long(i));
        cue->Release();
    }
    return moved;
}

bool Markers::TakeTagMarkers(N::Property* fileMarkers)
{
    // Null or a property of another kind gives null here, and ImportTags answers that with false.
    return ImportTags(dynamic_cast<CuePoints*>(fileMarkers));
}

const char* Markers::GetTagName(int index)
{
    return index >= 0 && index < kTagCount ? kTagNames[index] : nullptr;
}

bool Markers::SetTagPair(int index, int start, int end)
{
    if (index < 0 || index >= kTagCount)
        return false;
    Add(start, -1, kTagNames[index], false);
    // Index 0 with 1000 and 5000 sets "AUDs" at 1000 and "AUDe" at 5000. An end that is not after
    // the start sets only the first tag.
    if (end > start && index + 1 < kTagCount)
        Add(end, -1, kTagNames[index + 1], false);
    return true;
}

void Markers::AppendTagMenu(wxMenu* menu, int firstId, bool pairs) const
{
    const int step = pairs ? 2 : 1;
    for (int i = 0; i < kTagCount; i += step) {
        wxString label = kTagNames[i];
        bool exists = FindByName(kTagNames[i]) != nullptr;
        if (pairs) {
            label += wxString("/") + kTagNames[i + 1];
            exists = exists || FindByName(kTagNames[i + 1]) != nullptr;
        }
        // The item id is firstId plus the tag's index, also for pairs, where the ids go up by two.
        // Subtracting firstId therefore gives the index that SetTagPair expects.
        menu->AppendCheckItem(firstId + i, label);
        // A pair is disabled as soon as one of its two tags exists in the list.
        if (exists)
            menu->Enable(firstId + i, false);
    }
}
