#include "TaskManager.h"

#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Tasks/Threads.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <semaphore>

#include <sys/stat.h>

namespace {

const size_t kMaxBlock = 4194304;
const int kMaxEmptyReads = 100;
const int kShortWrite = 999;

std::mutex g_instanceMutex;
TaskManager* g_instance = nullptr;

} // namespace

TaskManagerHooks& GetTaskManagerHooks()
{
    static TaskManagerHooks hooks;
    return hooks;
}

void ShowTaskProgress(const wxString& text, double progress)
{
    if (auto show = GetTaskManagerHooks().SetProgress)
        show(text, progress);
}

struct TaskManager::State {
    std::atomic<bool> stop { false };
    std::atomic<bool> insertAtFront { false };
    std::atomic<bool> workerRunning { false };
    wxMutex gate;
    mutable wxMutex listMutex;
    // A standard semaphore rather than wx's: the worker may still wait on it while the process
    // exits, and wx's semaphore logs trace output from the waiting thread after wx's logging
    // statics are gone.
    std::counting_semaphore<> wake { 0 };
    List tasks;
    UString statusText;

    // Only reached when no worker holds the state any more; tasks left over had no worker.
    ~State()
    {
        for (Task* task : tasks)
            delete task;
    }
};

// ---- Tasks ----

TaskManager::CopyTask::CopyTask(const UString& sourcePath, const UString& destinationPath, Callback callback,
    void* userData)
    : m_sourcePath(sourcePath)
    , m_callback(callback)
    , m_userData(userData)
{
    m_text = wxString::Format(_("Copying: %s"), wxFileName(sourcePath.ToWxString()).GetName());
    m_source = fopen(sourcePath.c_str(), "rbe");
    if (!m_source)
        return;
    // Opening the destination empties it: never when it is the source itself.
    struct stat source, destination;
    if (fstat(fileno(m_source), &source) == 0 && stat(destinationPath.c_str(), &destination) == 0
        && source.st_dev == destination.st_dev && source.st_ino == destination.st_ino)
        return;
    m_destination = fopen(destinationPath.c_str(), "wb+e");
    if (fseeko(m_source, 0, SEEK_END) == 0) {
        m_total = ftello(m_source);
        fseeko(m_source, 0, SEEK_SET);
    }
    if (m_total < 0)
        m_total = 0;
}

TaskManager::CopyTask::~CopyTask()
{
    free(m_buffer);
    CloseFiles();
}

bool TaskManager::CopyTask::CloseFiles()
{
    bool ok = true;
    if (m_source)
        fclose(m_source);
    if (m_destination)
        ok = fclose(m_destination) == 0; // the last buffered bytes are written here
    m_source = m_destination = nullptr;
    return ok;
}

double TaskManager::CopyTask::Do()
{
    if (!m_started) {
        m_started = true;
        if (!IsOpen()) {
            wxLogError("Failed to copy file \"%s\"", m_sourcePath.ToWxString());
            CloseFiles();
            if (m_callback)
                m_callback(m_userData, true);
            m_progress = -1;
            return -1;
        }
        m_blockSize = size_t(std::min<int64_t>(m_total, kMaxBlock));
        m_buffer = static_cast<char*>(malloc(std::max<size_t>(m_blockSize, 1)));
        if (!m_buffer)
            m_failures = kShortWrite;
    }

    // Never more than the length measured at the start, so a source that grows meanwhile is
    // copied as it was.
    size_t wanted = m_buffer ? size_t(std::min<int64_t>(int64_t(m_blockSize), m_total - m_copied)) : 0;
    size_t got = 0;
    if (wanted > 0) {
        clearerr(m_source); // read again after an earlier end of file
        got = fread(m_buffer, 1, wanted, m_source);
    }
    if (got > 0) {
        if (fwrite(m_buffer, 1, got, m_destination) != got)
            m_failures = kShortWrite;
        m_copied += int64_t(got);
    } else if (m_failures <= kMaxEmptyReads) {
        ++m_failures;
        m_text = _("Waiting for data...");
        wxMilliSleep(200);
    }

    if (m_copied != m_total && m_failures <= kMaxEmptyReads) {
        m_progress = double(m_copied) / double(m_total);
        return m_progress;
    }

    free(m_buffer);
    m_buffer = nullptr;
    const bool written = CloseFiles() && m_failures < kShortWrite;
    const bool failed = !written || m_failures > kMaxEmptyReads;
    if (m_callback)
        m_callback(m_userData, failed);
    m_progress = 1;
    if (!failed)
        return 1;
    // The message names the source: the destination is a temporary name the user never sees.
    wxLogError(written ? _("Failed to copy file \"%s\": no data arrived from it.")
                       : _("Failed to copy file \"%s\": the copy could not be written."),
        m_sourcePath.ToWxString());
    m_text = _("Failed to copy file!");
    m_progress = -1;
    return -1;
}

