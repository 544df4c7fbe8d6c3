#include "ObjectModel/Thread.h"

#include "Platform/SystemInfo.h"

#include <wx/thread.h>

namespace N {

namespace {

class ThreadTypeImpl : public ElementTypeImpl {
public:
    ThreadTypeImpl() : ElementTypeImpl(UString("Thread"), GetElementType()) { }
    Property* CreateInstance() const override { return nullptr; }
};

} // namespace

// A detached wxThread that runs the element's body. The element is kept alive while it runs.
class Thread::ThreadImpl : public wxThread {
public:
    explicit ThreadImpl(Thread* owner) : wxThread(wxTHREAD_DETACHED), m_thread(owner) { }

protected:
    ExitCode Entry() override
    {
        m_thread->Run();
        m_thread->m_running.store(false);
        m_thread->Release();
        return nullptr;
    }

private:
    Thread* m_thread;
};

Thread::Thread(Element* owner, Entry entry, int priority)
    : Element(GetThreadType()), m_owner(owner), m_entry(entry), m_priority(priority)
{
}

Thread::~Thread() = default;

bool Thread::Start()
{
    if (m_started.exchange(true))
        return true;
    m_running.store(true);
    AddRef(); // released by the thread when its body returns
    auto* impl = new ThreadImpl(this);
    if (impl->Run() != wxTHREAD_NO_ERROR) {
        delete impl;
        m_running.store(false);
        Release();
        return true;
    }
    impl->SetPriority(unsigned(m_priority < 0 ? 0 : m_priority > 100 ? 100 : m_priority));
    return true;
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
