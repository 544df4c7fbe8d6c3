// The track view's transport callbacks (commands, positions, the time origin, marks), the
// solo of punch recording, record arming, the analyser's callbacks and the clip-gain animation
// of automatic levelling that they feed.
//
// The analyser calls OnLoudness and OnAnalyzeStatus on its worker thread. They change nothing
// shared there: they take a counted reference to the object and hand it with the copied values to
// the UI thread, which reads the regions and appends the animation items in arrival order.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Effects/Plugins/Plugin.h"
#include "Engine/Devices/AudioDevices.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Platform/DesktopServices.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Input/TrackViewGainTip.h"

#include <wx/cmdproc.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Clip-gain limits of a region's levelling: 16-bit and 24-bit files, and 32-bit ones.
constexpr double kMaxGain = 20.0;
constexpr double kMinGain = -25.0;
constexpr double kMaxGain32 = 35.0;
constexpr double kMinGain32 = -35.0;
// Steps of the animation and the counter value that sets the target at once.
constexpr double kGainStep = 0.5;
constexpr int kJumpCounter = 5000;

// A counted reference to an element that travels to the UI thread; released there, or wherever
// the queued call is dropped.
struct HeldElement {
    explicit HeldElement(N::Element* element) : element(element)
    {
        // Null is allowed, since a loudness result may come without a filter region and a status
        // without a profiler.
        if (element)
            element->AddRef();
    }
    ~HeldElement()
    {
        if (element)
            element->Release();
    }
    // A copy would release the same reference twice, so holders are shared through shared_ptr
    // instead.
    HeldElement(const HeldElement&) = delete;
    HeldElement& operator=(const HeldElement&) = delete;
    N::Element* element;
};

} // namespace

TrackViewGainAnimation::TrackViewGainAnimation(Region* region, double target, bool outOfRange)
    : region(region)
    , target(target)
    , outOfRange(outOfRange)
{
    // The region must not be null. The reference keeps it readable after it has left its track,
    // but does not show that it is still in the session; OnClipGainTick asks HoldsRegion for that.
    region->AddRef();
}

TrackViewGainAnimation::~TrackViewGainAnimation() { region->Release(); }

// Transport.

void TrackView::OnCommand(int code, int, bool flag)
{
    if (flag && code == 32) {
        m_layout.followPlay = true;
        if (m_layout.autoHScroll)
            ScrollToTime(m_time.playPosition, false, false);
    } else if (!flag && code == 15) {
        PaneView::Refresh(false, nullptr);
    }
}

void TrackView::OnTime(int ms)
{
    // Kept because the stored position is overwritten below, and both the old and the new playhead
    // place need repainting.
    const int previous = m_time.playPosition;
    // A jump: the chains' automation takes the values of the new time.
    if (std::abs(int64_t(ms) - previous) >= 101)
        for (Track* track : *m_tracks)
            if (PluginCollection* chain = track->GetEffects())
                chain->ApplyAutomation(ms);

    if (m_layout.followPlay && m_layout.autoHScroll) {
        m_time.playPosition = ms;
        // When the scroll reports true the call ends here, without the strip repaint and the hover
        // checks.
        if (ScrollToTime(ms, false, false))
            return;
    } else {
        // The visible range in session time: an origin of 60000, a scroll of 5000 and a length of
        // 10000 give 65000 to 75000. A playhead that was outside and stays outside needs no
        // drawing.
        const int64_t from = int64_t(m_time.timeOrigin) + m_time.scrollOrigin;
        const int64_t to = from + m_time.visibleLength;
        const bool wasOut = previous < from || previous > to;
        const bool isOut = ms < from || ms > to;
        m_time.playPosition = ms;
        if (wasOut && isOut)
            return;
        // Once the old or the new position lies in view, following is switched on, so with
        // automatic scrolling the next call takes the branch above.
        m_layout.followPlay = true;
    }

    const int oldX = TimeToX(previous);
    const int newX = TimeToX(ms);
    if (oldX != newX) {
        const int pad = int(2 * s_metrics.scale);
        // The strip covers both lines with a margin on either side: from x 300 to 304 at scale 1
        // it starts at 298 and is 8 wide.
        RefreshRect(std::min(oldX, newX) - pad, 0, std::abs(oldX - newX) + 2 * pad, GetClientSize().y);
    }

    // A session being replaced resets the transport after its regions are gone: a hovered
    // region that no track holds any more is forgotten unread.
    if (m_gesture.pressedRegion && m_gesture.hoverZone != -1 && !HoldsRegion(m_gesture.pressedRegion)) {
        m_gesture.hoverZone = -1;
        m_gesture.hoverActive = false;
        m_gesture.pressedRegion = nullptr;
        m_gesture.pressedMarker = nullptr;
    }

    // In this state the marker travels with the playhead, so the distance check in the other
    // branch must not end the hover.
    if (m_gesture.hoverZone == 1 && m_gesture.hoverActive && m_gesture.pressedMarker) {
        ClearHover(false);
        if (m_markers)
            m_markers->Move(m_gesture.pressedMarker, ms);
        ClearHover(false);
    } else if (m_gesture.hoverZone != -1 && std::abs(int64_t(m_gesture.hoverTime) - ms) >= 101) {
        ClearHover(true);
    }
}

