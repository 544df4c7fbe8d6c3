// The two track-level primitives of region placement: EditSpan clears a span of one track or
// opens a gap in it, ResolveOverlaps fits the other regions of a track around a region put on it
// and gives the automatic crossfades. Both record every change in the step they are given, and
// keep each region valid: no length or fade below 0, no fade longer than its region.
#include "TrackView/State/TrackView.h"

#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Input/TrackViewHitZones.h"

#include <algorithm>
#include <climits>

namespace {

int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

void SortByStart(Track* track)
{
    std::stable_sort(track->begin(), track->end(), [](const Region* a, const Region* b) {
        return a->GetStart() < b->GetStart();
    });
}

// The part of a region from `at` (session ms) to its end: fade-in 0, the audio and envelope
// moved along, the fade-out cut to the new length.
void KeepTail(Region* region, int64_t at)
{
    const int64_t end = region->GetEnd();
    region->SetFadeIn(0);
    region->SetOffset(ClampInt(int64_t(region->GetOffset()) + (at - region->GetStart())), true);
    region->SetStart(ClampInt(at));
    region->SetLength(ClampInt(std::max<int64_t>(0, end - at)));
    region->SetFadeOut(std::min(region->GetFadeOut(), region->GetLength()));
}

// The part of a region before `at`: fade-out 0, the fade-in cut to the new length.
void KeepHead(Region* region, int64_t at)
{
    region->SetFadeOut(0);
    region->SetLength(ClampInt(std::max<int64_t>(0, at - region->GetStart())));
    region->SetFadeIn(std::min(region->GetFadeIn(), region->GetLength()));
}

// Envelope ramps inside the first (head) or last (tail) span of ms are dropped, and a ramp
// reaching into it is cut at its border.
void ClipEnvelope(Region* region, int64_t span, bool head)
{
    const Region::FadeList* envelope = region->GetEnvelope();
    if (!envelope || span <= 0)
        return;
    const int64_t from = head ? 0 : int64_t(region->GetLength()) - span;
    const int64_t to = head ? span : int64_t(region->GetLength());
    region->RemoveEnvelopeRange(ClampInt(from), ClampInt(to - from));
    envelope = region->GetEnvelope();
    if (!envelope)
        return;
    for (const auto& point : *envelope) {
        if (head && point->GetStart() < to && point->GetEnd() > to) {
            point->SetLength(ClampInt(point->GetEnd() - to));
            point->SetStart(ClampInt(to));
        } else if (!head && point->GetStart() < from && point->GetEnd() > from) {
            point->SetLength(ClampInt(from - point->GetStart()));
        }
    }
}

} // namespace

void TrackView::TakeRegionOff(TrackCommand* step, Track* track, Region* region)
{
    step->RemoveRegion(region);
    auto at = std::find(track->begin(), track->end(), region);
    if (at != track->end())
        track->erase(at);
    ForgetRegion(region);
    const auto drop = [region](Region::List& list) {
        list.erase(std::remove(list.begin(), list.end(), region), list.end());
    };
    drop(m_gesture.dragSet);
    drop(m_gesture.neighbours);
    if (m_snap.leftOwner == region)
        m_snap.leftOwner = nullptr;
    if (m_snap.rightOwner == region)
        m_snap.rightOwner = nullptr;
    RegionChanged(region);
    RefreshRegion(region);
    region->Release();
}

Region* TrackView::AppendCopy(TrackCommand* step, Track* track, Region* region)
{
    Region* copy = region->Clone(true);
    step->AddNew(copy);
    track->push_back(copy);
    return copy;
}

void TrackView::EditSpan(TrackCommand* step, int trackIndex, int time, int length, int delta, bool openGap,
    bool spareSelected)
{
    if (!step || trackIndex < 0 || trackIndex >= int(m_tracks->size()))
        return;
    Track* track = (*m_tracks)[size_t(trackIndex)];
    const Region::List& spared = GetDragSet();
    const int64_t S = time, E = int64_t(time) + length;
    EngineLockScope lock;
    SortByStart(track);
    for (size_t i = track->size(); i-- > 0;) {
        if (i >= track->size())
            continue;
        Region* r = (*track)[i];
        if (spareSelected && std::find(spared.begin(), spared.end(), r) != spared.end())
            continue;
        const int64_t start = r->GetStart(), end = r->GetEnd();
        if (!openGap) {
            if (start >= E || end <= S)
                continue;
            if (start >= S && end <= E) {
                TakeRegionOff(step, track, r);
                continue;
            }
            if (end > E) {
                Region* tail = r;
                if (start < S)
                    tail = AppendCopy(step, track, r);
                else
                    step->AddRegion(r, false);
                KeepTail(tail, E);
                RegionChanged(tail);
                RefreshRegion(tail);
            }
            if (start < S) {
                step->AddRegion(r, false);
                KeepHead(r, S);
            }
        } else {
            if (end <= S)
                continue;
            if (start < S) {
                Region* tail = AppendCopy(step, track, r);
                KeepTail(tail, S);
                tail->SetStart(ClampInt(E));
                RegionChanged(tail);
                RefreshRegion(tail);
                step->AddRegion(r, false);
                KeepHead(r, S);
            } else {
                step->AddRegion(r, false);
                RefreshRegion(r);
                r->SetStart(ClampInt(start + delta));
            }
        }
        RegionChanged(r);
        RefreshRegion(r);
    }
}

