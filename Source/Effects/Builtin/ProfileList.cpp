#include "Effects/Builtin/ProfileList.h"

#include <mutex>

namespace {

struct List {
    std::mutex lock;
    UStringArray paths;
};

List& TheList()
{
    static List* const list = new List; // kept to the end, for threads still asking at exit
    return *list;
}

} // namespace

void ProfileList::Clear()
{
    List& list = TheList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.paths.Clear();
}

size_t ProfileList::Add(const UString& path)
{
    List& list = TheList();
    std::lock_guard<std::mutex> guard(list.lock);
    return list.paths.Add(path);
}

size_t ProfileList::GetCount()
{
    List& list = TheList();
    std::lock_guard<std::mutex> guard(list.lock);
    return list.paths.GetCount();
}

bool ProfileList::GetPath(size_t index, UString& path)
{
    List& list = TheList();
    std::lock_guard<std::mutex> guard(list.lock);
    if (index >= list.paths.GetCount())
        return false;
    path = list.paths[index];
    return true;
}
