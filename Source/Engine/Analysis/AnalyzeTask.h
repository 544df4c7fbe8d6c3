// Loudness analysis in the background: a task measures the integrated loudness of a file or a
// region (through its track's effects) with the loudness meter and reports it, corrected for
// dynamics, to the one Analyzer::Listener (the track view, which levels regions toward the
// loudness target). The same task renders a track through its voice profiler when the profiler
// learns the track's voice or applies a profile.
//
// Threads: requests, task construction (which builds every copy the task renders: the temporary
// track, the region copy and the chain copy), the listener registration and ReleaseCached run on
// the UI thread; Do runs on the task manager's worker and only reads those copies. What a task
// hands back to session objects (references, the "LUFS" and "Dyn" values of a target element,
// the transport's stop-after-record flag) goes to the UI thread through the Dispatcher.
#pragma once

#include "Foundation/Tasks/TaskManager.h"
#include "Foundation/Text/UString.h"

#include <atomic>
#include <cstdint>
#include <memory>

class AudioFile;
class AudioSource;
class Object;
class Plugin;
class QuillstoneLU;
class Region;
class Track;
namespace N {
class Element;
}

class Analyzer {
public:
    // The one receiver of analysis results. Its constructor registers it (a later one replaces
    // it); a listener that goes away unregisters itself.
    class Listener {
    public:
        Listener();
        // The loudness of a file or region is known; the loudness is already corrected for
        // dynamics. Called on the worker after an analysis, on the caller's thread when
        // LevelRegion already knows the value.
        virtual void OnLoudness(Object* object, int64_t context, float loudness, float dynamics) = 0;
        // A profiling task has rendered its whole span (worker thread).
        virtual void OnAnalyzeStatus(Track* track, Plugin* profiler, int mode) = 0;
        // Ends the workers' calls to this listener: once it returns, no call is running in it
        // or will start. A listener whose calls use its own members calls it first in its
        // destructor (this base's destructor calls it too, but after those members are gone).
        void StopAnalysisCalls();

    protected:
        ~Listener();
    };

    // The registered listener, or null.
    static Listener* GetListener();
    // A worker's calls to the registered listener, which stays registered until they return.
    static void ReportLoudness(Object* object, int64_t context, float loudness, float dynamics);
    static void ReportStatus(Track* track, Plugin* profiler, int mode);
    // The abort flag: set by the track view's undo, cleared by every new analysis request. A
    // task that sees it set fails at its next step.
    static std::atomic<bool>& Aborted();
};

class AnalyzeTask : public TaskManager::Task {
public:
    // Profiling modes.
    enum : int32_t { kLearn = 1, kApply = 2 };

    // File analysis "Analyzing: %s" (the name shown): opens a file without a sample rate yet and
    // drops the cached analysis track.
    AnalyzeTask(const UString& name, AudioFile* file);
    // Analysis of a part of a region (start and length in ms from the region's start; length 0
    // runs to its end), rendered through a copy of its track's chain; with a target element the
    // results go to its "LUFS" and "Dyn" instead, measured without effects, gain or envelope.
    AnalyzeTask(Region* region, int start, int length, N::Element* target);
    // Renders a track through its voice profiler ("Profiling: %s"), about five minutes of its
    // material; sets the transport's stop-after-record flag while the task exists.
    AnalyzeTask(Track* track, Plugin* profiler, int mode);
    ~AnalyzeTask() override;
    AnalyzeTask(const AnalyzeTask&) = delete;
    AnalyzeTask& operator=(const AnalyzeTask&) = delete;

    // One step of at most 20 blocks of 1024 frames; the progress, 1.0 when done, -1 on failure.
    double Do() override;
    // The abort flag.
    bool IsCancelled() override;

    // Queues the analysis of a whole region.
    static void StartProfile(Region* region);
    // A new region analysis task, not yet queued, whose results go to the target element.
    static AnalyzeTask* CreateForRegion(Region* region, int start, int length, N::Element* target);
    // Queues learning (parameter 8192 = 1) or applying profile index (8192 = 2, 8193 = index) on
    // the track's voice profiler; false, with nothing queued, when the track has no regions or
    // no profiler can be found or added.
    static bool LearnProfile(Track* track);
    static bool ApplyProfile(Track* track, int index);
    // The track's voice profiler ('qsft'), instantiated and switched on; one is added in the
    // lowest free slot when there is none. Null when no slot below the slot count is free or no
    // profiler can be made. UI thread.
    static Plugin* FindVoiceProfiler(Track* track);
    // Drops the cached analysis track when forced or unused for more than 20 s; true when it
    // dropped it. UI thread.
    static bool ReleaseCached(bool force);

    // The frames the task reads on its reader's timeline.
    int64_t GetStart() const { return m_start; }
    int64_t GetLength() const { return m_length; }
    // The track that is rendered (null for a file task).
    Track* GetTrack() const { return m_track; }

private:
    // Builds the temporary track with the region copy (and the chain copy); UI thread.
    void BuildRegionTrack(N::Element* target);
    // True when every copy of the chain that is not bypassed can process.
    bool IsChainReady() const;
    double Finish();

    AudioSource* m_reader = nullptr;
    Object* m_object = nullptr; // counted
    Region* m_regionCopy = nullptr; // owned by the temporary track
    AudioFile* m_file = nullptr; // counted (file tasks)
    Track* m_track = nullptr; // counted
    N::Element* m_target = nullptr; // counted
    int64_t m_position = 0;
    int64_t m_start = 0;
    int64_t m_length = 0;
    std::unique_ptr<double[]> m_buffer;
    Plugin* m_profiler = nullptr; // counted
    std::unique_ptr<QuillstoneLU> m_meter;
    int32_t m_mode = 0;
    int32_t m_retries = 0;
    double m_clipGain = 0;
    bool m_setUp = false;
    bool m_started = false;
};

// Levels a file: reports its known loudness (the file's field, else its "Loudness" metadata) to
// the listener at once, or queues its analysis ("Analyzing: %s" with the name) when it was not
// measured yet. False without a file or without a value.
bool LevelRegion(const UString& name, AudioFile* file, int64_t context);
