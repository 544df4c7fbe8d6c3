#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Element.h"
#include "Session/Pool/PoolPaths.h"
#include "Session/Transcription/Transcription.h"

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

wxString AudioPool::s_defaultFolder;

using namespace PoolPaths;

namespace {

AudioPool* g_current = nullptr;
bool g_sessionFromWindows = false;
// Made once and never destroyed, like the process it lives for: the files it still holds at exit
// keep its references (a destroyed pool would drop them unreleased), and no release runs against
// statics already torn down.
AudioPool& DefaultPool()
{
    static AudioPool* pool = new AudioPool;
    return *pool;
}

// Numbers that the scan and the discard read after a base name stay below this, so that
// counting on from the largest one never overflows.
constexpr int64_t kNumberLimit = 1000000000;

// The user preferences: the program's own configuration file.
wxFileConfig OpenPreferences()
{
    return wxFileConfig("Quillstone", "Quillstone Systems", wxString(), wxString(),
        wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}

void StorePreference(const char* key, const wxString& value)
{
    wxFileConfig preferences = OpenPreferences();
    preferences.Write(key, value);
    preferences.Flush();
}

// The decimal number at the start of a text (blanks before it allowed); false without digits
// or for a number too large to count on from.
bool ReadNumber(const char* text, int& number)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value >= kNumberLimit)
            return false;
    }
    number = int(value);
    return true;
}

// A name from track names and other user text, made into one file name: no folder separators
// and no control characters.
UString MakeBaseName(const wxString& name)
{
    UString base(name);
    base.Replace('/', '-');
    base.Replace('\\', '-');
    for (size_t i = 0; i < base.Length(); ++i)
        if (static_cast<unsigned char>(base.GetChar(i)) < 32 || base.GetChar(i) == 127)
            base[i] = ' ';
    return base.Trimmed(3);
}


struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};

} // namespace

AudioPool::AudioPool() = default;

AudioPool::~AudioPool()
{
    if (g_current == this)
        g_current = nullptr;
}

AudioPool* AudioPool::Get()
{
    if (!g_current)
        g_current = &DefaultPool();
    return g_current;
}

void AudioPool::SetCurrent(AudioPool* pool) { g_current = pool; }

AudioPool* AudioPool::GetDefault() { return &DefaultPool(); }

void AudioPool::DropFile(size_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    AudioFile* file = m_files[index];
    m_files.erase(m_files.begin() + long(index));
    // The in-use list and the id table hold no references of their own.
    m_inUse.erase(std::remove(m_inUse.begin(), m_inUse.end(), file), m_inUse.end());
    std::replace(m_idTable.begin(), m_idTable.end(), file, static_cast<AudioFile*>(nullptr));
    file->Release();
}

void AudioPool::ReleaseFiles()
{
    if (g_current == this)
        g_current = nullptr;
    OfflineFiles::Clear();
    DropPendingCopies();
    std::vector<AudioFile*> files;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        files.swap(m_files);
        m_inUse.clear();
        m_idTable.clear();
    }
    for (AudioFile* file : files)
        file->Release();
}

bool AudioPool::Clear(bool keepShared)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_folder.clear();
    m_lastBaseName.Clear();
    m_idTable.clear();
    m_inUse.clear();
    for (size_t i = 0; i < m_files.size();) {
        AudioFile* file = m_files[i];
        file->SetId(0);
        if (file->GetCount() > 1 && keepShared) {
            // Closed until its next read; a file still being written or copied stays open.
            if (file->IsReadable())
                file->Close(false);
            ++i;
        } else {
            DropFile(i);
        }
    }
    OfflineFiles::Clear();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Look-ups

AudioFile* AudioPool::FindFile(const UString& path, bool sameRate)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (AudioFile* file : m_files) {
        if (file->GetName() != path)
            continue;
        if (!sameRate)
            return file;
        int rate = file->GetSampleRate();
        if (rate == 0 && file->IsOK() && file->Open(file->GetName(), AudioFile::kOpenAnyRate))
            rate = file->GetSampleRate();
        if (rate != 0 && uint64_t(rate) == GetCurrentSampleRate())
            return file;
    }
    return nullptr;
}

