/*
 * Measures the loudness and dynamics of an audio file or a region, or plays a track through its
 * voice profiler, in short steps on a worker thread. A constructor on the UI thread takes
 * references, works out the span in frames and, for regions and tracks, makes the reader. Do() is
 * then called until it returns 1.0 (done) or -1 (cancelled or nothing to measure), and Finish()
 * passes the result to the region or file and the listener, or to a target element. The destructor
 * sends the held references back to the UI thread in a TaskRelease. The tasks share one abort
 * flag, one listener slot guarded by s_callMutex, and a cached track that only UI thread code
 * touches.
 */
#include "Engine/Analysis/AnalyzeTask.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/EffectGlobals.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "Effects/Plugins/Plugin.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/Plugins/PluginManager.h"
#include "Engine/Analysis/DynamicsCorrection.h"
#include "Engine/Mixer/Voice.h"
#include "Engine/Transport/CommandCenter.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"

#include <wx/intl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr int64_t kBlockFrames = 1024;
// One call of Do() reads at most 20 * 1024 = 20480 frames, about 0.43 s of sound at 48 kHz, so
// cancelling and progress are looked at between such pieces.
constexpr int kBlocksPerStep = 20;
// Waits of 50 ms each, so an unreadable file is given up to 1 s.
constexpr int kFileWaitSteps = 20;
// Steps of 50 ms a region task waits for its chain copies to be set up: at most 2 s.
constexpr int kChainWaitSteps = 40;
// Five minutes: the longest part of a file that is measured, and the amount of material a
// profiling run aims at.
constexpr int64_t kSpanMs = 300000;
constexpr uint32_t kVoiceProfilerId = uint32_t(VstFourCC('q', 's', 'f', 't'));

// There is one slot: the listener constructed last replaces the one before it.
std::atomic<Analyzer::Listener*> s_listener { nullptr };
// Held by a worker's call to the listener and by a listener that unregisters: a listener going
// away (a track view closed while a file is analysed) waits for a call already in it.
std::mutex s_callMutex;
// One flag for all tasks. Do() looks at it at the start of each step, and every request that makes
// a task clears it first.
std::atomic<bool> s_aborted { false };

// The cached analysis track (UI thread): a track holding a copy of the last analysed track's
// chain, reused while it is fresh so that repeated analyses do not set the plug-ins up again.
Track* s_cachedTrack = nullptr; // counted
// GetTimeMs() when a task last took the cached track. It may be reused for 9999 ms, and
// ReleaseCached() drops it after 20000 ms.
uint32_t s_cachedUse = 0;

// Gives up the cache's own reference only. A task still rendering the track has taken another one,
// so the track lives until that task has ended.
void DropCache()
{
    if (s_cachedTrack)
        s_cachedTrack->Release();
    s_cachedTrack = nullptr;
}

int64_t SessionRate()
{
    Session* session = Session::GetCurrent();
    return session && session->GetSampleRate() > 0 ? session->GetSampleRate() : int64_t(GetCurrentSampleRate());
}

// Multiplies before dividing, so parts of a second are kept: 1500 ms at 44100 Hz gives 66150
// frames. The rest of the division is cut off.
int64_t ToFrames(int64_t ms, int64_t rate)
{
    return ms * rate / 1000;
}

// A plug-in whose id field is still 0 is identified by its stored UID property instead.
uint32_t GetUid(const Plugin* plugin)
{
    return plugin->GetUid() ? plugin->GetUid()
                            : Plugin::ParseId(N::Property::ToString(plugin->GetValue(N::Names::UID())));
}

const UString& BypassName()
{
    static const UString name("Bypass");
    return name;
}

bool GetBypass(const Plugin* plugin)
{
    return N::Property::ToBool(plugin->GetValue(BypassName()));
}

// Null when the element at that place is not a Plugin, so callers check the result.
Plugin* PluginAt(PluginCollection* chain, size_t index)
{
    return dynamic_cast<Plugin*>(chain->Item(index));
}

