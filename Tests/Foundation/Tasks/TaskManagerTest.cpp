/*
 * Runs tasks on TaskManager's worker thread and checks their order, pauses, progress reports,
 * deletion and shutdown. ScriptTask plays back a list of step results, and ReusedTask puts a new
 * task into the memory of a deleted one. Reports arrive through the SetProgress hook in g_shown,
 * which a mutex guards, and a test usually calls WaitUntilEmpty before it looks at the outcome.
 * AddTask hands the task over: the manager deletes it, so a test must not touch it afterwards.
 */
#include "Foundation/Tasks/TaskManager.h"

#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Shown {
    wxString text;
    double progress;
};

std::mutex g_shownMutex;
std::vector<Shown> g_shown;

void RecordProgress(const wxString& text, double progress)
{
    std::lock_guard<std::mutex> lock(g_shownMutex);
    g_shown.push_back({ text, progress });
}

std::vector<Shown> ShownSoFar()
{
    std::lock_guard<std::mutex> lock(g_shownMutex);
    return g_shown;
}

// A task whose steps run a function; it returns the progress of each step in turn.
class ScriptTask : public TaskManager::Task {
public:
    // results needs at least one value. A step value from 0 to below 1 asks for another step, 1
    // finishes the task and a negative one fails it.
    ScriptTask(const wxString& text, std::vector<double> results, std::function<void(int)> onStep = nullptr,
        bool* deleted = nullptr)
        : m_results(std::move(results))
        , m_onStep(std::move(onStep))
        , m_deleted(deleted)
    {
        m_text = text;
    }
    ~ScriptTask() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    double Do() override
    {
        int step = m_step++;
        if (m_onStep)
            m_onStep(step);
        // Past the end of the list the last value repeats. It is stored in m_progress too, because
        // the manager shows that when it switches back to a task.
        m_progress = m_results[std::min<size_t>(step, m_results.size() - 1)];
        return m_progress;
    }
    bool IsCancelled() override { return m_cancelled; }
    // A plain bool, so it is set before AddTask lets the worker see the task.
    bool m_cancelled = false;

private:
    std::vector<double> m_results;
    std::function<void(int)> m_onStep;
    bool* m_deleted;
    int m_step = 0;
};

class TaskManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(g_shownMutex);
        g_shown.clear();
        GetTaskManagerHooks().SetProgress = RecordProgress;
    }
    void TearDown() override
    {
        // Shutdown comes first: it steps what is still queued to the end, and those steps may
        // report through the hook.
        TaskManager::Shutdown();
        GetTaskManagerHooks().SetProgress = nullptr;
    }

    // Polls every 5 ms and returns false after the limit, so a stuck worker turns up as a failed
    // assertion.
    static bool WaitUntilEmpty(int seconds = 20)
    {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        while (!TaskManager::Get()->IsEmpty()) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    void Log(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log.push_back(entry);
    }
};

struct CopyResult {
    std::atomic<int> calls { 0 };
    std::atomic<bool> failed { false };
};

void OnCopied(void* user, bool failed)
{
    auto* result = static_cast<CopyResult*>(user);
    // Stored before calls goes up, so a reader that sees the new count also sees the matching
    // result.
    result->failed = failed;
    ++result->calls;
}

} // namespace

