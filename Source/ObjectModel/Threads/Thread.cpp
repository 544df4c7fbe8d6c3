/*
 * Runs one entry function on a std::thread whose life is tied to the element's reference count.
 * Start takes a reference for the new thread; the body sets the priority, names the thread and
 * calls the owner, and its closing Release may delete the element on that very thread. The
 * destructor and Join therefore compare thread ids before joining.
 */
#include "ObjectModel/Threads/Thread.h"

#include "Platform/SystemInfo.h"

#include "Foundation/Tasks/Threads.h"

#include <system_error>

namespace N {

namespace {

class ThreadTypeImpl : public ElementTypeImpl {
public:
    ThreadTypeImpl() : ElementTypeImpl(UString("Thread"), GetElementType()) { }
    Property* CreateInstance() const override { return nullptr; }
};

} // namespace

Thread::Thread(Element* owner, Entry entry, int priority)
    : Element(GetThreadType()), m_owner(owner), m_entry(entry), m_priority(priority)
{
}

Thread::~Thread()
{
    if (!m_thread.joinable())
        return;
    // The thread's own last reference: it only returns from here, so it can run on alone.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

bool Thread::Start()
{
    // The exchange lets exactly one caller through, even when several threads call at once.
    if (m_started.exchange(true))
        return true;
    m_running.store(true);
    AddRef(); // released by the thread when its body returns
    try {
        m_thread = std::thread([this] {
            SetCurrentThreadPriority(m_priority);
            Run();
            m_running.store(false);
            Release();
        });
    } catch (const std::system_error&) {
        // No thread came into being to do these two steps, so the flag and the extra reference are
        // put back here.
        m_running.store(false);
        Release();
    }
    return true;
}

void Thread::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Thread::Run()
{
    UString name = Property::ToString(GetValue(Names::Name()));
    if (!name.IsEmpty())
        SetCurrentThreadName(name);
    if (m_owner && m_entry)
        (m_owner->*m_entry)(this);
}

PropertyType* GetThreadType()
{
    static PropertyType* type = new ThreadTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetThreadType(), true);
}

} // namespace N
