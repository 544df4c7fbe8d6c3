// The session file: reading (with the repair of one faulty build), writing through a temporary
// file and a rename, and the background save thread.
#include "Session/Document/Session.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/ProductInfo.h"
#include "Foundation/Text/TimeText.h"
#include "Session/Document/SessionXml.h"
#include "Session/EngineHooks.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/VRegion.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

namespace {

// The build whose files may hold empty "Flags" attributes, and that attribute.
const char kFaultyBuild[] = "2.02.2594";
const char kEmptyFlags[] = "Flags=\"\"";

// The conversion names UTF-8 explicitly, so paths and number texts come out the same whatever the
// current locale is.
std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// Forces a file's folder entry to disk after a rename into it.
void SyncFolderOf(const std::string& path)
{
    // The folder is the part before the last slash: "/a/b" gives "/a", "/x" gives "/", and a bare
    // "x" gives ".". A folder that cannot be opened is passed over, and no result is reported,
    // because the rename has already taken effect by then.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Writes all bytes to a new "<path>~" (replacing such a file), forced to disk, and renames it
// over the path. A stop request (cancel) or any failure removes the temporary file and leaves
// the path as it was.
bool WriteWhole(const std::string& path, const char* data, size_t size, const bool* cancel)
{
    // The temporary file stands in the same folder as its target, so the rename below stays inside
    // one file system and replaces the old file in a single step.
    const std::string temporary = path + "~";
    // A leftover temporary file is replaced, never written through: a link standing there must
    // not lead the write into another file.
    unlink(temporary.c_str());
    // O_EXCL makes the open fail if something has taken the name again since the unlink. The mode
    // 0666, less the umask, stands when there is no earlier regular file whose permissions can be
    // carried over.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The new file keeps the permissions of the one it replaces.
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        fchmod(fd, existing.st_mode & 07777);
    bool ok = true;
    constexpr size_t kChunk = 65536;
    // Writing goes in pieces of at most 64 KB so that a stop request is noticed between pieces. A
    // short write advances by what was taken: 100000 bytes go as 65536 and then 34464 if each
    // write is complete.
    for (size_t done = 0; ok && done < size;) {
        if (cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED)) {
            ok = false;
            break;
        }
        const ssize_t written = write(fd, data + done, std::min(kChunk, size - done));
        // A write broken off by a signal has stored nothing and is tried again. Any other error,
        // or a result of 0, ends the loop as a failure, since repeating it might never finish.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ok = false;
        else
            done += size_t(written);
    }
    // The data must be on disk before the rename. Otherwise a crash could leave the path naming a
    // file whose contents were never stored.
    if (ok && fsync(fd) != 0)
        ok = false;
    // Some file systems report a failed write only at close, so its result counts too. The
    // descriptor is closed on the failure paths as well.
    if (close(fd) != 0)
        ok = false;
    // This is the last moment at which a stop request counts. Once the rename is done, the new
    // file stays.
    if (ok && cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED))
        ok = false;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

// The build number of a version text: the number after its last ".", 0 without a "." after
// the first character.
long BuildOf(const wxString& version)
{
    // The search runs from the end: "2.02.2594" has its last dot at index 4, and the text after it
    // gives 2594. Text without a dot gives -1 here and so build 0, which LoadInfo treats as older
    // than its limits.
    const int dot = version.Find('.', true);
    if (dot <= 0)
        return 0;
    return std::atol(Utf8(version.Mid(size_t(dot) + 1)).c_str());
}

// A piece of a comma-separated number list: a whole decimal number (blanks around it allowed),
// else 0.
long ReadListNumber(const wxString& piece)
{
    const std::string text = Utf8(piece);
    const char* p = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    // An empty piece or one without digits leaves end at p, and an overflow sets errno, which is
    // why errno is cleared before the call. Text after the number also gives 0, so "3 " reads as 3
    // but "3x" as 0. The callers skip 0.
    if (end == p || errno != 0)
        return 0;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end ? 0 : value;
}

std::vector<long> ReadNumberList(const wxString& list)
{
    std::vector<long> numbers;
    size_t start = 0;
    // The comparison is <= so that the piece after a last comma is still read: "1, 2" gives 1 and
    // 2, "1," gives 1 and 0, and an empty list gives a single 0.
    while (start <= list.length()) {
        size_t comma = list.find(',', start);
        if (comma == wxString::npos)
            comma = list.length();
        numbers.push_back(ReadListNumber(list.Mid(start, comma - start)));
        start = comma + 1;
    }
    return numbers;
}

// Appends to bytes rather than replacing its contents, so callers pass an empty string. After a
// read error the result is false, although bytes may hold a part of the file.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

// Appends children in order without walking the list each time.
class ChildAppender {
public:
    explicit ChildAppender(wxXmlNode* parent)
        : m_parent(parent)
    {
    }
    wxXmlNode* Append(const char* name)
    {
        return Append(new wxXmlNode(wxXML_ELEMENT_NODE, name));
    }
    wxXmlNode* Append(wxXmlNode* child)
    {
        // AddChild looks for the end of the parent's list, so it serves just the first child;
        // later ones are hooked in behind the remembered one. Children added to the same parent by
        // other means in between would end up behind those appended here.
        if (m_last)
            m_parent->InsertChildAfter(child, m_last);
        else
            m_parent->AddChild(child);
        m_last = child;
        return child;
    }

private:
    wxXmlNode* m_parent;
    wxXmlNode* m_last = nullptr;
};

wxString FolderOfBase(const wxString& baseFolder)
{
    // An empty folder is handed back as it is, because making it absolute would turn it into the
    // current working folder.
    if (baseFolder.empty())
        return baseFolder;
    wxFileName name = wxFileName::DirName(baseFolder);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    return name.GetPath();
}

Markers* GlobalMarkers()
{
    // The first list made in the process becomes the global one.
    Markers* markers = Markers::Get();
    return markers ? markers : new Markers;
}

// A session received as text names its audio files for the receiving side to fetch; it must
// not reach files of this computer. An absolute pool folder is dropped, and every file name
// that is absolute or leaves its folder is pointed into a folder that never exists, so those
// files stay missing (and a later save has nothing to gather from them).
void ConfineStreamPool(wxXmlNode* pool)
{
    const wxString path = pool->GetAttribute("Path", wxEmptyString);
    if (!path.empty() && (wxIsAbsolutePath(path) || path.StartsWith("~") || path.Contains("\\")))
        pool->DeleteAttribute("Path");
    pool->DeleteAttribute("Location");
    const wxString nowhere = GetTempFolder() + "/Unresolved";
    for (wxXmlNode* child = pool->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString name = child->GetAttribute("Name", wxEmptyString);
        if (name.empty())
            continue;
        // Backslashes become slashes first, so that one set of checks covers both spellings.
        // "..\a.wav" becomes "../a.wav", is found to leave its folder and ends as
        // "Unresolved/a.wav" under the temp folder; ":/" catches names with a drive letter.
        name.Replace("\\", "/");
        const bool absolute = wxIsAbsolutePath(name) || name.StartsWith("~") || name.Contains(":/");
        bool leaves = false;
        for (const wxString& part : wxSplit(name, '/', '\0'))
            leaves = leaves || part == "..";
        if (!absolute && !leaves)
            continue;
        wxString base = name.AfterLast('/');
        // A name that ends in a slash or in a dot part has no usable last part, as with "x/..", so
        // a plain word takes its place.
        if (base.empty() || base == "." || base == "..")
            base = "File";
        // AddAttribute appends without looking for an existing attribute of that name, so the old
        // one has to go first.
        child->DeleteAttribute("Name");
        child->AddAttribute("Name", nowhere + "/" + base);
    }
}

// The background save.
struct SaveThreadState {
    // Guards the thread object: starting and joining happen under it. The save thread itself does
    // not take it, which is what allows JoinSaveThread to wait while holding the lock.
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> running { false };
    bool cancel = false; // read by the writer with atomic loads
    // Set by the thread before it clears running; taken by TakeBackgroundSaveResult.
    std::atomic<Session::BackgroundSave> result { Session::BackgroundSave::kNone };
};

SaveThreadState& SaveState()
{
    // Never destroyed: a joinable thread object must not be torn down at exit.
    static SaveThreadState* state = new SaveThreadState;
    return *state;
}

void JoinSaveThread()
{
    SaveThreadState& state = SaveState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A thread that has been joined is no longer joinable, so calling this again, or before any
    // save was started, returns at once.
    if (state.thread.joinable())
        state.thread.join();
}

} // namespace

