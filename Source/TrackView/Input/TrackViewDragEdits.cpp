// The horizontal drag edits of the track view: one call of DragEdit per pointer step (or key
// nudge) narrows the requested change so that every edited region stays valid (its own limits,
// magnetic snapping, the hit record's edge bounds, the neighbours' limits), then applies it to
// the drag set and the neighbours, records them in the pending drag step and repaints the union
// of what changed. Also the helpers that prepare a drag: the aligned edges of linked tracks, the
// neighbours an edge drag with Command moves along, and the snap targets.
//
// Limits are computed in 64 bits and every narrowed value is a 32-bit time; a step allocates
// nothing but the undo step's first copies.
#include "TrackView/State/TrackView.h"

#include "Platform/DesktopServices.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Input/TrackViewGainTip.h"
#include "TrackView/Input/TrackViewHitZones.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kStretch = 14;

// The requested change narrowed to keep value + d within [low, high].
void AtLeast(int64_t& d, int64_t value, int64_t low)
{
    // With value 100, d -150 and low 0, d becomes -100. A value already below low can even turn d
    // positive, which DragEdit undoes with its last clamp against the request.
    if (value + d < low)
        d = low - value;
}
void AtMost(int64_t& d, int64_t value, int64_t high)
{
    if (value + d > high)
        d = high - value;
}

int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }
int ClampInt(double v)
{
    // Only NaN differs from itself. It has to be caught here, because clamp would pass it on and
    // converting it to int is undefined.
    if (!(v == v))
        return 0;
    return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}

bool Has(const Region::List& list, const Region* region)
{
    return std::find(list.begin(), list.end(), region) != list.end();
}

} // namespace

double TrackView::LimitStretchRatio(double r)
{
    if (r > 1.8 && r < 3.0)
        return 1.8;
    if (r > 20.0)
        return 20.0;
    if (r < 0.56)
        return 0.56;
    return r;
}

// The fade-in has priority and the fade-out gets what is left: length 100 with fades 80 and 50
// ends as 80 and 20. The fade-in must be set first, because the second clamp reads it back.
void TrackView::FitFades(Region* region)
{
    const int length = std::max(0, region->GetLength());
    region->SetFadeIn(std::clamp(region->GetFadeIn(), 0, length));
    region->SetFadeOut(std::clamp(region->GetFadeOut(), 0, length - region->GetFadeIn()));
}

namespace {

// The pointer is borrowed from the envelope's list, which owns the ramp. A missing and an empty
// envelope both give null.
Fade* FirstRamp(const Region* region)
{
    const Region::FadeList* envelope = region->GetEnvelope();
    return envelope && !envelope->empty() ? envelope->front().get() : nullptr;
}

Fade* LastRamp(const Region* region)
{
    const Region::FadeList* envelope = region->GetEnvelope();
    return envelope && !envelope->empty() ? envelope->back().get() : nullptr;
}

// Compares addresses and never dereferences ramp, so it can be asked about a pointer taken before
// the region was edited.
bool InEnvelope(const Region* region, const Fade* ramp)
{
    const Region::FadeList* envelope = region->GetEnvelope();
    if (!envelope || !ramp)
        return false;
    for (const auto& point : *envelope)
        if (point.get() == ramp)
            return true;
    return false;
}

// The last ramp that ends exactly where the fade-out begins, or null.
Fade* RampAtFadeOut(const Region* region)
{
    Fade* last = LastRamp(region);
    return last && last->GetEnd() == int64_t(region->GetLength()) - region->GetFadeOut() ? last : nullptr;
}

// The first ramp that begins exactly at the fade-in end, or null.
Fade* RampAtFadeIn(const Region* region)
{
    Fade* first = FirstRamp(region);
    return first && first->GetStart() == region->GetFadeIn() ? first : nullptr;
}

// The limits of a neighbour whose end moves by d (a trim start's left neighbour).
void NeighbourEndLimits(int64_t& d, Region* n)
{
    // The shortened neighbour keeps both fades and 10 units between them: length 1000 with fades
    // 100 and 200 allows d down to -690.
    AtLeast(d, n->GetLength(), int64_t(n->GetFadeIn()) + n->GetFadeOut() + 10);
    // The end may not run past the source, whose length is taken after stretching.
    AtMost(d, int64_t(n->GetOffset()) + n->GetLength(), n->GetStretchedLength());
    // The last ramp counts as at least 100 long, so a short one still keeps that much room before
    // the fade-out.
    if (const Fade* last = LastRamp(n))
        AtLeast(d, n->GetLength(), int64_t(last->GetStart()) + std::max(last->GetLength(), 100) + n->GetFadeOut() + 10);
}

// The limits of a neighbour whose start moves by d (a trim end's right neighbour).
void NeighbourStartLimits(int64_t& d, Region* n)
{
    // The offset is the audio hidden before the start, so a start moving left can uncover no more
    // than that.
    AtLeast(d, n->GetOffset(), 0);
    d = std::min<int64_t>(d, int64_t(n->GetLength()) - n->GetFadeIn() - n->GetFadeOut() - 10);
    AtLeast(d, n->GetStart(), 0);
    // The fade-in travels with the start while the first ramp is held back, so the gap between
    // them is the room, less 10 units.
    if (const Fade* first = FirstRamp(n))
        d = std::min<int64_t>(d, int64_t(first->GetStart()) - n->GetFadeIn() - 10);
}

// Moves a region's start by d with the audio, keeping its end.
void MoveStart(Region* region, int d)
{
    // Start, offset and length change by the same amount, so the audio stays in place on the
    // timeline: start 1000, offset 200, length 500 and d 50 give 1050, 250 and 450, with the end
    // still at 1500.
    region->SetStart(ClampInt(int64_t(region->GetStart()) + d));
    region->SetOffset(ClampInt(int64_t(region->GetOffset()) + d), true);
    region->SetLength(ClampInt(int64_t(region->GetLength()) - d));
}

} // namespace

