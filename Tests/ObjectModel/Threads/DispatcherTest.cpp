#include "ObjectModel/Threads/Dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using N::Element;
using N::Property;

namespace {

int g_wakeUps = 0;

// Records the order in which its calls arrive.
class Recorder : public Element {
public:
    Recorder() : Element(N::GetElementType()) { }
    void Record(const Property* argument) { calls.push_back(Property::ToInt(argument)); }
    void QueueAnother(const Property*)
    {
        calls.push_back(-1);
        Property next(99);
        Dispatcher::Get()->BeginInvoke(7, this, &Recorder::Record, &next);
    }
    void OnNotify(Element*, Property* argument) { calls.push_back(Property::ToInt(argument)); }
    std::vector<int> calls;
};

class DispatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_wakeUps = 0;
        Dispatcher::SetWakeUp([] { ++g_wakeUps; });
    }
    void TearDown() override { Dispatcher::Destroy(); }
};

void Queue(Recorder* recorder, int priority, int value)
{
    Property argument(value);
    Dispatcher::Get()->BeginInvoke(priority, recorder, &Recorder::Record, &argument);
}

} // namespace

TEST_F(DispatcherTest, RunsByPriority)
{
    N::Ref<Recorder> recorder(new Recorder);
    Queue(recorder.get(), 2, 1);
    Queue(recorder.get(), 7, 2);
    Queue(recorder.get(), 7, 3);
    Queue(recorder.get(), 1, 4); // below 2: never run by the two passes
    Dispatcher::Get()->ProcessHighPriority();
    EXPECT_EQ(recorder->calls, (std::vector<int> { 2, 3 }));
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(recorder->calls, (std::vector<int> { 2, 3, 1 }));
    EXPECT_EQ(Dispatcher::Get()->GetQueuedCount(), 1u);
}

TEST_F(DispatcherTest, OneWakeUpPerBurst)
{
    N::Ref<Recorder> recorder(new Recorder);
    for (int i = 0; i < 100; ++i)
        Queue(recorder.get(), 2, i);
    EXPECT_EQ(g_wakeUps, 1);
    Dispatcher::Get()->ProcessHighPriority(); // leaves the flag alone
    Queue(recorder.get(), 2, 100);
    EXPECT_EQ(g_wakeUps, 1);
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(recorder->calls.size(), 101u);
    Queue(recorder.get(), 2, 0);
    EXPECT_EQ(g_wakeUps, 2);
}

TEST_F(DispatcherTest, KeepsTheTargetAliveUntilTheCall)
{
    auto* recorder = new Recorder;
    Queue(recorder, 2, 5);
    recorder->AddRef();
    recorder->Release(); // the caller's extra reference
    EXPECT_EQ(recorder->GetCount(), 2u);
    recorder->Release(); // the caller's last reference: the queue still holds one
    EXPECT_EQ(recorder->GetCount(), 1u);
    EXPECT_EQ(recorder->calls.size(), 0u);
    N::Ref<Recorder> watch = N::Ref<Recorder>::Share(recorder);
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(watch->calls, (std::vector<int> { 5 }));
    EXPECT_EQ(watch->GetCount(), 1u);
}

TEST_F(DispatcherTest, WorkQueuedByTheLastOperationWaitsForTheNextPass)
{
    N::Ref<Recorder> recorder(new Recorder);
    Dispatcher::Get()->BeginInvoke(7, recorder.get(), &Recorder::QueueAnother, nullptr);
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(recorder->calls, (std::vector<int> { -1 }));
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(recorder->calls, (std::vector<int> { -1, 99 }));

    // Not the last node: the same pass reaches the new operation.
    Dispatcher::Get()->BeginInvoke(7, recorder.get(), &Recorder::QueueAnother, nullptr);
    Queue(recorder.get(), 7, 1);
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(recorder->calls, (std::vector<int> { -1, 99, -1, 1, 99 }));
}

TEST_F(DispatcherTest, NotifiesDelegates)
{
    N::Ref<Recorder> recorder(new Recorder);
    N::EventHandler event;
    event.Add(N::EventHandler(recorder.get(), &Recorder::OnNotify));
    Property argument(42);
    Dispatcher::Get()->Notify(event, recorder.get(), &argument);
    Dispatcher::Get()->ProcessHighPriority(); // notifications are priority 2
    EXPECT_TRUE(recorder->calls.empty());
    Dispatcher::Get()->ProcessPending();
    EXPECT_EQ(recorder->calls, (std::vector<int> { 42 }));
}

TEST_F(DispatcherTest, ProducersOnManyThreadsLoseNothing)
{
    N::Ref<Recorder> recorder(new Recorder);
    constexpr int kThreads = 8, kEach = 500;
    std::atomic<int> finished { 0 };
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&recorder, &finished, t] {
            for (int i = 0; i < kEach; ++i)
                Queue(recorder.get(), 2 + (i % 2) * 5, t * kEach + i);
            ++finished;
        });
    // The UI thread runs passes while the producers queue.
    while (finished.load() < kThreads) {
        Dispatcher::Get()->ProcessPending();
        std::this_thread::yield();
    }
    for (auto& p : producers)
        p.join();
    Dispatcher::Get()->ProcessPending();
    ASSERT_EQ(recorder->calls.size(), size_t(kThreads * kEach));
    std::vector<int> sorted = recorder->calls;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kThreads * kEach; ++i)
        ASSERT_EQ(sorted[i], i);
}