// Opening

namespace {

// Reads and parses a session file; a file that cannot be read, does not parse or holds no
// session is reported with its path and gives false.
bool ReadSessionDocument(const UString& path, std::string& bytes, SessionXml::Document& document)
{
    const std::string file = path.c_str() ? std::string(path.c_str()) : std::string();
    if (!ReadWholeFile(file, bytes)) {
        wxLogError(_("Cannot open file '%s'."), path.ToWxString());
        return false;
    }
    wxString complaint;
    // The parser's own message is shown when there is one; a parse that fails without a message
    // gets the general text instead.
    if (!document.Parse(bytes.data(), bytes.size(), &complaint)) {
        if (complaint.empty())
            complaint = _("The file holds no session.");
        wxLogError(_("The session '%s' could not be read.\n%s"), path.ToWxString(), complaint);
        return false;
    }
    const wxXmlNode* root = document.GetWxDocument().GetRoot();
    if (!root || root->GetName() != "Session") {
        wxLogError(_("The file '%s' is not a session."), path.ToWxString());
        return false;
    }
    return true;
}

} // namespace

// Runs the same reading and checks as Open and reports failures in the same way, but changes
// neither the session nor the file. The repair that Open may do first is not applied here.
bool Session::CheckFile(const UString& path)
{
    std::string bytes;
    SessionXml::Document document;
    return ReadSessionDocument(path, bytes, document);
}