AudioFile* AudioPool::FindById(int id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (id >= 0 && size_t(id) < m_idTable.size())
        return m_idTable[size_t(id)];
    for (AudioFile* file : m_files)
        if (file->GetId() == id)
            return file;
    return nullptr;
}

bool AudioPool::Contains(const AudioFile* file) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return std::find(m_files.begin(), m_files.end(), file) != m_files.end();
}

AudioFile* AudioPool::FindByOriginalPath(const UString& path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (AudioFile* file : m_files) {
        const N::Element* metaData = file->GetMetaData();
        if (metaData && N::Property::ToString(metaData->GetValue(MetaDataNames::OriginalPath())) == path)
            return file;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The audio folder

void AudioPool::EstablishDefaultFolder()
{
    // A folder beside the program's working directory wins (a portable set-up).
    if (FolderExists("Audio Files")) {
        s_defaultFolder = "Audio Files";
        return;
    }
    const wxString stored = OpenPreferences().Read(GetPreferencesKey(), wxString());
    if (!stored.empty() && FolderExists(stored)) {
        s_defaultFolder = stored;
        return;
    }
    const wxString dataFolder = GetUserDataFolder(false).ToWxString();
    if (!FolderExists(dataFolder) && !MakeFolders(Utf8(dataFolder), 0700))
        wxLogError("Failed to create directory: \"%s\"", dataFolder);
    s_defaultFolder = dataFolder + "/Audio Files";
    StorePreference(GetPreferencesKey(), s_defaultFolder);
}

wxString AudioPool::GetAudioPath(bool create, bool* usedDefault)
{
    wxString folder = m_folder;
    if (folder.empty() || (usedDefault && *usedDefault)) {
        if (usedDefault)
            *usedDefault = true;
        if (s_defaultFolder.empty())
            EstablishDefaultFolder();
        folder = s_defaultFolder;
    }
    // A relative folder is never made: it names a place only while the working directory stays.
    if (create && wxIsAbsolutePath(folder) && !FolderExists(folder) && !MakeFolders(Utf8(folder), 0777))
        wxLogError("Failed to create directory: \"%s\"", folder);
    return folder;
}

bool AudioPool::SetAudioPath(const wxString& folder, bool asDefault, bool keepWhenSameParent)
{
    if (asDefault) {
        s_defaultFolder = folder;
        StorePreference(GetPreferencesKey(), folder);
        return true;
    }
    if (!folder.empty() && !m_files.empty()) {
        auto parentOf = [](wxString path) {
            while (path.length() > 1 && path.EndsWith("/"))
                path.RemoveLast();
            return wxFileName(path).GetPath();
        };
        if (keepWhenSameParent && !m_folder.empty() && parentOf(m_folder) == parentOf(folder))
            return false;
        m_lastBaseName.Clear();
    }
    m_folder = folder;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files in the folder

AudioFile* AudioPool::CreateFile(const wxString& name, int channels, int bytesPerSample, bool tryPlainName,
    bool temporary, int sampleRate, int lengthMs)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    bool usedDefault = false;
    const wxString folder = GetAudioPath(true, &usedDefault);
    const UString base = MakeBaseName(name);
    const wxString baseText = base.ToWxString();

    wxString path;
    if (tryPlainName) {
        path = folder + "/" + baseText + ".wav";
        if (PathExists(path))
            path.clear();
    }
    if (path.empty()) {
        if (base != m_lastBaseName) {
            m_lastBaseName = base;
            m_lastNumber = 0;
            if (DIR* dir = ::opendir(Utf8(folder).c_str())) {
                while (const struct dirent* entry = ::readdir(dir)) {
                    const UString entryName(entry->d_name);
                    UString rest;
                    if (!entryName.StartsWith(base.c_str(), &rest) || rest.Length() < 4
                        || rest.Right(4) != ".wav")
                        continue;
                    int number = 0;
                    if (ReadNumber(rest.c_str(), number))
                        m_lastNumber = std::max(m_lastNumber, number);
                }
                ::closedir(dir);
            }
        }
        do {
            if (m_lastNumber == INT_MAX)
                return nullptr;
            ++m_lastNumber;
            path = folder + "/" + baseText + wxString::Format(" %d.wav", m_lastNumber);
        } while (PathExists(path));
    }
    path = NormalisePath(path);

    const int64_t rate = sampleRate > 0 ? sampleRate : int64_t(GetCurrentSampleRate());
    const uint64_t frames = lengthMs > 0 ? uint64_t(int64_t(lengthMs) * rate / 1000) : 0;
    auto* file = new AudioFile(UString(path), frames, temporary || usedDefault,
        uint32_t(std::max(channels, 1)), uint64_t(std::max(sampleRate, 0)), uint32_t(bytesPerSample));
    // A file that could not be created is not this object's to delete (another one may have
    // appeared at the path since it was found free).
    if (!file->IsOK())
        file->SetTemporary(false);
    file->SetLength(lengthMs);
    file->SetLoudness(1e-20f);
    file->SetDynamics(0);
    AppendFile(file);
    return file;
}

bool AudioPool::DiscardFile(AudioFile* file)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto found = std::find(m_files.begin(), m_files.end(), file);
    if (found == m_files.end() || file->GetId() < -10)
        return false;
    // The file is going: the cache lets go of it before it does.
    WaveCache::Get()->RemoveFile(file, true);
    const UString name(wxFileName(file->GetName().ToWxString()).GetName());
    file->SetTemporary(true);
    DropFile(size_t(found - m_files.begin()));

    UString rest;
    int number = 0;
    if (name.StartsWith(m_lastBaseName.c_str(), &rest) && ReadNumber(rest.c_str(), number)
        && number == m_lastNumber)
        --m_lastNumber;
    return true;
}

bool AudioPool::FinishWriting(const wxString& path)
{
    AudioFile* file = FindFile(UString(NormalisePath(path)), true);
    if (!file || file->IsReadable())
        return false;
    file->SetReadable(true);
    return true;
}

bool AudioPool::RemoveFile(const wxString& path)
{
    const wxString normal = NormalisePath(path);
    if (AudioFile* file = FindFile(UString(normal), true)) {
        WaveCache::Get()->RemoveFile(file, false);
        wxFileName aside(normal);
        const wxString base = aside.GetName();
        aside.SetName(base + "~");
        for (int n = 1; PathExists(aside.GetFullPath()) && n < INT_MAX; ++n)
            aside.SetName(wxString::Format("%s~%d", base, n));
        if (file->Rename(aside.GetName())) {
            // The moved file goes once nothing uses it any more.
            file->SetTemporary(true);
        } else {
            // A file object left at the old path must not take the export's new file with it.
            const int error = errno;
            if (PathExists(normal)) {
                wxLogError("Could not rename file: \"%s\", Code: %X", path, unsigned(error));
                return false;
            }
        }
    } else {
        WaveCache::Get()->CloseReader(UString(normal));
    }
    if (PathExists(normal) && ::unlink(Utf8(normal).c_str()) != 0) {
        wxLogError("Could not delete file: \"%s\", Code: %X", path, unsigned(errno));
        return false;
    }
    return true;
}

bool AudioPool::DeleteUnusedFiles()
{
    if (m_folder.empty())
        return false;
    DIR* dir = ::opendir(Utf8(m_folder).c_str());
    if (!dir)
        return false;

    // In use: the path of a pool file, or of any other audio file of the process (another
    // pool's file may lie in this folder), and every other name of the same files on disk.
    std::vector<wxString> usedPaths;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (AudioFile* file : m_files)
            usedPaths.push_back(file->GetName().ToWxString());
    }
    {
        AudioFile::List& list = AudioFile::GetList();
        std::lock_guard<std::mutex> lock(list.mutex);
        for (AudioFile* file : list.files)
            usedPaths.push_back(file->GetName().ToWxString());
    }
    std::vector<FileIdentity> usedFiles;
    for (wxString& used : usedPaths) {
        wxFileName name(used);
        name.MakeAbsolute();
        used = name.GetFullPath();
        struct stat st;
        if (::stat(Utf8(used).c_str(), &st) == 0)
            usedFiles.push_back({ st.st_dev, st.st_ino });
    }

    // Only files the pool names itself are candidates: WAV files directly in the folder. What
    // else a user keeps there (notes, pictures, other audio, links) is never touched.
    std::vector<std::string> unused;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name.size() <= 4
            || name.compare(name.size() - 4, 4, ".wav") != 0)
            continue;
        const std::string path = Utf8(m_folder) + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (std::find(usedFiles.begin(), usedFiles.end(), FileIdentity { st.st_dev, st.st_ino })
            != usedFiles.end())
            continue;
        wxFileName full(wxString::FromUTF8(path));
        full.MakeAbsolute();
        if (std::find(usedPaths.begin(), usedPaths.end(), full.GetFullPath()) != usedPaths.end())
            continue;
        unused.push_back(path);
    }
    ::closedir(dir);

    for (const std::string& path : unused)
        if (::unlink(path.c_str()) != 0)
            wxLogError("Could not delete file: \"%s\", Code: %X", wxString::FromUTF8(path), unsigned(errno));
    return !unused.empty();
}