void TrackView::ResolveOverlaps(TrackCommand* step, Region* region, bool spareSelected)
{
    if (!step || !region)
        return;
    const int trackIndex = region->GetTrack();
    if (trackIndex < 0 || trackIndex >= int(m_tracks->size()))
        return;
    Track* track = (*m_tracks)[size_t(trackIndex)];
    const Region::List& spared = GetDragSet();
    const int64_t S = region->GetStart(), E = region->GetEnd();
    const int64_t fadeIn = region->GetFadeIn(), fadeOut = region->GetFadeOut();
    const int op = m_gesture.dragMode;
    const bool keepsTailFade = op == HitTrimStart || op == HitFadeInCorner || op == HitFadeInHandle;
    const bool keepsHeadFade = op == HitTrimEnd || op == HitFadeOutHandle || op == HitFadeOutCorner;
    EngineLockScope lock;
    SortByStart(track);
    for (size_t i = track->size(); i-- > 0;) {
        if (i >= track->size())
            continue;
        Region* o = (*track)[i];
        if (o == region || o->GetEnd() <= S || o->GetStart() >= E)
            continue;
        if (spareSelected && std::find(spared.begin(), spared.end(), o) != spared.end())
            continue;
        const int64_t start = o->GetStart(), end = o->GetEnd();
        // 1. Covered, or only its fade-out reaching out of the region: it goes.
        const bool endsInFade = E >= end - o->GetFadeOut();
        if ((start >= S && end <= E) || (start >= S && end > E && endsInFade)) {
            TakeRegionOff(step, track, o);
            continue;
        }
        bool head = start < S;
        if (end > E) {
            if (start < S && endsInFade) {
                // 2.1 It fades out under the region: cut to end under the region's fade-in.
                step->AddRegion(o, false);
                const int64_t newEnd = std::min(end, S + fadeIn);
                o->SetFadeOut(ClampInt(std::max<int64_t>(0, o->GetFadeOut() - (end - newEnd))));
                o->SetLength(ClampInt(newEnd - start));
            } else {
                // 2.2 Its part after the region is a tail, crossfaded under the region's fade-out.
                Region* tail = o;
                if (start < S)
                    tail = AppendCopy(step, track, o);
                else
                    step->AddRegion(o, false);
                if (E - fadeOut - tail->GetFadeIn() >= start) {
                    const int64_t at = E - fadeOut;
                    tail->SetOffset(ClampInt(int64_t(tail->GetOffset()) + (at - tail->GetStart())), true);
                    tail->SetStart(ClampInt(at));
                    tail->SetFadeIn(ClampInt(std::min<int64_t>(tail->GetFadeIn(), fadeOut)));
                    tail->SetLength(ClampInt(std::max<int64_t>(0, end - at)));
                }
                const int64_t v = std::min<int64_t>(E - tail->GetStart(), tail->GetLength());
                if (v > 0 && (tail->GetFadeIn() == 0 || tail->GetFadeIn() < v / 5) && !keepsTailFade) {
                    if (int64_t(tail->GetLength()) - tail->GetFadeOut() < v)
                        tail->SetFadeOut(ClampInt(std::max<int64_t>(0, tail->GetLength() - v)));
                    ClipEnvelope(tail, v, true);
                    tail->SetFadeIn(ClampInt(v));
                }
                tail->SetFadeOut(std::min(tail->GetFadeOut(), tail->GetLength()));
                tail->SetFadeIn(std::min(tail->GetFadeIn(), tail->GetLength()));
                RegionChanged(tail);
                RefreshRegion(tail);
                head = tail != o;
            }
        }
        if (head) {
            // 3. Its part before the region, crossfaded under the region's fade-in.
            step->AddRegion(o, false);
            if (int64_t(o->GetEnd()) - o->GetFadeOut() >= S + fadeIn) {
                o->SetFadeOut(0);
                o->SetLength(ClampInt(std::max<int64_t>(1, S + fadeIn - o->GetStart())));
                o->SetFadeIn(std::min(o->GetFadeIn(), o->GetLength()));
            }
            const int64_t v = std::min<int64_t>(o->GetEnd() - S, o->GetLength());
            const bool keeps = (o->GetFadeOut() != 0 && o->GetFadeOut() >= v / 5) || keepsHeadFade;
            if (v > 0 && !keeps) {
                if (int64_t(o->GetLength()) - o->GetFadeIn() < v)
                    o->SetFadeIn(ClampInt(std::max<int64_t>(0, o->GetLength() - v)));
                ClipEnvelope(o, v, false);
                o->SetFadeOut(ClampInt(v));
            }
        }
        RegionChanged(o);
        RefreshRegion(o);
    }
}
