// The track view's commands that edit no region themselves: Play Selection and Rehearse Clip,
// Transcribe, Auto Level and the level-matching dialog, record monitoring, the previous and next
// track, zoom and track heights, the display switches, the window's modified mark kept from the
// Undo item's update request, the magnify gesture and the ticks of the view's timers.
#include "TrackView/State/TrackView.h"

#include "ObjectModel/Elements/Collection.h"
#include "Session/Library/Clipboard.h"
#include "TrackView/Commands/TrackViewDialogs.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/event.h>

#include <algorithm>
#include <climits>

namespace {

// Handlers shared by several commands tell them apart by these ids. kMergeId is the exception: no
// handler here tests it, and it only labels the event that OnMagicLevels builds for OnMerge.
enum : int {
    kZoomFitId = 5136,
    kZoomInId = 5137,
    kZoomOutId = 5138,
    kRecordMonitorOnId = 6304,
    kPreviousTrackId = 6305,
    kNextTrackId = 6306,
    kIncreaseHeightId = 6160,
    kDecreaseHeightId = 6161,
    kWaveformsId = 6167,
    kPeaksOnlyId = 6168,
    kGridId = 6170,
    kFineGridId = 6171,
    kAutoScrollId = 6173,
    kMergeId = 6135,
};

// The keypad 0 key that the transport plays the selection with, and the longest region that
// joins the run of the region before it in Auto Level.
constexpr int kPlayKey = WXK_NUMPAD0;
constexpr int kLongestRunRegionMs = 5000;
// The magnification sum that still does nothing, either way.
constexpr float kMagnifyThreshold = 0.1f;

// Narrows 64-bit milliseconds by pinning to the int range instead of wrapping: 3,000,000,000
// becomes 2,147,483,647, so a far end never turns into a negative time.
int ClampTime(int64_t ms) { return int(std::clamp<int64_t>(ms, INT_MIN, INT_MAX)); }

// The transport stops, then gets the play key pressed and released with the modifiers.
void PressPlayKey(CommandCenter* hub, int modifiers)
{
    if (!hub)
        return;
    // The stop comes first so that the key meets a stopped transport. Press and release are both
    // sent, so the hub is not left with the key held down.
    hub->Stop();
    hub->OnKey(kPlayKey, true, modifiers);
    hub->OnKey(kPlayKey, false, modifiers);
}

// A run of one region is analysed as that region, a longer one as a clip of its regions.
void AnalyzeRun(const Region::List& run)
{
    // The run must not be empty: an empty one would take the longer path below and hand over a
    // clip without regions. OnAutoLevel checks this before each call.
    if (run.size() == 1) {
        AnalyzeTask::StartProfile(run.front());
        return;
    }
    N::Ref<Clip> clip(new Clip);
    for (Region* region : run) {
        region->AddRef();
        clip->AddRegion(region);
    }
    AnalyzeTask::StartProfile(clip.get());
}

} // namespace

// Function-local storage, so one sum serves every view. The reference lets OnMagnify add to it and
// reset it in place between events.
float& TrackView::MagnificationSum()
{
    static float sum = 0.0f;
    return sum;
}

// Also one value for all views. It starts as false, and OnUpdateUndo writes it only when the state
// differs.
bool& TrackView::WindowModifiedMark()
{
    static bool mark = false;
    return mark;
}

void TrackView::OnUpdateUndo(wxUpdateUIEvent& event)
{
    // One changed part among view, frame, session and clipboard is enough to count as modified.
    // The frame's hook is optional, and without it the other three decide.
    const TrackViewDialogHooks& hooks = GetTrackViewDialogHooks();
    const bool modified = IsModified() || (hooks.IsFrameModified && hooks.IsFrameModified())
        || Session::GetCurrent()->IsModified() || Clipboard::Get()->IsModified();
    // The toolkit here has no modified mark on a window's frame: the view keeps the state alone.
    if (modified != WindowModifiedMark())
        WindowModifiedMark() = modified;
    // Skipping passes the request on, since this handler never sets whether the Undo item is
    // enabled.
    event.Skip();
}

