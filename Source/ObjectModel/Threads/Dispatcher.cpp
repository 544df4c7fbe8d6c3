#include "ObjectModel/Threads/Dispatcher.h"

#include <wx/app.h>

using N::Element;
using N::Property;

namespace {

class DispatcherTypeImpl : public N::ElementTypeImpl {
public:
    DispatcherTypeImpl() : ElementTypeImpl(UString("Dispatcher"), N::GetElementType()) { }
    Property* CreateInstance() const override { return nullptr; }
    virtual UString GetClassName() const { return UString("Dispatcher"); }
};

// Workers may be the first to queue, so the instance is made under a lock.
std::atomic<Dispatcher*> g_dispatcher { nullptr };
std::mutex g_creation;
void (*g_wakeUp)() = [] { wxWakeUpIdle(); };

class InvokeOperation : public DispatcherOperation {
public:
    InvokeOperation(int priority, Element* target, Dispatcher::Method method, const Property* argument)
        : DispatcherOperation(priority), m_target(N::Ref<Element>::Share(target)), m_method(method),
          m_argument(Property::Acquire(argument))
    {
    }
    void Invoke() override
    {
        if (m_target)
            (m_target.get()->*m_method)(m_argument.get());
        m_target.Reset();
        m_argument.Reset();
    }

private:
    N::Ref<Element> m_target;
    Dispatcher::Method m_method;
    N::Ref<Property> m_argument;
};

class NotifyOperation : public DispatcherOperation {
public:
    NotifyOperation(const N::EventHandler& handler, const Element* sender, const Property* argument)
        : DispatcherOperation(2), m_handler(&handler), m_sender(N::Ref<Element>::Share(const_cast<Element*>(sender))),
          m_argument(Property::Acquire(argument))
    {
    }
    void Invoke() override
    {
        const_cast<N::EventHandler*>(m_handler)->Invoke(m_sender.get(), m_argument.get());
        m_sender.Reset();
        m_argument.Reset();
    }

private:
    const N::EventHandler* m_handler;
    N::Ref<Element> m_sender;
    N::Ref<Property> m_argument;
};

// Arguments are taken with Property::Acquire, so a caller may pass a value built on its stack.

} // namespace

Dispatcher::Dispatcher() : Element(GetDispatcherType()) { }

Dispatcher::~Dispatcher() = default;

Dispatcher* Dispatcher::Get()
{
    Dispatcher* dispatcher = g_dispatcher.load(std::memory_order_acquire);
    if (dispatcher)
        return dispatcher;
    std::lock_guard<std::mutex> lock(g_creation);
    dispatcher = g_dispatcher.load(std::memory_order_relaxed);
    if (!dispatcher) {
        dispatcher = new Dispatcher;
        g_dispatcher.store(dispatcher, std::memory_order_release);
    }
    return dispatcher;
}

void Dispatcher::Destroy()
{
    std::lock_guard<std::mutex> lock(g_creation);
    if (Dispatcher* dispatcher = g_dispatcher.exchange(nullptr))
        dispatcher->Release();
}

void Dispatcher::SetWakeUp(void (*wakeUp)())
{
    g_wakeUp = wakeUp;
}

void Dispatcher::BeginInvoke(int priority, Element* target, Method method, const Property* argument)
{
    Enqueue(new InvokeOperation(priority, target, method, argument));
}

void Dispatcher::Notify(const N::EventHandler& handler, const Element* sender, const Property* argument)
{
    Enqueue(new NotifyOperation(handler, sender, argument));
}

void Dispatcher::Enqueue(DispatcherOperation* operation)
{
    std::unique_ptr<DispatcherOperation> owned(operation);
    // An operation queued by a running operation: the pass already holds the lock.
    std::unique_lock<std::mutex> lock(m_lock, std::defer_lock);
    if (m_owner.load() != std::this_thread::get_id())
        lock.lock();
    m_queue.push_back(std::move(owned));
    if (!m_wakeUpPending) {
        m_wakeUpPending = true;
        if (g_wakeUp)
            g_wakeUp();
    }
}

void Dispatcher::ProcessQueue(int minimumPriority)
{
    std::unique_lock<std::mutex> lock(m_lock, std::defer_lock);
    bool nested = m_owner.load() == std::this_thread::get_id();
    if (!nested) {
        lock.lock();
        m_owner.store(std::this_thread::get_id());
    }
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        // The successor is taken first: what an operation queues behind the last node waits
        // for the next pass.
        auto next = std::next(it);
        if (*it && (*it)->GetPriority() >= minimumPriority) {
            // Taken out before it runs, so that a pass started inside it does not run it again.
            // Emptied nodes are dropped when the outermost pass ends, which keeps `next` valid.
            std::unique_ptr<DispatcherOperation> operation = std::move(*it);
            operation->Invoke();
        }
        it = next;
    }
    if (!nested) {
        m_queue.remove(nullptr);
        m_owner.store(std::thread::id());
    }
}

void Dispatcher::ProcessPending()
{
    ProcessQueue(2);
    std::unique_lock<std::mutex> lock(m_lock, std::defer_lock);
    if (m_owner.load() != std::this_thread::get_id())
        lock.lock();
    m_wakeUpPending = false;
}

void Dispatcher::ProcessHighPriority()
{
    ProcessQueue(7);
}

size_t Dispatcher::GetQueuedCount()
{
    std::unique_lock<std::mutex> lock(m_lock, std::defer_lock);
    if (m_owner.load() != std::this_thread::get_id())
        lock.lock();
    size_t count = 0;
    for (const auto& operation : m_queue)
        count += operation != nullptr;
    return count;
}

N::PropertyType* GetDispatcherType()
{
    static N::PropertyType* type = new DispatcherTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDispatcherType(), true);
}