bool AudioPool::CheckFreeSpace()
{
    wxString folder = GetAudioPath(false, nullptr);
    if (!FolderExists(folder))
        folder = wxFileName(folder).GetPath();
    wxDiskspaceSize_t total = 0;
    wxDiskspaceSize_t available = 0;
    if (!wxGetDiskSpace(folder.empty() ? wxString(".") : folder, &total, &available))
        return true;
    return CheckFreeSpace(
        uint64_t(total.GetValue()), uint64_t(available.GetValue()), wxFileName(folder).GetVolume());
}

bool AudioPool::CheckFreeSpace(uint64_t totalBytes, uint64_t freeBytes, const wxString& volume)
{
    if (totalBytes < 1048576 || freeBytes >= kLowSpaceBytes)
        return true;
    wxLogWarning("You are running low on volume '%s'. %d MB left.", volume, int(freeBytes / 1048576));
    return false;
}

// ---------------------------------------------------------------------------------------------
// The "AudioPool" element

bool AudioPool::IsSessionFromWindows() { return g_sessionFromWindows; }

void AudioPool::SetSessionFromWindows(bool fromWindows) { g_sessionFromWindows = fromWindows; }

namespace {

// Appends a child after the previous one, in linear time.
wxXmlNode* AppendChild(wxXmlNode* parent, wxXmlNode*& last, const wxString& name)
{
    auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (last)
        parent->InsertChildAfter(node, last);
    else
        parent->AddChild(node);
    last = node;
    return node;
}

// Attributes are added at the front by wx; these keep the written order.
void AddAttribute(wxXmlNode* node, wxXmlAttribute*& last, const wxString& name, const wxString& value)
{
    auto* attribute = new wxXmlAttribute(name, value);
    if (last)
        last->SetNext(attribute);
    else
        node->SetAttributes(attribute);
    last = attribute;
}

wxString Attribute(const wxXmlNode* node, const char* name) { return node->GetAttribute(name, wxString()); }

} // namespace