// The same plug-ins in the same bypass states, place by place.
bool ChainsMatch(PluginCollection* copy, PluginCollection* source)
{
    if (!copy || !source || copy->GetCount() != source->GetCount())
        return false;
    for (size_t i = 0; i < source->GetCount(); ++i) {
        Plugin* a = PluginAt(copy, i);
        Plugin* b = PluginAt(source, i);
        if (!a || !b || GetBypass(a) != GetBypass(b))
            return false;
    }
    return true;
}

// The track's list holds plain pointers that each own a reference. Clearing the list alone would
// leave those references behind.
void ClearRegions(Track* track)
{
    for (Region* region : *track)
        region->Release();
    track->clear();
}

// What a task leaves to the UI thread when it ends: the references it held, whose objects belong
// to the UI thread, the results for a target element and the transport flag.
class TaskRelease : public DispatcherOperation {
public:
    TaskRelease()
        : DispatcherOperation(2)
    {
    }
    // Also when the queue is dropped without running: the references go in any case.
    ~TaskRelease() override
    {
        for (const N::Property* held : m_held)
            held->Release();
    }
    // Elements are changed here rather than in Finish(), because this runs on the UI thread.
    void Invoke() override
    {
        if (m_target) {
            const N::Property lufs(m_lufs);
            const N::Property dyn(m_dyn);
            m_target->SetValue(UString("LUFS"), &lufs);
            m_target->SetValue(UString("Dyn"), &dyn);
        }
        if (m_clearStopAfterRecord) {
            if (CommandCenter* hub = CommandCenter::Get())
                hub->SetStopAfterRecord(false);
        }
    }
    // Takes over a reference the caller already owns and adds none. Null is passed over, so a task
    // can hand in its members without checking them.
    void Hold(const N::Property* value)
    {
        if (value)
            m_held.push_back(value);
    }

    std::vector<const N::Property*> m_held;
    // Not released through this pointer: whoever sets it also passes the reference to Hold(),
    // which keeps the element alive until Invoke() has run.
    N::Element* m_target = nullptr; // held
    double m_lufs = 0;
    double m_dyn = 0;
    bool m_clearStopAfterRecord = false;
};

