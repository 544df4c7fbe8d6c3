// The region operations that commands, keys, imports and drops call: placing a clip (Paste,
// Replace), inserting one so that later material moves right, moving the markers with an insert,
// splitting at the play position or the marks, duplicating, muting, and taking regions of another
// pool in. Each records its changes in one step of the view's history.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Markers/Markers.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/cmdproc.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Sums are made in 64 bits and pinned here, so a time beyond the int range stops at INT_MIN or
// INT_MAX instead of wrapping to the other side.
int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Calls the visitor for each region that refers to a file: the region itself, the sub-regions
// of a virtual region, the regions of a clip (and theirs).
template <class Visit>
void ForEachFileRegion(Region* region, const Visit& visit)
{
    // Null ends the walk. Clips and virtual regions are only walked through, so the visitor sees
    // just the regions at the bottom, and may change each one it is given.
    if (!region)
        return;
    if (auto* clip = dynamic_cast<Clip*>(region)) {
        for (Region* part : clip->GetRegions())
            ForEachFileRegion(part, visit);
    } else if (auto* virtualRegion = dynamic_cast<VRegion*>(region)) {
        for (Region* part : virtualRegion->GetRegions())
            ForEachFileRegion(part, visit);
    } else {
        visit(region);
    }
}

// Whether a region, a virtual region's sub-regions or a clip's regions carry a transcript.
bool CarriesTranscript(Region* region)
{
    // The cast of a null region gives null, so null reaches the test below and counts as carrying
    // no transcript.
    if (auto* clip = dynamic_cast<Clip*>(region))
        return std::any_of(clip->GetRegions().begin(), clip->GetRegions().end(),
            [](Region* part) { return part->HasTranscription(); });
    return region && region->HasTranscription();
}

// Both ends are exclusive: a region from 100 to 200 does not overlap the span 200 to 300, though
// it does overlap 199 to 300.
bool Overlaps(const Region* region, int64_t from, int64_t to)
{
    return region->GetStart() < to && region->GetEnd() > from;
}