void TrackView::OnTimeOrigin(int originMs, int endMs)
{
    const int origin = std::max(originMs, 0);
    const int oldOrigin = m_time.timeOrigin;
    const int oldEnd = m_time.originEnd;
    // Uses the old origin, so it must run before the assignments below. Without a new end the old
    // origin moves into the scroll: origin 60000 with scroll 5000 becomes scroll 65000, which
    // keeps the same time in view for a new origin of 0. With an end, the view starts at the new
    // origin.
    m_time.scrollOrigin = endMs == kNoOriginEnd ? m_time.scrollOrigin + oldOrigin : 0;
    if (origin == oldOrigin && (endMs == kNoOriginEnd || oldEnd != kNoOriginEnd)) {
        const int header = s_metrics.headerWidth;
        auto endX = [&](int end) {
            const double x = std::round((double(end) - origin) * m_layout.zoom) + header - ScrollPixels();
            // Limits the value before the conversion, which would be undefined for a double
            // outside the range of int, as with an end far off at high zoom.
            return int(std::clamp(x, -1e9, 1e9));
        };
        const int oldX = endX(oldEnd);
        const int newX = endX(endMs);
        const int left = std::max(std::min(oldX, newX), header);
        RefreshRect(left, 0, std::max(oldX, newX) - left + 10, m_layout.usableHeight);
    } else {
        PaneView::Refresh(false, nullptr);
    }
    m_time.timeOrigin = origin;
    m_time.originEnd = endMs;
    Layout();
    ScrollToTime(m_time.playPosition, false, false);
}

void TrackView::OnMarkPoint(int ms, bool isOut, bool flag, int extra)
{
    if (!flag)
        return;
    // The view's own marks come back here: they are set already.
    if (ms >= 0 && HasFocus())
        return;
    ClearRegionSelection(true);
    // A valid index selects that track unless it is selected already, -2 selects all tracks, and
    // other values leave the track selection alone.
    if (extra >= 0 && extra < int(m_tracks->size()) && !IsTrackSelected(extra)) {
        SelectTrack(extra, 0, false, false, true, true);
    } else if (extra == -2) {
        m_time.allSelected = true;
        m_time.allSelected2 = true;
        RefreshHeaderStrip();
    }
    if (isOut)
        SetMarkOut(ms);
    else
        SetMarkIn(ms);
}