// Runs the operation at once on the UI thread and queues it from any other. Either way the caller
// has given it up and must not touch it afterwards.
void RunOnUiThread(TaskRelease* operation)
{
    if (wxThread::IsMain()) {
        operation->Invoke();
        delete operation;
    } else {
        Dispatcher::Get()->Enqueue(operation);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The listener and the abort flag

Analyzer::Listener::Listener()
{
    std::lock_guard<std::mutex> lock(s_callMutex);
    s_listener = this;
}

// Once this returns, no Report call is still inside this listener and none will enter it. It must
// not be called from within a Report callback, since that thread already holds the mutex, which is
// not recursive.
void Analyzer::Listener::StopAnalysisCalls()
{
    std::lock_guard<std::mutex> lock(s_callMutex);
    // The exchange clears the slot only if it still holds this listener, so a newer one stays
    // registered. It needs a local copy because a failed exchange overwrites the expected value.
    Listener* self = this;
    s_listener.compare_exchange_strong(self, nullptr);
}

// The derived part is already destroyed when this runs, so a derived class that can still receive
// calls has to stop them in its own destructor. Stopping twice does no harm.
Analyzer::Listener::~Listener()
{
    StopAnalysisCalls();
}

Analyzer::Listener* Analyzer::GetListener()
{
    return s_listener.load();
}

// The mutex stays locked during the callback, which keeps the listener alive until it returns.
// Without a listener the result is simply not reported.
void Analyzer::ReportLoudness(Object* object, int64_t context, float loudness, float dynamics)
{
    std::lock_guard<std::mutex> lock(s_callMutex);
    if (Listener* listener = s_listener.load())
        listener->OnLoudness(object, context, loudness, dynamics);
}

void Analyzer::ReportStatus(Track* track, Plugin* profiler, int mode)
{
    std::lock_guard<std::mutex> lock(s_callMutex);
    if (Listener* listener = s_listener.load())
        listener->OnAnalyzeStatus(track, profiler, mode);
}

std::atomic<bool>& Analyzer::Aborted()
{
    return s_aborted;
}

// ---------------------------------------------------------------------------------------------
// Construction (UI thread)

AnalyzeTask::AnalyzeTask(const UString& name, AudioFile* file)
    : m_file(file)
{
    // A sample rate of 0 is taken to mean that the file has not been opened. The span is left to
    // Do(), which works it out once the file is readable.
    if (m_file) {
        m_file->AddRef();
        if (m_file->GetSampleRate() == 0)
            m_file->Open(m_file->GetPath(), 0);
    }
    m_text = wxString::Format(_("Analyzing: %s"), name.ToWxString());
    DropCache();
}

AnalyzeTask::AnalyzeTask(Region* region, int start, int length, N::Element* target)
    : m_object(region)
    , m_target(target)
{
    // Counted before the check for a missing region, because the destructor releases the target in
    // either case.
    if (m_target)
        m_target->AddRef();
    if (!region)
        return;
    region->AddRef();
    // start and length are milliseconds within the region, and a length of 0 or less runs to its
    // end. For a region at 10000 ms that is 8000 ms long, a start of 2000 gives 12000 ms and 6000
    // ms, which at 48 kHz is frame 576000 and 288000 frames.
    const int64_t rate = SessionRate();
    m_start = ToFrames(int64_t(region->GetStart()) + start, rate);
    const int64_t lengthMs = length > 0 ? length : std::max<int64_t>(int64_t(region->GetLength()) - start, 0);
    m_length = ToFrames(lengthMs, rate);
    m_position = m_start;
    // Read here on the UI thread; Finish() subtracts it from the measured loudness.
    m_clipGain = region->GetClipGain();
    m_text = wxString::Format(_("Analyzing: %s"), region->GetName().ToWxString());
    BuildRegionTrack(target);
}

AnalyzeTask::AnalyzeTask(Track* track, Plugin* profiler, int mode)
    : m_track(track)
    , m_profiler(profiler)
    , m_mode(mode)
{
    if (m_profiler)
        m_profiler->AddRef();
    if (!m_track)
        return;
    m_track->AddRef();
    int64_t s = 0;
    int64_t e = 0;
    // The sum of the region lengths without the gaps between them. With regions at 0-200 s and
    // 300-500 s the total is 400 s, 100 s too much, so the end moves from 500 s to 400 s and 200 +
    // 100 s of material remain.
    int64_t total = 0;
    bool first = true;
    for (const Region* region : *m_track) {
        s = first ? region->GetStart() : std::min<int64_t>(s, region->GetStart());
        e = first ? region->GetEnd() : std::max<int64_t>(e, region->GetEnd());
        total += region->GetLength();
        first = false;
    }
    // About five minutes of the track's material.
    if (total > kSpanMs)
        e = std::max(e - (total - kSpanMs), s + kSpanMs);
    const int64_t rate = SessionRate();
    m_reader = new Voice(m_track, -1, 2, uint64_t(rate), false);
    m_start = ToFrames(s, rate);
    m_length = ToFrames(e - s, rate);
    m_position = m_start;
    m_text = wxString::Format(_("Profiling: %s"), m_track->GetName().ToWxString());
    // Stays set until the TaskRelease made by the destructor clears it on the UI thread.
    if (CommandCenter* hub = CommandCenter::Get())
        hub->SetStopAfterRecord(true);
}

void AnalyzeTask::BuildRegionTrack(N::Element* target)
{
    // The cast holds because only the region constructor calls this, after it has checked the
    // region for null.
    auto* region = static_cast<Region*>(m_object);
    Session* session = Session::GetCurrent();
    Track* source = nullptr;
    if (session && region->GetTrack() >= 0 && size_t(region->GetTrack()) < session->GetTracks().size())
        source = session->GetTracks()[size_t(region->GetTrack())];
    const int32_t number = source ? source->GetNumber() : region->GetTrack();
    PluginCollection* chain = source ? source->GetEffects() : nullptr;

    if (!target && chain) {
        // The cached track is reused when it is fresh, on the same channel, holds the same
        // chain and no other task still renders it; its copies catch up with later changes.
        const bool fresh = s_cachedTrack && GetTimeMs() - s_cachedUse <= 9999 && s_cachedTrack->GetCount() == 1
            && s_cachedTrack->GetNumber() == number && ChainsMatch(s_cachedTrack->GetEffects(), chain);
        if (fresh) {
            PluginCollection* copies = s_cachedTrack->GetEffects();
            for (size_t i = 0; i < chain->GetCount(); ++i) {
                // Neither pointer can be null here, as ChainsMatch() has already refused chains
                // with such entries.
                Plugin* copy = PluginAt(copies, i);
                Plugin* original = PluginAt(chain, i);
                if (copy->GetLastChange() < original->GetLastChange()) {
                    // The properties are copied first, since StoreState(true) loads the effect
                    // from them. It also stamps the copy with the current time, so the copy is
                    // skipped next time unless the original changes again.
                    N::Element::CopyProperties(copy, original, false);
                    copy->StoreState(true);
                }
            }
            // Only the last task's regions go; the plug-ins that are already set up stay.
            ClearRegions(s_cachedTrack);
        } else {
            DropCache();
            // Stored before cloning, so that the copies start from the chain's present settings.
            chain->StoreStates();
            N::Ref<N::Element> cloned(N::Element::Clone(chain));
            auto* copies = dynamic_cast<PluginCollection*>(cloned.get());
            s_cachedTrack = new Track(UString(), number, 0);
            if (copies) {
                s_cachedTrack->SetEffects(copies);
                copies->InstantiateAll();
            }
        }
        s_cachedUse = GetTimeMs();
        m_track = s_cachedTrack;
    } else {
        // Without effects (or for a target element) a plain track of the task's own.
        DropCache();
        m_track = new Track(UString(), number, 0);
    }
    // The cached track needs a second reference, one for the cache and one for this task. A plain
    // track has only the reference it was created with, and that belongs to the task.
    if (m_track == s_cachedTrack)
        m_track->AddRef();

    // The copies of the region: a clip contributes its regions.
    std::vector<Region*> copies;
    if (auto* clip = dynamic_cast<Clip*>(region)) {
        for (const Region* part : clip->GetRegions())
            copies.push_back(part->Clone(true));
    } else {
        copies.push_back(region->Clone(true));
    }
    for (Region* copy : copies) {
        if (!copy)
            continue;
        copy->SetTrack(number);
        // For a target element the copy's gain is set to 0 and its envelope is emptied, so the
        // result describes the material without them. The loop ends when GetEnvelope() gives null,
        // and the guard bounds it in any case.
        if (target) {
            copy->SetGain(false, 0.0);
            for (int guard = 0; copy->GetEnvelope() && guard < 100000; ++guard)
                copy->RemoveEnvelopePoint(copy->GetEnvelope()->front().get());
        }
        // The list takes over the clone's reference, which ClearRegions() gives back when the
        // track is reused.
        m_track->push_back(copy);
    }
    // Sorted before the first region is picked and before the reader is made, so both see the
    // finished list in order of time.
    SortRegionsByStart(*m_track);
    m_regionCopy = m_track->empty() ? nullptr : m_track->front();
    m_reader = new Voice(m_track, -1, 2, uint64_t(SessionRate()), true);
}

AnalyzeTask::~AnalyzeTask()
{
    // The reader goes first: it reads the track and the file.
    if (m_reader)
        m_reader->Release();
    m_reader = nullptr;
    // Takes back the mode that QueueProfiling() wrote to this parameter, whether the run was
    // completed or cancelled.
    if (m_profiler)
        m_profiler->SetParameter(8192, 0.0f);
    // Nothing is released here, because a task may be destroyed on the worker thread while these
    // objects belong to the UI thread.
    auto* release = new TaskRelease;
    release->Hold(m_file);
    release->Hold(m_track);
    release->Hold(m_object);
    release->Hold(m_profiler);
    release->Hold(m_target);
    release->m_clearStopAfterRecord = true;
    RunOnUiThread(release);
}

// ---------------------------------------------------------------------------------------------
// The steps (worker thread)

bool AnalyzeTask::IsCancelled()
{
    return Analyzer::Aborted().load();
}

// A missing chain counts as ready, and bypassed plug-ins are not waited for.
bool AnalyzeTask::IsChainReady() const
{
    PluginCollection* chain = m_track ? m_track->GetEffects() : nullptr;
    if (!chain)
        return true;
    for (size_t i = 0; i < chain->GetCount(); ++i) {
        Plugin* plugin = PluginAt(chain, i);
        if (plugin && !plugin->IsBypassed() && (!plugin->IsReady() || plugin->IsPendingInit()))
            return false;
    }
    return true;
}

// Does one step and returns the share done so far. The caller calls again until it gets 1.0 or -1.
double AnalyzeTask::Do()
{
    if (Analyzer::Aborted().load())
        return -1;
    if (!m_started) {
        m_started = true;
        // Room for 1024 frames of two interleaved channels, kept for all later steps.
        m_buffer.reset(new double[size_t(kBlockFrames) * 2]());
        // A queued task gives way to the UI once. A task with a target element is run step by
        // step by its own caller (the levelling of a programme, one task per speech piece), for
        // which the pause would only add up.
        if (!m_target)
            wxMilliSleep(20);
    }
    // Runs until the meter is set up. A profiling task skips it: its reader was made by the
    // constructor, and it measures nothing itself.
    if (!m_setUp && !m_profiler) {
        if (m_file) {
            // A file still being created (or one that failed to open) is waited for a while.
            if (!m_file->IsReadable() && m_retries < kFileWaitSteps) {
                // The small share returned here only means "call again". Once the retries are used
                // up the step goes on, and a file without a usable length then ends the task
                // below.
                ++m_retries;
                wxMilliSleep(50);
                return 0.01;
            }
            int64_t lengthMs = m_file->GetLength(true);
            if (lengthMs < 25)
                return -1;
            const int64_t rate = m_file->GetSampleRate();
            // Long files: their middle five minutes, from a whole second.
            if (lengthMs > kSpanMs) {
                // Dividing by 2000 halves the surplus and turns it into whole seconds. A file of
                // 600000 ms gives 300000 / 2000 = 150 s, which at 48 kHz is a start at frame
                // 7200000.
                m_start = rate * ((lengthMs - kSpanMs) / 2000);
                lengthMs = kSpanMs;
            }
            m_position = m_start;
            m_length = rate * lengthMs / 1000;
            // The task reads through its own clone, while m_file stays the object that receives
            // the results.
            m_reader = m_file->Clone();
            if (!m_reader)
                return -1;
        } else if (!m_reader) {
            // Reached when the task was made without a file and without a region.
            return -1;
        } else if (!IsChainReady() && m_retries < kChainWaitSteps) {
            // The start of the region is not measured without its effects.
            ++m_retries;
            wxMilliSleep(50);
            return 0.01;
        }
        m_meter = std::make_unique<QuillstoneLU>();
        m_meter->setParameter(QuillstoneLU::kTruePeakOff, 1.0f);
        m_setUp = true;
    }
    // A profiling task with nothing to read still reports its status, so the listener hears that
    // it has ended.
    if (!m_reader || m_length <= 0)
        return m_profiler ? Finish() : -1;

    for (int block = 0; block < kBlocksPerStep; ++block) {
        const int64_t remaining = m_length - (m_position - m_start);
        if (remaining <= 0)
            break;
        // A profiling task reads for the sake of the rendering alone: the track's effects run
        // while the Voice is read, and the samples are not used here.
        const uint64_t frames = m_reader->ReadDouble(m_buffer.get(), uint64_t(kBlockFrames), m_position);
        // Only the span is measured: the last block is cut where the span ends.
        const uint64_t measured = std::min<uint64_t>(frames, uint64_t(remaining));
        if (measured > 0 && m_meter)
            m_meter->ProcessInterleaved(m_buffer.get(), measured, 2);
        // Moves on by a whole block even when fewer frames came back, so a short read cannot hold
        // the task up. With a length of 48000 frames, 47 blocks reach 48128, and only 896 frames
        // of the last one are measured.
        m_position += kBlockFrames;
    }
    if (m_position - m_start < m_length)
        return double(m_position - m_start) / double(m_length);
    return Finish();
}

double AnalyzeTask::Finish()
{
    if (m_profiler) {
        Analyzer::ReportStatus(m_track, m_profiler, m_mode);
        return 1.0;
    }
    // The cut below works on tenths: -14.27 becomes int(-142.7) = -142 and then -14.2.
    double loudness = m_meter ? m_meter->getParameter(QuillstoneLU::kIntegrated) : -70.0;
    const float dynamics = m_meter ? m_meter->getParameter(QuillstoneLU::kDynamics) : 0.0f;
    // Cut to one decimal toward zero.
    loudness = double(int(loudness * 10.0)) / 10.0;

    if (m_target) {
        auto* results = new TaskRelease;
        // The results need a reference of their own, since the task gives its own one away in a
        // separate operation. With a target, neither the region's stored values nor the listener
        // are touched.
        m_target->AddRef();
        results->Hold(m_target);
        results->m_target = m_target;
        results->m_lufs = loudness;
        results->m_dyn = dynamics;
        RunOnUiThread(results);
        return 1.0;
    }
    float stored = float(loudness);
    Object* object = m_object;
    if (auto* region = dynamic_cast<Region*>(m_object)) {
        // Stored without the clip gain: -14.2 measured with a gain of 3 gives -17.2. A later
        // change of the gain therefore does not make the stored value wrong.
        stored = float(loudness - m_clipGain);
        region->SetLoudness(stored);
        region->SetDynamics(dynamics);
    } else if (m_file) {
        m_file->SetLoudness(stored);
        m_file->SetDynamics(dynamics);
        object = m_file;
    }
    // The listener gets the loudness corrected for dynamics, while the region or file keeps the
    // uncorrected value.
    if (object)
        Analyzer::ReportLoudness(object, 0, ApplyDynamicsCorrection(stored, dynamics), dynamics);
    return 1.0;
}

// ---------------------------------------------------------------------------------------------
// Requests (UI thread)

void AnalyzeTask::StartProfile(Region* region)
{
    // Queues a loudness measurement of the whole region with its track's effects; the voice
    // profiler is not involved. Start and length 0 cover the region, and without a target the
    // result goes to the listener.
    if (!region)
        return;
    Analyzer::Aborted() = false;
    TaskManager::Get()->AddTask(new AnalyzeTask(region, 0, 0, nullptr));
}

// The task is not queued: the caller owns it and runs its steps.
AnalyzeTask* AnalyzeTask::CreateForRegion(Region* region, int start, int length, N::Element* target)
{
    Analyzer::Aborted() = false;
    return new AnalyzeTask(region, start, length, target);
}

// Returns a pointer without a reference of its own; the chain keeps the plug-in alive. A profiler
// already there is switched on, and one that cannot be instantiated is passed over.
Plugin* AnalyzeTask::FindVoiceProfiler(Track* track)
{
    if (!track)
        return nullptr;
    PluginCollection* chain = track->GetEffects();
    if (!chain) {
        N::Ref<PluginCollection> created(new PluginCollection());
        track->SetEffects(created.get());
        chain = track->GetEffects();
    }
    for (size_t i = 0; i < chain->GetCount(); ++i) {
        Plugin* plugin = PluginAt(chain, i);
        if (plugin && GetUid(plugin) == kVoiceProfilerId && plugin->Instantiate(false)) {
            plugin->SetValue(BypassName(), N::GetFalse());
            return plugin;
        }
    }
    // A new profiler in the lowest free slot.
    int32_t slot = 0;
    // Tries slots from 0 up until no plug-in has that Id: with 0, 1 and 3 in use it stops at 2.
    // The break skips the loop's increment, which would otherwise move past the free slot.
    for (bool taken = true; taken; ++slot) {
        taken = false;
        for (size_t i = 0; i < chain->GetCount() && !taken; ++i) {
            Plugin* plugin = PluginAt(chain, i);
            taken = plugin && N::Property::ToInt(plugin->GetValue(N::Names::Id())) == slot;
        }
        if (!taken)
            break;
    }
    // Every slot the program allows is taken, so no profiler is added.
    if (slot >= EffectSlotCount().load())
        return nullptr;
    PluginManager& manager = PluginManager::Get();
    N::Ref<Plugin> profiler(manager.CreatePlugin(manager.FindInfo(UString(), UString(), kVoiceProfilerId)));
    if (!profiler)
        return nullptr;
    const N::Property id(slot);
    profiler->SetValue(N::Names::Id(), &id);
    chain->Add(profiler.get());
    return profiler.get();
}

namespace {

bool QueueProfiling(Track* track, int mode, int index)
{
    if (!track || track->empty())
        return false;
    Plugin* profiler = AnalyzeTask::FindVoiceProfiler(track);
    if (!profiler)
        return false;
    Analyzer::Aborted() = false;
    // The mode, and for kApply the profile index, are set before the task is queued, so that they
    // are in place when the worker starts to render.
    profiler->SetParameter(8192, float(mode));
    if (mode == AnalyzeTask::kApply)
        profiler->SetParameter(8193, float(index));
    TaskManager::Get()->AddTask(new AnalyzeTask(track, profiler, mode));
    return true;
}

} // namespace

bool AnalyzeTask::LearnProfile(Track* track)
{
    return QueueProfiling(track, kLearn, 0);
}

bool AnalyzeTask::ApplyProfile(Track* track, int index)
{
    return QueueProfiling(track, kApply, index);
}

// Returns true only when a track was dropped. The 20 s limit lies beyond the time in which
// BuildRegionTrack() would reuse the track, so an unforced call does not take away one that could
// still serve.
bool AnalyzeTask::ReleaseCached(bool force)
{
    if (!s_cachedTrack || !(force || GetTimeMs() - s_cachedUse > 20000))
        return false;
    DropCache();
    return true;
}

bool LevelRegion(const UString& name, AudioFile* file, int64_t context)
{
    if (!file)
        return false;
    // A loudness of 0 means no value: the file's "Loudness" metadata is tried next, and if that
    // gives 0 too, the function returns false.
    float loudness = file->GetLoudness();
    if (loudness == 0 && file->GetMetaData()) {
        if (const N::Property* value = file->GetMetaData()->GetLocalValue(UString("Loudness")))
            loudness = float(N::Property::ToDouble(value));
    }
    if (loudness == 0)
        return false;
    // The file is measured first and the listener hears of it later, with context 0 instead of the
    // one passed in here.
    if (loudness == Region::kLoudnessUnmeasured) {
        Analyzer::Aborted() = false;
        TaskManager::Get()->AddTask(new AnalyzeTask(name, file));
        return true;
    }
    // A known value is reported at once, on the calling thread and with the caller's context. The
    // result is true even when nobody listens.
    if (Analyzer::Listener* listener = Analyzer::GetListener())
        listener->OnLoudness(file, context, ApplyDynamicsCorrection(loudness, file->GetDynamics()), file->GetDynamics());
    return true;
}