bool Session::Open(const UString& path, const UString& baseFolder, bool useDefaultRate)
{
    CLocaleScope scope;
    const std::string file = path.c_str() ? std::string(path.c_str()) : std::string();

    // Repair of the faulty build.
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
        char head[128] = {};
        const size_t got = std::fread(head, 1, sizeof head, in);
        // The version is looked for in the first 127 bytes only, so an ordinary file costs one
        // short read here and is not read whole until the parse.
        const std::string start(head, std::min<size_t>(got, 127));
        const size_t at = start.find(kFaultyBuild);
        std::string whole;
        bool repair = false;
        if (at != std::string::npos && at > 0) {
            std::fseek(in, 0, SEEK_SET);
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                whole.append(buffer, n);
            // The file is rewritten only if the attribute really occurs in it and the whole text
            // was read without error; a partly read text would cut the file short.
            const size_t flags = whole.find(kEmptyFlags);
            repair = flags != std::string::npos && flags > 0 && !std::ferror(in);
        }
        std::fclose(in);
        if (repair) {
            std::string repaired;
            repaired.reserve(whole.size());
            const size_t length = std::strlen(kEmptyFlags);
            // Copies the stretches between the matches and leaves the matches out: from 'a
            // Flags="" b' the pieces 'a ' and ' b' are kept. The stretch after the last match is
            // appended before the loop ends.
            for (size_t from = 0;;) {
                const size_t found = whole.find(kEmptyFlags, from);
                if (found == std::string::npos) {
                    repaired.append(whole, from, std::string::npos);
                    break;
                }
                repaired.append(whole, from, found - from);
                from = found + length;
            }
            // A failure leaves the original, which is then read unrepaired.
            WriteWhole(file, repaired.data(), repaired.size(), nullptr);
        }
    }

    std::string bytes;
    SessionXml::Document document;
    if (!ReadSessionDocument(path, bytes, document))
        return false;
    bytes = std::string();
    const wxString name = wxFileName(path.ToWxString()).GetName();
    const bool loaded
        = LoadParsed(document.GetWxDocument(), &document, baseFolder.ToWxString(), name, useDefaultRate, false);
    // Loading clears the name and sets it again just for some old files. If it is still empty and
    // a base folder was given, the file's name without its extension is used; without a base
    // folder the name stays empty.
    if (loaded && GetName().IsEmpty() && !baseFolder.IsEmpty())
        SetName(UString(name));
    return loaded;
}

bool Session::LoadFromStream(const wxString& text)
{
    CLocaleScope scope;
    const wxScopedCharBuffer bytes = text.utf8_str();
    SessionXml::Document document;
    if (!document.Parse(bytes.data(), bytes.length()))
        return false;
    // This has to happen before LoadParsed, which hands these nodes to the pool. Every "AudioPool"
    // child is treated, since the loader would load each of them.
    if (wxXmlNode* root = document.GetWxDocument().GetRoot())
        for (wxXmlNode* child = root->GetChildren(); child; child = child->GetNext())
            if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "AudioPool")
                ConfineStreamPool(child);
    return LoadParsed(document.GetWxDocument(), &document, wxString(), wxString(), false, false);
}

