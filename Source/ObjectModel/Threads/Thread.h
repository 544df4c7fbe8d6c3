// N::Thread: an element that runs one member function of its owner on a worker thread of its
// own, with a priority, under a thread name taken from its "Name".
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <atomic>
#include <thread>

namespace N {

class Thread : public Element {
public:
    using Entry = void (Element::*)(Thread*);

    // The owner (not counted) must outlive the running thread.
    Thread(Element* owner, Entry entry, int priority);
    template <class T>
    Thread(T* owner, void (T::*entry)(Thread*), int priority) : Thread(owner, static_cast<Entry>(entry), priority)
    {
    }
    // Waits for a running thread to end, unless the thread itself drops the last reference.
    ~Thread() override;

    // Starts the thread once (later calls do nothing); true.
    bool Start();
    bool IsStarted() const { return m_started.load(); }
    // True from Start until the entry function returned.
    bool IsRunning() const { return m_running.load(); }
    // Waits until the thread has ended (at once when it never started); not from the thread
    // itself.
    void Join();
    int GetPriority() const { return m_priority; }

    // The body: names the OS thread after "Name", then calls the owner's entry function.
    void Run();

private:
    Element* m_owner;
    Entry m_entry;
    int m_priority;
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_running { false };
    std::thread m_thread;
};

PropertyType* GetThreadType(); // "Thread"

} // namespace N
