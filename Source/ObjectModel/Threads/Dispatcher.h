// The process-wide queue of deferred work for the UI thread. Any thread queues prioritised
// operations (a member function of an element with one argument, or a delegate invocation);
// the application's idle handler runs those of priority 2 and up, and a view hosting a markup
// tree runs those of priority 7 and up during its layout update.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/EventHandler.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class DispatcherOperation {
public:
    explicit DispatcherOperation(int priority) : m_priority(priority) { }
    virtual ~DispatcherOperation() = default;
    virtual void Invoke() = 0;
    int GetPriority() const { return m_priority; }

private:
    int m_priority;
};

class Dispatcher : public N::Element {
public:
    using Method = void (N::Element::*)(const N::Property*);
    using Queue = std::list<std::unique_ptr<DispatcherOperation>>;

    // The instance, made on first use.
    static Dispatcher* Get();
    // Deletes the instance; operations still queued are deleted without running.
    static void Destroy();

    // Calls target->method(argument) later on the UI thread; the target and the argument are
    // kept alive until then (the argument is taken with Property::Acquire, so a temporary on
    // the caller's stack is copied).
    void BeginInvoke(int priority, N::Element* target, Method method, const N::Property* argument);
    template <class T>
    void BeginInvoke(int priority, T* target, void (T::*method)(const N::Property*), const N::Property* argument)
    {
        BeginInvoke(priority, target, static_cast<Method>(method), argument);
    }
    // Invokes the handler (which must outlive the operation) with sender and argument later,
    // at priority 2.
    void Notify(const N::EventHandler& handler, const N::Element* sender, const N::Property* argument);
    // Appends an operation (taking it over) and asks for one idle wake-up per burst.
    void Enqueue(DispatcherOperation* operation);

    // Runs every queued operation of at least the priority once, in queue order.
    void ProcessQueue(int minimumPriority);
    // The idle handler's pass: priority 2 and up; then the next operation wakes the loop again.
    void ProcessPending();
    // The layout pass of markup views: priority 7 and up.
    void ProcessHighPriority();

    size_t GetQueuedCount();
    // How the idle loop is woken (wxWakeUpIdle by default; tests count the calls).
    static void SetWakeUp(void (*wakeUp)());

private:
    Dispatcher();
    ~Dispatcher() override;

    std::mutex m_lock;
    // The thread running a pass; it queues without taking the lock again.
    std::atomic<std::thread::id> m_owner {};
    Queue m_queue;
    bool m_wakeUpPending = false;
};

N::PropertyType* GetDispatcherType(); // "Dispatcher"
