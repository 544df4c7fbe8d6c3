#include "ObjectModel/Threads/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using N::Element;
using N::Property;

namespace {

class Worker : public Element {
public:
    Worker() : Element(N::GetElementType()) { }
    void Body(N::Thread*)
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> lock(mutex);
        names.insert(name);
        ++runs;
    }
    void Niceness(N::Thread*) { nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); }
    void Job(uint64_t argument)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sum += argument;
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> lock(mutex);
        names.insert(name);
    }
    std::mutex mutex;
    std::set<std::string> names;
    std::atomic<int> runs { 0 };
    std::atomic<int> nice { -100 };
    std::atomic<uint64_t> sum { 0 };
};

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

} // namespace

TEST(Thread, RunsOnceUnderItsName)
{
    N::Ref<Worker> worker(new Worker);
    N::Ref<N::Thread> thread(new N::Thread(worker.get(), &Worker::Body, 40));
    Property name("Bounce");
    thread->SetValue(N::Names::Name(), &name);
    EXPECT_TRUE(thread->Start());
    EXPECT_TRUE(thread->Start());
    ASSERT_TRUE(WaitFor([&] { return !thread->IsRunning(); }));
    EXPECT_EQ(worker->runs.load(), 1);
    EXPECT_EQ(worker->names, (std::set<std::string> { "Bounce" }));
    EXPECT_EQ(N::PropertyType::FindType(UString("Thread")), N::GetThreadType());
}

TEST(Thread, JoinWaitsForTheBodyAndTheLowPriorityApplies)
{
    N::Ref<Worker> worker(new Worker);
    N::Ref<N::Thread> thread(new N::Thread(worker.get(), &Worker::Niceness, 25));
    thread->Join(); // not started: returns at once
    thread->Start();
    thread->Join();
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(worker->nice.load(), 10);
}

// A pool dropped right after its jobs are done: the workers must be gone before the pool's
// own members are, or a worker still ending touches freed memory.
TEST(ThreadPool, DroppedAtOnceAfterItsJobsEndsEveryWorker)
{
    N::Ref<Worker> worker(new Worker);
    for (int round = 0; round < 50; ++round) {
        std::vector<N::Ref<N::Thread>> threads;
        {
            N::Ref<N::ThreadPool> pool(new N::ThreadPool(4));
            for (uint64_t i = 0; i < 4; ++i)
                pool->Queue(worker.get(), &Worker::Job, 1);
            pool->Wait();
            for (size_t i = 0; i < pool->GetWorkerCount(); ++i)
                threads.push_back(N::Ref<N::Thread>::Share(pool->GetWorker(i)));
        }
        for (auto& thread : threads)
            EXPECT_FALSE(thread->IsRunning());
    }
    EXPECT_EQ(worker->sum.load(), 200u);
}

TEST(ThreadPool, AtMostTheMaximumOfWorkers)
{
    N::Ref<Worker> worker(new Worker);
    {
        N::Ref<N::ThreadPool> pool(new N::ThreadPool(4));
        for (uint64_t i = 1; i <= 8; ++i)
            pool->Queue(worker.get(), &Worker::Job, i);
        EXPECT_TRUE(pool->Wait());
        EXPECT_EQ(worker->sum.load(), 36u);
        EXPECT_LE(pool->GetWorkerCount(), 4u);
        for (size_t i = 0; i < pool->GetWorkerCount(); ++i)
            EXPECT_STREQ(Property::ToString(pool->GetWorker(i)->GetValue(N::Names::Name())).c_str(),
                UString::Format("MixThread %d", int(i) + 1).c_str());
        for (const std::string& name : worker->names)
            EXPECT_EQ(name.rfind("MixThread ", 0), 0u) << name;

        // An idle worker is woken instead of another being made.
        size_t workers = pool->GetWorkerCount();
        pool->Queue(worker.get(), &Worker::Job, 100);
        pool->Wait();
        EXPECT_EQ(pool->GetWorkerCount(), workers);
        EXPECT_EQ(worker->sum.load(), 136u);
    }
    EXPECT_EQ(N::PropertyType::FindType(UString("ThreadPool")), N::GetThreadPoolType());
}