bool AudioPool::Save(wxXmlNode* element, bool gather, bool inUseOnly)
{
    if (!element)
        return false;
    if (AudioPool* current = Get())
        current->StartPendingCopies();
    wxString folder;
    bool folderExists = false;
    if (!m_folder.empty()) {
        folder = FullFolder(m_folder);
        wxFileName own = wxFileName::DirName(folder);
        // The root folder has no last folder name to split off.
        const wxString path = own.GetDirCount() ? own.GetDirs().Last() : wxString();
        if (own.GetDirCount())
            own.RemoveLastDir();
        element->AddAttribute("Path", path);
        element->AddAttribute("Location", own.GetPath(wxPATH_GET_VOLUME));
        m_folder = folder;
        folderExists = FolderExists(folder);
    }
    bool result = true;
    int number = 0;
    wxXmlNode* last = nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A copy of the list: a file brought over stays where it is in it.
    const std::vector<AudioFile*> files = m_files;
    for (AudioFile* file : files) {
        if (file->GetCount() <= 1)
            continue;
        if (inUseOnly && std::find(m_inUse.begin(), m_inUse.end(), file) == m_inUse.end())
            continue;
        file->SetId(++number);
        wxString path = file->GetName().ToWxString();
        if (!folder.empty() && wxIsAbsolutePath(path)) {
            wxFileName full(path);
            full.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
            const wxString target = GetCopyTarget(file);
            if (!target.empty()) {
                // Its copy into the folder is under way: it is found there on the next load.
                path = target;
            } else if (gather && full.GetPath() != folder) {
                bool alreadyThere = false;
                const wxString linkName
                    = GetLinkName(full, folder, file->GetPendingCopy(), &alreadyThere);
                if (!linkName.empty()) {
                    if (!folderExists) {
                        if (!MakeFolders(Utf8(folder), 0777))
                            wxLogError("Failed to create directory: \"%s\"", folder);
                        folderExists = FolderExists(folder);
                    }
                    if (!alreadyThere && !LinkOrCopy(full.GetFullPath(), linkName, file, true)) {
                        result = false;
                    } else {
                        file->SetPendingCopy(UString(full.GetFullPath()));
                        if (alreadyThere || GetCopyTarget(file).empty())
                            SetFilePath(file, linkName);
                        path = linkName;
                    }
                }
            } else if (gather) {
                file->CommitReplacement(false);
            }
        }
        WriteFileElement(AppendChild(element, last, "File"), file, folder, path);
    }
    return result;
}

