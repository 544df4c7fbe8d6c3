#include "App/Update/UpdateThread.h"

#include "App/Update/AutoUpdateDialog.h"
#include "App/Update/UpdateState.h"
#include "Foundation/Tasks/Threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Below normal: the worker only waits on the network and the disk.
constexpr int kWorkerPriority = 25;

std::mutex s_lock;
std::atomic<int> s_running { 0 };
// Told whenever a worker ends.
std::mutex s_endLock;
std::condition_variable s_ended;

void EndWorker()
{
    {
        std::lock_guard<std::mutex> lock(s_endLock);
        --s_running;
    }
    s_ended.notify_all();
}

// The last worker started; it joins the one before it before it works. Never destroyed: a worker
// nobody joined must not end the process from a static destructor.
std::shared_ptr<std::thread>& Worker()
{
    static auto* worker = new std::shared_ptr<std::thread>;
    return *worker;
}

} // namespace

void UpdateThread::Run(int mode)
{
    switch (mode) {
    case -1:
        UpdateState::Get().checkDue = false;
        AutoUpdateDialog::CheckForUpdate(-1);
        break;
    case 0:
        AutoUpdateDialog::CheckForUpdate(0);
        break;
    case 1:
        AutoUpdateDialog::DownloadUpdate();
        break;
    case 2:
        AutoUpdateDialog::InstallUpdate();
        break;
    default:
        break;
    }
}

bool UpdateThread::Start(int mode)
{
    std::lock_guard<std::mutex> lock(s_lock);
    std::shared_ptr<std::thread> previous = std::move(Worker());
    ++s_running;
    std::thread thread = StartJoinableThread(
        [previous, mode] {
            if (previous && previous->joinable())
                previous->join();
            // The user's job was cancelled while it waited for the one before.
            if (mode < 0 || UpdateState::Get().busy)
                Run(mode);
            EndWorker();
        },
        kWorkerPriority);
    if (!thread.joinable()) {
        EndWorker();
        Worker() = std::move(previous);
        return false;
    }
    Worker() = std::make_shared<std::thread>(std::move(thread));
    return true;
}

bool UpdateThread::Join(bool stop, int timeoutMs)
{
    if (stop) {
        UpdateState& state = UpdateState::Get();
        state.busy = false;
        state.StopRequests(true);
    }
    std::shared_ptr<std::thread> worker;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        worker = std::move(Worker());
    }
    if (worker && worker->joinable()) {
        if (timeoutMs >= 0) {
            std::unique_lock<std::mutex> lock(s_endLock);
            const auto ended = [] { return s_running.load() == 0; };
            if (!s_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended)) {
                // It touches only the module's values, which are never freed; the module stays
                // closing, so it waits on nothing more.
                worker->detach();
                return false;
            }
        }
        worker->join();
    }
    // Stopped and joined: later jobs may talk to the server again.
    if (stop)
        UpdateState::Get().closing = false;
    return true;
}

bool UpdateThread::IsRunning()
{
    return s_running.load() > 0;
}