void TrackView::OnSoloPlay(bool on)
{
    if (!on) {
        // The flags are kept by track index, and the list may have become shorter since they were
        // set, so both sizes bound the loop.
        for (size_t i = 0; i < m_soloedForRecord.size() && i < m_tracks->size(); ++i)
            if (m_soloedForRecord[i]) {
                (*m_tracks)[i]->SetSolo(false);
                RefreshTrackHeader(int(i));
            }
        m_soloedForRecord.clear();
        return;
    }
    m_soloedForRecord.clear();
    // Collected locally and stored only when a track was really soloed. After an early return the
    // member stays empty and switching off changes nothing.
    std::vector<uint8_t> soloed(m_tracks->size(), 0);
    bool any = false;
    auto solo = [&](int index) {
        // Several selected regions may lie on one track; the flag lets only the first of them solo
        // it.
        if (index < 0 || size_t(index) >= m_tracks->size() || soloed[size_t(index)])
            return;
        Track* track = (*m_tracks)[size_t(index)];
        // A track that is already soloed or suspended is not noted, so switching off later does
        // not take away a solo that was there before.
        if (track->HasFlag(Track::kSolo | Track::kSoloSuspended))
            return;
        track->SetSolo(true);
        soloed[size_t(index)] = 1;
        any = true;
        RefreshTrackHeader(index);
    };
    if (HasTimeSelection()) {
        // With all tracks selected nothing is soloed.
        if (m_time.allSelected)
            return;
        for (size_t i = 0; i < m_tracks->size(); ++i)
            if (IsTrackSelected(int(i)))
                solo(int(i));
    } else {
        for (Region* region : m_selection)
            solo(region->GetTrack());
    }
    if (any)
        m_soloedForRecord = std::move(soloed);
}

void TrackView::OnInputArmed()
{
    const Metrics& m = s_metrics;
    for (size_t i = 0; i < m_tracks->size(); ++i)
        if ((*m_tracks)[i]->IsRecording())
            RefreshRect(0, GetTrackY(int(i)) + m.headerRow, m.headerWidth, m.headerBlock);
}

// Record arming.

bool TrackView::RecEnable(int index)
{
    if (index < 0 || size_t(index) >= m_tracks->size())
        return false;
    Track* track = (*m_tracks)[size_t(index)];
    if (track->IsMaster())
        return false;
    // The call toggles: a recording track is disarmed, another one armed.
    const bool arm = !track->IsRecording();
    if (arm) {
        // Microphone access matters only for arming; a track can be disarmed without it.
        if (!IsMicrophoneAccessGranted() && !CheckMicrophoneAccess()) {
            wxLogError("%s", _("Please enable access to microphone in System Settings -> Privacy & Security"));
            return false;
        }
        wxBeginBusyCursor();
        // Other recording tracks on a matching input give it up before this one is armed, and they
        // stay disarmed even if arming then fails.
        DisarmTracksOnInput(track->GetInput());
    }
    const bool done = m_commandCenter && m_commandCenter->ArmTrack(index, arm);
    // The flag ends up set only after a successful arming. A failed request of either kind, or a
    // missing command center, leaves it off.
    track->SetArmed(done ? arm : false);
    if (arm)
        wxEndBusyCursor();
    if (done)
        RefreshTrackHeader(index);
    return done;
}

bool TrackView::DisarmTracksOnInput(const UString& input)
{
    bool any = false;
    const AudioDevices& devices = AudioDevices::Get();
    for (size_t i = 0; i < m_tracks->size(); ++i) {
        Track* track = (*m_tracks)[i];
        if (!track->IsRecording() || !devices.InputNamesMatch(track->GetInput(), input))
            continue;
        if (m_commandCenter)
            m_commandCenter->ArmTrack(int(i), false);
        track->SetArmed(false);
        RefreshTrackHeader(int(i));
        any = true;
    }
    return any;
}

void TrackView::RearmRecordTracks()
{
    if (!m_commandCenter)
        return;
    // The tracks' own flags decide and are not changed; the command center is only told again, and
    // its answer is not read.
    for (size_t i = 0; i < m_tracks->size(); ++i)
        if ((*m_tracks)[i]->IsRecording())
            m_commandCenter->ArmTrack(int(i), true);
}

// The analyser's callbacks.

void TrackView::OnLoudness(Object* object, int64_t context, float loudness, float dynamics)
{
    if (!object)
        return;
    // The context carries a region pointer as an integer; 0 means no restriction to one region.
    auto* filter = reinterpret_cast<Region*>(intptr_t(context));
    if (wxIsMainThread()) {
        ApplyLoudness(object, filter, loudness, dynamics);
        return;
    }
    // The references must be taken before this call returns, because the worker may let go of the
    // object before the UI thread gets to it. The queued call owns both holders and drops them
    // when it is destroyed.
    auto held = std::make_shared<HeldElement>(object);
    auto heldFilter = std::make_shared<HeldElement>(filter);
    CallAfter([this, held, heldFilter, loudness, dynamics] {
        ApplyLoudness(static_cast<Object*>(held->element), static_cast<Region*>(heldFilter->element), loudness,
            dynamics);
    });
}