TaskManager::CallbackTask::CallbackTask(const wxString& text, Function function, void* argument)
    : m_function(function)
    , m_argument(argument)
{
    m_text = text;
}

double TaskManager::CallbackTask::Do()
{
    m_progress = m_function ? m_function(m_argument) : -1;
    return m_progress;
}

// ---- Manager ----

TaskManager::TaskManager()
    : m_state(std::make_shared<State>())
{
}

TaskManager* TaskManager::Get()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = new TaskManager;
    return g_instance;
}

void TaskManager::Shutdown()
{
    TaskManager* manager;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        manager = g_instance;
    }
    // Running tasks may still ask for the manager while it waits for the worker.
    delete manager;
}

TaskManager::~TaskManager()
{
    m_state->stop = true;
    m_state->wake.release();
    for (int i = 0; i < 1000 && m_state->workerRunning.load(); ++i)
        wxMilliSleep(50);
    // A worker still busy after that keeps its own share of the state and ends by itself once its
    // tasks are done; nothing it uses is freed here.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance == this)
        g_instance = nullptr;
}

TaskManager::Task* TaskManager::AddTask(Task* task)
{
    if (!task)
        return nullptr;
    State& state = *m_state;
    {
        wxMutexLocker lock(state.listMutex);
        if (state.insertAtFront.exchange(false))
            state.tasks.push_front(task);
        else
            state.tasks.push_back(task);
        if (!state.workerRunning.load()) {
            state.workerRunning = true;
            // The worker keeps its own share of the state.
            if (!StartDetachedThread([shared = m_state] { RunWorker(shared); }, 25)) {
                state.workerRunning = false;
                wxLogError("Could not start the background task worker");
            }
        }
    }
    state.wake.release();
    return task;
}

TaskManager::Task* TaskManager::InsertTask(Task* task)
{
    if (task) {
        wxMutexLocker lock(m_state->listMutex);
        m_state->tasks.push_front(task);
    }
    return task;
}

TaskManager::CopyTask* TaskManager::AddCopyTask(const UString& sourcePath, const UString& destinationPath,
    CopyTask::Callback callback, void* userData)
{
    CopyTask* task = new CopyTask(sourcePath, destinationPath, callback, userData);
    if (!task->IsOpen()) {
        delete task;
        return nullptr;
    }
    AddTask(task);
    return task;
}

TaskManager::Task* TaskManager::AddCallbackTask(const wxString& text, CallbackTask::Function function,
    void* argument)
{
    return AddTask(new CallbackTask(text, function, argument));
}

void TaskManager::SetInsertAtFront(bool atFront)
{
    m_state->insertAtFront = atFront;
}

bool TaskManager::IsEmpty() const
{
    wxMutexLocker lock(m_state->listMutex);
    return m_state->tasks.empty();
}

void TaskManager::SetStatusText(const UString& text)
{
    {
        wxMutexLocker lock(m_state->listMutex);
        m_state->statusText = text;
    }
    ShowTaskProgress(text.ToWxString(), -1);
}

wxMutex& TaskManager::GetGate()
{
    return m_state->gate;
}

void TaskManager::RunWorker(const std::shared_ptr<State>& shared)
{
    State& state = *shared;
    SetDenormalsToZero();
    const Task* reported = nullptr;
    for (;;) {
        state.gate.Lock();
        state.gate.Unlock();

        state.listMutex.Lock();
        while (state.tasks.empty()) {
            state.listMutex.Unlock();
            state.wake.acquire();
            if (state.stop) {
                state.workerRunning = false;
                return;
            }
            state.listMutex.Lock();
        }
        // Only the worker removes nodes, so this one stays valid while others are queued.
        const List::iterator node = state.tasks.begin();
        Task* task = *node;
        state.listMutex.Unlock();

        if (task != reported) {
            ShowTaskProgress(task->GetText(), task->GetProgress());
            reported = task;
        }
        double progress = task->IsCancelled() ? -1 : task->Do();

        wxString text;
        {
            wxMutexLocker lock(state.listMutex);
            text = state.statusText.IsEmpty() ? task->GetText() : state.statusText.ToWxString();
            state.statusText.Clear();
        }
        ShowTaskProgress(text, std::fabs(progress));

        if (progress > -1 && progress < 1)
            continue;
        // Deleted before its node goes, so the list stays non-empty until the task is gone. The
        // node itself is erased, not every node holding that address: a task queued meanwhile may
        // have been given the freed memory.
        delete task;
        {
            wxMutexLocker lock(state.listMutex);
            state.tasks.erase(node);
        }
        reported = nullptr; // a new task may get the same address
        if (progress != -1)
            wxMilliSleep(400);
    }
}
