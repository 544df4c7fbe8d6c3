/*
 * Hands jobs from a shared queue to workers made on demand. m_lock guards the queue, the worker
 * list, the idle count and the running flag, and is released while a job runs or a thread blocks.
 * Posts on m_work and m_idle are only hints: a woken thread looks at the shared state again under
 * the lock.
 */
#include "ObjectModel/Threads/ThreadPool.h"

#include "Foundation/Files/FileHelpers.h"

namespace N {

namespace {

class ThreadPoolTypeImpl : public ElementTypeImpl {
public:
    ThreadPoolTypeImpl() : ElementTypeImpl(UString("ThreadPool"), GetElementType()) { }
    Property* CreateInstance() const override { return nullptr; }
};

} // namespace

ThreadPool::ThreadPool(int maximumWorkers) : Element(GetThreadPoolType()), m_maximumWorkers(maximumWorkers) { }

ThreadPool::~ThreadPool()
{
    Stop();
}

bool ThreadPool::Queue(Element* target, Job function, uint64_t argument)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_jobs.push_back({ target, function, argument });
    if (m_idleWorkers == 0 && int(m_workers.GetCount()) < m_maximumWorkers) {
        // The new worker finds the job in the queue without being woken.
        auto* worker = new Thread(this, &ThreadPool::WorkerLoop, 50);
        Property name(UString::Format("MixThread %d", int(m_workers.GetCount()) + 1));
        // Must come before Start, because the new thread reads its name as soon as it runs.
        worker->SetValue(Names::Name(), &name);
        m_workers.Add(worker);
        worker->Release();
        worker->Start();
    } else {
        m_work.Post();
    }
    return true;
}

bool ThreadPool::Wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // An earlier m_idle post may still be pending, so one wake-up proves nothing. With 3 workers
    // this goes on until the queue is empty and the idle count is 3.
    while (!m_jobs.empty() || m_idleWorkers < int(m_workers.GetCount())) {
        lock.unlock();
        m_idle.Wait();
        lock.lock();
    }
    return true;
}

void ThreadPool::Stop()
{
    std::vector<Ref<Thread>> workers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_running = false;
        m_jobs.clear();
        for (size_t i = 0; i < m_workers.GetCount(); ++i)
            workers.push_back(Ref<Thread>::Share(m_workers.GetItem(i)));
    }
    // One post per worker, so that each one blocked on m_work wakes and sees m_running false. The
    // joins below run without the lock, since a worker needs it to leave its loop.
    for (size_t i = 0; i < workers.size(); ++i)
        m_work.Post();
    // The workers use this pool until they end.
    for (Ref<Thread>& worker : workers)
        worker->Join();
}

void ThreadPool::WorkerLoop(Thread*)
{
    SetDenormalsToZero();
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_running) {
        if (!m_jobs.empty()) {
            PendingJob job = m_jobs.front();
            m_jobs.pop_front();
            lock.unlock();
            (job.target->*job.function)(job.argument);
            lock.lock();
            continue;
        }
        // Counted before the lock is released, so a Queue call in between sees an idle worker and
        // posts; the semaphore keeps that post until the wait below.
        ++m_idleWorkers;
        if (m_idleWorkers == int(m_workers.GetCount()))
            m_idle.Post();
        lock.unlock();
        m_work.Wait();
        lock.lock();
        --m_idleWorkers;
    }
}

PropertyType* GetThreadPoolType()
{
    static PropertyType* type = new ThreadPoolTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetThreadPoolType(), true);
}

} // namespace N