// An empty drag set means that the whole selection is dragged. CollectAlignedEdges fills the set
// when linked tracks narrow it.
const Region::List& TrackView::GetDragSet() const { return m_gesture.dragSet.empty() ? m_selection : m_gesture.dragSet; }

// On entry delta is the requested change, on return the change applied. The result is false, with
// delta 0, when nothing was changed. Passes 1 and 2 only narrow d and passes 3 and 4 only apply
// it, so the regions and their neighbours all take the same step.
bool TrackView::DragEdit(int op, int& delta)
{
    const int requested = delta;
    int64_t d = delta;
    const Region::List& set = GetDragSet();
    // The changed regions: the drag set, or the clicked region alone.
    Region* const clicked = m_gesture.pressedRegion;
    // With the clicked region alone, first points at the gesture's own pointer field as a range of
    // one. A null pointer makes that range empty and the call ends below.
    const bool onlyClicked = m_gesture.clickedOnly || m_hit.shiftFlag;
    Region* const* first = set.data();
    Region* const* last = set.data() + set.size();
    if (onlyClicked) {
        first = &m_gesture.pressedRegion;
        last = clicked ? first + 1 : first;
    }
    if (first == last || d == 0) {
        delta = 0;
        return false;
    }
    const bool ripple = m_gesture.rippleMode;
    Fade* const ramp = m_hit.currentRamp;

    // Pass 1: each region's own limits, snapping and the moving edge's bounds.
    if (op == kStretch && m_stretch.origin < 0) {
        // Done once per stretch: a negative origin means not yet measured, and later steps reuse
        // these bounds. They must not be recomputed midway, since the regions' spans and ratios
        // have changed by then.
        int64_t origin = INT64_MAX, end = INT64_MIN;
        double minRatio = 100.0, maxRatio = 0.0;
        for (const Region* region : set) {
            origin = std::min<int64_t>(origin, region->GetStart());
            end = std::max<int64_t>(end, region->GetEnd());
            minRatio = std::min(minRatio, region->GetRatio());
            maxRatio = std::max(maxRatio, region->GetRatio());
        }
        if (set.empty())
            origin = end = 0;
        m_stretch.origin = ClampInt(origin);
        m_stretch.end = m_stretch.movingEnd = ClampInt(end);
        // In double and clamped into 32 bits: a long span times 1.8 does not wrap.
        const double span = double(end - origin);
        // With origin 1000, end 2000 and all ratios 1.0, the moving end may go up to 1000 * 1.8 +
        // 1000 - 1 = 2799 and down to 560 + 1000 = 1560, unless the hit record's bounds are
        // tighter.
        m_stretch.upper = std::min(m_hit.rampUpperBound, ClampInt(std::trunc(span * 1.8 / minRatio + double(origin) - 1.0)));
        m_stretch.lower = maxRatio > 0
            ? std::max(m_hit.rampLowerBound, ClampInt(std::trunc(span * 0.56 / maxRatio + double(origin))))
            : m_hit.rampLowerBound;
    }
    bool snapped = false;
    // The size of request that tears the edge off a snap target, larger for a higher pointerSpeed
    // and a smaller zoom: speed 2 at zoom 0.5 gives 20 time units. At speed 0 it is 0 and a target
    // does not hold.
    const int64_t threshold = m_layout.zoom > 0 ? std::llround(5.0 * m_gesture.pointerSpeed / m_layout.zoom) : 0;
    // Every region narrows the same d in turn, so the most restricted one decides for the whole
    // set. Once d is 0 the rest need no check.
    for (Region* const* it = first; it != last && d != 0; ++it) {
        Region* r = *it;
        const int64_t start = r->GetStart(), length = r->GetLength(), offset = r->GetOffset();
        const int64_t fadeIn = r->GetFadeIn(), fadeOut = r->GetFadeOut();
        int64_t lower = m_hit.rampLowerBound, upper = m_hit.rampUpperBound;
        bool hasEdge = true, snaps = false;
        int64_t edge = 0;
        switch (op) {
        case HitRegion:
            if (r->IsRecording()) {
                d = 0;
            } else if (ripple) {
                // In ripple mode the region stays put and its audio slips under it, the offset
                // changing by -d. With offset 300, length 1000 and a source of 1500, d may lie
                // between -200 and 300.
                d = std::min(d, offset);
                AtLeast(d, 0, offset + length - r->GetStretchedLength());
                hasEdge = false;
            } else {
                // Regions cannot move before time 0. The end needs no check, as the length does
                // not change.
                AtLeast(d, start, 0);
                edge = start;
                snaps = true;
            }
            break;
        case HitTrimStart:
        case HitFadeInCorner: {
            // The corner drag takes from the fade-in what the start gains, so it can take no more
            // than the fade-in has.
            if (op == HitFadeInCorner)
                d = std::min(d, fadeIn);
            // A trim keeps both fades whole, while a corner drag uses up the fade-in, so there the
            // fade-in counts as free room.
            const int64_t free = length - fadeOut - (op == HitTrimStart ? fadeIn : 0);
            if (!ripple) {
                // Without ripple at least one unit of free room remains: length 1000 with fades
                // 100 and 200 leaves 700 free, so d stops at 699.
                AtLeast(d, offset, 0);
                if (free <= d)
                    d = free - 1;
            } else {
                // With ripple a positive d lengthens the region by uncovering audio before its
                // start, hence the limit by the offset. A negative d that would use up the free
                // room is refused whole, not shortened.
                d = std::min(d, offset);
                if (free <= -d)
                    d = 0;
            }
            AtLeast(d, start, 0);
            edge = start;
            snaps = true;
            break;
        }
        case HitTrimEnd:
        case HitFadeOutCorner: {
            if (r->IsRecording()) {
                d = 0;
                break;
            }
            // The fade-out grows with the end here, so it must not go below zero when the end
            // moves left.
            if (op == HitFadeOutCorner)
                AtLeast(d, fadeOut, 0);
            const int64_t free = length - fadeIn - (op == HitTrimEnd ? fadeOut : 0);
            if (free <= -d)
                d = 1 - free;
            // The end cannot go past the last audio of the stretched source.
            AtMost(d, offset + length, r->GetStretchedLength());
            edge = start + length;
            snaps = true;
            break;
        }
        case kStretch:
            // An anchor at or before the origin gives no factor to scale by.
            if (r->IsRecording() || !(double(XToTime(m_gesture.pressPoint.x)) - m_stretch.origin > 0))
                d = 0;
            // All stretched regions are checked with the one moving end of the set, not with their
            // own ends, because the bounds were measured for the set.
            edge = m_stretch.movingEnd;
            lower = m_stretch.lower;
            upper = m_stretch.upper;
            snaps = true;
            break;
        case HitFadeInHandle: {
            AtLeast(d, fadeIn, 0);
            d = std::min(d, length - fadeIn - fadeOut);
            // A ramp that begins after the fade-in blocks it at its start. One that begins at or
            // before the fade-in end gives way, so the limit is its end.
            if (const Fade* p = FirstRamp(r)) {
                if (p->GetStart() > fadeIn)
                    d = std::min(d, int64_t(p->GetStart()) - fadeIn);
                else
                    d = std::min(d, p->GetEnd() - fadeIn);
            }
            hasEdge = false;
            break;
        }
        case HitFadeOutHandle: {
            if (r->IsRecording()) {
                d = 0;
                break;
            }
            // A positive d moves the handle right and shortens the fade-out. A negative one
            // lengthens it until it meets the fade-in.
            d = std::min(d, fadeOut);
            d = std::max(d, -(length - fadeIn - fadeOut));
            if (const Fade* p = LastRamp(r)) {
                // A ramp that ends at the fade-out is shortened with it but keeps 100 units:
                // length 1000, fade-out 200 and a ramp from 500 to 800 limit d to -200.
                int64_t e = p->GetEnd();
                if (e == length - fadeOut)
                    e = int64_t(p->GetStart()) + 100;
                d = std::max(d, -(length - fadeOut - e));
            }
            hasEdge = false;
            break;
        }
        case HitFadeSlide:
        case HitFadeStart:
        case HitFadeEnd:
            // The three ramp edits need the ramp picked by the hit test, and without it there is
            // nothing to change.
            if (!ramp) {
                d = 0;
                break;
            }
            if (op == HitFadeStart) {
                // The start may not pass the ramp's end, and a ramp of 101 units or more keeps at
                // least 100: start 500 and length 300 put the upper bound at 700.
                d = std::min<int64_t>(d, ramp->GetLength());
                if (ramp->GetLength() >= 101)
                    upper = std::min<int64_t>(upper, int64_t(ramp->GetStart()) + ramp->GetLength() - 100);
            } else if (op == HitFadeEnd && ramp->GetLength() >= 101) {
                lower = std::max<int64_t>(lower, 100);
            }
            // For HitFadeEnd the edge is the ramp's length, so the bounds are compared with a
            // length there. The other two compare the ramp's start within the region.
            edge = op == HitFadeEnd ? ramp->GetLength() : ramp->GetStart();
            break;
        default:
            d = 0;
            break;
        }
        // Leaving here also keeps a refused step from touching the snap state.
        if (d == 0)
            break;
        if (snaps) {
            // A target holds only when this step would cross it and r is the region it was found
            // for. An edge already on the target gives d 0, so the drag rests there until a
            // request reaches the threshold.
            if (edge >= m_snap.left && m_snap.left > edge + d && m_snap.leftOwner == r) {
                if (requested <= -threshold) {
                    ResetSnap();
                } else {
                    d = m_snap.left - edge;
                    snapped = true;
                }
            } else if (edge <= m_snap.right && m_snap.right < edge + d && m_snap.rightOwner == r) {
                if (requested >= threshold) {
                    ResetSnap();
                } else {
                    // The step is cut to land exactly on the target: edge 1000, target 1040 and a
                    // request of 60 give 40.
                    d = m_snap.right - edge;
                    snapped = true;
                }
            }
        }
        // The hit record's bounds come after snapping and win over it. The slip and the two fade
        // handles have no such edge.
        if (hasEdge) {
            AtLeast(d, edge, lower);
            AtMost(d, edge, upper);
        }
    }

    // Pass 2: the neighbours' limits.
    for (Region* n : m_gesture.neighbours) {
        // The neighbours change with the same step, so their limits hold back the dragged regions
        // as well.
        if (d == 0)
            break;
        switch (op) {
        case HitTrimStart:
            NeighbourEndLimits(d, n);
            break;
        case HitFadeInCorner:
            // The neighbour's fade-out shrinks by d to match the shorter overlap, so d cannot
            // exceed it.
            d = std::min<int64_t>(d, n->GetFadeOut());
            NeighbourEndLimits(d, n);
            break;
        case HitFadeInHandle:
            // Both the neighbour's end and its fade-out follow the fade-in handle, so the fade,
            // the source length and the last ramp each set a limit.
            AtLeast(d, n->GetFadeOut(), 0);
            d = std::min<int64_t>(d, int64_t(n->GetLength()) - n->GetFadeIn() - 10);
            AtMost(d, int64_t(n->GetOffset()) + n->GetLength(), n->GetStretchedLength());
            if (const Fade* l = LastRamp(n))
                AtLeast(d, n->GetLength(), int64_t(l->GetStart()) + std::max(l->GetLength(), 100) + n->GetFadeOut() + 10);
            break;
        case HitTrimEnd:
            NeighbourStartLimits(d, n);
            break;
        case HitFadeOutHandle:
            // The neighbour's start moves right by d and its fade-in shrinks by d, which keeps the
            // fade-in's end in place.
            d = std::min<int64_t>(d, n->GetFadeIn());
            NeighbourStartLimits(d, n);
            break;
        case HitFadeOutCorner:
            AtLeast(d, n->GetFadeIn(), 0);
            // The neighbour keeps its place and only its fade-in grows, until 10 units are left
            // before its fade-out or its first ramp.
            d = std::min<int64_t>(d, int64_t(n->GetLength()) - n->GetFadeIn() - n->GetFadeOut() - 10);
            if (const Fade* f = FirstRamp(n))
                d = std::min<int64_t>(d, int64_t(f->GetStart()) - n->GetFadeIn() - 10);
            break;
        default:
            break;
        }
    }

    // Limits only narrow the request: a region found already beyond a limit (a source shorter
    // than its span, say) is not pulled further than the pointer asked.
    d = std::clamp<int64_t>(d, std::min(0, requested), std::max(0, requested));
    // A request of 30 that the limits turned into -20 arrives here as 0, so nothing moves and no
    // undo step is opened.
    if (d == 0) {
        delta = 0;
        return false;
    }
    const int step = int(d);
    // One pulse per snap: the flag stays set while the edge rests on the target, and ResetSnap
    // clears it.
    if (snapped && !m_snap.haptic) {
        m_snap.haptic = true;
        PerformHapticFeedback();
    }
    // The first step that changes something opens the command and later steps add to it, so the
    // whole drag is undone at once.
    if (!m_dragStep) {
        wxString name;
        switch (op) {
        case HitRegion: name = _("Move"); break;
        case HitTrimStart: name = _("Trim start"); break;
        case HitTrimEnd: name = _("Trim end"); break;
        case kStretch: name = _("Stretch"); break;
        case HitFadeInCorner:
        case HitFadeInHandle: name = _("Fade in"); break;
        case HitFadeOutHandle:
        case HitFadeOutCorner: name = _("Fade out"); break;
        case HitFadeSlide:
        case HitFadeStart:
        case HitFadeEnd: name = _("Fade"); break;
        default: break;
        }
        BeginCommand(name);
    }
    TrackCommand* undo = m_dragStep;

    // The union of the drag set's rows and spans before and after the step.
    int64_t left = INT64_MAX, right = INT64_MIN;
    int topTrack = INT_MAX, bottomTrack = INT_MIN;
    // Runs before the changes and again after them, so the place a region leaves is repainted
    // along with the one it reaches.
    const auto extend = [&](const Region* region) {
        left = std::min<int64_t>(left, region->GetStart());
        right = std::max<int64_t>(right, region->GetEnd());
        topTrack = std::min(topTrack, region->GetTrack());
        bottomTrack = std::max(bottomTrack, region->GetTrack());
    };
    for (const Region* region : set)
        extend(region);

    // Pass 3: the changes.
    const double dist = op == kStretch ? double(XToTime(m_gesture.pressPoint.x)) - m_stretch.origin : 0.0;
    for (Region* const* it = first; it != last; ++it) {
        Region* r = *it;
        // Repeats the check of pass 1, as the factor below divides by dist.
        if (op == kStretch && !(dist > 0))
            break;
        // Recording comes before the first setter, so that the undo step holds the region as it
        // was.
        undo->AddRegion(r, op == kStretch);
        switch (op) {
        case HitRegion:
            // The slip lowers the offset by the step, so the audio follows the pointer while start
            // and length stay.
            if (ripple)
                r->SetOffset(ClampInt(int64_t(r->GetOffset()) - step), true);
            else
                r->SetStart(ClampInt(int64_t(r->GetStart()) + step));
            break;
        case HitTrimStart:
        case HitFadeInCorner: {
            if (op == HitFadeInCorner)
                r->SetFadeIn(r->GetFadeIn() - std::min(step, r->GetFadeIn()));
            if (!ripple) {
                // The ramp at the fade-in end and its length are read before MoveStart, because
                // the match depends on the old values. Afterwards the pointer is used only if the
                // envelope still holds that ramp.
                Fade* kept = op == HitTrimStart ? RampAtFadeIn(r) : nullptr;
                const int64_t keptLength = kept ? kept->GetLength() : 0;
                MoveStart(r, step);
                if (kept && InEnvelope(r, kept)) {
                    // The ramp stays attached to the fade-in and loses the step in length, so its
                    // end keeps its place on the timeline.
                    kept->SetStart(r->GetFadeIn());
                    kept->SetLength(ClampInt(std::max<int64_t>(0, keptLength - step)));
                }
            } else {
                // The position passed is the region's middle, for example 1200 for start 1000 and
                // length 400. It must be worked out before the length changes below.
                EditSpan(undo, r->GetTrack(), ClampInt(r->GetStart() + int64_t(r->GetLength()) / 2), 0, step, true,
                    true);
                // The start is left alone: with step 50, offset 200 and length 400 become 150 and
                // 450, so the added audio pushes the end to the right.
                r->SetOffset(ClampInt(int64_t(r->GetOffset()) - step), true);
                r->SetLength(ClampInt(int64_t(r->GetLength()) + step));
            }
            break;
        }
        case HitTrimEnd:
        case HitFadeOutCorner: {
            // Looked up before the fade-out or the length changes, since the match compares the
            // ramp's end with where the fade-out begins now. The ramp then takes the step too,
            // unless fewer than 11 units would remain.
            Fade* follower = op == HitTrimEnd ? RampAtFadeOut(r) : nullptr;
            if (op == HitFadeOutCorner)
                r->SetFadeOut(ClampInt(int64_t(r->GetFadeOut()) + step));
            if (ripple)
                EditSpan(undo, r->GetTrack(),
                    ClampInt(r->GetEnd() - r->GetFadeOut() - 1), 0, step, true, true);
            // The ramp first, so that a shorter region keeps it.
            if (follower && int64_t(follower->GetLength()) + step >= 11)
                follower->SetLength(follower->GetLength() + step);
            r->SetLength(ClampInt(int64_t(r->GetLength()) + step));
            break;
        }
        case HitFadeInHandle: {
            // The old fade-in and the ramp's end are kept from before the change. With fade-in
            // 100, a ramp from 100 to 400 and step 50, the ramp becomes 150 to 400.
            const int oldFadeIn = r->GetFadeIn();
            Fade* p = FirstRamp(r);
            const int64_t end = p ? p->GetEnd() : 0;
            r->SetFadeIn(ClampInt(int64_t(oldFadeIn) + step));
            if (p && p->GetStart() <= oldFadeIn) {
                p->SetStart(r->GetFadeIn());
                p->SetLength(ClampInt(std::max<int64_t>(0, end - r->GetFadeIn())));
            }
            break;
        }
        case HitFadeOutHandle: {
            // The lookup must come before SetFadeOut moves the point it compares with. The ramp's
            // length then takes the step, so it still ends where the fade-out begins.
            Fade* p = RampAtFadeOut(r);
            r->SetFadeOut(ClampInt(int64_t(r->GetFadeOut()) - step));
            if (p)
                p->SetLength(ClampInt(std::max<int64_t>(0, int64_t(p->GetLength()) + step)));
            break;
        }
        case HitFadeSlide:
            ramp->SetStart(ClampInt(int64_t(ramp->GetStart()) + step));
            break;
        case HitFadeStart:
            // The start gains what the length loses, so the ramp's end stays fixed.
            ramp->SetStart(ClampInt(int64_t(ramp->GetStart()) + step));
            ramp->SetLength(ClampInt(int64_t(ramp->GetLength()) - step));
            break;
        case HitFadeEnd:
            ramp->SetLength(ClampInt(int64_t(ramp->GetLength()) + step));
            break;
        case kStretch: {
            // The factor by which distances from the origin grow: dist 1000 and step 100 give 1.1,
            // so with origin 1000 a start at 1500 goes to 1550.
            const double f = (dist + step) / dist;
            // The end belongs to the whole set, so it advances once per step and not once per
            // region.
            if (it == first)
                m_stretch.movingEnd = ClampInt(int64_t(m_stretch.movingEnd) + step);
            if (r->GetStart() > m_stretch.origin)
                r->SetStart(ClampInt(double(m_stretch.origin) + std::trunc((r->GetStart() - m_stretch.origin) * f)));
            // Each region's ratio is limited on its own, so one at its limit stops stretching
            // while others may go on.
            const double ratio = LimitStretchRatio(r->GetRatio() * f);
            r->SetRatio(true, ratio);
            // Must follow SetRatio, since the fades are fitted to the region's length after the
            // stretch.
            FitFades(r);
            if (m_gainTip) {
                m_gainTip->stretchRatio = ratio;
                m_gainTip->Refresh();
            }
            break;
        }
        default:
            break;
        }
        // These edits can change a region's place, span or audio position. The fade handles and
        // ramp edits leave all three alone.
        switch (op) {
        case HitRegion:
        case HitTrimStart:
        case HitTrimEnd:
        case kStretch:
        case HitFadeInCorner:
        case HitFadeOutCorner:
            RegionChanged(r);
            break;
        default:
            break;
        }
        // A moved region is left to the union repaint at the end, which covers its old and new
        // place.
        if (op != HitRegion)
            RefreshRegion(r);
    }

    // Pass 4: the neighbours.
    for (Region* n : m_gesture.neighbours) {
        undo->AddRegion(n, false);
        switch (op) {
        case HitTrimStart: {
            // Looked up before the length changes, as with the trimmed region's own end. The ramp
            // then grows or shrinks with the neighbour.
            Fade* follower = RampAtFadeOut(n);
            if (follower && int64_t(follower->GetLength()) + step >= 11)
                follower->SetLength(follower->GetLength() + step);
            n->SetLength(ClampInt(int64_t(n->GetLength()) + step));
            break;
        }
        case HitFadeInCorner:
            n->SetFadeOut(ClampInt(int64_t(n->GetFadeOut()) - step));
            break;
        case HitFadeInHandle:
            // Fade-out and length grow together, so the overlap still equals both fades: an end at
            // 1000 with fade-out 100 and step 20 becomes 1020 with 120.
            n->SetFadeOut(ClampInt(int64_t(n->GetFadeOut()) + step));
            n->SetLength(ClampInt(int64_t(n->GetLength()) + step));
            break;
        case HitTrimEnd: {
            // The same care as for a trimmed start: the length is saved first, and the ramp is
            // touched after MoveStart only if it is still in the envelope.
            Fade* kept = RampAtFadeIn(n);
            const int64_t keptLength = kept ? kept->GetLength() : 0;
            MoveStart(n, step);
            if (kept && InEnvelope(n, kept)) {
                kept->SetStart(n->GetFadeIn());
                kept->SetLength(ClampInt(std::max<int64_t>(0, keptLength - step)));
            }
            break;
        }
        case HitFadeOutHandle:
            // The fade-in loses what the start gains: start 900 with fade-in 100 and step 20
            // becomes 920 with 80, so the fade still ends at 1000.
            n->SetFadeIn(ClampInt(int64_t(n->GetFadeIn()) - step));
            MoveStart(n, step);
            break;
        case HitFadeOutCorner:
            n->SetFadeIn(ClampInt(int64_t(n->GetFadeIn()) + step));
            break;
        default:
            break;
        }
        // The two corner drags change only the neighbour's fade, not its span, and leave its
        // repaint to the union below.
        if (op == HitTrimStart || op == HitTrimEnd || op == HitFadeInHandle || op == HitFadeOutHandle) {
            RegionChanged(n);
            RefreshRegion(n);
        }
        extend(n);
    }

    if (op == HitRegion || op == HitTrimStart || op == HitTrimEnd || op == kStretch || op == HitFadeOutCorner) {
        // Comes after both passes of changes, so the session length and the marks are taken from
        // the final positions.
        UpdateSessionLength();
        if (m_time.marksFollowRegions)
            MarksFromSelection();
    }

    for (const Region* region : set)
        extend(region);
    // With an empty set the limits keep their starting values, top above bottom, and nothing is
    // repainted.
    if (topTrack <= bottomTrack) {
        int x1 = ClampInt(int64_t(TimeToX(ClampInt(left))) - 1);
        int x2 = ClampInt(int64_t(TimeToX(ClampInt(right))) + 3);
        // A ripple edit can shift what lies further right on the track, so the repaint reaches at
        // least to x 2000, or 5000 for a trimmed start.
        if (ripple && op == HitTrimEnd)
            x2 = std::max(x2, 2000);
        if (ripple && op == HitTrimStart)
            x2 = std::max(x2, 5000);
        const int y1 = GetTrackY(topTrack);
        // The top of the next track serves as the bottom edge of the last one.
        const int y2 = GetTrackY(bottomTrack + 1);
        RefreshRect(x1, y1, x2 - x1, y2 - y1);
    }
    delta = step;
    return true;
}

