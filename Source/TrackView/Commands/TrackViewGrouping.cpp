// Group, Ungroup and Merge/Unmerge. Grouping puts regions into a group of the session so that
// they are selected and moved together; merging replaces each run of adjacent selected regions
// on a track by one virtual region made of copies of them, and unmerging turns a virtual region
// back into ordinary regions cut to the window it shows.
#include "TrackView/State/TrackView.h"

#include "Session/Tracks/VRegion.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Commands/TrackCommand.h"

#include <wx/cmdproc.h>

#include <algorithm>
#include <climits>

namespace {

// Each handler changes the session first and then stores a finished command, so the command
// processor only has to undo or redo it. Grouping and ungrouping work on the regions that
// GroupCandidates returns, while merging and unmerging work on the region selection alone. OnMerge
// picks one of the two directions and hands it a list and a command pointer to fill: the list
// becomes the new selection, and a command still null means that nothing changed. Changes to
// tracks and to the group list are made under EngineLockScope. Positions are computed in 64 bits
// and pinned to the int range on the way back, so an extreme sum saturates instead of wrapping.
int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The first group of the session's list that holds the region, or null.
RegionGroup* FindGroupOf(const RegionGroup::List& groups, const Region* region)
{
    for (const auto& group : groups)
        if (group && group->Contains(region))
            return group.get();
    return nullptr;
}

} // namespace

// A time selection takes precedence over selected regions: the candidates are then the regions on
// selected tracks that overlap the marks, whether selected or not.
Region::List TrackView::GroupCandidates() const
{
    if (!HasTimeSelection())
        return m_selection;
    Region::List candidates;
    for (int t = 0; t < int(m_tracks->size()); ++t) {
        if (!IsTrackSelected(t))
            continue;
        const Track* track = (*m_tracks)[size_t(t)];
        // Both comparisons are strict, so touching is not overlapping: with marks at 1000 and
        // 2000, a region from 500 to 1000 stays out and one from 500 to 1001 is taken.
        for (auto r = track->rbegin(); r != track->rend(); ++r)
            if ((*r)->GetStart() < m_time.markOut && (*r)->GetEnd() > m_time.markIn)
                candidates.push_back(*r);
    }
    return candidates;
}

void TrackView::OnGroup(wxCommandEvent&)
{
    const Region::List candidates = GroupCandidates();
    // A region in two groups would come back into the wrong one on undo and redo: grouping a
    // region that already belongs to a group is refused (Ungroup is what is offered then).
    if (candidates.empty()
        || std::any_of(candidates.begin(), candidates.end(),
            [this](const Region* r) { return FindGroupOf(*m_regionGroups, r) != nullptr; }))
        return;
    N::Ref<RegionGroup> group(new RegionGroup);
    group->GetRegions() = candidates;
    {
        EngineLockScope lock;
        m_regionGroups->push_back(group);
    }
    const RegionGroup::List groups { group };
    // Store records the command without running it, which is right here because the group is
    // already in the list.
    GetCommandProcessor(true)->Store(new TrackGroupCommand(this, _("&Group\tCtrl+G"), groups, false));
    PaneView::Refresh(false, nullptr);
}