void TrackView::OnPlaySelection(wxCommandEvent&) { PressPlayKey(m_commandCenter, wxMOD_SHIFT); }

// Shift with Ctrl: the raw Control key of the transport's rehearse key is Ctrl here.
void TrackView::OnRehearseClip(wxCommandEvent&) { PressPlayKey(m_commandCenter, wxMOD_SHIFT | wxMOD_CONTROL); }

void TrackView::OnUpdateTranscribe(wxUpdateUIEvent& event)
{
    // The same tests in the same order as in OnTranscribe, so the item is enabled just when that
    // command finds something to work on. Keep the two in step.
    event.Enable((HasTimeSelection() && FindRegionAt(m_time.currentTrack, m_time.markIn, 0, nullptr)) || !m_selection.empty());
}

void TrackView::OnTranscribe(wxCommandEvent&)
{
    // Either the regions under the time selection or the selected regions are gathered. The bounds
    // stay at -1 unless the time selection is used.
    N::Ref<N::Collection> regions(new N::Collection());
    int from = -1;
    int to = -1;
    // A time selection wins only if the current track has a region at its start. Otherwise the
    // selected regions are used, even though the time selection exists.
    if (HasTimeSelection() && FindRegionAt(m_time.currentTrack, m_time.markIn, 0, nullptr)) {
        from = m_time.markIn;
        to = m_time.markOut;
        for (int t = 0; t < int(m_tracks->size()); ++t) {
            if (!IsTrackSelected(t))
                continue;
            // Regions that merely touch a mark are left out. With marks at 1000 and 2000, a region
            // from 500 to 1000 is skipped, while one from 500 to 1001 is added whole.
            for (Region* region : *(*m_tracks)[size_t(t)])
                if (region->GetStart() < m_time.markOut && region->GetEnd() > m_time.markIn)
                    regions->Add(region);
        }
    } else if (!m_selection.empty()) {
        for (Region* region : m_selection)
            regions->Add(region);
        // The view and the transport move to the end of the last region in list order. This
        // happens only on the path without a usable time selection.
        const int end = ClampTime(m_selection.back()->GetEnd());
        ScrollToTime(end, true, false);
        if (m_commandCenter)
            m_commandCenter->Locate(end);
    }
    const TrackViewDialogHooks& hooks = GetTrackViewDialogHooks();
    if (hooks.ShowManuscript)
        hooks.ShowManuscript();
    Region::List adopted;
    // Region files are adopted before the transcription hook runs, so the hook sees the session
    // after that step.
    Session::GetCurrent()->AdoptRegionFiles(true, adopted);
    if (hooks.RunTranscription)
        hooks.RunTranscription(this, regions.get(), from, to);
}

void TrackView::OnUpdateAutoLevel(wxUpdateUIEvent& event)
{
    // Auto Level begins by stopping the transport, so leaving it enabled while recording would let
    // it cut the recording off. Without a hub the selection alone decides.
    event.Enable(!m_selection.empty() && (!m_commandCenter || m_commandCenter->GetState() != CommandCenter::kRecord));
}

void TrackView::OnAutoLevel(wxCommandEvent&)
{
    if (m_commandCenter)
        m_commandCenter->Stop();
    // Each region is compared only with the one before it, so the runs depend on this order. The
    // view's own selection list is reordered, not a copy.
    SortRegionsByStart(m_selection);
    Region::List run;
    for (Region* region : m_selection) {
        const Region* last = run.empty() ? nullptr : run.back();
        // Regions at 0 to 8000, 8000 to 11000 and 11000 to 17000 on one track give two runs: the
        // second joins the first, but the third lasts 6000 and starts anew. The length limit does
        // not apply to a run's first region. A gap, or a region of another track in between, also
        // ends the run.
        const bool joins = last && region->GetTrack() == last->GetTrack() && region->GetStart() <= last->GetEnd()
            && region->GetLength() <= kLongestRunRegionMs;
        if (!joins && !run.empty()) {
            AnalyzeRun(run);
            run.clear();
        }
        run.push_back(region);
    }
    // The loop hands over a run only when a later region fails to join it, so the last run is
    // still waiting here.
    if (!run.empty())
        AnalyzeRun(run);
}