void SortTrack(Track* track)
{
    // The stable sort keeps regions with the same start in the order they already had on the
    // track.
    std::stable_sort(track->begin(), track->end(), [](const Region* a, const Region* b) {
        return a->GetStart() < b->GetStart();
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

int TrackView::CopyTrackFlags(std::vector<uint8_t>& destination, const std::vector<uint8_t>& source) const
{
    // An empty source leaves the destination empty, not filled with zeros. Otherwise the result
    // has one entry per track: surplus flags are dropped and tracks without a flag get 0. With two
    // tracks, {1, 0, 1} becomes {1, 0}, and the result is 1, the sum of the flags kept.
    destination.clear();
    if (source.empty())
        return 0;
    const size_t count = m_tracks->size();
    destination.assign(count, 0);
    std::copy_n(source.begin(), std::min(count, source.size()), destination.begin());
    int flagged = 0;
    for (uint8_t flag : destination)
        flagged += flag;
    return flagged;
}

// Points a region's files at this session's pool. Files the pool already holds are left alone.
// Adopting may hand back a different file object, and only then is the region switched to it; when
// it gives null the region keeps the file it had.
void TrackView::AdoptPoolFiles(Region* region)
{
    AudioPool* pool = AudioPool::Get();
    ForEachFileRegion(region, [pool](Region* part) {
        AudioFile* file = part->GetFile();
        if (!file || pool->Contains(file))
            return;
        if (AudioFile* own = pool->AdoptFile(file, false); own && own != file)
            part->SetFile(own);
    });
}

// Makes the copy that goes on a track; the source stays unchanged. The caller still has to set
// track and start.
Region* TrackView::CopyToPlace(const Region* source)
{
    // The sub-regions of a shallow copy of a virtual region are the source's own: when they
    // refer to another pool's files, the copy takes sub-regions of its own, so that adopting
    // the files leaves the source as it was.
    bool foreign = false;
    if (auto* virtualSource = dynamic_cast<const VRegion*>(source)) {
        AudioPool* pool = AudioPool::Get();
        // The const is cast away only because the walk takes a plain pointer; this visitor reads
        // and changes nothing. One foreign file is enough to ask for the deeper copy.
        ForEachFileRegion(const_cast<VRegion*>(virtualSource), [&](Region* part) {
            if (part->GetFile() && !pool->Contains(part->GetFile()))
                foreign = true;
        });
    }
    Region* copy = source->Clone(foreign);
    AdoptPoolFiles(copy);
    return copy;
}

// Puts a finished copy on its track. Its track, start and length must be final and the track index
// valid, since the index is used unchecked. Making room is the caller's part: nothing here looks
// at what the copy lies on.
void TrackView::PutPlacedCopy(TrackCommand* step, Region* copy, bool level, RegionGroup* group)
{
    Track* track = (*m_tracks)[size_t(copy->GetTrack())];
    {
        // The track list and the group list change under one lock, so the engine does not meet a
        // copy that is on the track but not yet in its group.
        EngineLockScope lock;
        track->insert(track->begin(), copy);
        if (group)
            group->GetRegions().push_back(copy);
    }
    step->AddNew(copy);
    SelectRegion(copy, false, false, false);
    RegionChanged(copy);
    RefreshRegion(copy);
    if (level && AutomaticLeveling())
        LevelRegion(copy->GetName(), copy->GetFile(), int64_t(reinterpret_cast<intptr_t>(copy)));
}

// Opens the gap on the given track alone, or, when it is linked, on the tracks of its link, so
// that linked tracks stay aligned. Length is passed twice: as the span and as the distance that
// later material moves.
void TrackView::OpenGapWithLink(TrackCommand* step, int track, int time, int length)
{
    const Track::List* link = GetTrackLink(track);
    if (!link) {
        EditSpan(step, track, time, length, length, true, false);
        return;
    }
    for (int t = int(m_tracks->size()) - 1; t >= 0; --t)
        if (std::find(link->begin(), link->end(), (*m_tracks)[size_t(t)]) != link->end())
            EditSpan(step, t, time, length, length, true, false);
}

// Returns true when nothing can be placed: no clip, a clip of length 0, a track out of range or a
// master track. A refused step is deleted here unless it is the drag's, so the caller must return
// without touching it again.
bool TrackView::RefusePlacement(TrackCommand* step, int track, const Region* clip)
{
    if (clip && clip->GetLength() != 0 && track >= 0 && track < int(m_tracks->size())
        && !(*m_tracks)[size_t(track)]->IsMaster())
        return false;
    if (step != m_dragStep)
        delete step;
    return true;
}

// A group is opened only for a grouped source with at least two regions; otherwise the result is
// null and the copies stay ungrouped. The copies join it one by one in PutPlacedCopy. The caller
// does not own the pointer.
RegionGroup* TrackView::OpenPlacementGroup(TrackCommand* step, const Clip* source, size_t regions)
{
    if (!source->IsGrouped() || regions < 2)
        return nullptr;
    N::Ref<RegionGroup> group(new RegionGroup);
    EngineLockScope lock;
    m_regionGroups->push_back(group);
    step->AddGroup(group.get());
    return group.get();
}

// Store files the step without running it, since the edits are already made. A drag's step is left
// out, because it stays with the drag that goes on using it.
void TrackView::FinishPlacement(TrackCommand* step)
{
    if (step != m_dragStep)
        GetCommandProcessor(true)->Store(step);
    UpdateSessionLength();
    PaneView::Refresh(false, nullptr);
}

// Only an insert on the first track moves the markers; other tracks leave them alone. An insert of
// 500 at 1000 ripples from 1000 to 1500. The step records that span even when the view has no
// markers of its own.
void TrackView::RippleMarkers(TrackCommand* step, int track, int time, int length)
{
    if (track > 0 || !step || length == 0)
        return;
    const int end = ClampInt(int64_t(time) + length);
    if (m_markers)
        m_markers->Ripple(time, end, false, false, nullptr);
    step->SetRipple(time, end, false);
}

// ---------------------------------------------------------------------------------------------
// Paste and Replace

Region* TrackView::PlaceClip(TrackCommand* step, int track, int time, Region* clip, bool level, bool replace)
{
    // With a null step the test stops before RefusePlacement, so nothing is changed.
    if (!step || RefusePlacement(step, track, clip))
        return nullptr;
    const int count = int(m_tracks->size());
    const int64_t length = clip->GetLength();
    // T and E are the span the clip goes into. Without one both stay at the time asked for, so the
    // span has length 0.
    int64_t T = time, E = time;
    bool span = false;
    // The time selection wins over a selected region. A time up to 100 outside either mark still
    // counts and snaps to mark in: with marks at 1000 and 1200, a time of 950 places at 1000,
    // while 850 stays at 850.
    if (m_time.timeSelectionChanged && HasTimeSelection() && m_time.markOut > 0 && IsTrackSelected(track)
        && T >= int64_t(m_time.markIn) - 100 && T <= int64_t(m_time.markOut) + 100) {
        step->SetRange(m_time.markIn, m_time.markOut, m_time.allSelected ? -1 : m_time.currentTrack,
            m_time.trackFlags.empty() ? nullptr : m_time.trackFlags.data());
        T = m_time.markIn;
        E = m_time.markOut;
        span = true;
    } else if (replace && m_selection.size() == 1 && m_selection.front()->GetTrack() == track
        && T >= int64_t(m_selection.front()->GetStart()) - 100 && T <= m_selection.front()->GetEnd() + 100) {
        // Replacing a single selected region takes its whole extent as the span, with the same
        // tolerance of 100 on either side.
        T = m_selection.front()->GetStart();
        E = m_selection.front()->GetEnd();
        span = true;
    }
    // Without a span to replace, Replace places the clip as Paste does.
    replace = replace && span;
    // The span above was read from the selection, so the selection can be cleared only now. The
    // copies are selected one by one as they are placed.
    ClearRegionSelection(true);

    const bool limited = span;
    // Replace lets the clip have its full length; Paste stops it at the end of the span. Without a
    // span there is no limit and this value goes unused.
    const int64_t limit = replace ? T + length : E;
    // How far later material has to move in a Replace. A clip of 300 over the span 1000 to 1200
    // gives 100, to the right; a clip of 150 gives -50, to the left.
    const int64_t D = length - (E - T);
    if (replace && m_time.allSelected) {
        // The markers follow the material after the replaced span.
        if (D > 0 && m_markers)
            m_markers->Ripple(ClampInt(E), ClampInt(E + D), false, false, nullptr);
        else if (D < 0 && m_markers)
            m_markers->Ripple(ClampInt(E + D), ClampInt(E), true, false, step->GetRemovedMarkers());
        // The step gets the signed move, from the old end to the new one, while the markers get
        // the lower time first. With E at 1200 and D at -50 the markers ripple over 1150 to 1200,
        // and the step records 1200 to 1150. Markers removed by that go to the step.
        if (D != 0)
            step->SetRipple(ClampInt(E), ClampInt(E + D), false);
        else
            step->SetRipple(ClampInt(T), ClampInt(T), false);
    }
    if (limited) {
        // The span is emptied on all selected tracks, including those on which no part of the clip
        // will land.
        for (int t = count - 1; t >= 0; --t) {
            if (!IsTrackSelected(t))
                continue;
            // Emptying comes first with no move; only Replace then shifts what follows by D. Paste
            // leaves later material where it is.
            EditSpan(step, t, ClampInt(T), ClampInt(E - T), 0, false, false);
            if (replace)
                EditSpan(step, t, ClampInt(T), ClampInt(E - T), ClampInt(D), true, false);
        }
    }

    // Stays null when the source is a Clip, even though its regions are placed, so a null result
    // does not by itself mean a refusal.
    Region* placed = nullptr;
    auto* source = dynamic_cast<Clip*>(clip);
    if (!source) {
        Region* copy = CopyToPlace(clip);
        copy->SetTrack(track);
        copy->SetStart(ClampInt(T));
        // Has an effect in a Paste only: a region of 300 pasted into 1000 to 1200 keeps its first
        // 200.
        if (limited && copy->GetEnd() > limit)
            copy->SetLength(ClampInt(limit - T));
        // Material under the copy makes way before the copy joins the track, and after its final
        // length is set, so that no more is cut than the copy covers.
        ResolveOverlaps(step, copy, false);
        PutPlacedCopy(step, copy, level);
        placed = copy;
    } else {
        // Regions keep their distance to the clip's home track: with home 2 and target 4, a region
        // from track 3 lands on 5. A clip in all-tracks mode puts them back on their own track
        // numbers instead.
        const int home = source->GetTrack();
        const bool allTracks = source->GetMode() != 0;
        const std::vector<uint8_t>& flags = source->GetTrackFlags();
        // Takes 64-bit track numbers, since the shifted ones can be negative or past the last
        // track. Those and master tracks receive nothing.
        const auto destination = [&](int64_t t) { return t >= 0 && t < count && !(*m_tracks)[size_t(t)]->IsMaster(); };
        // A block stands for a stretch of time on certain tracks, silence included, so its full
        // length is cleared there, not just the parts under its regions.
        if (source->IsBlock()) {
            const int64_t end = limited ? std::min(T + length, limit) : T + length;
            std::vector<int64_t> cleared;
            if (allTracks) {
                for (int t = 0; t < count; ++t)
                    cleared.push_back(t);
            } else if (!flags.empty()) {
                // Flags are indexed by the clip's own tracks and move with it: flags {0, 1, 0, 1}
                // with home 1 and target 2 clear tracks 2 and 4.
                for (size_t i = 0; i < flags.size(); ++i)
                    if (flags[i])
                        cleared.push_back(int64_t(track) - home + int64_t(i));
            } else {
                int low = 0, high = 0;
                if (source->GetTrackSpan(&low, &high) < 2)
                    cleared.push_back(track);
                else
                    for (int64_t t = low; t <= high; ++t)
                        cleared.push_back(int64_t(track) - home + t);
            }
            // The shifted numbers are checked only here, so the list may hold tracks that do not
            // exist. A span of no length clears nothing.
            for (auto t = cleared.rbegin(); t != cleared.rend(); ++t)
                if (destination(*t) && end > T)
                    EditSpan(step, int(*t), ClampInt(T), ClampInt(end - T), 0, false, false);
        }
        Region::List regions(source->GetRegions().begin(), source->GetRegions().end());
        // The origin below relies on this order, as it takes the first region for the earliest.
        SortRegionsByStart(regions);
        // A block counts from its own start, so leading silence survives: start 500, first region
        // at 600 and T at 2000 put that region at 2100. Other clips, and blocks with a negative
        // start, count from their earliest region, which lands exactly on T.
        const int64_t origin = source->IsBlock() && source->GetStart() >= 0 ? source->GetStart()
            : regions.empty()                                              ? 0
                                                                           : regions.front()->GetStart();
        RegionGroup* group = OpenPlacementGroup(step, source, regions.size());
        for (const Region* r : regions) {
            const int64_t to = allTracks ? r->GetTrack() : int64_t(r->GetTrack()) + track - home;
            const int64_t start = T - origin + r->GetStart();
            // A copy would have no length from the limit on.
            if (!destination(to) || (limited && start >= limit))
                continue;
            Region* copy = CopyToPlace(r);
            copy->SetTrack(int(to));
            copy->SetStart(ClampInt(start));
            if (limited && copy->GetEnd() > limit)
                copy->SetLength(ClampInt(limit - start));
            // Nothing has been cleared for the regions of a clip that is not a block, so each copy
            // clears its own extent, which leaves the material between the copies alone. It has to
            // follow the cut to the limit above.
            if (!source->IsBlock())
                EditSpan(step, int(to), copy->GetStart(), copy->GetLength(), 0, false, true);
            PutPlacedCopy(step, copy, level, group);
        }
    }

    // The marks go only after the span and the step's range have been taken from them.
    SetMarkIn(-1);
    SetMarkOut(-1);
    FinishPlacement(step);
    if (CarriesTranscript(clip))
        TranscriptsChanged() = true;
    return placed;
}

// ---------------------------------------------------------------------------------------------
// Insert

bool TrackView::InsertClip(TrackCommand* step, int track, int time, Region* clip, bool level)
{
    // Unlike PlaceClip, this takes the time as given: neither the marks nor a selected region
    // shift it, and both selections are dropped before the work starts.
    if (!step || RefusePlacement(step, track, clip))
        return false;
    const int count = int(m_tracks->size());
    ClearRegionSelection(true);
    SetMarkIn(-1);
    SetMarkOut(-1);

    auto* source = dynamic_cast<Clip*>(clip);
    if (!source) {
        Region* copy = CopyToPlace(clip);
        copy->SetTrack(track);
        copy->SetStart(time);
        // The gap is opened while the copy is still off the track, so the copy is not among the
        // material that moves.
        OpenGapWithLink(step, track, time, copy->GetLength());
        RippleMarkers(step, track, time, copy->GetLength());
        PutPlacedCopy(step, copy, level);
        FinishPlacement(step);
        return true;
    }

    const int64_t length = source->GetLength();
    const bool allTracks = source->GetMode() != 0;
    const std::vector<uint8_t>& flags = source->GetTrackFlags();
    Region::List regions(source->GetRegions().begin(), source->GetRegions().end());
    SortRegionsByStart(regions);
    // Marks tracks that still wait for a gap. Only clips that are not blocks and not in all-tracks
    // mode use it; the other cases open their gaps at once, before any copy is placed.
    std::vector<uint8_t> gapFlags(size_t(count), 0);
    const auto inside = [count](int64_t t) { return t >= 0 && t < count; };
    int64_t origin = 0, base = track, extent = 0;
    if (source->IsBlock()) {
        origin = source->GetStart() >= 0 ? source->GetStart() : (regions.empty() ? 0 : regions.front()->GetStart());
        base = source->GetTrack();
        extent = length;
        if (length > 0) {
            if (allTracks) {
                for (int t = count - 1; t >= 0; --t)
                    EditSpan(step, t, time, ClampInt(length), ClampInt(length), true, false);
            } else if (!flags.empty()) {
                // Counts down on an unsigned index: the test looks at i before it is lowered, so
                // the loop ends after flag 0 without wrapping.
                for (size_t i = flags.size(); i-- > 0;) {
                    const int64_t t = int64_t(track) - base + int64_t(i);
                    if (flags[i] && inside(t))
                        EditSpan(step, int(t), time, ClampInt(length), ClampInt(length), true, false);
                }
            } else {
                OpenGapWithLink(step, track, time, ClampInt(length));
            }
        }
    } else if (!regions.empty()) {
        // Here the earliest region decides, not the clip's own track: it lands on the target track
        // and the others keep their distance. With regions from tracks 3 (earliest) and 2 and
        // target 5, they land on 5 and 4.
        origin = regions.front()->GetStart();
        base = regions.front()->GetTrack();
        // The gap reaches to the latest end, so that no copy lands on later material.
        for (const Region* r : regions)
            extent = std::max<int64_t>(extent, r->GetEnd() - origin);
        if (allTracks) {
            for (int t = count - 1; t >= 0; --t)
                EditSpan(step, t, time, ClampInt(extent), ClampInt(extent), true, false);
        } else {
            for (const Region* r : regions)
                if (const int64_t t = int64_t(r->GetTrack()) + track - base; inside(t))
                    gapFlags[size_t(t)] = 1;
        }
    }

    RegionGroup* group = OpenPlacementGroup(step, source, regions.size());
    ScrollToTime(time, false, false);

    for (const Region* r : regions) {
        const int64_t to = allTracks ? r->GetTrack() : int64_t(r->GetTrack()) + track - base;
        if (!inside(to) || (*m_tracks)[size_t(to)]->IsMaster())
            continue;
        // The first copy to reach a track opens its gap, and the flag is cleared at once. A second
        // gap for a later copy would push the copies already placed there to the right.
        if (gapFlags[size_t(to)]) {
            gapFlags[size_t(to)] = 0;
            EditSpan(step, int(to), time, ClampInt(extent), ClampInt(extent), true, false);
            // Linked tracks that also await copies get their gap now and lose their flag, so the
            // link is not shifted twice.
            if (const Track::List* link = GetTrackLink(int(to)))
                for (int t = 0; t < count; ++t)
                    if (gapFlags[size_t(t)]
                        && std::find(link->begin(), link->end(), (*m_tracks)[size_t(t)]) != link->end()) {
                        gapFlags[size_t(t)] = 0;
                        EditSpan(step, t, time, ClampInt(extent), ClampInt(extent), true, false);
                    }
        }
        Region* copy = CopyToPlace(r);
        copy->SetTrack(int(to));
        // With time 5000 and origin 100, a region that started at 250 lands at 5150.
        copy->SetStart(ClampInt(int64_t(time) - origin + r->GetStart()));
        PutPlacedCopy(step, copy, level, group);
    }

    // The markers move only when all tracks have made room; otherwise they would drift away from
    // the tracks that stayed put.
    if (allTracks && extent > 0) {
        const int end = ClampInt(int64_t(time) + extent);
        if (m_markers)
            m_markers->Ripple(time, end, false, false, nullptr);
        step->SetRipple(time, end, false);
    }
    FinishPlacement(step);
    if (CarriesTranscript(clip))
        TranscriptsChanged() = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Split, Duplicate and Mute

bool TrackView::Split(bool allTracks, bool selectRight, TrackCommand* step)
{
    ClearRegionSelection(true);
    // One cut at the play position, or two at the marks. Two cuts run as separate passes over the
    // tracks, mark in first.
    std::vector<int> times { m_time.playPosition };
    if (HasTimeSelection()) {
        times = { m_time.markIn, m_time.markOut };
        selectRight = true;
        const int64_t visibleStart = int64_t(m_time.timeOrigin) + m_time.scrollOrigin;
        const int64_t visibleEnd = visibleStart + m_time.visibleLength;
        const auto off = [&](int64_t t) { return t < visibleStart || t > visibleEnd; };
        // The view scrolls only when neither mark is visible.
        if (off(m_time.markIn) && off(m_time.markOut))
            ScrollToTime(m_time.markOut, false, false);
    }
    // Set only when the step is made here, which waits until a region is really cut. A step passed
    // in and left unchanged remains the caller's to delete.
    TrackCommand* own = nullptr;
    bool split = false;
    for (size_t pass = 0; pass < times.size(); ++pass) {
        const int at = times[pass];
        for (int t = 0; t < int(m_tracks->size()); ++t) {
            if (!allTracks && !IsTrackSelected(t))
                continue;
            Region* a = FindRegionAt(t, at, 0, nullptr);
            // A cut exactly on a region's start or end would leave a piece of no length, so only
            // times strictly inside count. Regions still recording are not cut.
            if (!a || a->IsRecording() || at <= a->GetStart() || at >= a->GetEnd())
                continue;
            if (!step)
                step = own = new TrackCommand(this, _("&Split\tCtrl+B"));
            Track* track = (*m_tracks)[size_t(t)];
            const int d = at - a->GetStart();
            // Cloned before the original is shortened, so it still has the full length and the
            // fade out. For a region at 100 with length 500 and offset 40, a cut at 300 gives d =
            // 200: the right part gets offset 240, start 300 and length 300, the left keeps length
            // 200.
            Region* b = a->Clone(false);
            b->SetFadeIn(0);
            b->SetOffset(ClampInt(int64_t(a->GetOffset()) + d), true);
            b->SetStart(at);
            b->SetLength(a->GetLength() - d);
            b->SetFadeOut(std::min(b->GetFadeOut(), b->GetLength()));
            step->AddNew(b);
            // The left part has to be recorded before its length and fades change below.
            step->AddRegion(a, false);
            ResolveOverlaps(step, b, false);
            {
                EngineLockScope lock;
                track->insert(std::find(track->begin(), track->end(), a), b);
                // Neither side of the cut gets a fade, so the two parts play on as one. The outer
                // fades stay, shortened if a part is now shorter than its fade.
                a->SetFadeOut(0);
                a->SetLength(d);
                a->SetFadeIn(std::min(a->GetFadeIn(), a->GetLength()));
            }
            RegionChanged(a);
            RegionChanged(b);
            // Only the first pass selects. With marks 300 and 700 in a region from 0 to 1000, it
            // selects the part from 300; the second pass shortens that same object to 700, so the
            // selection ends up as what lies between the marks.
            if (pass == 0)
                SelectRegion(selectRight ? b : a, true, false, false);
            RefreshRegion(a);
            RefreshRegion(b);
            split = true;
        }
    }
    // A changed step goes to the history even when the caller passed it in, and the caller must
    // not delete it afterwards. The drag's step is the exception.
    if (step && step->HasChanged() && step != m_dragStep) {
        GetCommandProcessor(true)->Store(step);
        UpdateSessionLength();
    } else if (own) {
        delete own;
    }
    PaneView::Refresh(false, nullptr);
    return split;
}

// With a time selection, copies what lies between the marks to right behind mark out on the
// selected tracks; otherwise copies the single selected region behind itself. Nothing moves right:
// the target is cleared.
void TrackView::Duplicate()
{
    TrackCommand* step = nullptr;
    // Makes the step at the first selected track and records the marks before they move. The
    // result is true only for the call that made it, so the loop can tell whether the step holds
    // earlier tracks' changes.
    const auto open = [&] {
        if (step)
            return false;
        step = new TrackCommand(this, _("&Duplicate\tCtrl+D"));
        step->SetRange(m_time.markIn, m_time.markOut, m_time.allSelected ? -1 : m_time.currentTrack,
            m_time.trackFlags.empty() ? nullptr : m_time.trackFlags.data());
        ClearRegionSelection(true);
        return true;
    };

    if (HasTimeSelection()) {
        const int I = m_time.markIn, O = m_time.markOut;
        const int L = O - I;
        for (int t = int(m_tracks->size()) - 1; t >= 0; --t) {
            if (!IsTrackSelected(t))
                continue;
            Track* track = (*m_tracks)[size_t(t)];
            SortTrack(track);
            // Collected before the clearing below, which may change the track.
            Region::List overlapping;
            for (Region* region : *track)
                if (Overlaps(region, I, O))
                    overlapping.push_back(region);
            const bool made = open();
            EditSpan(step, t, O, L, 0, false, false);
            // A track with nothing to copy or clear gives back the step it has just made. A step
            // from an earlier track is kept.
            if (overlapping.empty() && made && !step->HasChanged()) {
                delete step;
                step = nullptr;
                continue;
            }
            // The clearing keeps each of them (they start before mark out) and may only cut it
            // at mark out, which the copy is cut to anyway.
            for (auto r = overlapping.rbegin(); r != overlapping.rend(); ++r) {
                // With marks 1000 and 1400, a region from 800 to 1600 is first cut at 1400. As it
                // starts before mark in, it also loses its first 200, so the copy runs from 1400
                // to 1800. A region from 1100 to 1200 is simply moved to 1500.
                Region* copy = (*r)->Clone(false);
                if (copy->GetEnd() > O) {
                    copy->SetFadeOut(0);
                    copy->SetLength(O - copy->GetStart());
                }
                if (copy->GetStart() >= I) {
                    copy->SetStart(ClampInt(int64_t(copy->GetStart()) + L));
                } else {
                    // Worked out before the start changes, because the end moves along with the
                    // start. The offset two lines on reads the old start for the same reason.
                    const int64_t kept = std::min<int64_t>(copy->GetEnd(), O) - I;
                    copy->SetFadeIn(0);
                    copy->SetOffset(ClampInt(int64_t(copy->GetOffset()) + (I - copy->GetStart())), true);
                    copy->SetStart(O);
                    copy->SetLength(ClampInt(kept));
                }
                step->AddNew(copy);
                {
                    EngineLockScope lock;
                    track->push_back(copy);
                }
                SelectRegion(copy, true, false, false);
                RegionChanged(copy);
                RefreshRegion(copy);
            }
            EngineLockScope lock;
            SortTrack(track);
        }
        if (step) {
            // The marks move onto the copy, so a further Duplicate carries on from there. Mark out
            // goes first: the new mark in equals the old mark out, and the other order would leave
            // an empty span in between.
            SetMarkOut(O + L);
            SetMarkIn(I + L);
            step->SetRangeAfter(I + L, O + L);
        }
    } else if (m_selection.size() == 1) {
        Region* a = m_selection.front();
        const int trackIndex = a->GetTrack();
        if (trackIndex >= 0 && trackIndex < int(m_tracks->size())) {
            Track* track = (*m_tracks)[size_t(trackIndex)];
            step = new TrackCommand(this, _("&Duplicate\tCtrl+D"));
            Region* b = a->Clone(false);
            // The copy overlaps the original by the shorter of the two fades, which makes a
            // cross-fade. With an end at 1000, fade in 50 and fade out 80 it starts at 950.
            b->SetStart(ClampInt(a->GetEnd() - std::min(a->GetFadeIn(), a->GetFadeOut())));
            // Only the part between the copy's fades is cleared. It starts at or after the
            // original's end, so the original is not cut: a length of 1000 with the fades above
            // clears 1000 to 1870.
            const int64_t clear = int64_t(b->GetLength()) - a->GetFadeIn() - a->GetFadeOut();
            if (clear > 0)
                EditSpan(step, trackIndex, ClampInt(int64_t(b->GetStart()) + a->GetFadeIn()), ClampInt(clear), 0,
                    false, false);
            step->AddNew(b);
            {
                EngineLockScope lock;
                track->insert(std::find(track->begin(), track->end(), a), b);
            }
            ClearRegionSelection(true);
            SelectRegion(b, true, false, false);
            RegionChanged(b);
            RefreshRegion(b);
        }
    }
    if (step)
        GetCommandProcessor(true)->Store(step);
    PaneView::Refresh(false, nullptr);
    UpdateSessionLength();
}

// Over a time selection the regions are first split at the marks, so that just the part between
// them is muted. That split stores a step of its own when it cuts something.
void TrackView::ToggleMute()
{
    if (HasTimeSelection()) {
        Split(false, true, nullptr);
        // The range stops one short of mark out, to leave out a region that starts exactly there.
        for (int t = 0; t < int(m_tracks->size()); ++t)
            if (IsTrackSelected(t))
                SelectRegionsInRange(t, m_time.markIn, m_time.markOut - 1, true);
    }
    if (m_selection.empty()) {
        TranscriptsChanged() = true;
        PaneView::Refresh(false, nullptr);
        return;
    }
    // The first selected region sets the direction, and only regions in the same state are
    // flipped. A mix of muted, unmuted, muted ends with all three unmuted.
    const bool was = m_selection.front()->IsMuted();
    TrackCommand* step = nullptr;
    for (Region* region : m_selection) {
        if (region->IsMuted() != was)
            continue;
        if (!step)
            step = new TrackCommand(this, _("&Mute\tCtrl+M"));
        step->AddRegion(region, false);
        {
            EngineLockScope lock;
            region->SetMuted(!was);
        }
        RegionChanged(region);
        RefreshRegion(region);
    }
    if (step)
        GetCommandProcessor(true)->Store(step);
    TranscriptsChanged() = true;
    PaneView::Refresh(false, nullptr);
}
