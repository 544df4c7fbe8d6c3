// Automatic levelling and ducking of a multi-speaker programme over the track view's selected
// regions. A scanning thread follows, millisecond by millisecond on cached waveform peaks, which
// input track speaks and appends events (a change of speaker, music or a pause); a levelling
// thread measures each speaker's stretches, brings them to the station's loudness target with
// region gains and envelope points, and ducks the tracks not speaking by the damping.
//
// Threads: the UI thread builds the wizard and its input tracks (Prepare), owns the undo step,
// the change lists and every change of the session. The levelling thread only works out each
// change and posts it, in order, through the Dispatcher; the UI thread then records the region in
// the undo step and applies the change under the audio engine's lock. The analysis task of a
// speech piece is made on the UI thread too; the levelling thread runs its steps. Events are
// plain records under the wizard's mutex: the threads make no object-model objects.
#pragma once

#include "AudioFiles/PeakCache/WaveCache.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Object.h"
#include "Session/Tracks/Region.h"

#include <wx/cmdproc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore>
#include <vector>

class AudioFile;
class TrackView;
class MixWizard;

// One track that holds selected regions: its regions in time order, the peaks of its current
// region and the levels the scanner follows.
class InputTrack : public Object {
public:
    explicit InputTrack(int trackNumber);
    ~InputTrack() override;

    // Makes the region at or after the position current when the position lies past the current
    // one; unless only checking, asks the peak cache for its peaks from the position (at most
    // 240 s, one point per ms) and waits for them. False when no region is left.
    bool Seek(int position, bool checkOnly);
    // The levels at the position from the peaks; false when the track has no region at or after
    // it or no peaks for it.
    bool Update(int position);
    // Whether a region is music (a bed) rather than speech.
    static bool IsMusic(const Region* region);
    // The gain that brings a music region to the station target.
    static double ComputeGain(const Region* region);

    Region* current = nullptr;
    Region::List regions; // counted
    AudioFile* file = nullptr;
    WaveCache::PeakBuffer* request = nullptr; // owned
    int32_t requestStart = 0;
    int32_t regionEnd = 0;
    bool active = false;
    bool music = false;
    int32_t trackNumber;
    float levelNow = -90.0f;
    float peak = -90.0f;
    float hold = -90.0f;
    float reference = -20.0f;
    double levelOffset = 0;
    double currentGain = 0;
    double targetGain = 0;
    std::counting_semaphore<1 << 20> peaksReady { 0 };

    // Levelling thread: the region the walk is in, and whether a speaking gain was measured.
    Region* levelRegion = nullptr;
    bool hasTarget = false;
    // What the cache answered for the current request.
    uint64_t points = 0;
    const std::atomic<bool>* abort = nullptr;
};

class MixWizard : public N::Element, public WaveCache::Listener {
public:
    // One event of the scan: from its time on the speakers of the mask talk (or music plays),
    // or the speaker paused. "LUFS" and "Dyn" are set when the levelling measured it.
    struct Event {
        int32_t time = 0;
        int32_t speakers = 0;
        bool music = false;
        bool pause = false;
        bool measured = false;
        double lufs = 0;
        double dyn = 0;
    };

    explicit MixWizard(TrackView* view);
    ~MixWizard() override;

    // Prepares (unless input tracks exist) and starts the scanning and levelling threads; false,
    // with the reason in GetMessage, when it could not start. UI thread.
    bool Start();
    void Abort();
    // Moves the ducking to the damping (dB, negative); false when the change is under 0.1 dB.
    // UI thread.
    bool SetDamping(double damping);
    void OnPeaksReady(int32_t start, int32_t length, N::Element* cookie) override;

    // Builds the input tracks from the selection; false with the message when it refuses.
    bool Prepare();

    double GetProgress() const { return m_progress.load(); }
    double GetDamping() const { return m_damping.load(); }
    const UString& GetMessage() const { return m_message; }
    bool IsAborted() const { return m_abort.load(); }
    bool IsScanFinished() const { return m_scanFinished.load(); }
    int32_t GetStart() const { return m_start; }
    int32_t GetEnd() const { return m_end; }
    std::vector<Event> GetEvents() const;
    size_t GetInputTrackCount() const { return m_inputTracks.GetCount(); }
    InputTrack* GetInputTrack(size_t index) const { return static_cast<InputTrack*>(m_inputTracks[index]); }
    // What the levelling changed (UI thread): Fade points and regions.
    N::Collection& GetSpeakerChanges() { return m_speakerChanges; }
    N::Collection& GetSpeechDucking() { return m_speechDucking; }
    N::Collection& GetMusicDucking() { return m_musicDucking; }
    N::Collection& GetChangedRegions() { return m_changedRegions; }

    // The scanner's steps, for a caller that scans without the threads (tests): one millisecond;
    // false at the end.
    bool ScanStep();
    // The whole scan and the whole levelling on the calling threads.
    void Scan();
    void Level();
    // Events of a scan made elsewhere (a test's script), appended in order; the scan then
    // counts as finished.
    void AddScannedEvents(const std::vector<Event>& events);

private:
    class Thread;
    enum class List { kSpeaker, kSpeechDucking, kMusicDucking };

    void SetActive(int32_t mask, bool music);
    void AddEvent(const Event& event);
    void Signal() { m_semaphore.release(); }

    // Levelling helpers (levelling thread): the change posted to the UI thread.
    void PostRegionGain(Region* region, double gain, List list);
    void PostEnvelopePoint(Region* region, int time, int ramp, double gain, List list);
    void PostRepaint(int64_t from, int64_t to);
    // Runs work on the UI thread and waits for it; false when the work was abandoned on abort.
    bool CallOnUi(const std::function<void()>& work);
    // Measures a piece of a region; false when it could not be measured.
    bool Measure(Region* region, int start, int length, double& lufs, double& dyn);
    N::Collection& ListOf(List list);

    TrackView* m_view;
    std::atomic<bool> m_abort { false };
    std::atomic<bool> m_scanFinished { false };
    std::atomic<double> m_progress { 0.0 };
    std::atomic<double> m_damping { -15.0 };
    int32_t m_position = 0;
    int32_t m_start = 0;
    int32_t m_end = 0;
    int32_t m_quietStart = -1;
    int32_t m_segmentStart = 0;
    int32_t m_segmentTrack = -1;
    int32_t m_currentMusicTrack = -1;
    int32_t m_activeMask = 0;
    N::Collection m_inputTracks;
    std::vector<Event> m_events; // under m_mutex
    N::Collection m_speakerChanges;
    N::Collection m_speechDucking;
    N::Collection m_musicDucking;
    N::Collection m_changedRegions;
    std::counting_semaphore<1 << 30> m_semaphore { 0 };
    UString m_message;
    mutable std::mutex m_mutex;
    // The undo step (UI thread), made when the levelling begins.
    wxCommand* m_step = nullptr;
};