void TrackView::ApplyLoudness(Object* object, Region* filter, float loudness, float dynamics)
{
    // The gain in dB still missing to the target: a target of -23 and a loudness of -27 give +4.
    const double change = double(LoudnessTarget().load()) - loudness;
    if (auto* clip = dynamic_cast<Clip*>(object)) {
        if (std::fabs(change) < 0.1)
            return;
        // The same change is added to each region's own gain, which keeps their balance: gains of
        // 0 and -3 with +4 become 4 and 1.
        for (Region* region : clip->GetRegions()) {
            const double target = region->GetClipGain() + change;
            AppendAnimation(region, target, target > kMaxGain || target < kMinGain);
        }
        return;
    }
    if (auto* region = dynamic_cast<Region*>(object)) {
        const bool wide = region->GetFile() && region->GetFile()->GetSampleWidth() == 4;
        const double upper = wide ? kMaxGain32 : kMaxGain;
        const double lower = wide ? kMinGain32 : kMinGain;
        // For a region the change is the new gain itself, not an addition to the present one as
        // for a clip.
        double target = change;
        if (change > upper) {
            // Too quiet to lift this far: a predecessor that runs close up to it keeps its level.
            const int track = region->GetTrack();
            Region* previous = nullptr;
            if (track >= 0 && size_t(track) < m_tracks->size())
                for (Region* other : *(*m_tracks)[size_t(track)])
                    if (other != region && other->GetStart() < region->GetStart()
                        && (!previous || other->GetStart() > previous->GetStart()))
                        previous = other;
            // The predecessor counts when it ends less than two seconds before this region or
            // overlaps it: with a start at 60000, an end at 58500 qualifies and one at 58000 does
            // not.
            if (previous && previous->GetEnd() > int64_t(region->GetStart()) - 2000) {
                target = previous->GetClipGain();
                // A predecessor still waiting or moving has not reached its gain, so its pending
                // target is used; with several items the latest one wins.
                for (const auto& item : m_animations)
                    if (item->region == previous)
                        target = item->target;
            }
        }
        if (std::fabs(target - region->GetClipGain()) < 0.1)
            return;
        // A target outside the limits is queued all the same, so that the tip can warn;
        // StepAutoLevel then leaves the gain alone.
        AppendAnimation(region, target, target > upper || target < lower);
        return;
    }
    auto* file = dynamic_cast<AudioFile*>(object);
    if (!file)
        return;
    // Material with low dynamics may be lifted less: a change of 12 dB is within the limit at
    // dynamics of 0.3 and out of range at 0.2.
    const double upper = dynamics >= 0.3f ? 25.0 : 9.0;
    auto level = [&](Region* region) {
        // A region that already has a clip gain is left alone, so an existing level is not
        // overwritten by the file's result.
        if (region->GetFile() != file || region->GetClipGain() != 0.0)
            return;
        // Stored before the check for a small change, so a region that needs no levelling still
        // gets its measurement; an earlier one is kept.
        if (region->GetLoudness() == Region::kLoudnessUnmeasured) {
            region->SetLoudness(loudness);
            region->SetDynamics(dynamics);
        }
        if (std::fabs(change) < 0.2)
            return;
        AppendAnimation(region, change, change < kMinGain || change > upper);
    };
    if (filter) {
        level(filter);
        return;
    }
    for (Track* track : *m_tracks)
        for (Region* region : *track)
            level(region);
}

void TrackView::AppendAnimation(Region* region, double target, bool outOfRange)
{
    m_animations.push_back(std::make_unique<GainAnimation>(region, target, outOfRange));
    // Only the first item needs the event, since the running timer works through those appended
    // later.
    if (m_animations.size() == 1)
        QueueEvent(new wxCommandEvent(TrackViewLoudnessEvent, 0));
}

