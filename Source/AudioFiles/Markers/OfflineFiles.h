// OfflineFiles: the pool files whose data could not be opened (a missing file, a volume that is
// not mounted, a file still on its way from the cloud), and one background worker that keeps
// trying them. A file that opens again is made usable, its waveform peaks are dropped so that
// they are computed again, it leaves the list, and TakeChanged tells the views to redraw.
//
// Process-wide functions over process-wide state. The waveform cache's worker adds files, the
// UI thread starts the worker, takes the changed flag and clears the list, and the last release
// of a file may take it off the list from any thread; one mutex guards the list, never held
// while the worker opens a file or calls out.
#pragma once

#include <cstddef>

class AudioFile;

// What the worker needs of the waveform cache; filled once at start-up, by tests with fakes.
struct OfflineFilesHooks {
    // Drops the file's pending requests and peaks and tells the cache's listeners
    // (WaveCache::RemoveFile); called on the worker thread with wait false.
    void (*RemoveWaveCacheFile)(AudioFile* file, bool wait) = nullptr;
};
OfflineFilesHooks& GetOfflineFilesHooks();

class OfflineFiles {
public:
    OfflineFiles() = delete;

    // Puts a file on the list (one reference) unless it is there already.
    static void Add(AudioFile* file);
    // Takes a file off the list; with release, the list's reference is released.
    static void Remove(AudioFile* file, bool release);
    // Releases every file and empties the list; a running worker ends.
    static void Clear();
    // False when the list is empty. Otherwise starts the worker, or wakes a running one so that
    // it tries again at once, and returns true.
    static bool Start();
    // Whether a file came back since the last call; clears the flag.
    static bool TakeChanged();

    static size_t GetCount();
    static bool IsRunning();


private:
    // The worker's loop.
    static void Run();
};
