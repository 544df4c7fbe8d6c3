#include "App/Update/UpdateThread.h"

#include "App/Update/AutoUpdateDialog.h"
#include "App/Update/UpdateState.h"
#include "Foundation/Tasks/Threads.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Below normal: the worker only waits on the network and the disk.
constexpr int kWorkerPriority = 25;

std::mutex s_lock;
std::atomic<int> s_running { 0 };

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
            Run(mode);
            --s_running;
        },
        kWorkerPriority);
    if (!thread.joinable()) {
        --s_running;
        Worker() = std::move(previous);
        return false;
    }
    Worker() = std::make_shared<std::thread>(std::move(thread));
    return true;
}

void UpdateThread::Join(bool stop)
{
    if (stop)
        UpdateState::Get().busy = false;
    std::shared_ptr<std::thread> worker;
    {
        std::lock_guard<std::mutex> lock(s_lock);
        worker = std::move(Worker());
    }
    if (worker && worker->joinable())
        worker->join();
}

bool UpdateThread::IsRunning()
{
    return s_running.load() > 0;
}