bool Session::Load(const wxXmlDocument& document, const wxString& baseFolder, const wxString& fileName,
    bool useDefaultRate, bool import)
{
    return LoadParsed(document, nullptr, baseFolder, fileName, useDefaultRate, import);
}

bool Session::LoadParsed(const wxXmlDocument& document, const SessionXml::Document* compact,
    const wxString& baseFolder, const wxString& fileName, bool useDefaultRate, bool import)
{
    CLocaleScope scope;
    m_baseFolder = UString(baseFolder);
    VRegion::ResetSharedRegions();

    // The root is checked before anything is reset, so a document of another kind leaves the
    // tracks and the pool in place. The base folder has been replaced by then.
    const wxXmlNode* root = document.GetRoot();
    if (!root || root->GetName() != "Session")
        return false;

    m_version = UString(root->GetAttribute("Version", wxEmptyString));
    const long build = BuildOf(m_version.ToWxString());
    SetName(UString());

    // A missing attribute reads as 44100, while one that is not a number reads as 0. The clamp
    // keeps the value within the 32-bit field, and a request for the default rate overrides what
    // the file says.
    long rate = std::atol(Utf8(root->GetAttribute("Samplerate", "44100")).c_str());
    if (useDefaultRate)
        rate = GetDefaultSampleRate();
    m_sampleRate = int32_t(std::clamp<long>(rate, 0, INT32_MAX));

    // An import makes the session's own pool the current one while it loads, and this pointer
    // restores the previous pool at the end. A return added in between would have to restore it
    // too.
    AudioPool* rememberedPool = AudioPool::Get();
    if (!import) {
        Reset(true);
        Clipboard::Get()->Reset();
    } else {
        GlobalMarkers();
        if (!m_ownPool)
            m_ownPool = new AudioPool;
        AudioPool::SetCurrent(m_ownPool);
        if (!m_ownMarkers)
            m_ownMarkers = new Markers;
    }
    m_regionsByNumber.Clear();

    m_time = ParseMilliseconds(root->GetAttribute("Time", wxEmptyString));

    // The children are handled in file order, and some depend on earlier ones: groups and links
    // look up regions and tracks that "Tracks" has filled in, and "Video" needs the audio folder
    // found by "AudioPool". Save writes them in a matching order.
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& tag = child->GetName();
        if (tag == "AudioPool") {
            // The pool is loaded with the session's sample rate as the current one; the previous
            // rate is put back straight afterwards, so the change does not outlast this branch.
            const uint64_t before = GetCurrentSampleRate();
            SetCurrentSampleRate(uint64_t(m_sampleRate));
            AudioPool* pool = AudioPool::Get();
            pool->Load(child, FolderOfBase(baseFolder), fileName);
            m_audioFolder = UString(pool->GetAudioPath(false, nullptr));
            SetCurrentSampleRate(before);
        } else if (tag == "Tracks") {
            // The compact form of the tracks is used when the document has one for this node. Load
            // passes no compact document, so its tracks come from the wx nodes.
            if (const SessionXml::Element* tracks = compact ? compact->FindTracks(child) : nullptr)
                LoadTracks(tracks);
            else
                LoadTracks(child);
        } else if (tag == "Clipboard") {
            if (!import)
                Clipboard::Get()->Load(child);
        } else if (tag == "Markers") {
            Markers* markers = m_ownMarkers ? m_ownMarkers : GlobalMarkers();
            markers->Load(const_cast<wxXmlNode*>(child), baseFolder);
        } else if (tag == "Info") {
            LoadInfo(child, build);
        } else if (tag == "RegionGroups") {
            LoadRegionGroups(child);
        } else if (tag == "TrackLinks") {
            LoadTrackLinks(child);
        } else if (tag == "Video") {
            m_videoPath = UString(child->GetAttribute("File", wxEmptyString));
            const wxString video = m_videoPath.ToWxString();
            // A video that is no longer at its stored path is looked for by name in the audio
            // folder, where a save under a new name tries to link it. If it is missing there too,
            // the stored path is kept.
            if (!video.empty() && !wxFileName::FileExists(video) && !m_audioFolder.IsEmpty()) {
                const wxString candidate = m_audioFolder.ToWxString() + "/" + video.AfterLast('/');
                if (wxFileName::FileExists(candidate))
                    m_videoPath = UString(candidate);
            }
        }
    }

    VRegion::ResetSharedRegions();
    if (!import)
        ResetTransport(false);
    else
        AudioPool::SetCurrent(rememberedPool);
    return true;
}