// Searches the targets anew from the present positions. It reads the drag set, the drag mode and
// the neighbours, so those have to be set up first.
void TrackView::ResetSnap()
{
    // 0 and INT_MAX with null owners stand for no target, because DragEdit accepts a target only
    // from its owner.
    m_snap.left = 0;
    m_snap.right = INT_MAX;
    m_snap.leftOwner = m_snap.rightOwner = nullptr;
    // Sets the threshold of later steps to 0 until pointerSpeed is given a value again, so a
    // target just left does not catch the edge once more.
    m_gesture.pointerSpeed = 0;
    m_snap.haptic = false;
    const Region::List& set = GetDragSet();
    Region* leftmost = nullptr;
    Region* rightmost = nullptr;
    const auto consider = [&](Region* region) {
        // Only the outermost regions look for targets. On equal edges the first one found is kept.
        if (!leftmost || region->GetStart() < leftmost->GetStart())
            leftmost = region;
        if (!rightmost || region->GetEnd() > rightmost->GetEnd())
            rightmost = region;
    };
    if (m_gesture.clickedOnly) {
        if (m_gesture.pressedRegion)
            consider(m_gesture.pressedRegion);
    } else {
        for (Region* region : set)
            consider(region);
    }
    if (leftmost)
        FindSnapTargets(leftmost, false);
    if (rightmost)
        FindSnapTargets(rightmost, true);
}