void TrackView::OnUpdateMagicLevels(wxUpdateUIEvent& event) { event.Enable(!m_selection.empty()); }

void TrackView::OnMagicLevels(wxCommandEvent&)
{
    if (m_selection.empty())
        return;
    auto run = GetTrackViewDialogHooks().RunMixWizard;
    // A missing dialog hook counts as not ready, and the command then ends without touching the
    // regions or the display.
    const int result = run ? run(this) : kMixWizardNotReady;
    if (result == kMixWizardNotReady)
        return;
    if (result == kMixWizardMerge) {
        // The merge goes through the ordinary command handler with a made-up menu event, before
        // the regions are reported as changed.
        wxCommandEvent merge(wxEVT_MENU, kMergeId);
        OnMerge(merge);
    }
    RegionChanged(nullptr);
    PaneView::Refresh(false, nullptr);
}

void TrackView::OnRecordMonitor(wxCommandEvent& event)
{
    // Any id other than the "on" command switches the current track's input off.
    if (m_commandCenter)
        m_commandCenter->SetTrackInput(m_time.currentTrack, event.GetId() == kRecordMonitorOnId);
    // Only the strip of track headers is redrawn, not the track area.
    RefreshRect(2, 0, s_metrics.headerWidth - 14, m_layout.usableHeight);
}

void TrackView::OnViewCommand(wxCommandEvent& event)
{
    // The first and last tracks are hard stops without wrap-around. The size is cast to int before
    // 1 is subtracted, so an empty list gives -1 and not a huge unsigned number.
    if (event.GetId() == kPreviousTrackId && m_time.currentTrack >= 1)
        SelectTrack(m_time.currentTrack - 1, 0, false, false, false, true);
    else if (event.GetId() == kNextTrackId && m_time.currentTrack < int(m_tracks->size()) - 1)
        SelectTrack(m_time.currentTrack + 1, 0, false, false, false, true);
}

void TrackView::OnZoom(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Heights span a factor of sixteen: a minimum of 20 gives a maximum of 320.
    // OnUpdateTrackHeight uses the same bounds.
    const int maximum = 16 * s_metrics.minTrackHeight;
    switch (id) {
    case kIncreaseHeightId:
        SetTrackHeight(m_layout.defaultTrackHeight + 10, false);
        return;
    case kDecreaseHeightId:
        SetTrackHeight(m_layout.defaultTrackHeight - 10, false);
        return;
    case kZoomFitId:
        Zoom(true, true, false, -1);
        return;
    default:
        break;
    }
    // The event's int carries the modifier keys, with -1 for none given. That value needs its own
    // test, because -1 has all bits set and would otherwise read as Shift held.
    const int modifiers = event.GetInt();
    if (modifiers == -1 || !(modifiers & wxMOD_SHIFT)) {
        Zoom(id == kZoomInId, false, false, -1);
        return;
    }
    // With Shift the two zoom commands step the track height.
    if (id == kZoomInId && m_layout.defaultTrackHeight < maximum)
        SetTrackHeight(m_layout.defaultTrackHeight + 10, false);
    else if (id == kZoomOutId && m_layout.defaultTrackHeight > s_metrics.minTrackHeight)
        SetTrackHeight(m_layout.defaultTrackHeight - 10, false);
}

void TrackView::OnUpdateZoom(wxUpdateUIEvent& event)
{
    event.Enable(event.GetId() == kZoomInId ? m_layout.zoom <= m_layout.maxZoom : m_layout.zoom > m_layout.minZoom);
}

void TrackView::OnZoomSelection(wxCommandEvent&) { Zoom(false, false, true, -1); }

void TrackView::OnUpdateZoomSelection(wxUpdateUIEvent& event)
{
    event.Enable(HasTimeSelection() || !m_selection.empty() || m_layout.savedZoom != 0.0);
}

