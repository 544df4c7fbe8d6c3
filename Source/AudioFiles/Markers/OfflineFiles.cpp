#include "AudioFiles/Markers/OfflineFiles.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Foundation/Tasks/Threads.h"

#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct State {
    std::mutex mutex;
    std::vector<AudioFile*> files; // one reference each
    std::atomic<bool> quit { false };
    std::atomic<bool> changed { false };
    std::atomic<bool> running { false };
    wxSemaphore wakeUp { 0, 0 };
};

// Made once and never destroyed: the last release of a file may reach the list during exit.
State& GetState()
{
    static State* state = new State();
    return *state;
}

// A regular file at the path that opens for reading. Other kinds of files (folders, pipes) are
// not audio data and are never opened.
bool OpensForReading(const UString& path)
{
    if (path.IsEmpty())
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

constexpr int kPassDelayMs = 500;
constexpr int kWaitMs = 20000;
// The wait is cut into slices so that a watcher told to stop at exit ends soon.
constexpr int kWaitSliceMs = 500;

} // namespace

// The file's own destructor takes a file off the list when its status is not 0.
static const bool s_removeHookInstalled = (
    GetAudioFileHooks().RemoveOfflineFile = [](AudioFile* file) { OfflineFiles::Remove(file, false); }, true);

OfflineFilesHooks& GetOfflineFilesHooks()
{
    static OfflineFilesHooks hooks;
    return hooks;
}

void OfflineFiles::Add(AudioFile* file)
{
    if (!file)
        return;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (std::find(state.files.begin(), state.files.end(), file) != state.files.end())
        return;
    file->AddRef();
    state.files.push_back(file);
}

void OfflineFiles::Remove(AudioFile* file, bool release)
{
    State& state = GetState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        auto it = std::find(state.files.begin(), state.files.end(), file);
        if (!file || it == state.files.end())
            return;
        state.files.erase(it);
    }
    if (release)
        file->Release();
}

void OfflineFiles::Clear()
{
    State& state = GetState();
    std::vector<AudioFile*> files;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        files.swap(state.files);
        state.quit.store(true);
    }
    // Released outside the lock: a last release runs the file's destructor, which comes back
    // to Remove.
    for (AudioFile* file : files)
        file->Release();
    state.wakeUp.Post();
}

namespace {

// At exit the watcher is told to stop and given a moment to end, so that it is not inside a file
// or a hook while the program's statics are torn down.
void StopAtExit()
{
    State& state = GetState();
    state.quit.store(true);
    state.wakeUp.Post();
    for (int i = 0; i < 200 && state.running.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

bool OfflineFiles::Start()
{
    // The hooks the watcher calls are made first, so they outlive the exit handler.
    static const bool s_stopsAtExit = (GetOfflineFilesHooks(), std::atexit(StopAtExit), true);
    (void)s_stopsAtExit;
    State& state = GetState();
    {
        // Under the list's lock, as the watcher's decision to end is: a watcher still running
        // here sees the files and the cleared quit flag and goes on, one that has decided to end
        // has said so, and a new one is started.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.files.empty())
            return false;
        // A watcher told to stop by Clear but not yet ended goes on with the new files.
        state.quit.store(false);
        if (state.running.load()) {
            state.wakeUp.Post();
            return true;
        }
        state.running.store(true);
    }
    if (!StartDetachedThread([] { OfflineFiles::Run(); }, 50))
        state.running.store(false);
    return true;
}

bool OfflineFiles::TakeChanged() { return GetState().changed.exchange(false); }

size_t OfflineFiles::GetCount()
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.files.size();
}

bool OfflineFiles::IsRunning() { return GetState().running.load(); }

void OfflineFiles::Run()
{
    State& state = GetState();
    auto ending = [&] { return state.quit.load(); };
    // The watcher ends when told to or when no file is left; it clears the running flag in the
    // same step, so that a Start after it starts a new watcher.
    auto decideToEnd = [&] {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.quit.load() && !state.files.empty())
            return false;
        state.running.store(false);
        return true;
    };
    while (!decideToEnd()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPassDelayMs));

        for (size_t i = 0;;) {
            AudioFile* file = nullptr;
            UString path;
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                if (i >= state.files.size())
                    break;
                file = state.files[i];
                // A reference of the pass's own keeps the file while it is tried without the lock.
                file->AddRef();
                path = file->GetPath();
            }
            bool back = false;
            if (OpensForReading(path)) {
                std::lock_guard<std::mutex> lock(state.mutex);
                auto it = std::find(state.files.begin(), state.files.end(), file);
                if (it != state.files.end()) {
                    state.files.erase(it);
                    file->SetStatus(0);
                    state.changed.store(true);
                    back = true;
                }
            }
            if (back) {
                if (auto remove = GetOfflineFilesHooks().RemoveWaveCacheFile)
                    remove(file, false);
                file->Release(); // the list's reference
                // The next entry has moved into this place.
            } else {
                ++i;
            }
            file->Release();
        }

        for (int waited = 0; waited < kWaitMs && !ending(); waited += kWaitSliceMs)
            if (state.wakeUp.WaitTimeout(kWaitSliceMs) == wxSEMA_NO_ERROR)
                break;
    }
}