bool Session::LoadTracks(const wxXmlNode* node)
{
    size_t count = 0;
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        // Track objects already in the list are loaded over in place, and a new one with a
        // placeholder name is made only when the file holds more tracks. Any that are left over
        // are dropped after the loop.
        if (count >= m_tracks.size())
            m_tracks.push_back(new Track(UString("Tmp!"), int32_t(count), 0));
        Track* track = m_tracks[count];
        track->Load(child, int32_t(count), m_regionsByNumber);
        SortRegionsByStart(*track);
        ++count;
    }
    DropTracksFrom(count);
    return true;
}

// Does the same as the overload for wx nodes, but on the compact elements. The two must stay in
// step, as the document decides which one runs.
bool Session::LoadTracks(const SessionXml::Element* node)
{
    size_t count = 0;
    for (const SessionXml::Element* child = node->GetFirstChild(); child; child = child->GetNext()) {
        if (count >= m_tracks.size())
            m_tracks.push_back(new Track(UString("Tmp!"), int32_t(count), 0));
        Track* track = m_tracks[count];
        track->Load(child, int32_t(count), m_regionsByNumber);
        SortRegionsByStart(*track);
        ++count;
    }
    DropTracksFrom(count);
    return true;
}

void Session::DropTracksFrom(size_t count)
{
    if (count >= m_tracks.size())
        return;

    // The tracks beyond those read go; nothing may keep pointing at them or at their regions.
    std::unordered_set<const Track*> gone(m_tracks.begin() + long(count), m_tracks.end());
    std::unordered_set<const Region*> goneRegions;
    for (const Track* track : gone)
        goneRegions.insert(track->begin(), track->end());
    // A link needs at least two tracks. When tracks 4 and 5 go, a link of tracks 2 and 4 shrinks
    // to one and is erased, while a link of 1, 2 and 5 keeps 1 and 2. The groups below follow the
    // same rule for their regions.
    for (auto link = m_trackLinks.begin(); link != m_trackLinks.end();) {
        Track::List& tracks = **link;
        tracks.erase(std::remove_if(tracks.begin(), tracks.end(), [&](Track* t) { return gone.count(t) > 0; }),
            tracks.end());
        link = tracks.size() < 2 ? m_trackLinks.erase(link) : link + 1;
    }
    for (auto group = m_regionGroups.begin(); group != m_regionGroups.end();) {
        std::vector<Region*>& regions = (*group)->GetRegions();
        regions.erase(std::remove_if(regions.begin(), regions.end(),
                          [&](Region* r) { return goneRegions.count(r) > 0; }),
            regions.end());
        group = regions.size() < 2 ? m_regionGroups.erase(group) : group + 1;
    }
    // The tracks are released only after links and groups have let go of them, because the sets
    // above hold plain pointers.
    for (size_t i = count; i < m_tracks.size(); ++i)
        m_tracks[i]->Release();
    m_tracks.resize(count);
    // The number table may still name regions of the dropped tracks, so it is built afresh from
    // those that remain. Regions without a positive id and virtual regions are left out.
    m_regionsByNumber.Clear();
    for (Track* track : m_tracks)
        for (Region* region : *track)
            if (region->GetId() > 0 && !dynamic_cast<VRegion*>(region))
                m_regionsByNumber.Enter(region->GetId(), region);
}

void Session::LoadRegionGroups(const wxXmlNode* node)
{
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "Group")
            continue;
        N::Ref<RegionGroup> group(new RegionGroup);
        // Numbers out of range, unknown or repeated are skipped, and a group left with fewer than
        // two regions is not kept. With region 9 unknown, "4, 4, 9" yields one region and
        // therefore no group.
        for (long number : ReadNumberList(child->GetAttribute("RegionRefs", wxEmptyString))) {
            if (number <= 0 || number > INT32_MAX)
                continue;
            Region* region = m_regionsByNumber.Find(int32_t(number));
            if (region && !group->Contains(region))
                group->GetRegions().push_back(region);
        }
        if (group->GetRegions().size() >= 2)
            m_regionGroups.push_back(group);
    }
}