void TrackView::OnUpdateTrackHeight(wxUpdateUIEvent& event)
{
    const int minimum = s_metrics.minTrackHeight;
    // With a minimum of 20, increasing is disabled from 320 and decreasing at 20.
    event.Enable(event.GetId() == kIncreaseHeightId ? m_layout.defaultTrackHeight < 16 * minimum
                                                    : m_layout.defaultTrackHeight > minimum);
}

void TrackView::OnShowWaveforms(wxCommandEvent&)
{
    m_layout.waveforms = !m_layout.waveforms;
    PaneView::Refresh(false, nullptr);
}

void TrackView::OnPeaksOnly(wxCommandEvent&)
{
    // This flag lives outside the layout, behind a function that returns a reference.
    WaveformsPeakOnly() = !WaveformsPeakOnly();
    PaneView::Refresh(false, nullptr);
}

void TrackView::OnAutoScroll(wxCommandEvent&)
{
    m_layout.autoHScroll = !m_layout.autoHScroll;
    // Switching on brings the play position into view at once; switching off leaves the view where
    // it is.
    if (m_layout.autoHScroll)
        ScrollToTime(m_time.playPosition, false, false);
}

void TrackView::OnGrid(wxCommandEvent&)
{
    m_layout.gridShown = !m_layout.gridShown;
    RefreshRect(m_layout.trackArea.x, m_layout.trackArea.y, m_layout.trackArea.width, m_layout.trackArea.height);
}

void TrackView::OnFineGrid(wxCommandEvent&)
{
    m_layout.gridFine = !m_layout.gridFine;
    RefreshRect(m_layout.trackArea.x, m_layout.trackArea.y, m_layout.trackArea.width, m_layout.trackArea.height);
}

void TrackView::OnUpdateDisplaySwitch(wxUpdateUIEvent& event)
{
    switch (event.GetId()) {
    case kWaveformsId:
        event.Enable(true);
        event.Check(m_layout.waveforms);
        break;
    case kPeaksOnlyId:
        // Peaks only has a meaning just while waveforms are shown. The check mark keeps showing
        // the stored choice when the item is disabled, and the fine grid follows the grid in the
        // same way.
        event.Enable(m_layout.waveforms);
        event.Check(WaveformsPeakOnly());
        break;
    case kAutoScrollId:
        event.Enable(true);
        event.Check(m_layout.autoHScroll);
        break;
    case kGridId:
        event.Enable(true);
        event.Check(m_layout.gridShown);
        break;
    case kFineGridId:
        event.Enable(m_layout.gridShown);
        event.Check(m_layout.gridFine);
        break;
    default:
        event.Skip();
        break;
    }
}

void TrackView::OnMagnify(wxMouseEvent& event)
{
    float& sum = MagnificationSum();
    // Small gesture steps add up until they pass the threshold. Three steps of 0.04 do nothing at
    // 0.04 and 0.08, then zoom in once at 0.12. Opposite movements cancel each other.
    sum += event.GetMagnification();
    if (sum >= -kMagnifyThreshold && sum <= kMagnifyThreshold)
        return;
    // The sum is outside the dead band here, so its sign gives the direction. The -1 is what the
    // menu commands pass when there is no cursor position.
    Zoom(sum > 0, false, false, ::CursorZoom() ? event.GetX() : -1);
    // The whole sum is dropped, including the part beyond the threshold, so each zoom step needs a
    // full new movement.
    sum = 0.0f;
}

void TrackView::OnViewTimer(wxTimerEvent& event)
{
    // The view's timers share this handler and differ only by id; an unknown id is ignored.
    switch (event.GetId()) {
    case kLongPressTimer:
        OnLongPressTick();
        break;
    case kHorizontalAutoScrollTimer:
        OnHorizontalAutoScrollTick();
        break;
    case kVerticalScrollTimer:
        OnVerticalScrollTick();
        break;
    case kClipGainTimer:
        OnClipGainTick();
        break;
    default:
        break;
    }
}