void AudioPool::WriteFileElement(wxXmlNode* node, AudioFile* file, const wxString& folder, const wxString& path)
{
    CLocaleScope numbers;
    wxXmlAttribute* lastAttribute = nullptr;
    AddAttribute(node, lastAttribute, "Id", wxString::Format("%d", file->GetId()));

    wxString name = path;
    if (!folder.empty() && wxIsAbsolutePath(path)) {
        wxFileName full(path);
        full.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
        if (full.GetPath() == folder) {
            name = full.GetFullName();
        } else {
            wxFileName relative(full);
            name = relative.MakeRelativeTo(folder) ? relative.GetFullPath() : full.GetFullPath();
        }
    }
    name.Replace("\\", "/");
    AddAttribute(node, lastAttribute, "Name", name);

    if (file->GetLengthField() != 0)
        AddAttribute(node, lastAttribute, "Duration", FormatMilliseconds(file->GetLengthField()));
    if (file->GetChannels() == 2)
        AddAttribute(node, lastAttribute, "Channels", "2");
    const float loudness = file->GetLoudness();
    if (loudness != 0) {
        AddAttribute(node, lastAttribute, "Leq",
            loudness == 1e-20f ? wxString("-") : wxString::Format("%2.1f", double(loudness)));
        if (file->GetDynamics() >= 0.1f)
            AddAttribute(node, lastAttribute, "Dyn", wxString::Format("%3.2f", double(file->GetDynamics())));
    }

    wxXmlNode* lastChild = nullptr;
    if (const auto* cuePoints = dynamic_cast<const CuePoints*>(file->GetCuePoints())) {
        if (!cuePoints->IsSessionMarked()) {
            AddAttribute(node, lastAttribute, "Meta",
                (file->GetChunkFlags() & AudioFile::kSkipPostTimers) ? wxString("NoCart") : wxString("True"));
        } else {
            wxXmlNode* list = AppendChild(node, lastChild, "File.CuePoints");
            wxXmlNode* lastPoint = nullptr;
            for (const Marker* point : cuePoints->GetList()) {
                wxXmlNode* pointNode = AppendChild(list, lastPoint, "CuePoint");
                wxXmlAttribute* lastPointAttribute = nullptr;
                AddAttribute(pointNode, lastPointAttribute, "Time", FormatMilliseconds(point->GetTime()));
                const UString name = point->GetName();
                if (!name.IsEmpty())
                    AddAttribute(pointNode, lastPointAttribute, "Name", name.ToWxString());
            }
        }
    }
    if (const N::Element* metaData = file->GetMetaData())
        N::Element::ToXmlNode(node, metaData, AppendChild(node, lastChild, "MetaData"));
    const N::Property* transcript = file->GetLocalValue(GetTranscriptionPropertyName());
    if (auto* element = dynamic_cast<const N::Element*>(transcript)) {
        N::Element::ToXmlNode(node, element, nullptr, &lastChild);
        if (auto* words = dynamic_cast<const Transcription*>(element))
            Transcription::KeepWordTimes(lastChild, words);
    }
}