void Session::LoadTrackLinks(const wxXmlNode* node)
{
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "TrackLink")
            continue;
        auto link = std::make_unique<Track::List>();
        for (long number : ReadNumberList(child->GetAttribute("Tracks", wxEmptyString))) {
            // Track numbers in the file count from 1, so "1, 3" means m_tracks[0] and m_tracks[2].
            // The check also keeps out the 0 that stands for an unreadable piece.
            if (number < 1 || size_t(number) > m_tracks.size())
                continue;
            Track* track = m_tracks[size_t(number) - 1];
            if (std::find(link->begin(), link->end(), track) == link->end())
                link->push_back(track);
        }
        if (link->size() >= 2)
            m_trackLinks.push_back(std::move(link));
    }
}

void Session::LoadInfo(const wxXmlNode* node, long build)
{
    MetaData* metaData = GetMetaData();
    if (!metaData)
        return;
    for (const wxXmlAttribute* attribute = node->GetAttributes(); attribute; attribute = attribute->GetNext()) {
        const wxString& key = attribute->GetName();
        wxString value = attribute->GetValue();
        if (key == "Description") {
            value.Replace("#xA", "\n");
            // Applies to long one-line descriptions of older builds, measured in UTF-8 bytes: each
            // full stop followed by two blanks becomes a paragraph break. It comes after the
            // line-break replacement above, so a text that already had breaks is left alone.
            if (build <= 1732 && Utf8(value).size() >= 201 && !value.Contains("\n"))
                value.Replace(".  ", ". \n\n");
        }
        // For builds up to 99 the session's name comes from the title. The title is stored in the
        // metadata as well.
        if (build <= 99 && key == "Title")
            SetName(UString(value).Trimmed(3));
        N::Property text{ UString(value) };
        metaData->SetValue(UString(key), &text);
    }
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        N::Ref<N::Element> element(new N::Element(N::GetElementType()));
        N::Element::FromXmlNode(child, element.get(), true);
        metaData->SetValue(UString(child->GetName()), element.get());
    }
}

// Saving

void Session::CollectRegion(Region* region, bool copy, Region::List& regions)
{
    // Clears the old id so that the save can number the region afresh. Save relies on this when it
    // gives ids to grouped regions whose id is 0.
    region->SetId(0);
    regions.push_back(region);
    AudioPool* pool = AudioPool::Get();
    if (AudioFile* file = region->GetFile()) {
        std::vector<AudioFile*>& inUse = pool->GetInUseFiles();
        if (pool->Contains(file)) {
            if (std::find(inUse.begin(), inUse.end(), file) == inUse.end())
                inUse.push_back(file);
            return;
        }
        // The file is not in the pool yet: the pool takes it in, and the file it returns replaces
        // the old one before it is listed as used. The copy flag is passed on and is false for a
        // background save.
        AudioFile* taken = pool->AdoptFile(file, copy);
        ReplacePoolFile(file, taken, false);
        if (std::find(inUse.begin(), inUse.end(), taken) == inUse.end())
            inUse.push_back(taken);
        return;
    }
    // Reached only by a region without a file of its own. A virtual region then contributes the
    // regions inside it, at any depth.
    if (auto* virtualRegion = dynamic_cast<VRegion*>(region))
        for (Region* sub : virtualRegion->GetRegions())
            CollectRegion(sub, copy, regions);
}

void Session::CollectUsedFiles(bool copy, Region::List& regions)
{
    for (Track* track : m_tracks) {
        // A copy: taking a file in may replace files of this very track's regions.
        const Region::List list(track->begin(), track->end());
        for (Region* region : list)
            CollectRegion(region, copy, regions);
    }
}

