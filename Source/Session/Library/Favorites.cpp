#include "Session/Library/Favorites.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/thread.h>
#include <wx/xml/xml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

Favorites* s_favorites = nullptr;

std::mutex& SingletonLock()
{
    static std::mutex lock;
    return lock;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes the bytes to a new file of a unique name beside the path, forces it to disk and renames
// it over the path. On any failure the temporary file goes and the path is left as it was.
bool WriteThroughTemporary(const std::string& path, const char* data, size_t size)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ok = false;
        else
            done += size_t(written);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

const wxXmlNode* FirstElement(const wxXmlNode* node)
{
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            return child;
    return nullptr;
}

int32_t InsertFile(Clipboard* library, const UString& path, const UString& name)
{
    AudioPool* pool = library->GetPool();
    AudioFile* file = pool ? pool->AddFile(path.ToWxString()) : nullptr;
    if (!file)
        return -1;
    N::Ref<Region> region(new Region(0, file, 0));
    region->SetId(0);
    if (!name.IsEmpty())
        region->SetName(name.Trimmed(2));
    return library->Paste(region.get(), 0, 2147483647, false);
}

class InsertFileOperation : public DispatcherOperation {
public:
    InsertFileOperation(Clipboard* library, const UString& path, const UString& name)
        : DispatcherOperation(2)
        , m_library(N::Ref<Clipboard>::Share(library))
        , m_path(path)
        , m_name(name)
    {
    }
    void Invoke() override { InsertFile(m_library.get(), m_path, m_name); }

private:
    N::Ref<Clipboard> m_library;
    UString m_path;
    UString m_name;
};

} // namespace

Favorites::Favorites(const UString& name)
    : Clipboard(1)
    , m_ownPool(new AudioPool)
    , m_name(name)
{
    SetKeep(true);
    m_folder = GetUserDataFolder(true) + "/" + name;
    // Private: the favourites are the user's own, never a folder others may write into.
    if (::mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST)
        wxLogWarning("Could not create the folder %s.", m_folder.ToWxString());
    m_ownPool->SetAudioPath(m_folder.ToWxString(), false, false);
    SetPool(m_ownPool);

    if (!Load() || GetGroupCount() == 0) {
        ClearItems();
        N::Ref<Group> group(new Group(UString()));
        GetGroups()->Add(group.get());
    }
}

Favorites::~Favorites()
{
    if (IsModified())
        Save();
    if (!m_fileSetAside) {
        // Only the files that clips use stay in the pool; the folder's other audio files go.
        std::vector<AudioFile*>& inUse = m_ownPool->GetInUseFiles();
        inUse.clear();
        CollectFiles(false);
        std::vector<AudioFile*> unused;
        {
            std::lock_guard<std::recursive_mutex> lock(m_ownPool->GetLock());
            for (AudioFile* file : m_ownPool->GetFiles())
                if (std::find(inUse.begin(), inUse.end(), file) == inUse.end())
                    unused.push_back(file);
        }
        inUse.clear();
        m_ownPool->RemoveFiles(unused);
        m_ownPool->DeleteUnusedFiles();
    }
    m_ownPool->GetInUseFiles().clear();
    m_ownPool->ReleaseFiles();
    SetPool(nullptr);
    if (m_poolOwned)
        delete m_ownPool;
    m_ownPool = nullptr;
}

Favorites* Favorites::Get()
{
    std::lock_guard<std::mutex> lock(SingletonLock());
    if (!s_favorites)
        s_favorites = new Favorites(UString("Favorites"));
    return s_favorites;
}

Favorites* Favorites::GetExisting()
{
    std::lock_guard<std::mutex> lock(SingletonLock());
    return s_favorites;
}

void Favorites::Destroy()
{
    Favorites* favorites = nullptr;
    {
        std::lock_guard<std::mutex> lock(SingletonLock());
        favorites = s_favorites;
        s_favorites = nullptr;
    }
    if (favorites)
        favorites->Release();
}

bool Favorites::SaveIfModified()
{
    Favorites* favorites = GetExisting();
    return favorites && favorites->IsModified() && favorites->Save();
}

void Favorites::SetFileAside()
{
    m_fileSetAside = true;
    const std::string file = GetFilePath().c_str();
    std::string aside = file + ".bad";
    for (int number = 2; Exists(aside); ++number)
        aside = file + ".bad." + std::to_string(number);
    if (::rename(file.c_str(), aside.c_str()) != 0)
        wxLogWarning("Could not move the unreadable file %s aside.", wxString::FromUTF8(file));
    else
        wxLogWarning("The favourites file %s could not be read; it was kept as %s.", wxString::FromUTF8(file),
            wxString::FromUTF8(aside));
}

bool Favorites::Load()
{
    const std::string path = GetFilePath().c_str();
    if (!Exists(path))
        return false;
    std::string bytes;
    bool read = false;
    {
        std::ifstream in(path, std::ios::binary);
        if (in.is_open()) {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            read = !in.bad();
        }
    }
    if (!read) {
        SetFileAside();
        return false;
    }

    wxXmlDocument document;
    bool parsed = false;
    if (IsUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        wxLogNull quiet;
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        parsed = document.Load(stream, "UTF-8") && document.GetRoot();
    }
    if (!parsed) {
        SetFileAside();
        return false;
    }

    const wxXmlNode* root = document.GetRoot();
    AudioPool* previous = AudioPool::Get();
    AudioPool::SetCurrent(m_ownPool);
    const wxXmlNode* first = FirstElement(root);
    if (first && first->GetName() == "AudioPool")
        m_ownPool->Load(first, GetUserDataFolder(true).ToWxString(), m_name.ToWxString());
    const bool result = Clipboard::Load(root);
    AudioPool::SetCurrent(previous);
    return result;
}

bool Favorites::Save()
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, m_name.ToWxString());
    document.SetRoot(root);
    auto* poolNode = new wxXmlNode(wxXML_ELEMENT_NODE, "AudioPool");
    root->AddChild(poolNode);

    // The pool writes the files the clips use, brought into its folder.
    m_ownPool->GetInUseFiles().clear();
    CollectFiles(true);
    m_ownPool->Save(poolNode, true, true);
    m_ownPool->GetInUseFiles().clear();

    const bool wasModified = IsModified();
    Clipboard::Save(root);
    wxMemoryOutputStream bytes;
    bool written = document.Save(bytes, 1);
    if (written) {
        const wxStreamBuffer* buffer = bytes.GetOutputStreamBuffer();
        written = WriteThroughTemporary(GetFilePath().c_str(), static_cast<const char*>(buffer->GetBufferStart()),
            size_t(bytes.GetSize()));
    }
    if (!written) {
        wxLogWarning("Could not write the favourites file %s.", GetFilePath().ToWxString());
        if (wasModified)
            SetModified();
    }
    return written;
}

UString Favorites::GetTransferPath(Clipboard* library, const Region* item)
{
    AudioPool* pool = library ? library->GetPool() : nullptr;
    if (!pool || !item)
        return UString();
    const UString folder(pool->GetAudioPath(true, nullptr));
    return folder + "/" + MakeValidFileName(item->GetName()) + "_.wav";
}

int32_t Favorites::AddFile(Clipboard* library, const UString& path, const UString& name)
{
    if (!library)
        return -1;
    if (wxIsMainThread())
        return InsertFile(library, path, name);
    Dispatcher::Get()->Enqueue(new InsertFileOperation(library, path, name));
    return kQueued;
}
