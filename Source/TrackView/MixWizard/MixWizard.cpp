/*
 * Levels the selected regions so that the track being heard comes to a loudness target while the
 * others are lowered. The selection is grouped by track, then two background threads work at once:
 * one walks the timeline and appends an event at each change of speaker, music or pause, the other
 * takes the events in order, measures speech and derives gains. They share the event list under
 * one mutex, plus abort, finished and progress values. Region changes are queued to the UI thread
 * and gathered in one undo step; the last queued item stores, drops or undoes it, so queue order
 * matters.
 */
#include "TrackView/MixWizard/MixWizard.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/EffectGlobals.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Engine/Analysis/DynamicsCorrection.h"
#include "Foundation/Tasks/Threads.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/State/TrackView.h"

#include <wx/cmdproc.h>
#include <wx/thread.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <thread>

namespace {

// Longest span asked of the peak cache at once. A 600000 ms region is read as 240000, 240000 and
// 120000 when each request comes back full.
constexpr int32_t kLongestRequestMs = 240000;
// With the wait below, a seek blocks for at most 10 x 2 s = 20 s.
constexpr int kPeakWaits = 10;
constexpr auto kPeakWait = std::chrono::milliseconds(2000);
constexpr int32_t kPauseAfterMs = 5001;

const UString& StepName()
{
    static const UString name("Doror Uveziv");
    return name;
}

// The type "InputTrack" (base "Object").
class InputTrackType : public ObjectTypeImpl {
public:
    InputTrackType() : ObjectTypeImpl(UString("InputTrack"), GetObjectType()) { }
};
const N::PropertyType* GetInputTrackType()
{
    // Never deleted, so the pointer stays valid while static objects are destroyed at exit.
    static InputTrackType* type = new InputTrackType;
    return type;
}
// Registered with the object model when the library loads.
[[maybe_unused]] const N::PropertyType* const g_inputTrackType = GetInputTrackType();

// One piece of work for the UI thread, run in queue order.
class UiWork : public DispatcherOperation {
public:
    explicit UiWork(std::function<void()> work) : DispatcherOperation(2), m_work(std::move(work)) { }
    void Invoke() override
    {
        if (m_work)
            m_work();
    }

private:
    std::function<void()> m_work;
};

// On the UI thread the work is done before this returns. From another thread it is only queued and
// the caller goes on, so whatever the work captures must outlive the call.
void RunOnUi(std::function<void()> work)
{
    if (wxThread::IsMain()) {
        work();
        return;
    }
    Dispatcher::Get()->Enqueue(new UiWork(std::move(work)));
}

int ClampTime(int64_t ms) { return int(std::clamp<int64_t>(ms, INT_MIN, INT_MAX)); }

int64_t FadeOutStart(const Region* region) { return region->GetEnd() - region->GetFadeOut(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Input tracks

InputTrack::InputTrack(int trackNumber)
    : Object(UString(), 0, GetInputTrackType())
    , trackNumber(trackNumber)
{
}

// Gives back the references that Prepare() took on the regions, and the last peak request.
InputTrack::~InputTrack()
{
    if (request)
        request->Release();
    for (Region* region : regions)
        region->Release();
}

// Picks the region for a position and fetches its peaks from there on. With checkOnly it stops
// once the region is known. Returns false when no region is left, the file is missing, no peaks
// came or the run was aborted.
bool InputTrack::Seek(int position, bool checkOnly)
{
    // The region is kept until its end is reached, so a seek inside a long region only asks for
    // its next span.
    if (!current || position >= regionEnd) {
        current = nullptr;
        // The first match is the right one only because Prepare() sorted the list by start. A
        // region still ahead matches too, which lets Update() wait through a gap.
        for (Region* region : regions)
            if (region->GetStart() >= position || region->GetEnd() > position) {
                current = region;
                break;
            }
        if (!current)
            return false;
        file = current->GetFile();
        regionEnd = ClampTime(current->GetEnd());
        music = IsMusic(current);
    }
    if (checkOnly)
        return true;
    if (request) {
        request->Release();
        request = nullptr;
    }
    points = 0;
    requestStart = std::max(current->GetStart(), position);
    if (!file)
        return false;
    // Timeline time to file time: a region starting at 1000 with offset 200, sought at 1500, is
    // read from 700 in the file.
    const int64_t fileStart = int64_t(requestStart) - current->GetStart() + current->GetOffset();
    const int64_t length = std::min<int64_t>(int64_t(regionEnd) - requestStart, kLongestRequestMs);
    if (length <= 0)
        return false;
    request = new WaveCache::PeakBuffer(file, ClampTime(fileStart), int32_t(length), 0, 1.0);
    // Drop any signal of an earlier request.
    while (peaksReady.try_acquire()) { }
    // A partly cached span comes back whole with silence where blocks are still missing; the
    // cache then computes them and tells us, and the span is asked for again.
    int got = 0;
    for (int i = 0; i < kPeakWaits; ++i) {
        bool requested = false;
        got = WaveCache::Get()->GetPeaks(request, this, &requested);
        if (got > 0 && !requested)
            break;
        // points is still 0 here, so Update() will not read entries of an unfinished request.
        if (abort && abort->load())
            return false;
        // OnPeaksReady() ends this wait early. If blocks are still missing after the last round,
        // the span is used as it is.
        peaksReady.try_acquire_for(kPeakWait);
    }
    points = uint64_t(std::max(got, 0));
    return got > 0;
}

// Brings the track's levels to one position; ScanStep() calls it for each millisecond in turn.
// True means the track is playing or has a region still to come, false that it has nothing to read
// here.
bool InputTrack::Update(int position)
{
    if (!current)
        return false;
    // In a gap before the region the levels stay as they are and the track still counts as going
    // on.
    if (position < requestStart || position < current->GetStart())
        return true;
    uint64_t k = uint64_t(position - requestStart);
    const float* entries = request ? request->GetEntries() : nullptr;
    if (!entries || k >= points || position >= regionEnd) {
        // The levels start afresh with every request, even within one region; only reference
        // carries over.
        levelNow = peak = hold = -90.0f;
        if (!Seek(position, false))
            return false;
        if (position < requestStart || position < current->GetStart())
            return true;
        k = uint64_t(position - requestStart);
        entries = request ? request->GetEntries() : nullptr;
        if (!entries || k >= points)
            return false;
    }
    const float gain = float(current->GetClipGain());
    // Each point holds three values, so point 2 is entries 6, 7 and 8. The first feeds levelNow
    // and peak, the second drives hold, and the third is the low it is compared with.
    const float a = entries[3 * k] + gain;
    const float b = entries[3 * k + 1] + gain;
    const float c = entries[3 * k + 2] + gain;
    levelNow = a;
    peak = std::max(peak, a);
    float v = b;
    // hold rises at once and falls slowly. A mean of -20 with a low of -22 differs by less than 4
    // and counts as -31. If that is no longer above hold, hold neither rises nor falls in this
    // step.
    if (v > hold) {
        // Steady material (mean close to its low) counts as quieter.
        if (v - c < 4.0f)
            v -= 11.0f;
        if (v > hold) {
            hold = v;
            // Only the track being heard learns its usual level, moving 1% towards each new high,
            // so that bleed from other speakers does not shift it.
            if (active)
                reference = 0.99f * reference + 0.01f * v;
        }
    } else if (hold > -90.0f) {
        // One step is a millisecond, so hold falls by 20 dB a second: from -20 it passes -40 after
        // about 1000 ms.
        hold -= 0.02f;
    }
    return true;
}

// Guesses from length, dynamics, loudness and tags. With dynamics 0.25, a loudness of -10 makes it
// music, while at -20 an album or publisher tag must decide.
bool InputTrack::IsMusic(const Region* region)
{
    AudioFile* file = region->GetFile();
    if (!file || file->GetLength() < 10000)
        return false;
    float dyn = region->GetDynamics();
    // Zero stands for no value on the region, and the file's own is taken. If that is zero too,
    // the loudness test below can still pass, but not the one that asks for dynamics above 0.
    if (dyn == 0.0f)
        dyn = file->GetDynamics();
    if (dyn > 0.5f)
        return false;
    float loudness = region->GetLoudness();
    if (!(loudness < 0.0f))
        loudness = file->GetLoudness();
    if (dyn < 0.3f && loudness > -14.0f && loudness < -3.0f)
        return true;
    if (dyn > 0.0f && dyn < 0.2f)
        return true;
    const N::Element* meta = file->GetMetaData();
    return meta && (meta->GetValue(UString("Album")) || meta->GetValue(UString("Publisher")));
}

// Gain that brings a region to the loudness target: with a target of -16, a loudness of -20 and a
// clip gain of 2, it is 2. A region loudness of 0 falls back to the file's value, without clip
// gain. At -1 or above the region keeps its present gain.
double InputTrack::ComputeGain(const Region* region)
{
    double loudness = double(region->GetLoudness()) + region->GetClipGain();
    if (region->GetLoudness() == 0.0f && region->GetFile())
        loudness = region->GetFile()->GetLoudness();
    if (loudness < -1.0)
        return double(LoudnessTarget().load()) - loudness;
    return region->GetGain();
}

// ---------------------------------------------------------------------------------------------
// The wizard

class MixWizard::Thread {
public:
    // Runs the levelling or the scanning on a detached thread holding a reference to the wizard,
    // which goes back to the UI thread when the thread ends.
    static bool Run(MixWizard* wizard, bool levelling)
    {
        // Taken before the thread starts, so the wizard cannot go away under it; a failed start
        // gives it back at once.
        wizard->AddRef();
        const bool started = StartDetachedThread(
            [wizard, levelling] {
                Entry(wizard, levelling);
                // Queued after everything the thread itself posted, so the wizard outlives those
                // items.
                RunOnUi([wizard] { wizard->Release(); });
            },
            50);
        if (!started)
            wizard->Release();
        return started;
    }
    static void Entry(MixWizard* wizard, bool levelling)
    {
        if (levelling)
            wizard->Level();
        else
            wizard->Scan();
    }
};

MixWizard::MixWizard(TrackView* view)
    : N::Element(UString("MixWizard"))
    , m_view(view)
{
}

MixWizard::~MixWizard()
{
    // Must come first: OnPeaksReady() walks the input tracks, which are about to go.
    StopListening();
    // Null once the last item of Level() has taken the step, and deleting null does nothing.
    delete m_step;
}

// Builds one input track for each track number in the selection, and the time range they cover.
// False with an empty message means nothing was selected; a refused region clears the tracks
// gathered so far and sets a message.
bool MixWizard::Prepare()
{
    m_inputTracks.Clear();
    m_message = UString();
    const Region::List& selection = m_view->GetSelectedRegions();
    bool first = true;
    for (Region* region : selection) {
        if (dynamic_cast<VRegion*>(region)) {
            m_message = UString("Can not mix regions that are already merged.");
            m_inputTracks.Clear();
            return false;
        }
        // The scan takes one millisecond of the timeline as one millisecond of the file, which
        // holds only at ratio 1.
        if (region->GetRatio() != 1.0) {
            m_message = UString("Can not mix regions with time stretch.");
            m_inputTracks.Clear();
            return false;
        }
        InputTrack* input = nullptr;
        for (size_t i = 0; i < m_inputTracks.GetCount(); ++i)
            if (GetInputTrack(i)->trackNumber == region->GetTrack())
                input = GetInputTrack(i);
        if (!input) {
            N::Ref<InputTrack> made(new InputTrack(region->GetTrack()));
            // Comes from the first region met on the track, in selection order: a gain of -2 is
            // kept as -2, one of -6 gives 0. Later regions of the track do not change it.
            made->levelOffset = region->GetGain() > -3.0 ? region->GetGain() : 0.0;
            made->abort = &m_abort;
            m_inputTracks.Add(made.get());
            input = made.get();
        }
        // Keeps the region alive for the threads and for queued changes, which carry bare
        // pointers; ~InputTrack() releases it.
        region->AddRef();
        input->regions.push_back(region);
        const int64_t end = region->GetEnd();
        if (first || region->GetStart() < m_start)
            m_start = region->GetStart();
        if (first || end > m_end)
            m_end = ClampTime(end);
        first = false;
    }
    for (size_t i = 0; i < m_inputTracks.GetCount(); ++i) {
        InputTrack* input = GetInputTrack(i);
        // Seek() and Level() both take the first region that fits, so they rely on this order.
        SortRegionsByStart(input->regions);
        // Only picks the first region. Fetching peaks here could block the caller for seconds.
        input->Seek(m_start, true);
    }
    m_position = m_start;
    return m_inputTracks.GetCount() > 0;
}

bool MixWizard::Start()
{
    m_abort = false;
    // Tracks from an earlier Prepare() are used as they are; the selection is read again only when
    // there are none.
    if (m_inputTracks.GetCount() == 0 && !Prepare())
        return false;
    if (!Thread::Run(this, true)) {
        m_message = UString("Can not start the levelling.");
        return false;
    }
    if (!Thread::Run(this, false)) {
        // The levelling thread already runs. The abort makes it leave its loop and queue its
        // closing item, which discards the step.
        Abort();
        m_message = UString("Can not start the levelling.");
        return false;
    }
    return true;
}

void MixWizard::Abort()
{
    // Only raises the flag and does not wait for the threads. Both look at it in their loops, and
    // Level() waits no longer than 100 ms at a time for an event.
    std::lock_guard lock(m_mutex);
    m_abort = true;
    Signal();
}

void MixWizard::OnPeaksReady(int32_t, int32_t, N::Element* cookie)
{
    // The cookie is the input track that Seek() passed to the cache, so only the track that asked
    // is woken.
    for (size_t i = 0; i < m_inputTracks.GetCount(); ++i)
        if (m_inputTracks[i] == cookie)
            GetInputTrack(i)->peaksReady.release();
}

std::vector<MixWizard::Event> MixWizard::GetEvents() const
{
    // Returns a copy, since the threads go on adding events and filling in measurements.
    std::lock_guard lock(m_mutex);
    return m_events;
}

void MixWizard::AddEvent(const Event& event)
{
    {
        // The lock ends before Signal(), so a woken thread does not run straight into a held
        // mutex.
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    Signal();
}

void MixWizard::AddScannedEvents(const std::vector<Event>& events)
{
    // Takes ready events in place of a scan. They must be in time order, since Level() ends each
    // event where the next one starts.
    for (const Event& event : events)
        AddEvent(event);
    // Set after the last event is in the list; Level() then knows that it runs to m_end.
    m_scanFinished = true;
    Signal();
}

// ---------------------------------------------------------------------------------------------
// Scanning

void MixWizard::Scan()
{
    while (!m_abort && ScanStep()) { }
    m_scanFinished = true;
    Signal();
    // Level() spends one permit of its semaphore on each pass, even one that finds it must wait
    // for a later event. Without further signals it could run out of permits with events left, so
    // they go on until its closing item sets the progress to 1.
    while (!m_abort && m_progress.load() < 1.0) {
        Signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Moves all tracks on by one millisecond and decides who is heard there. False means that no track
// has anything left or the end is reached.
bool MixWizard::ScanStep()
{
    const size_t count = m_inputTracks.GetCount();
    bool any = false;
    // Update() stands before the || so that it runs for every track. The other way round, the
    // first track with material would keep the rest from advancing.
    for (size_t i = 0; i < count; ++i)
        any = GetInputTrack(i)->Update(m_position) || any;
    if (!any)
        return false;

    int32_t musicCandidate = -1;
    int32_t speaker = -1;
    float loudest = -90.0f;
    for (size_t i = 0; i < count; ++i) {
        InputTrack* input = GetInputTrack(i);
        const float s = float(input->hold + input->levelOffset);
        if (input->music) {
            // The first loud music track is taken, unless the current one is loud too: with tracks
            // 1 and 3 loud and 3 current, 3 stays. This keeps the music from jumping between
            // tracks.
            if (s > -30.0f && (musicCandidate < 0 || int32_t(i) == m_currentMusicTrack))
                musicCandidate = int32_t(i);
            continue;
        }
        // Once a music track has been picked, speech counts from -40 instead of -30. A quiet
        // speaker also passes within 8 dB of the track's own reference: -45 is enough when that is
        // -40.
        const float threshold = m_currentMusicTrack >= 0 ? -40.0f : -30.0f;
        if ((s > threshold || s > input->reference - 8.0f) && s > loudest) {
            loudest = s;
            speaker = int32_t(i);
        }
    }
    // Speech wins over music. When neither is found, the last active track stays active, so short
    // silences make no event.
    if (speaker >= 0) {
        SetActive(int32_t(1) << speaker, false);
    } else if (musicCandidate >= 0) {
        m_currentMusicTrack = musicCandidate;
        SetActive(int32_t(1) << musicCandidate, true);
    }

    // A pause needs a segment of at least 5001 ms whose track has fallen below -40. It also ends
    // the event before it, so the silence is not counted into that one.
    if (m_segmentTrack >= 0 && m_position - m_segmentStart >= kPauseAfterMs
        && GetInputTrack(size_t(m_segmentTrack))->hold < -40.0f) {
        Event pause;
        pause.pause = true;
        pause.time = m_position;
        pause.speakers = int32_t(1) << m_segmentTrack;
        AddEvent(pause);
        m_segmentTrack = -1;
        // With no track active, the same speaker coming back makes a new event; SetActive() would
        // otherwise see an unchanged mask and return.
        m_activeMask = 0;
    }
    ++m_position;
    return m_position < m_end;
}

void MixWizard::SetActive(int32_t mask, bool music)
{
    // Called on nearly every step; only a change of mask becomes an event.
    if (mask == m_activeMask)
        return;
    for (size_t i = 0; i < m_inputTracks.GetCount(); ++i) {
        GetInputTrack(i)->active = (mask >> i) & 1;
        if ((mask >> i) & 1)
            m_segmentTrack = int32_t(i);
    }
    m_segmentStart = m_position;
    Event event;
    event.time = m_position;
    event.speakers = mask;
    event.music = music;
    m_activeMask = mask;
    AddEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Changes handed to the UI thread

N::Collection& MixWizard::ListOf(List list)
{
    switch (list) {
    case List::kSpeaker:
        return m_speakerChanges;
    case List::kSpeechDucking:
        return m_speechDucking;
    default:
        return m_musicDucking;
    }
}

void MixWizard::PostRegionGain(Region* region, double gain, List list)
{
    // Keeps the wizard alive until the item has run, and with it the input tracks that hold the
    // region.
    N::Ref<MixWizard> self = N::Ref<MixWizard>::Share(this);
    RunOnUi([self, region, gain, list] {
        // Changes still queued after an abort, or after the closing item took the step, are
        // dropped.
        if (self->m_abort || !self->m_step)
            return;
        // Must come before the gain is set, so that the step knows the region's earlier state and
        // can undo to it.
        static_cast<TrackView::TrackCommand*>(self->m_step)->AddRegion(region);
        if (self->m_changedRegions.IndexOf(region) < 0)
            self->m_changedRegions.Add(region);
        {
            EngineLockScope lock;
            region->SetGain(false, gain);
        }
        region->InvalidateWaveBrush();
        N::Collection& target = self->ListOf(list);
        // Each region is listed once, or SetDamping() would shift it twice.
        if (target.IndexOf(region) < 0)
            target.Add(region);
    });
}

// Like PostRegionGain(), but adds a point to the region's envelope. The time counts from the
// region's start, not along the timeline.
void MixWizard::PostEnvelopePoint(Region* region, int time, int ramp, double gain, List list)
{
    N::Ref<MixWizard> self = N::Ref<MixWizard>::Share(this);
    RunOnUi([self, region, time, ramp, gain, list] {
        if (self->m_abort || !self->m_step)
            return;
        static_cast<TrackView::TrackCommand*>(self->m_step)->AddRegion(region);
        if (self->m_changedRegions.IndexOf(region) < 0)
            self->m_changedRegions.Add(region);
        Fade* point = nullptr;
        {
            EngineLockScope lock;
            point = region->AddEnvelopePointWithGain(time, ramp, gain);
        }
        region->InvalidateWaveBrush();
        if (point && self->ListOf(list).IndexOf(point) < 0)
            self->ListOf(list).Add(point);
    });
}

void MixWizard::PostRepaint(int64_t from, int64_t to)
{
    N::Ref<MixWizard> self = N::Ref<MixWizard>::Share(this);
    RunOnUi([self, from, to] {
        TrackView* view = self->m_view;
        const int64_t left = int64_t(view->GetTimeOrigin()) + view->GetScrollOrigin();
        const int64_t right = left + view->GetVisibleLength();
        // Nothing to paint when the span lies outside the visible time. Otherwise it is cut to
        // that range before being turned into pixels.
        if (to <= left || from >= right)
            return;
        const int x0 = view->TimeToX(ClampTime(std::max(from, left)));
        const int x1 = view->TimeToX(ClampTime(std::min(to, right)));
        view->RefreshRect(x0, 0, std::max(1, x1 - x0 + 1), view->GetClientSize().y);
    });
}

namespace {
// A call the levelling thread waits for: abandoned when it stops waiting on abort.
struct PendingCall {
    // Guards both flags. The struct is shared by the waiting thread and the queued item, so either
    // may finish with it first.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
};
} // namespace

// Runs work on the UI thread and waits for it. False means that an abort came first and the work
// will not run at all, so it may capture the caller's locals by reference.
bool MixWizard::CallOnUi(const std::function<void()>& work)
{
    if (wxThread::IsMain()) {
        work();
        return true;
    }
    auto call = std::make_shared<PendingCall>();
    RunOnUi([call, work] {
        // Held while the work runs, so the waiting thread cannot give up halfway through it.
        std::lock_guard lock(call->mutex);
        if (call->abandoned)
            return;
        work();
        call->finished = true;
        call->done.notify_all();
    });
    std::unique_lock lock(call->mutex);
    while (!call->finished) {
        if (m_abort) {
            call->abandoned = true;
            return false;
        }
        // An abort does not notify this condition, hence the short timeout.
        call->done.wait_for(lock, std::chrono::milliseconds(100));
    }
    return true;
}

bool MixWizard::Measure(Region* region, int start, int length, double& lufs, double& dyn)
{
    // The task and its target element are made on the UI thread; the steps run here.
    struct Made {
        AnalyzeTask* task = nullptr;
        N::Element* target = nullptr;
    };
    // Shared with the queued items, which may run after this method has returned.
    auto made = std::make_shared<Made>();
    if (!CallOnUi([made, region, start, length] {
            made->target = new N::Element(UString("Event"));
            made->task = AnalyzeTask::CreateForRegion(region, start, length, made->target);
        })) {
        // The UI thread may still make them: it will not, the call is abandoned.
        return false;
    }
    auto release = [made] {
        if (made->target)
            made->target->Release();
        made->target = nullptr;
    };
    if (!made->task) {
        RunOnUi(release);
        return false;
    }
    double progress = 0;
    // Do() is repeated until it reports 1 or more; a negative value ends the measurement as
    // failed.
    while (!m_abort) {
        progress = made->task->Do();
        if (progress >= 1.0 || progress < 0)
            break;
    }
    // Deleted before the target is released, since the task was given that element to write to.
    delete made->task;
    made->task = nullptr;
    bool measured = false;
    // The results reach the target element on the UI thread, before this call runs there.
    const bool called = progress >= 1.0 && CallOnUi([made, &lufs, &dyn, &measured] {
        // Without a loudness the caller's values stay untouched and the result is false; missing
        // dynamics count as 0.
        const N::Property* l = made->target->GetValue(UString("LUFS"));
        const N::Property* d = made->target->GetValue(UString("Dyn"));
        if (l) {
            lufs = N::Property::ToDouble(l);
            dyn = d ? N::Property::ToDouble(d) : 0.0;
            measured = true;
        }
    });
    RunOnUi(release);
    return called && measured;
}

// ---------------------------------------------------------------------------------------------
// Levelling

void MixWizard::Level()
{
    // Turns events into gains. For each event every track is walked through its regions, raised to
    // its target if active and lowered if not. targetGain is what the track should have when
    // heard, currentGain what its present region was last set to.
    for (size_t i = 0; i < m_inputTracks.GetCount(); ++i) {
        GetInputTrack(i)->levelRegion = nullptr;
        GetInputTrack(i)->hasTarget = false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Read once, so that all gains of a run rest on the same damping.
    const double damping = m_damping;
    {
        N::Ref<MixWizard> self = N::Ref<MixWizard>::Share(this);
        // Queued ahead of every change, since a change without a step is ignored.
        RunOnUi([self] {
            delete self->m_step;
            self->m_step = new TrackView::TrackCommand(self->m_view, StepName().ToWxString());
        });
    }

    size_t index = 0;
    // Start of the last event that was handled. Skipped events do not move it, so a ramp may reach
    // back across them.
    int32_t lastStart = m_start;
    const double span = std::max(1, m_end - m_start);
    while (!m_abort) {
        // One permit for each pass; the timeout is there to notice an abort.
        if (!m_semaphore.try_acquire_for(std::chrono::milliseconds(100)))
            continue;
        Event event;
        Event next;
        bool hasNext = false;
        {
            std::lock_guard lock(m_mutex);
            // The flag is set only after the last event was added, so if it is seen here, the list
            // below is complete.
            const bool finished = m_scanFinished;
            if (index >= m_events.size()) {
                if (finished)
                    break;
                continue;
            }
            // The last known event waits for the next one (or the end) to know its length.
            if (index + 1 >= m_events.size() && !finished)
                continue;
            event = m_events[index];
            hasNext = index + 1 < m_events.size();
            if (hasNext)
                next = m_events[index + 1];
        }
        const int32_t t0 = event.time;
        const int32_t t1 = hasNext ? next.time : m_end;
        const int32_t len = t1 - t0;
        // Music shorter than 1500 ms is passed over like a pause.
        bool pause = event.pause || (len < 1500 && event.music);
        ++index;
        if (len < 100)
            continue;
        // Events of 100 to 199 ms are passed over too, unless an active track has to rise by at
        // least the damping: with damping -12, target 4 and current -8 the rise is 12, and the
        // event is handled.
        if (!pause && len < 200) {
            pause = true;
            for (size_t i = 0; i < m_inputTracks.GetCount(); ++i) {
                InputTrack* input = GetInputTrack(i);
                if (((event.speakers >> i) & 1) && input->targetGain - input->currentGain >= std::fabs(damping))
                    pause = false;
            }
        }
        if (pause)
            continue;

        for (size_t i = 0; i < m_inputTracks.GetCount() && !m_abort; ++i) {
            InputTrack* input = GetInputTrack(i);
            const bool isActive = (event.speakers >> i) & 1;
            int32_t pieceStart = t0;
            while (pieceStart < t1 && !m_abort) {
                Region* region = input->levelRegion;
                if (!region || pieceStart >= region->GetEnd()) {
                    region = nullptr;
                    for (Region* candidate : input->regions)
                        if (candidate->GetStart() >= pieceStart || candidate->GetEnd() > pieceStart) {
                            region = candidate;
                            break;
                        }
                    if (!region)
                        break;
                    input->levelRegion = region;
                    // A new region has had no change from this run yet.
                    input->currentGain = 0;
                    if (region->GetStart() > pieceStart) {
                        pieceStart = std::min(region->GetStart(), t1);
                        // Music gets its target even before it is heard, since lowering it below
                        // starts from that value.
                        if (InputTrack::IsMusic(region))
                            input->targetGain = InputTrack::ComputeGain(region);
                    }
                    if (pieceStart >= t1)
                        break;
                }
                const int32_t pieceEnd = ClampTime(std::min<int64_t>(t1, region->GetEnd()));
                const int32_t pieceLength = pieceEnd - pieceStart;
                const bool musicRegion = InputTrack::IsMusic(region);
                const int64_t fadeInEnd = int64_t(region->GetStart()) + region->GetFadeIn();
                const int64_t fadeOutStart = FadeOutStart(region);

                if (!isActive) {
                    double target;
                    List list;
                    // A short turn or music is lowered by 3, a longer one by the damping. With
                    // target gain 4 and damping -12 that gives 1 or -8.
                    if ((len < 2500 && lastStart > m_start) || musicRegion) {
                        target = input->targetGain - 3.0;
                        list = List::kMusicDucking;
                    } else {
                        target = input->targetGain + damping;
                        list = List::kSpeechDucking;
                    }
                    // A track that speaks again within a second is not lowered, which avoids a
                    // quick dip and rise.
                    const bool nextIncludes = hasNext && !next.music && ((next.speakers >> i) & 1);
                    // This branch only lowers, by more than 0.2, and leaves the last 2500 ms
                    // before the fade-out alone.
                    if (input->currentGain > target + 0.2 && pieceStart <= fadeOutStart - 2500
                        && !(len <= 999 && nextIncludes)) {
                        // The region has only just begun, so its whole gain can be set and no
                        // envelope point is needed.
                        if (lastStart <= fadeInEnd
                            && pieceStart - region->GetStart() <= std::max(region->GetFadeIn(), 1500)) {
                            PostRegionGain(region, target, list);
                        } else {
                            // With the piece at 10000 and the last event at 4000, the point goes
                            // to 9600, or 9700 for music. It never lands on or before the last
                            // event's start.
                            const int64_t p = std::max<int64_t>(int64_t(pieceStart) - 400, int64_t(lastStart) + 1)
                                + (musicRegion ? 100 : 0);
                            const int ramp = std::min(len, musicRegion ? 800 : 400);
                            PostEnvelopePoint(region, ClampTime(p - region->GetStart()), ramp, SnapGain(target), list);
                        }
                        input->currentGain = target;
                    }
                } else {
                    if (musicRegion) {
                        input->targetGain = InputTrack::ComputeGain(region);
                    } else if (pieceLength >= 500) {
                        // Measuring begins 100 ms early but not before the region. With the region
                        // at 2000, a piece at 5000 gives 2900 and one at 2050 gives 0.
                        const int from = std::max(pieceStart - 100, region->GetStart()) - region->GetStart();
                        double lufs = 0;
                        double dyn = 0;
                        if (Measure(region, from, pieceLength, lufs, dyn)) {
                            {
                                // Stored for readers of GetEvents(). index already points to the
                                // next event, and a later piece of the same event overwrites the
                                // values.
                                std::lock_guard lock(m_mutex);
                                if (index - 1 < m_events.size()) {
                                    m_events[index - 1].measured = true;
                                    m_events[index - 1].lufs = lufs;
                                    m_events[index - 1].dyn = dyn;
                                }
                            }
                            // Speech that is too quiet keeps the earlier target, so noise is not
                            // pulled up.
                            if (lufs < 0 && input->levelOffset + lufs > -30.0) {
                                double g = std::min(14.0,
                                    double(LoudnessTarget().load()) - double(ApplyDynamicsCorrection(float(lufs), 5.0f)));
                                if (lastStart > 0 && input->hasTarget) {
                                    const double t = input->targetGain;
                                    // Limits the jump from the last target, more loosely when the
                                    // track is lowered by the full damping. With t = 4 and damping
                                    // -12, a current gain of -8 allows -8 to 10, one of 4 allows
                                    // only -2 to 7.
                                    if (damping + t >= input->currentGain)
                                        g = std::clamp(g, t - 12.0, t + 6.0);
                                    else
                                        g = std::clamp(g, t - 6.0, t + 3.0);
                                }
                                input->targetGain = g;
                                input->hasTarget = true;
                            }
                        }
                    }
                    if (m_abort)
                        break;
                    // Raising the whole region this late would also raise the part already passed,
                    // so a point is used instead.
                    const bool lateRaise = pieceStart - region->GetStart() > std::max(region->GetFadeIn(), 2500)
                        && input->targetGain > input->currentGain;
                    if (lastStart <= fadeInEnd && !lateRaise) {
                        PostRegionGain(region, input->targetGain, List::kSpeaker);
                        input->currentGain = input->targetGain;
                    } else {
                        double target = input->targetGain;
                        bool reduced = false;
                        // A turn under 2500 ms with no music next is left 3 lower. Its point goes
                        // into the music list, so SetDamping() moves it by the smaller share.
                        if (len <= 2499 && !(hasNext && next.music) && !event.music) {
                            target -= 3.0;
                            reduced = true;
                        }
                        if (std::fabs(target - input->currentGain) >= 0.2) {
                            // With the piece at 10000 and the last event at 4000, the ramp starts
                            // at 9500 and takes 400, ending 100 ms before the turn. With the last
                            // event at 9900 it starts there and takes the minimum of 100, or 800
                            // for music.
                            const int64_t q = std::max<int64_t>(int64_t(pieceStart) - 500, lastStart);
                            const int64_t ramp = std::max<int64_t>(pieceStart - q - 100, musicRegion ? 800 : 100);
                            const int64_t at = std::max<int64_t>(q, region->GetStart());
                            // No point is added whose ramp would run into the fade-out.
                            if (at + ramp < fadeOutStart)
                                PostEnvelopePoint(region, ClampTime(at - region->GetStart()), int(ramp), SnapGain(target),
                                    reduced ? List::kMusicDucking : List::kSpeaker);
                        }
                        input->currentGain = target;
                    }
                }
                pieceStart = pieceEnd;
            }
        }
        // Starts before the last event because points may lie ahead of this one.
        PostRepaint(int64_t(lastStart) - 500, int64_t(t1) + 500);
        // Kept below 1, which is reserved for the closing item: Scan() stops signalling when it
        // sees it.
        m_progress = std::min(0.999, double(t0 - m_start) / span);
        lastStart = t0;
    }

    // The end: the step is kept, dropped or undone on the UI thread, after every change.
    N::Ref<MixWizard> self = N::Ref<MixWizard>::Share(this);
    RunOnUi([self] {
        auto* step = static_cast<TrackView::TrackCommand*>(self->m_step);
        // Cleared first, so the wizard no longer owns the step and cannot delete it a second time.
        self->m_step = nullptr;
        if (step) {
            if (self->m_abort) {
                self->m_speakerChanges.Clear();
                self->m_speechDucking.Clear();
                self->m_musicDucking.Clear();
                if (step->HasChanged())
                    step->Undo();
                delete step;
            } else if (!step->HasChanged()) {
                delete step;
            } else {
                // Store() files the command without running it, as the changes are already made,
                // and the processor then owns it.
                self->m_view->GetCommandProcessor(true)->Store(step);
            }
        }
        self->m_progress = 1.0;
        self->m_view->Refresh(false, nullptr);
    });
}

// ---------------------------------------------------------------------------------------------
// Damping (UI thread)

bool MixWizard::SetDamping(double damping)
{
    // Shifts what the run has set instead of levelling again. From -12 to -7 speech points rise by
    // 5 and music entries by 5 / 2.5 = 2. Changes under 0.1 are refused and m_damping stays, so
    // small moves add up until they count.
    const double delta = damping - m_damping;
    if (std::fabs(delta) < 0.1)
        return false;
    {
        EngineLockScope lock;
        for (size_t i = 0; i < m_speechDucking.GetCount(); ++i)
            if (auto* point = dynamic_cast<Fade*>(m_speechDucking[i]))
                point->SetGain(point->GetGain() + delta);
        // This list holds envelope points as well as whole regions, hence the two casts.
        for (size_t i = 0; i < m_musicDucking.GetCount(); ++i) {
            if (auto* point = dynamic_cast<Fade*>(m_musicDucking[i]))
                point->SetGain(SnapGain(point->GetGain() + delta / 2.5));
            else if (auto* region = dynamic_cast<Region*>(m_musicDucking[i]))
                region->SetGain(false, region->GetGain() + delta / 2.5);
        }
    }
    // Repainting is left until the engine lock is released, to hold that lock only for the gains.
    for (size_t i = 0; i < m_changedRegions.GetCount(); ++i)
        if (auto* region = dynamic_cast<Region*>(m_changedRegions[i]))
            region->InvalidateWaveBrush();
    m_damping = damping;
    return true;
}
