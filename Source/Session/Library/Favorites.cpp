#include "Session/Library/Favorites.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Region.h"

#include <wx/thread.h>

namespace {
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

bool Favorites::SaveIfModified()
{
    return false;
}