void TrackView::OnAnalyzeStatus(Track* track, Plugin* profiler, int mode)
{
    // The track's name and number are read on the UI thread, where they change.
    auto heldTrack = std::make_shared<HeldElement>(track);
    auto heldProfiler = std::make_shared<HeldElement>(profiler);
    CallAfter([this, heldTrack, heldProfiler, mode] {
        wxCommandEvent event(mode == 1 ? TrackViewAnalysisEvent : TrackViewVoiceProfileEvent, 0);
        event.SetEventObject(this);
        // -1 stands for no track; OnAnalyzeDone skips the header refresh for it.
        event.SetInt(-1);
        if (auto* analysed = static_cast<Track*>(heldTrack->element)) {
            event.SetString(analysed->GetName().ToWxString());
            event.SetInt(analysed->GetNumber());
        }
        if (mode == 1)
            event.SetClientData(heldProfiler->element);
        // Handlers run before this returns, so the raw profiler pointer in the event is still
        // covered by the holder. Queuing the event instead would lose that cover.
        ProcessWindowEvent(event);
    });
}

void TrackView::OnAnalyzeDone(wxCommandEvent& event)
{
    const int track = event.GetInt();
    if (track >= 0 && size_t(track) < m_tracks->size())
        RefreshTrackHeader(track);
    if (m_panel.effectsTrack >= 0)
        ShowEffects(m_panel.effectsTrack);
    // A learnt profile: the profiler's editor shows what it learnt.
    auto* element = static_cast<N::Element*>(event.GetClientData());
    // The client data is an untyped pointer and may be null, so its type is checked before the
    // cast to Plugin.
    if (element && N::PropertyType::IsKindOf(element->GetType(), GetPluginType()))
        static_cast<Plugin*>(element)->OpenEditor(this, UString(event.GetString()), true, false);
}

// The clip-gain animation.

void TrackView::OnStartAnimation(wxCommandEvent&)
{
    // The event was queued, so by now the list may be empty again or the timer already running.
    if (!m_animations.empty() && !m_timer2.IsRunning()) {
        m_timer2.SetOwner(this, kClipGainTimer);
        m_timer2.Start(100);
    }
}

void TrackView::OnClipGainTick()
{
    // During a drag the items wait; the timer keeps ticking and goes on with them afterwards.
    if (m_gesture.dragMode != 0)
        return;
    if (m_animations.empty()) {
        m_timer2.Stop();
        return;
    }
    if (Analyzer::Aborted().load()) {
        // The levelling was undone: what is pending goes, one item per tick.
        if (GainTip* tip = std::exchange(m_animationTip, nullptr))
            tip->FadeOut();
        m_animations.erase(m_animations.begin());
        return;
    }
    // Regions that left the session meanwhile (deleted, or covered by a later take) are not
    // levelled: their undo steps would mark the saved session changed with nothing to show, and
    // each would hold up the levelling of the regions still there.
    while (!m_animations.empty() && !HoldsRegion(m_animations.front()->region)) {
        // A counter above 0 means the item had begun, so the tip and the undo step in the members
        // are its own. An item not yet begun has neither.
        if (m_animations.front()->counter > 0) {
            if (GainTip* tip = std::exchange(m_animationTip, nullptr))
                tip->FadeOut();
            m_autoLevelStep = nullptr;
        }
        m_animations.erase(m_animations.begin());
    }
    if (m_animations.empty())
        return;
    // False means the item is finished; erasing it releases its region, and the next tick begins
    // the following one.
    if (!StepAutoLevel(*m_animations.front()))
        m_animations.erase(m_animations.begin());
}