// Narrows the gap between m_snap.left and m_snap.right to the nearest target on the asked side and
// makes region its owner if one was found. Targets come from the region's own track and the play
// position.
void TrackView::FindSnapTargets(Region* region, bool right)
{
    const int track = region->GetTrack();
    if (track < 0 || track >= int(m_tracks->size()))
        return;
    const Region::List& set = GetDragSet();
    // What moves with the drag is no target, since its edges would travel along with the region.
    const auto skipped = [&](const Region* other) {
        if (other == region)
            return true;
        if (m_gesture.clickedOnly)
            return other == m_gesture.pressedRegion;
        return Has(set, other) || Has(m_gesture.neighbours, other);
    };
    // p is the edge's present position. k is subtracted from right-hand targets when the start is
    // the tracked edge but the end should meet them.
    int64_t p = region->GetStart(), k = 0;
    if (right) {
        switch (m_gesture.dragMode) {
        case HitTrimEnd:
        case kStretch:
        case HitFadeOutCorner:
            p = region->GetEnd();
            break;
        case HitTrimStart:
        case HitFadeInHandle:
            break;
        default:
            // With start 1000, length 500 and a target at 1820, the stored value is 1320: the
            // start's position at which the end touches the target.
            k = region->GetLength();
            break;
        }
    }
    bool owns = false;
    const auto offer = [&](int64_t q) {
        // Strict comparisons keep the nearest target and leave out one the edge already stands on.
        // Time 0 is not offered, as it is the value for no target.
        if (!right && q > 0 && q < p && q > m_snap.left) {
            m_snap.left = ClampInt(q);
            owns = true;
        } else if (right && q > p && q < m_snap.right) {
            m_snap.right = ClampInt(q);
            owns = true;
        }
    };
    for (const Region* other : *(*m_tracks)[size_t(track)]) {
        if (skipped(other))
            continue;
        // The targets are the end of the other region's fade-in or the beginning of its fade-out,
        // so a snapped region overlaps that fade completely.
        if (right)
            offer(int64_t(other->GetStart()) + other->GetFadeIn() - k);
        else
            offer(other->GetEnd() - other->GetFadeOut());
    }
    // The play position is a target as well, except during recording.
    const bool recording = m_commandCenter && m_commandCenter->GetState() == CommandCenter::kRecord;
    if (!recording)
        offer(right ? int64_t(m_time.playPosition) - k : int64_t(m_time.playPosition));
    if (owns)
        (right ? m_snap.rightOwner : m_snap.leftOwner) = region;
}