bool Session::WriteImage()
{
    const wxString folder = AudioPool::Get()->GetAudioPath(true, nullptr);
    const std::string target = Utf8(folder + "/Image.png");
    // Without a usable cover the old picture is removed. That counts as success, so Save stops
    // regarding the cover as changed.
    if (!m_image || !m_image->IsOk()) {
        unlink(target.c_str());
        return true;
    }
    // Written beside the old cover and renamed over it, so a failed write keeps the old one.
    const std::string temporary = Utf8(folder) + "/.Image.png~";
    unlink(temporary.c_str());
    if (!m_image->SaveFile(wxString::FromUTF8(temporary), wxBITMAP_TYPE_PNG)) {
        unlink(temporary.c_str());
        return false;
    }
    // SaveFile has closed its own descriptor, so the picture is opened once more just to force it
    // to disk before the rename.
    if (const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        fsync(fd);
        close(fd);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(target);
    return true;
}

bool Session::Save(const UString& path, bool saveAs, bool background, bool alwaysNewFolder)
{
    VRegion::ResetSharedRegions();
    CLocaleScope scope;

    auto document = std::make_unique<wxXmlDocument>();
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Session");
    document->SetRoot(root);
    root->AddAttribute("Version", GetProductVersion().ToWxString());
    root->AddAttribute("Samplerate", wxString::Format("%d", m_sampleRate));
    root->AddAttribute("Time", FormatMilliseconds(GetTransportPosition()));
    ChildAppender children(root);

    if (m_metaData && m_metaData->GetPropertyCount() > 0)
        N::Element::ToXmlNode(nullptr, m_metaData, children.Append("Info"));
    // The pool node is added now to fix its place ahead of the tracks, but it is filled further
    // down, once the used files have been collected.
    wxXmlNode* poolNode = children.Append("AudioPool");

    AudioPool* pool = AudioPool::Get();
    if (saveAs) {
        GetImage();
        wxFileName target(path.ToWxString());
        target.ClearExt();
        // The audio folder is named after the session file: "/m/Song.abc" gives "/m/Song Files".
        target.SetName(target.GetName() + " Files");
        target.MakeAbsolute();
        m_audioFolder = UString(target.GetFullPath());
        // Marking the cover as changed makes the WriteImage call further down put it into the new
        // folder as well.
        if (pool->SetAudioPath(target.GetFullPath(), false, !alwaysNewFolder) && m_image)
            m_imageChanged = true;
    }

    pool->GetInUseFiles().clear();
    Region::List regions;
    CollectUsedFiles(!background, regions);
    Clipboard* library = Clipboard::Get();
    // Remembered before the library is collected and saved, so that its modified mark can be set
    // again if the file is not written.
    const bool libraryModified = library->IsModified();
    library->CollectFiles(!saveAs && !background);

    bool usedDefault = false;
    const wxString folder = pool->GetAudioPath(false, &usedDefault);
    if (!usedDefault) {
        wxFileName full = wxFileName::DirName(folder);
        full.MakeAbsolute();
        m_audioFolder = UString(full.GetPath());
    }
    pool->Save(poolNode, !background, !background);

    // The groups are built before the tracks are saved because this step gives the regions their
    // ids. The node is attached later, behind the tracks, since the loader must know the regions
    // before it reads the groups.
    wxXmlNode* groupsNode = nullptr;
    if (!m_regionGroups.empty()) {
        groupsNode = new wxXmlNode(wxXML_ELEMENT_NODE, "RegionGroups");
        ChildAppender groups(groupsNode);
        const std::unordered_set<const Region*> saved(regions.begin(), regions.end());
        int32_t number = 1;
        for (const auto& group : m_regionGroups) {
            wxString list;
            for (Region* region : group->GetRegions()) {
                if (!saved.count(region))
                    continue;
                if (region->GetId() == 0)
                    region->SetId(number);
                if (!list.empty())
                    list += ", ";
                list += wxString::Format("%d", region->GetId());
                // Counts every listed region, whether or not it got a new id, so ids stay distinct
                // but may have gaps. Groups {A, B} and {B, C} give A 1, B 2 and C 4, written as
                // "1, 2" and "2, 4".
                ++number;
            }
            if (!list.empty())
                groups.Append("Group")->AddAttribute("RegionRefs", list);
        }
    }

    wxXmlNode* tracksNode = children.Append("Tracks");
    ChildAppender tracks(tracksNode);
    for (size_t i = 0; i < m_tracks.size(); ++i)
        m_tracks[i]->Save(tracks.Append(m_tracks[i]->IsMaster() ? "Master" : "Track"), int32_t(i));

    library->Save(children.Append("Clipboard"));
    GlobalMarkers()->Save(children.Append("Markers"), m_audioFolder.ToWxString(), !background);
    if (groupsNode)
        children.Append(groupsNode);

    if (!m_trackLinks.empty()) {
        ChildAppender links(children.Append("TrackLinks"));
        for (const auto& link : m_trackLinks) {
            if (link->size() < 2)
                continue;
            links.Append("TrackLink")->AddAttribute("Tracks", Track::LinkText(*link));
        }
    }

    // The mark is cleared only when writing succeeded, so a failed cover is tried again at the
    // next foreground save. It does not make the session save itself fail.
    if (!background && m_imageChanged && WriteImage())
        m_imageChanged = false;

    if (!m_videoPath.IsEmpty()) {
        wxString video = m_videoPath.ToWxString();
        video.Replace("\\", "/");
        children.Append("Video")->AddAttribute("File", video);
        if (saveAs && !m_audioFolder.IsEmpty()) {
            const wxString beside = m_audioFolder.ToWxString() + "/" + video.AfterLast('/');
            if (!wxFileName::FileExists(beside))
                TryHardLink(m_videoPath, UString(beside));
        }
    }

    bool result;
    if (!background) {
        result = WriteDocument(path.ToWxString(), document.release());
        if (result) {
            // The saved state is recorded only once the file is really there.
            m_modified = false;
            for (Track* track : m_tracks)
                track->MarkSaved();
        } else if (libraryModified) {
            library->SetModified();
        }
    } else {
        if (libraryModified)
            library->SetModified();
        // One save thread at a time: a save still running finishes first.
        WaitForSave();
        SaveThreadState& state = SaveState();
        {
            // Waiting must come before this lock, as JoinSaveThread takes the same mutex. It also
            // leaves state.thread free: assigning to a thread object that is still joinable ends
            // the process. The flags are reset before the new thread can read them.
            std::lock_guard<std::mutex> lock(state.mutex);
            state.cancel = false;
            state.result = BackgroundSave::kNone;
            state.running = true;
            const wxString target = path.ToWxString();
            wxXmlDocument* handed = document.release();
            // The tree is complete by now, and the thread gets its own copy of the path and sole
            // ownership of the document. It does not touch the session, which may change while the
            // file is being written.
            state.thread = std::thread([target, handed] {
                SaveThreadState& shared = SaveState();
                // Waits half a second in steps of 10 ms before writing. A stop request in that
                // time deletes the document without touching the file, and the result is then
                // reported as failed.
                for (int slept = 0; slept < 500; slept += 10) {
                    if (__atomic_load_n(&shared.cancel, __ATOMIC_RELAXED))
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                bool written = false;
                if (__atomic_load_n(&shared.cancel, __ATOMIC_RELAXED))
                    delete handed;
                else
                    written = WriteDocument(target, handed, &shared.cancel);
                shared.result = written ? BackgroundSave::kWritten : BackgroundSave::kFailed;
                shared.running = false;
            });
        }
        // Means only that the save was started. How it ended comes from TakeBackgroundSaveResult,
        // and so the session's modified mark is left as it was.
        result = true;
    }
    VRegion::ResetSharedRegions();
    return result;
}

bool Session::WriteDocument(const wxString& path, wxXmlDocument* document, const bool* cancel)
{
    std::unique_ptr<wxXmlDocument> owned(document);
    if (!owned)
        return false;
    // The whole text is produced in memory first, so a failure to serialise it leaves the file on
    // disk alone. The document belongs to this function and is freed on every path, here before
    // the disk is written.
    wxMemoryOutputStream bytes;
    if (!owned->Save(bytes, 1))
        return false;
    owned.reset();
    const wxStreamBuffer* buffer = bytes.GetOutputStreamBuffer();
    return WriteWhole(Utf8(path), static_cast<const char*>(buffer->GetBufferStart()), size_t(bytes.GetSize()), cancel);
}

bool Session::IsSaving()
{
    return SaveState().running.load();
}

Session::BackgroundSave Session::TakeBackgroundSaveResult()
{
    SaveThreadState& state = SaveState();
    // The thread stores its result before it clears running, so once running is false the result
    // is final. The exchange hands each result out once; later calls get kNone until another save
    // has ended.
    if (state.running.load())
        return BackgroundSave::kNone;
    return state.result.exchange(BackgroundSave::kNone);
}

bool Session::AbortSave()
{
    SaveThreadState& state = SaveState();
    // The request is seen during the initial wait and between written pieces; a save already past
    // its last check still completes. The flag stays set until the next background save clears it.
    __atomic_store_n(&state.cancel, true, __ATOMIC_RELAXED);
    JoinSaveThread();
    return true;
}

// Lets a running save finish, including its initial wait, so the caller can be held up for half a
// second or more. Without a save it returns at once.
bool Session::WaitForSave()
{
    JoinSaveThread();
    return true;
}

AafExportHooks& GetAafExportHooks()
{
    // Being local, the table is made at the first call, so an installer that runs during static
    // initialisation can use it in whatever order the source files are initialised.
    static AafExportHooks hooks;
    return hooks;
}