// Moves one item on by a tick and returns true while it needs more. The first tick stores the undo
// step, a short wait shows the tip, then the gain moves by half a dB per tick. From 0 to 4 dB in
// view, that is four waiting ticks and eight moving ones, about 1.2 s at 100 ms.
bool TrackView::StepAutoLevel(GainAnimation& item)
{
    Region* region = item.region;
    const double target = item.target;
    const double gain = region->GetClipGain();
    const bool outOfRange = item.outOfRange;
    if (item.counter++ == 0) {
        m_autoLevelStep = nullptr;
        if (target != gain) {
            auto* step = new TrackCommand(this, _("&Auto Level\tCtrl+L"));
            // The region must be recorded before its gain changes. Store puts the step into the
            // history without running it, and the history owns it from then on; m_autoLevelStep
            // only borrows it.
            step->AddRegion(region);
            GetCommandProcessor(true)->Store(step);
            m_autoLevelStep = step;
            const int64_t left = int64_t(m_time.timeOrigin) + m_time.scrollOrigin;
            const int64_t right = left + m_time.visibleLength;
            // A region out of view is not animated: the jump value passes the wait below and sets
            // the target within this same tick.
            if (region->GetEnd() < left || region->GetStart() > right
                || (m_time.originEnd != kNoOriginEnd && region->GetStart() > m_time.originEnd))
                item.counter = kJumpCounter;
        }
    }

    if (!m_animationTip) {
        const int header = s_metrics.headerWidth;
        int x = std::max(TimeToX(region->GetStart()), header);
        // The region's end is a 64-bit time, so it is limited to what TimeToX can take.
        const int endX = TimeToX(int(std::min<int64_t>(region->GetEnd(), INT_MAX)));
        if (endX < header) {
            x = endX;
            item.counter = kJumpCounter;
        }
        m_animationTip = new GainTip(this, x, GetTrackY(region->GetTrack()));
        if (outOfRange) {
            m_animationTip->SetValue(gain, -70.0);
            m_animationTip->startGain = 2 * gain - target;
            m_animationTip->timeEnd = 2147483647.0;
        } else {
            m_animationTip->SetValue(gain + 0.001, target);
        }
        m_animationTip->ShowWithoutActivating();
    }

    // The counter was already raised above, so a target within the limits starts moving on the
    // fifth tick, while a warning ends on the eighth.
    if (item.counter < 3 * int(outOfRange) + 5)
        return true;

    if (!outOfRange) {
        double next = target;
        // The limit stops the last step at the target: from 3.8 towards 4 the next gain is 4, not
        // 4.3.
        if (item.counter < kJumpCounter)
            next = gain < target ? std::min(gain + kGainStep, target) : std::max(gain - kGainStep, target);
        region->SetClipGain(next);
        // A save made while the gain moves wrote it on its way: the rest of the move is a change
        // the saved file lacks, though the history stands at its saved step.
        if (wxCommandProcessor* history = GetCommandProcessor(false); history && !history->IsDirty())
            Session::GetCurrent()->SetModified(true);
        RefreshRegion(region);
        m_animationTip->gain = next;
        m_animationTip->Refresh(false);
        // The exact comparison is sound because the last step assigns the target itself rather
        // than a computed sum.
        if (next != target)
            return true;
    }
    // The member is cleared first, so the next item makes a tip of its own while this one fades.
    if (GainTip* tip = std::exchange(m_animationTip, nullptr))
        tip->FadeOut();
    m_autoLevelStep = nullptr;
    return false;
}

// A title that arrives after the import names the file's regions.

void TrackView::NameRegionsFromTitle(N::Element* metadata)
{
    if (!metadata)
        return;
    auto text = [metadata](const char* key) {
        return N::Property::ToString(N::Element::GetValue(metadata, UString(key))).Trim();
    };
    const UString title = text("Title");
    if (title.IsEmpty())
        return;
    const UString artist = text("Artist");
    const UString number = text("Track");
    UString name = title;
    // The long form needs both other values, as in "7. Title - Artist"; if either is missing, the
    // title stands alone.
    if (!artist.IsEmpty() && !number.IsEmpty())
        name = UString(wxString::Format("%s. %s - %s", number.ToWxString(), title.ToWxString(), artist.ToWxString()));
    for (Track* track : *m_tracks)
        for (Region* region : *track)
            if (region->GetFile() && region->GetFile()->GetMetaData() == metadata) {
                SetObjectName(region, name);
                OnPeaksReady(0, region->GetStretchedLength(), region);
            }
}

bool TrackView::HoldsRegion(const Region* region) const
{
    // Only addresses are compared and the argument is never dereferenced, so a pointer to a region
    // that is already gone may be asked about. Without tracks nothing is held.
    if (!m_tracks)
        return false;
    for (Track* track : *m_tracks)
        for (const Region* held : *track)
            if (held == region)
                return true;
    return false;
}
