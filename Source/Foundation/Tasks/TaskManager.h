// The background task manager: long jobs (copies and conversions into the pool, consolidation,
// analysis, transfers, downloads) run one at a time on one worker thread, in small steps, and
// report their text and progress to the status window.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/string.h>

#include <cstdio>
#include <list>
#include <memory>

class wxMutex;

// Where the running task's text and progress go: the status window installs SetProgress (called
// from the worker thread; a negative progress shows the text without a bar). Null shows nothing.
struct TaskManagerHooks {
    void (*SetProgress)(const wxString& text, double progress) = nullptr;
};
TaskManagerHooks& GetTaskManagerHooks();
// Hands a text and progress to the installed SetProgress; nothing without one. Any thread.
void ShowTaskProgress(const wxString& text, double progress);

class TaskManager {
public:
    // One background job. Do performs the next step and returns the progress: below 1 while
    // running, 1 or more when finished, -1 or less on failure or cancellation. The manager owns
    // a task once it is queued and deletes it after its last step, on the worker thread.
    class Task {
    public:
        virtual ~Task() = default;
        virtual double Do() = 0;
        // Asked before each step; a cancelled task is deleted without another step.
        virtual bool IsCancelled() { return false; }

        const wxString& GetText() const { return m_text; }
        double GetProgress() const { return m_progress; }

    protected:
        wxString m_text;
        double m_progress = 0;
    };

    // Copies a file block by block (at most 4 MiB a step), waiting for a source that is still
    // growing. The callback runs on the worker thread when the copy has ended.
    class CopyTask : public Task {
    public:
        using Callback = void (*)(void* userData, bool failed);
        CopyTask(const UString& sourcePath, const UString& destinationPath, Callback callback, void* userData);
        ~CopyTask() override;
        double Do() override;
        bool IsOpen() const { return m_source && m_destination; }

    private:
        bool CloseFiles(); // false when the last bytes could not be written

        UString m_sourcePath; // named by the failure messages
        FILE* m_source = nullptr;
        FILE* m_destination = nullptr;
        int64_t m_total = 0;
        int64_t m_copied = 0;
        int m_failures = 0;
        char* m_buffer = nullptr;
        size_t m_blockSize = 0;
        bool m_started = false;
        Callback m_callback;
        void* m_userData;
    };

    // Calls a plain function as its step until it reports completion.
    class CallbackTask : public Task {
    public:
        using Function = double (*)(void* argument);
        CallbackTask(const wxString& text, Function function, void* argument);
        double Do() override;

    private:
        Function m_function;
        void* m_argument;
    };

    using List = std::list<Task*>;

    // The one manager, created on first use.
    static TaskManager* Get();
    // Destroys the manager (at application exit); the next Get makes a new one.
    static void Shutdown();

    // Queues a task (first when SetInsertAtFront was called just before) and wakes the worker,
    // starting it on first use. Returns the task.
    Task* AddTask(Task* task);
    // Puts a task first without waking the worker: for a running task that queues a follow-up.
    Task* InsertTask(Task* task);
    // Queues a copy; null (nothing queued) when the source or the destination does not open, or
    // when both name the same file.
    CopyTask* AddCopyTask(const UString& sourcePath, const UString& destinationPath,
        CopyTask::Callback callback = nullptr, void* userData = nullptr);
    Task* AddCallbackTask(const wxString& text, CallbackTask::Function function, void* argument);

    // Makes the next AddTask put its task first; that call clears it again.
    void SetInsertAtFront(bool atFront = true);
    // True when no task is queued or running.
    bool IsEmpty() const;
    // Shows a text for the running task at once (without a bar) and again with its next step.
    void SetStatusText(const UString& text);
    // Whoever holds this mutex holds the worker between two steps.
    wxMutex& GetGate();

    ~TaskManager();

private:
    TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // The state the worker uses; shared with it, so a worker still busy when the manager goes
    // keeps what it needs.
    struct State;
    static void RunWorker(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