// Does nothing unless the current track is linked and a region is pressed, and the drag set then
// stays as it was. Otherwise the set becomes the clicked region and the selected ones whose
// matching edge lines up with it.
void TrackView::CollectAlignedEdges()
{
    if (!GetTrackLink(m_time.currentTrack) || !m_gesture.pressedRegion)
        return;
    Region* clicked = m_gesture.pressedRegion;
    m_gesture.dragSet.clear();
    m_gesture.dragSet.push_back(clicked);
    // The tolerance is three pixels in time units: 30 at zoom 0.1.
    const int64_t t = m_layout.zoom > 0 ? std::llround(3.0 / m_layout.zoom) : 0;
    const bool startEdge = m_gesture.dragMode == HitTrimStart || m_gesture.dragMode == HitFadeInCorner || m_gesture.dragMode == HitFadeInHandle;
    for (Region* region : m_selection) {
        if (region == clicked)
            continue;
        // Starts are compared with starts and ends with ends, depending on which edge the drag
        // mode moves.
        const int64_t a = startEdge ? region->GetStart() : region->GetEnd();
        const int64_t b = startEdge ? clicked->GetStart() : clicked->GetEnd();
        if (std::llabs(a - b) <= t)
            m_gesture.dragSet.push_back(region);
    }
}

// Takes at most one neighbour for each dragged region. It goes through GetDragSet, so
// CollectAlignedEdges has to run before it when linked tracks are involved.
void TrackView::CollectNeighbours()
{
    m_gesture.neighbours.clear();
    const bool endEdge = m_gesture.dragMode == HitTrimEnd || m_gesture.dragMode == HitFadeOutHandle || m_gesture.dragMode == HitFadeOutCorner;
    const auto collect = [&](Region* d) {
        const int track = d->GetTrack();
        if (track < 0 || track >= int(m_tracks->size()))
            return;
        const int64_t time = endEdge ? d->GetEnd() : d->GetStart();
        for (Region* other : *(*m_tracks)[size_t(track)]) {
            // Both ends count, so regions that merely touch are neighbours: one from 400 to 1000
            // matches a dragged start at 1000. The first match in the track's order is taken.
            if (other != d && other->GetStart() <= time && time <= other->GetEnd()) {
                m_gesture.neighbours.push_back(other);
                return;
            }
        }
    };
    if (m_gesture.clickedOnly) {
        if (m_gesture.pressedRegion)
            collect(m_gesture.pressedRegion);
    } else {
        for (Region* region : GetDragSet())
            collect(region);
    }
}
