// The small operations every editing path of the track view uses: noting that a region changed,
// adding a region to the selection with its group and linked tracks, selecting the regions of a
// time range, moving the selection one track up or down, and opening and finishing the pending
// drag step.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "ObjectModel/Elements/Collection.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Commands/TrackCommand.h"
#include "Session/Tracks/VRegion.h"

#include <wx/thread.h>

#include <algorithm>
#include <climits>
#include <cmath>

void TrackView::RegionChanged(Region* region)
{
    if (region && region->HasTranscription())
        TranscriptsChanged() = true;
    if (m_time.cuePointsDirty)
        return;
    if (region && !(region->GetCuePoints() && region->GetCuePoints()->GetCount() > 0))
        return;
    // The ruler rebuilds its items with the cue points at its next paint; the timer makes sure
    // that paint comes once a burst of changes is over.
    if (wxIsMainThread())
        m_rulerItems->Clear();
    m_time.cuePointsDirty = true;
    if (wxIsMainThread() && !m_timer3.IsRunning())
        m_timer3.StartOnce(150);
}

void TrackView::OnMarkerTimer(wxTimerEvent&)
{
    const Metrics& m = s_metrics;
    RefreshRect(m.headerWidth, m.labelStrip, m_layout.usableWidth - m.headerWidth, m.markerStrip);
}

void TrackView::AppendToSelection(Region* region)
{
    m_selection.push_back(region);
    m_selectionCollection->Add(region);
    RefreshRegion(region);
}

bool TrackView::SelectRegion(Region* region, bool group, bool link, bool marks)
{
    if (!region)
        return false;
    auto at = std::find(m_selection.begin(), m_selection.end(), region);
    const bool wasSelected = at != m_selection.end();
    if (wasSelected)
        m_selection.erase(at);
    m_selectionCollection->Remove(region);

    bool grouped = false;
    if (!wasSelected && group) {
        for (const auto& regionGroup : *m_regionGroups) {
            if (!regionGroup || !regionGroup->Contains(region))
                continue;
            grouped = true;
            for (Region* member : regionGroup->GetRegions())
                if (std::find(m_selection.begin(), m_selection.end(), member) == m_selection.end())
                    AppendToSelection(member);
        }
    }
    if (!grouped) {
        AppendToSelection(region);
        if (link) {
            if (const Track::List* trackLink = GetTrackLink(region->GetTrack())) {
                // The other tracks' regions that overlap this one between its fades.
                const int64_t from = int64_t(region->GetStart()) + region->GetFadeIn();
                const int64_t to = region->GetEnd() - region->GetFadeOut() - 1;
                for (int t = 0; t < int(m_tracks->size()); ++t) {
                    const Track* track = (*m_tracks)[size_t(t)];
                    if (t != region->GetTrack()
                        && std::find(trackLink->begin(), trackLink->end(), track) != trackLink->end())
                        SelectRegionsInRange(t, int(std::clamp<int64_t>(from, INT_MIN, INT_MAX)),
                            int(std::clamp<int64_t>(to, INT_MIN, INT_MAX)), true);
                }
            }
        }
    }
    if (marks && m_time.markIn < 0 && m_time.markOut < 0) {
        m_time.marksFollowRegions = true;
        MarksFromSelection();
    }
    return true;
}

bool TrackView::SelectRegionsInRange(int track, int from, int to, bool includeEarlier)
{
    const int count = int(m_tracks->size());
    if (track >= count)
        return false;
    const int first = track < 0 ? 0 : track;
    const int last = track < 0 ? count - 1 : track;
    bool selected = false;
    for (int t = first; t <= last; ++t) {
        // A copy: selecting never changes a track's list, but a region's group may lie on it.
        const Region::List regions((*m_tracks)[size_t(t)]->begin(), (*m_tracks)[size_t(t)]->end());
        for (Region* region : regions) {
            if (region->GetStart() > to || region->GetEnd() <= from)
                continue;
            if (!includeEarlier && region->GetStart() < from)
                continue;
            selected = SelectRegion(region, true, false, false) || selected;
        }
    }
    if (selected && !HasTimeSelection()) {
        m_time.marksFollowRegions = true;
        MarksFromSelection();
    }
    return selected;
}