TEST_F(TaskManagerTest, FrontInsertionRunsFirstAndTheInterruptedTaskResumes)
{
    TaskManager* manager = TaskManager::Get();
    // stepped tells the test that A is inside its first step; proceed keeps A there until the test
    // holds the gate.
    wxSemaphore stepped, proceed;
    manager->AddTask(new ScriptTask("Task A", { 0.25, 0.5, 1 }, [&](int step) {
        Log("A" + std::to_string(step));
        if (step == 0) {
            stepped.Post();
            proceed.Wait();
        }
    }));
    stepped.Wait();
    {
        // Holding the gate keeps the worker between A's first and second step.
        wxMutexLocker gate(manager->GetGate());
        // The gate can be taken while A waits inside Do, so the worker does not hold it during a
        // step; it needs it before the next one.
        proceed.Post();
        manager->SetInsertAtFront();
        manager->AddTask(new ScriptTask("Task B", { 0.5, 1 }, [&](int step) { Log("B" + std::to_string(step)); }));
        manager->AddTask(new ScriptTask("Task C", { 1 }, [&](int) { Log("C0"); })); // the flag went with B
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(m_logMutex);
        EXPECT_EQ(m_log.size(), 1u);
    }
    ASSERT_TRUE(WaitUntilEmpty());
    // B overtakes A after A0 and runs to its end, then A goes on with step 1 rather than starting
    // over, and C comes last.
    EXPECT_EQ(m_log, (std::vector<std::string> { "A0", "B0", "B1", "A1", "A2", "C0" }));

    // The status window hears each task's text when the worker switches to it.
    std::vector<Shown> shown = ShownSoFar();
    std::vector<std::string> switches;
    for (size_t i = 0; i < shown.size(); ++i)
        if (i == 0 || shown[i].text != shown[i - 1].text)
            switches.push_back(std::string(shown[i].text.utf8_str()));
    EXPECT_EQ(switches, (std::vector<std::string> { "Task A", "Task B", "Task A", "Task C" }));
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[0].progress, 0); // A's stored progress before its first step
    EXPECT_EQ(shown[1].progress, 0.25);
    EXPECT_EQ(shown[2].text, "Task B");
    EXPECT_EQ(shown[2].progress, 0);
    EXPECT_EQ(shown[5].text, "Task A"); // resumes showing its stored progress
    EXPECT_EQ(shown[5].progress, 0.25);
}

TEST_F(TaskManagerTest, FinishedTasksPauseFailedTasksDoNot)
{
    TaskManager* manager = TaskManager::Get();
    Clock::time_point times[4];
    bool deleted[3] = { false, false, false };
    manager->AddTask(new ScriptTask("done", { 1 }, [&](int) { times[0] = Clock::now(); }, &deleted[0]));
    manager->AddTask(new ScriptTask("failed", { -1 }, [&](int) { times[1] = Clock::now(); }, &deleted[1]));
    // Cancelled before it is queued, so its step must not run at all, yet the manager still
    // deletes it.
    auto* cancelled = new ScriptTask("cancelled", { 1 }, [&](int) { ADD_FAILURE() << "stepped"; }, &deleted[2]);
    cancelled->m_cancelled = true;
    manager->AddTask(cancelled);
    manager->AddTask(new ScriptTask("next", { 1 }, [&](int) { times[2] = Clock::now(); }));
    ASSERT_TRUE(WaitUntilEmpty());
    EXPECT_TRUE(deleted[0] && deleted[1] && deleted[2]);
    using std::chrono::milliseconds;
    EXPECT_GE(times[1] - times[0], milliseconds(400)); // a finished task: a pause before the next
    // A failed and a cancelled task (-1 both) are followed at once.
    EXPECT_LT(times[2] - times[1], milliseconds(300));

    // Failure shows the task's own last text, with the progress as a positive value.
    std::vector<Shown> shown = ShownSoFar();
    bool failedShown = false;
    for (const Shown& s : shown)
        failedShown |= s.text == "failed" && s.progress == 1;
    EXPECT_TRUE(failedShown);
}

namespace {

// A task whose memory the allocator gives to the next such task at once. Freeing the first one
// queues the second, which therefore has the address of a task the worker just deleted: as a
// task queued from another thread in that instant may.
class ReusedTask : public TaskManager::Task {
public:
    explicit ReusedTask(std::function<void()> onStep) : m_onStep(std::move(onStep)) { m_text = "reused"; }
    double Do() override
    {
        m_onStep();
        // Failing ends the task after one step and without the pause that follows a finished one.
        return -1;
    }

