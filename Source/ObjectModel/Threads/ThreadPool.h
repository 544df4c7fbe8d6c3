// N::ThreadPool: a job queue served by N::Thread workers created on demand up to a maximum. The
// owner queues member-function jobs and waits until all are done.
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Thread.h"

#include <wx/thread.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace N {

class ThreadPool : public Element {
public:
    using Job = void (Element::*)(uint64_t);

    explicit ThreadPool(int maximumWorkers);
    // Stops the workers and waits for them to end.
    ~ThreadPool() override;

    // Queues target->function(argument); makes a worker when none is idle and fewer than the
    // maximum exist, else wakes one. True.
    bool Queue(Element* target, Job function, uint64_t argument);
    template <class T>
    bool Queue(T* target, void (T::*function)(uint64_t), uint64_t argument)
    {
        return Queue(target, static_cast<Job>(function), argument);
    }
    // Returns once the queue is empty and every worker is idle. True.
    bool Wait();
    // Ends the workers after the jobs they are running; queued jobs are dropped.
    void Stop();

    size_t GetWorkerCount() const { return m_workers.GetCount(); }
    Thread* GetWorker(size_t index) const { return m_workers.GetItem(index); }

private:
    struct PendingJob {
        Element* target;
        Job function;
        uint64_t argument;
    };
    void WorkerLoop(Thread* thread);

    bool m_running = true;
    int m_maximumWorkers;
    int m_idleWorkers = 0;
    std::mutex m_lock;
    wxSemaphore m_work;
    wxSemaphore m_idle;
    TCollection<Thread> m_workers;
    std::deque<PendingJob> m_jobs;
};

PropertyType* GetThreadPoolType(); // "ThreadPool"

} // namespace N