bool TrackView::ChangeTrack(bool up)
{
    const int last = int(m_tracks->size()) - 1;
    for (const Region* region : m_selection) {
        const int track = region->GetTrack();
        if (track < 0 || track > last || (up ? track == 0 : track == last) || region->IsRecording())
            return false;
    }
    if (!m_selection.empty()) {
        // A drag that is already open records into its own step; regions it has not recorded yet
        // are recorded there, so that the move is undone with it.
        TrackCommand* step = m_dragStep ? m_dragStep : BeginCommand(_("Change track"));
        for (Region* region : m_selection)
            step->AddRegion(region, false);
        EngineLockScope lock;
        for (Region* region : m_selection) {
            Track* from = (*m_tracks)[size_t(region->GetTrack())];
            auto at = std::find(from->begin(), from->end(), region);
            if (at != from->end())
                from->erase(at);
            region->SetTrack(region->GetTrack() + (up ? -1 : 1));
            Track* to = (*m_tracks)[size_t(region->GetTrack())];
            to->insert(to->begin(), region);
        }
    }
    ResetSnap();
    PaneView::Refresh(false, nullptr);
    return true;
}

void TrackView::FinishStretch(TrackCommand* step)
{
    const double span = double(m_stretch.end) - m_stretch.origin;
    if (!(span > 0))
        return;
    const double f = (double(m_stretch.movingEnd) - m_stretch.origin) / span;
    const Region::List& live = step->GetModifiedRegions();
    const Region::List& snapshots = step->GetSnapshots();
    EngineLockScope lock;
    for (size_t i = 0; i < live.size(); ++i) {
        Region* region = live[i];
        const Region* snapshot = snapshots[i];
        auto* virtualLive = dynamic_cast<VRegion*>(region);
        const auto* virtualSnapshot = dynamic_cast<const VRegion*>(snapshot);
        if (virtualLive && virtualSnapshot)
            *virtualLive = *virtualSnapshot;
        else
            *region = *snapshot;
        if (snapshot->GetStart() > m_stretch.origin) {
            const double start = m_stretch.origin + std::round((snapshot->GetStart() - m_stretch.origin) * f);
            region->SetStart(int(std::clamp(start, double(INT_MIN), double(INT_MAX))));
        }
        region->SetRatio(true, LimitStretchRatio(snapshot->GetRatio() * f));
        FitFades(region);
        RegionChanged(region);
    }
}

TrackView::TrackCommand* TrackView::BeginCommand(const wxString& name)
{
    if (!m_dragStep)
        m_dragStep = new TrackCommand(this, name);
    return m_dragStep;
}

void TrackView::EndEdit()
{
    if (!m_dragStep)
        return;
    TrackCommand* step = m_dragStep;
    if (!step->HasChanged()) {
        m_dragStep = nullptr;
        delete step;
    } else {
        if (!m_selection.empty()) {
            const bool stretch = m_gesture.dragMode == 14;
            if (stretch && m_stretch.movingEnd > 0)
                FinishStretch(step);
            // The moved regions take their places: the others of their tracks fit around them.
            if (m_gesture.clickedOnly) {
                if (m_gesture.pressedRegion)
                    ResolveOverlaps(step, m_gesture.pressedRegion, !stretch);
            } else {
                const Region::List selection(m_selection);
                for (Region* region : selection)
                    ResolveOverlaps(step, region, !stretch);
            }
        }
        m_dragStep = nullptr;
        UpdateSessionLength();
        PaneView::Refresh(false, nullptr);
        GetCommandProcessor(true)->Store(step);
    }
    if (m_time.marksFollowRegions)
        MarksFromSelection();
}