    static void* operator new(size_t size)
    {
        // The slot serves one task at a time; while it is taken, or for a larger object, the heap
        // steps in.
        if (s_slotFree && size <= sizeof(s_slot)) {
            s_slotFree = false;
            return s_slot;
        }
        return ::operator new(size);
    }
    static void operator delete(void* memory)
    {
        if (memory != s_slot) {
            ::operator delete(memory);
            return;
        }
        // Marked free before the callback runs, so the task it creates gets this same address.
        s_slotFree = true;
        // Emptied before the call, or deleting the second task would queue a third, and so on.
        if (auto queue = std::exchange(s_queueOnFree, nullptr))
            queue();
    }

    alignas(std::max_align_t) static inline unsigned char s_slot[256];
    static inline bool s_slotFree = true;
    static inline std::function<void()> s_queueOnFree;

private:
    std::function<void()> m_onStep;
};

} // namespace

TEST_F(TaskManagerTest, ATaskGivenAFinishedTasksMemoryStillRuns)
{
    TaskManager* manager = TaskManager::Get();
    std::atomic<int> firstSteps { 0 }, secondSteps { 0 };
    // Runs on the worker, inside the delete of the first task. A manager that recognised tasks by
    // address alone could take the second for the one just finished and drop it.
    ReusedTask::s_queueOnFree = [&] {
        TaskManager::Task* second = new ReusedTask([&] { ++secondSteps; });
        EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(ReusedTask::s_slot));
        TaskManager::Get()->AddTask(second);
    };
    manager->AddTask(new ReusedTask([&] { ++firstSteps; }));
    ASSERT_TRUE(WaitUntilEmpty(5));
    EXPECT_EQ(firstSteps, 1);
    EXPECT_EQ(secondSteps, 1);
    // The function refers to locals of this test, so it must not stay in the static if it was
    // never called.
    ReusedTask::s_queueOnFree = nullptr;
}

TEST_F(TaskManagerTest, CallbackTasksRunUntilDone)
{
    int calls = 0;
    // Returns 0.25, 0.5, 0.75 and 1 in turn; the 1 ends the task after four calls.
    TaskManager::Get()->AddCallbackTask(
        "Counting", [](void* arg) { return ++*static_cast<int*>(arg) / 4.0; }, &calls);
    ASSERT_TRUE(WaitUntilEmpty());
    EXPECT_EQ(calls, 4);
}

TEST_F(TaskManagerTest, StatusTextReplacesTheTaskTextOnce)
{
    TaskManager* manager = TaskManager::Get();
    // The status text is reported at once and again with the 0.5 of the step that set it; the
    // following step is back to the task's own text.
    manager->AddTask(new ScriptTask("Own text", { 0.5, 1 }, [&](int step) {
        if (step == 0)
            TaskManager::Get()->SetStatusText("Connecting");
    }));
    ASSERT_TRUE(WaitUntilEmpty());
    std::vector<Shown> shown = ShownSoFar();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, "Own text");
    EXPECT_EQ(shown[1].text, "Connecting");
    EXPECT_EQ(shown[1].progress, -1); // at once, without a bar
    EXPECT_EQ(shown[2].text, "Connecting");
    EXPECT_EQ(shown[2].progress, 0.5);
    EXPECT_EQ(shown[3].text, "Own text");
    EXPECT_EQ(shown[3].progress, 1);
}

TEST_F(TaskManagerTest, CopyTaskCopiesInBlocks)
{
    TempDir dir;
    std::string content(4194304 + 1000, '\0');
    // i * 7 alone repeats every 256 bytes; the second term shifts the pattern by one every 4096,
    // so byte 0 is 0 and byte 4096 is 1.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 4096);
    WriteFile(dir.File("source take.wav"), content);

    CopyResult result;
    auto* task = TaskManager::Get()->AddCopyTask(
        dir.File("source take.wav").c_str(), dir.File("copy.wav").c_str(), OnCopied, &result);
    // Compared with null and nothing more, as the worker may already have deleted the task.
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(WaitUntilEmpty());
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(ReadFile(dir.File("copy.wav")) == content);

    std::vector<Shown> shown = ShownSoFar();
    ASSERT_EQ(shown.size(), 3u); // the switch, then one report per 4 MiB step
    EXPECT_EQ(shown[0].text, "Copying: source take");
    EXPECT_NEAR(shown[1].progress, 4194304.0 / content.size(), 1e-12);
    EXPECT_EQ(shown[2].progress, 1);
}