void TrackView::OnUngroup(wxCommandEvent&)
{
    RegionGroup::List found;
    for (const Region* candidate : GroupCandidates()) {
        // Looked up afresh for each candidate, after earlier removals. If A and B share a group, A
        // removes it and B finds none, so the group is recorded once.
        RegionGroup* group = FindGroupOf(*m_regionGroups, candidate);
        if (!group)
            continue;
        // The reference is taken before the erase, which may drop the list's own, so that the
        // group lives on for undo.
        found.push_back(N::Ref<RegionGroup>::Share(group));
        EngineLockScope lock;
        m_regionGroups->erase(std::remove_if(m_regionGroups->begin(), m_regionGroups->end(),
                                  [group](const auto& g) { return g.get() == group; }),
            m_regionGroups->end());
    }
    if (!found.empty())
        GetCommandProcessor(true)->Store(new TrackGroupCommand(this, _("Un&group\tCtrl+G"), found, true));
    PaneView::Refresh(false, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Merge and Unmerge

void TrackView::OnUpdateMerge(wxUpdateUIEvent& event)
{
    // One virtual region is enough to turn the command into Unmerge for the whole selection.
    // OnMerge repeats this test and must stay in step with it, or the menu text would promise the
    // wrong action.
    const bool unmerge = std::any_of(m_selection.begin(), m_selection.end(),
        [](const Region* r) { return dynamic_cast<const VRegion*>(r) != nullptr; });
    event.SetText(unmerge ? _("&Unmerge\tCtrl+Shift+M") : _("&Merge\tCtrl+Shift+M"));
    event.Enable(unmerge || !m_selection.empty());
}

void TrackView::OnMerge(wxCommandEvent&)
{
    const bool unmerge = std::any_of(m_selection.begin(), m_selection.end(),
        [](const Region* r) { return dynamic_cast<const VRegion*>(r) != nullptr; });
    Region::List selectAfter;
    TrackCommand* step = nullptr;
    if (unmerge)
        Unmerge(selectAfter, step);
    else
        Merge(selectAfter, step);
    if (step) {
        GetCommandProcessor(true)->Store(step);
        TranscriptsChanged() = true;
    }
    ClearRegionSelection(true);
    for (Region* region : selectAfter)
        SelectRegion(region, true, false, false);
    m_time.marksFollowRegions = true;
    MarksFromSelection();
    UpdateSessionLength();
    PaneView::Refresh(false, nullptr);
}

void TrackView::Unmerge(Region::List& selectAfter, TrackCommand*& step)
{
    const Region::List selection(m_selection);
    for (Region* region : selection) {
        auto* V = dynamic_cast<VRegion*>(region);
        if (!V) {
            // Ordinary regions in a mixed selection are left alone and stay selected.
            selectAfter.push_back(region);
            continue;
        }
        const int trackIndex = V->GetTrack();
        if (trackIndex < 0 || trackIndex >= int(m_tracks->size()))
            continue;
        Track* track = (*m_tracks)[size_t(trackIndex)];
        if (!step)
            step = new TrackCommand(this, _("&Unmerge\tCtrl+Shift+M"));
        // Sub-regions are placed in the virtual region's own time, where its window runs from vo
        // to vo + vl; adding vs - vo turns that into track time.
        const int64_t vs = V->GetStart(), vl = V->GetLength(), vo = V->GetOffset();
        const int64_t ve = vs + vl;
        for (const Region* s : V->GetRegions()) {
            // Sub-regions that only touch the window would become regions of no length.
            if (!(s->GetEnd() > vo && s->GetStart() < vo + vl))
                continue;
            Region* c = s->Clone(false);
            c->SetTrack(trackIndex);
            c->SetStart(ClampInt(s->GetStart() + (vs - vo)));
            // Cuts the front. With vs 10000, vo 2000 and vl 5000, a sub-region from 1000 to 4000
            // first lands at 9000; d is 1000, so it starts at 10000 with length 2000, and its
            // offset grows by the same 1000 to keep the sound in place.
            if (vo > s->GetStart()) {
                const int64_t d = vo - s->GetStart();
                c->SetOffset(ClampInt(c->GetOffset() + d), true);
                c->SetStart(ClampInt(c->GetStart() + d));
                c->SetLength(ClampInt(s->GetLength() - d));
            }
            // Cuts the tail, after the front so that the length counts from the final start. In
            // the same window, a sub-region from 6000 to 9000 lands at 14000 and is shortened to
            // 1000, ending at 15000.
            if (c->GetEnd() > ve)
                c->SetLength(ClampInt(ve - c->GetStart()));
            if (c->GetName().IsEmpty())
                c->SetName(V->GetName().Trimmed(2));
            {
                EngineLockScope lock;
                track->push_back(c);
            }
            selectAfter.push_back(c);
            step->AddNew(c);
            RegionChanged(c);
        }
        PaneView::Refresh(true, nullptr);
        EngineLockScope lock;
        // Comes after the loop, which still reads the sub-regions of V.
        TakeRegionOff(step, track, V);
    }
}

void TrackView::Merge(Region::List& selectAfter, TrackCommand*& step)
{
    Region::List selection(m_selection);
    // The run search below only looks forward from the end of the current run, so it needs the
    // regions in order of start.
    SortRegionsByStart(selection);
    for (int t = 0; t < int(m_tracks->size()); ++t) {
        Region::List regions;
        for (Region* region : selection)
            if (region->GetTrack() == t)
                regions.push_back(region);
        if (regions.empty())
            continue;
        Track* track = (*m_tracks)[size_t(t)];

        // Runs of regions with no other region of the track in the gaps between them.
        std::vector<Region::List> runs;
        int64_t runEnd = 0;
        for (Region* r : regions) {
            if (!runs.empty()) {
                const int64_t rs = r->GetStart();
                // Searches the gap before r: with a run ending at 5000 and r starting at 8000, it
                // looks from 5001 over a length of 3000. Anything found there closes the run.
                if (!FindRegionAt(t, ClampInt(runEnd + 1), ClampInt(rs - runEnd), r)) {
                    runs.back().push_back(r);
                    // A later start does not mean a later end: after 0 to 9000, a region from 2000
                    // to 4000 must leave the run's end at 9000.
                    runEnd = std::max<int64_t>(runEnd, r->GetEnd());
                    continue;
                }
            }
            runs.push_back({ r });
            runEnd = r->GetEnd();
        }

        for (const Region::List& run : runs) {
            int64_t start = INT64_MAX, end = INT64_MIN;
            for (const Region* m : run) {
                start = std::min<int64_t>(start, m->GetStart());
                end = std::max<int64_t>(end, m->GetEnd());
            }
            if (!step)
                step = new TrackCommand(this, _("&Merge\tCtrl+Shift+M"));
            // The earliest region of the run gives the merged one its name and colour.
            Region* lead = run.front();
            auto* V = new VRegion(t, lead->GetName(), ClampInt(end - start), ClampInt(start));
            V->SetColour(lead->GetColour());
            // Held for the rest of the pass, so the originals leave and the virtual region arrives
            // under one lock.
            EngineLockScope lock;
            for (Region* m : run) {
                Region* copy = m->Clone(false);
                // Copies are placed relative to the run: with a run starting at 12000, a region at
                // 15000 goes to 3000. Unmerge adds the start back.
                copy->SetStart(ClampInt(m->GetStart() - start));
                V->AddRegion(copy);
                TakeRegionOff(step, track, m);
            }
            track->push_back(V);
            selectAfter.push_back(V);
            step->AddNew(V);
            RegionChanged(V);
        }
    }
}
