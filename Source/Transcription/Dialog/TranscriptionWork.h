// What the transcription dialog leaves to worker threads, headless so that tests and benchmarks
// run it directly: the speech analysis that turns the level curves of the tracks' regions into
// jobs (a span of one audio file each), the preparation of jobs or a whole file as the 16 kHz
// mono 16-bit WAV the service reads, and the check of the service's packages on this machine.
//
// Every object here is made and destroyed on the UI thread; only Run runs on a worker. Jobs are
// plain values (workers make no N:: objects); the analysis tracks are N:: objects only because
// the peak cache names the asker of a request by one.
#pragma once

#include "AudioFiles/PeakCache/WaveCache.h"
#include "ObjectModel/Elements/Object.h"
#include "ObjectModel/Values/Property.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

class AudioFile;

namespace TranscriptionWork {

// One span of an audio file to transcribe. Times are milliseconds: start in the file, length,
// and where the job begins in the prepared audio (set by the preparation).
struct Job {
    AudioFile* file = nullptr; // a pool file; the dialog's regions keep it alive
    int32_t start = 0;
    int32_t length = 0;
    int32_t position = 0;
};
using JobList = std::vector<Job>;
using Jobs = std::shared_ptr<JobList>;

// Prepared audio holds at most this much of jobs of one file, unless speakers are told apart.
constexpr int32_t kMaxPreparedJobs = 300000;
// Silence between two jobs of one prepared audio, in source frames.
constexpr int64_t kJobGapFrames = 12288;
constexpr int64_t kPrepareBlockFrames = 4096;

// One region as the analysis reads it (copied on the UI thread).
struct AnalysisRegion {
    int track = 0;
    AudioFile* file = nullptr;
    int32_t start = 0;
    int32_t length = 0;
    int32_t offset = 0; // into the file
    double gain = 0; // clip gain, dB
    int64_t End() const { return int64_t(start) + length; }
};

// The analysis of one track: its regions in start order and the speech envelope it follows.
class AnalyzeTrack : public Object {
public:
    explicit AnalyzeTrack(int track);
    ~AnalyzeTrack() override;

    // Makes the region under (or after) the time current; unless regionOnly, asks the peak
    // cache for its levels from the time on (at most 240000 ms), waiting up to 10 × 2000 ms.
    // False when no region is left or the peaks did not come.
    bool LoadPeaks(int time, bool regionOnly);
    // Follows the envelope to the millisecond; false when the track has nothing there.
    bool Advance(int time);
    // The peak cache delivered this track's request (any thread).
    void Wake() { m_wake.release(); }
    // Wakes the track when the cookie of a peak notification is one.
    static void WakeIfTrack(N::Element* cookie);

    int trackId;
    std::vector<AnalysisRegion> regions;
    const AnalysisRegion* current = nullptr;
    int32_t regionStart = 0;
    int32_t regionEnd = 0;
    int32_t segmentStart = -1;
    int32_t segmentEnd = -1;
    bool active = false;
    float envelope = -90;
    float speechLevel = -40;
    // Waits for peaks that never come are not repeated before this time (the region's end).
    int64_t givenUpUntil = INT64_MIN;

private:
    void DropPeaks();

    WaveCache::PeakBuffer* m_peaks = nullptr;
    int32_t m_peaksStart = 0;
    uint64_t m_points = 0;
    std::counting_semaphore<> m_wake { 0 };
};

N::PropertyType* GetAnalyzeTrackType(); // "AnalyzeTrack", base "Object"

// Finds the speech of each track, millisecond by millisecond.
class SpeechAnalysis {
public:
    // The regions that have a file; with a time selection in selection mode the span is the
    // selection, else from the first region's start to the last region's end.
    SpeechAnalysis(const std::vector<AnalysisRegion>& regions, int selectionStart, int selectionEnd,
        bool selectionMode);
    ~SpeechAnalysis();

    // Runs while busy stays set, writing the progress in thousandths (any thread).
    void Run(const std::atomic<bool>& busy, std::atomic<int>& progress);

    int GetTrackCount() const { return int(m_tracks.size()); }
    const JobList& GetJobs() const { return m_jobs; }
    int64_t GetTotal() const;

private:
    void Step(int t);
    void Close(AnalyzeTrack* track, int t);

    std::vector<N::Ref<AnalyzeTrack>> m_tracks;
    int32_t m_spanStart = 0;
    int32_t m_spanEnd = 0;
    AnalyzeTrack* m_speaker = nullptr;
    JobList m_jobs;
};

// Renders jobs of one file (or a whole file) as "AudioFile%d.wav" for the service: 16000 Hz
// mono 16-bit, the jobs 12288 source frames apart, their positions written back.
class AudioPreparation {
public:
    // Jobs first .. first + count - 1 of the list, all of the first job's file.
    AudioPreparation(const Jobs& jobs, size_t first, size_t count, const UString& output);
    // A whole file.
    AudioPreparation(AudioFile* file, const UString& output);
    ~AudioPreparation();

    // Writes the output while run stays set; false when the output could not be made. The
    // progress goes from 0.01 to 1.0 (any thread).
    bool Run(const std::atomic<bool>& run);

    float GetProgress() const { return m_progress.load(std::memory_order_acquire); }
    // The prepared duration: the jobs' lengths, or the file's length (ms).
    int32_t GetTotal() const { return m_total; }
    size_t GetFirst() const { return m_first; }
    size_t GetCount() const { return m_count; }
    const UString& GetOutput() const { return m_output; }

private:
    void Open(AudioFile* file, const UString& output);

    Jobs m_jobs;
    size_t m_first = 0;
    size_t m_count = 1;
    AudioFile* m_source = nullptr; // counted
    AudioFile* m_target = nullptr; // counted, made on the UI thread
    int32_t m_total = 0;
    int m_rate = 0;
    UString m_output;
    std::atomic<float> m_progress { 0.01f };
};

// The prepared audio of the job or file at the index: "AudioFile%d.wav" in the private
// temporary folder.
UString PreparedAudioPath(int index);

// One package the service needs and where this machine has it.
struct InstallItem {
    wxString description; // shown: "Transcription Service", or the language's name
    std::string path; // the executable, or the language folder
    bool executable = false;
    wxString package; // what provides it: the Debian package, or empty when none does
};

// The service executable counts as installed when it is a regular executable file that neither
// group nor others may write; a language when its folder (or its link's target) exists.
bool IsServiceInstalled(const std::string& path);
bool IsLanguageInstalled(const std::string& path);

// The Debian package of the recogniser's model for a language code ("en": pocketsphinx-en-us);
// empty for the languages no package provides.
wxString LanguagePackage(const wxString& code);

} // namespace TranscriptionWork