bool AudioPool::ReadElement(
    const wxXmlNode* element, const wxString& sessionFolder, const wxString& sessionName)
{
    Clear(true);
    if (!element)
        return false;

    // The audio folder: "Path" is the folder's own name beside the session (an absolute path in
    // some older files). A relative "Path" that is more than one plain name would reach outside
    // the session's folder and is not followed.
    bool found = false;
    const wxString path = Attribute(element, "Path");
    const bool plainName = !path.empty() && path != "." && path != ".." && !path.Contains("/");
    if (!path.empty() && (wxIsAbsolutePath(path) || plainName)) {
        m_folder = wxIsAbsolutePath(path) || sessionFolder.empty() ? path : sessionFolder + "/" + path;
        found = sessionFolder.empty() || FolderExists(m_folder);
    }
    const wxString location = Attribute(element, "Location");
    const int drive = location.Find(":\\");
    const int share = location.Find("\\\\");
    g_sessionFromWindows = drive > 0 || share > 0;
    if (!found && !sessionFolder.empty() && !sessionName.empty()) {
        const wxString candidate = sessionFolder + "/" + sessionName;
        if (FolderExists(candidate + " Files")) {
            m_folder = NormalisePath(candidate + " Files");
            found = true;
        } else if (FolderExists(candidate)) {
            m_folder = candidate;
            found = true;
        }
    }

    // Ids are the numbers 1 to n that the writer gave the n files, so no id above the number of
    // children needs a table entry: a larger one (a damaged or crafted file) is still found
    // through the list, and the table stays as small as the element.
    size_t childCount = 0;
    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            ++childCount;

    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString name = Attribute(child, "Name");
        if (name.empty())
            continue;
        const bool relative = !wxIsAbsolutePath(name);
        if (relative) {
            if (!m_folder.empty())
                name = m_folder + "/" + name;
            else if (!sessionFolder.empty())
                name = sessionFolder + "/" + name;
        }
        name = NormalisePath(name);
        const wxString nameBeforeFallback = name;

        bool exists;
        if (!found)
            exists = !relative && wxFileName::FileExists(name);
        else if (sessionFolder.empty() && relative)
            exists = true;
        else {
            exists = wxFileName::FileExists(name);
            if (!exists && !m_folder.empty()) {
                name = NormalisePath(m_folder + "/" + wxFileName(name).GetFullName());
                exists = wxFileName::FileExists(name);
            }
        }

        AudioFile* file = FindFile(UString(name), false);
        // A name ending in "^^" is a stand-in made for a file that could not be used as it was.
        wxFileName shortened(nameBeforeFallback);
        if (shortened.GetName().length() >= 5 && shortened.GetName().EndsWith("^^")) {
            shortened.SetName(shortened.GetName().Left(shortened.GetName().length() - 2));
            if (AudioFile* original = FindFile(UString(shortened.GetFullPath()), true)) {
                file = original;
            } else if (wxFileName::FileExists(shortened.GetFullPath())) {
                name = shortened.GetFullPath();
                exists = true;
            }
        }

        bool made = false;
        if (!file) {
            const wxString durationText = Attribute(child, "Duration");
            const int duration = durationText.empty() ? 0 : std::max(ParseMilliseconds(durationText), 0);
            const wxString channelsText = Attribute(child, "Channels");
            const int channels = channelsText.empty() ? 1 : std::clamp(ParseInteger(channelsText), 1, 65535);
            if (wxFileName(name).GetExt().Lower().StartsWith("aif"))
                file = new AudioFileAIFF(UString(name), duration, channels);
            else
                file = new AudioFile(UString(name), duration, channels);
            if (!exists)
                file->SetStatus(AudioFile::kStatusMissing);
            made = true;
        } else if (exists) {
            file->Close(false);
            file->SetStatus(0);
        }
        if (sessionFolder.empty() && !path.empty())
            file->SetReadable(false);

        const long id = strtol(Attribute(child, "Id").utf8_str(), nullptr, 10);
        file->SetId(int(std::clamp<long>(id, INT_MIN, INT_MAX)));
        if (id >= 0 && size_t(id) <= childCount) {
            if (m_idTable.size() <= size_t(id))
                m_idTable.resize(size_t(id) + 1, nullptr);
            m_idTable[size_t(id)] = file;
        }

        const wxString leq = Attribute(child, "Leq");
        if (leq == "-") {
            file->SetLoudness(1e-20f);
            file->SetDynamics(0);
        } else if (!leq.empty()) {
            const double loudness = ParseDouble(leq);
            double dynamics = loudness > -25 && file->GetLength(true) >= 10001 ? 0.05 : 0;
            const wxString dyn = Attribute(child, "Dyn");
            if (!dyn.empty())
                dynamics = ParseDouble(dyn);
            file->SetLoudness(float(loudness));
            file->SetDynamics(float(dynamics));
        }

        bool sessionCuePoints = false;
        for (const wxXmlNode* item = child->GetChildren(); item; item = item->GetNext()) {
            if (item->GetType() != wxXML_ELEMENT_NODE)
                continue;
            const wxString itemName = item->GetName();
            if (itemName == "MetaData") {
                // Metadata fields are free-form keys: unknown child tags stay plain elements
                // under their names.
                N::Ref<N::Property> read(N::Element::FromXmlNode(item, nullptr, true));
                file->SetMetaData(dynamic_cast<N::Element*>(read.get()));
            } else if (itemName == "File.Transcription" || itemName == "Transcription") {
                // A transcript is flow text: its tags name text elements.
                N::Ref<N::Property> read(N::Element::FromXmlNode(item, nullptr, false));
                if (dynamic_cast<N::Element*>(read.get()))
                    file->SetValue(GetTranscriptionPropertyName(), read.get());
            } else if (itemName == "File.CuePoints") {
                sessionCuePoints = true;
                N::Ref<CuePoints> cuePoints(new CuePoints);
                cuePoints->SetSessionMark(true);
                for (const wxXmlNode* point = item->GetChildren(); point; point = point->GetNext()) {
                    if (point->GetType() != wxXML_ELEMENT_NODE)
                        continue;
                    const int time = ParseMilliseconds(Attribute(point, "Time"));
                    if (time > 0)
                        cuePoints->Add(UString(Attribute(point, "Name")), time);
                }
                file->SetCuePoints(cuePoints.get());
            }
        }
        if (!sessionCuePoints && exists) {
            const wxString meta = Attribute(child, "Meta");
            if (!meta.empty()) {
                if (meta == "NoCart")
                    file->SetChunkFlags(file->GetChunkFlags() | AudioFile::kSkipPostTimers);
                if (!file->IsOpen())
                    file->Open(file->GetName(), 0);
            }
        }
        if (made)
            AppendFile(file);
    }
    return found;
}