TEST_F(TaskManagerTest, CopyTaskOfAnEmptyFileWaitsOnceForData)
{
    TempDir dir;
    WriteFile(dir.File("empty.wav"), "");
    CopyResult result;
    auto start = Clock::now();
    ASSERT_NE(TaskManager::Get()->AddCopyTask(dir.File("empty.wav").c_str(), dir.File("copy.wav").c_str(),
                  OnCopied, &result),
        nullptr);
    ASSERT_TRUE(WaitUntilEmpty());
    // The empty source holds the task back for at least 200 ms, then the copy counts as a success.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.failed);
    std::vector<Shown> shown = ShownSoFar();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Waiting for data...");
    EXPECT_EQ(shown[1].progress, 1);
}

TEST_F(TaskManagerTest, CopyTaskRefusals)
{
    TempDir dir;
    TaskManager* manager = TaskManager::Get();
    WriteFile(dir.File("take.wav"), "precious");
    EXPECT_EQ(manager->AddCopyTask(dir.File("missing.wav").c_str(), dir.File("copy.wav").c_str()), nullptr);
    EXPECT_EQ(manager->AddCopyTask(dir.File("take.wav").c_str(), dir.File("no folder/copy.wav").c_str()), nullptr);
    EXPECT_TRUE(manager->IsEmpty());

    // A copy onto the source itself would empty it first.
    EXPECT_EQ(manager->AddCopyTask(dir.File("take.wav").c_str(), dir.File("take.wav").c_str()), nullptr);
    // The same file spelled differently, so comparing the two strings would not catch it.
    EXPECT_EQ(manager->AddCopyTask(dir.File("take.wav").c_str(), (dir.Path() + "/./take.wav").c_str()), nullptr);
    EXPECT_EQ(ReadFile(dir.File("take.wav")), "precious");
    EXPECT_TRUE(manager->IsEmpty());
    EXPECT_TRUE(ShownSoFar().empty());
}

TEST_F(TaskManagerTest, CopyTaskReportsAFailedWrite)
{
    TempDir dir;
    WriteFile(dir.File("take.wav"), std::string(10000, 'x'));
    CopyResult result;
    LogCapture log;
    // On Linux /dev/full opens normally but fails writes as if the disk were full, so the task is
    // accepted and the error appears in a step.
    ASSERT_NE(TaskManager::Get()->AddCopyTask(dir.File("take.wav").c_str(), "/dev/full", OnCopied, &result), nullptr);
    ASSERT_TRUE(WaitUntilEmpty());
    // The worker's message reaches the main thread's log at the next flush, naming the file.
    wxLog::FlushActive();
    EXPECT_EQ(log.Texts(wxLOG_Error),
        std::vector<std::string> { "Failed to copy file \"" + dir.File("take.wav") + "\": the copy could not be written." });
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.failed);
    std::vector<Shown> shown = ShownSoFar();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Failed to copy file!");
}

TEST_F(TaskManagerTest, ShutdownWithNothingQueuedIsQuick)
{
    TaskManager::Get()->AddTask(new ScriptTask("one", { -1 }));
    ASSERT_TRUE(WaitUntilEmpty());
    auto start = Clock::now();
    TaskManager::Shutdown();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(TaskManager::Get()->IsEmpty()); // a new manager afterwards
}

TEST_F(TaskManagerTest, ShutdownStepsQueuedTasksToTheirEnd)
{
    std::atomic<int> steps { 0 };
    TaskManager::Get()->AddTask(new ScriptTask("long", { 0.3, 0.6, -1 }, [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++steps;
    }));
    // Called with about 60 ms of steps still ahead, and returns after the third has run, so the
    // captured counter is not used after the test.
    TaskManager::Shutdown();
    EXPECT_EQ(steps, 3);
}
