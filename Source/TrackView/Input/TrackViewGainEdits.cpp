// The vertical gain edits of the track view: region gains, envelope levels, the level of a marked
// range and the slopes next to the fades, with the -60..+15 dB limits and the sticky 0 dB and
// +6 dB of the gain stop; and the Command-click that stretches a ramp over its gap.
#include "TrackView/State/TrackView.h"

#include "Platform/DesktopServices.h"
#include "TrackView/State/EngineLockScope.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Input/TrackViewGainTip.h"
#include "TrackView/Input/TrackViewHitZones.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Turns a vertical drag, or a step from the keys, into a gain change in dB. The first nonzero step
// of a drag goes through GainCreationStep, which may add envelope points or change the drag mode;
// DragGain then applies the step as that mode says. A step is first narrowed to what the levels
// allow, then applied, then passed to AfterGainStep, which updates the tip, arms the gain stop and
// moves the press point by the amount used. The drag mode, the press point and the open undo step
// belong to the view and are shared with its mouse handlers.
constexpr int kRangeGain = 16;
constexpr double kMinGain = -60.0;
constexpr double kMaxGain = 15.0;

// Levels within 0.1 dB of 0 are stored as 0, as the region setters store gains.
double Snap(double dB) { return std::fabs(dB) < 0.1 ? 0.0 : dB; }

// The step narrowed so that the level stays within the limits.
void KeepInRange(double& step, double level)
{
    // The step is cut, not refused: at 14 dB a step of +3 becomes +1 and the level lands on 15. A
    // level already at a limit gets a step of 0 in that direction.
    if (level + step > kMaxGain)
        step = kMaxGain - level;
    if (level + step < kMinGain)
        step = kMinGain - level;
}

} // namespace

// Called once for each level that moves with the drag, so the step that is left suits them all.
// The limits hold at all times, but the sticky points count only after AfterGainStep has set
// gainStop; a short drag that starts near the reference is therefore not held there.
void TrackView::ClampGainStep(double& step, double gain)
{
    KeepInRange(step, gain);
    if (!m_gesture.gainStop)
        return;
    const double r = m_gesture.gainReference;
    // A step under 3 dB may reach the reference but not cross it. With a reference of 0 and a gain
    // of -0.5, a step of +1 becomes +0.5; at 0 the next +1 becomes 0. The callers leave the press
    // point alone when the step is 0, so pointer travel adds up until the step reaches 3 dB and
    // passes.
    if (gain <= r && step < 3.0 && gain + step > r)
        step = r - gain;
    else if (gain >= r && step > -3.0 && gain + step < r)
        step = r - gain;
    else if (gain <= 6.0 && step < 3.0 && gain + step > 6.0)
        step = 6.0 - gain;
}

// The ramp grows over the level stretch beside it, so the ramp itself stays in the envelope. Its
// times count from the region start. It returns false, with no undo step opened, when the ramp is
// not in this envelope or there is no gap on that side; OnLeftDown lets go of the pressed region
// only on true.
bool TrackView::RemoveFade(Region* region, Fade* ramp, int code)
{
    if (!region || !ramp || (code != HitFadeStart && code != HitFadeEnd))
        return false;
    const Region::FadeList* envelope = region->GetEnvelope();
    if (!envelope)
        return false;
    // The size serves as the mark for not found. The position is needed because the neighbours in
    // the list set how far the ramp may grow.
    size_t index = envelope->size();
    for (size_t i = 0; i < envelope->size(); ++i)
        if ((*envelope)[i].get() == ramp)
            index = i;
    if (index == envelope->size())
        return false;
    if (code == HitFadeStart) {
        // The gap begins at the end of the ramp before, or at the end of the fade in for the first
        // ramp.
        const int64_t s = index > 0 ? (*envelope)[index - 1]->GetEnd() : int64_t(region->GetFadeIn());
        if (ramp->GetStart() <= s)
            return false;
        BeginCommand(_("Remove fade"))->AddRegion(region, false);
        // The length is worked out while the ramp still has its old start, so its end stays put.
        // With the ramp before ending at 200 and this one running from 500 to 600, the length
        // becomes 400 and the start 200.
        ramp->SetLength(int(ramp->GetEnd() - s));
        ramp->SetStart(int(s));
    } else {
        // On this side the gap ends where the next ramp starts, or where the fade out begins after
        // the last ramp.
        const int64_t e = index + 1 < envelope->size() ? int64_t((*envelope)[index + 1]->GetStart())
                                                        : int64_t(region->GetLength()) - region->GetFadeOut();
        if (ramp->GetEnd() >= e)
            return false;
        BeginCommand(_("Remove fade"))->AddRegion(region, false);
        ramp->SetLength(int(e - ramp->GetStart()));
    }
    RefreshRegion(region);
    return true;
}

// An open tip is returned as it is, and the position and value passed in are ignored. DragGain can
// therefore call this on each motion while startGain keeps the value from the beginning of the
// drag, which AfterGainStep measures against.
TrackView::GainTip* TrackView::ShowGainTipAt(int x, int y, double value)
{
    if (m_gainTip)
        return m_gainTip;
    GainTip* tip = OpenGainTip(x, y);
    tip->SetValue(value, m_gesture.gainReference);
    m_gesture.startGain = value;
    tip->ShowWithoutActivating();
    return tip;
}

void TrackView::AfterGainStep(double value, double step)
{
    if (m_gainTip) {
        m_gainTip->gain = value;
        m_gainTip->Refresh();
    }
    // The stop is armed once the value is more than 3 dB from where the drag began, or when a step
    // carries it up to or over 6 dB: 4 plus a step of 2.5 gives 6.5, and 6.5 - 2.5 is below 6. It
    // stays armed until the release.
    if (std::fabs(value - m_gesture.startGain) > 3.0 || (value >= 6.0 && value - step < 6.0))
        m_gesture.gainStop = true;
    // The press point moves by the pixels that the applied step is worth, not to the pointer. At
    // 0.25 dB per pixel a step of +0.5 moves it up 2 pixels; travel that a limit or the stop held
    // back remains in the next distance.
    if (m_layout.gainScale[0] > 0)
        m_gesture.pressPoint.y += int(std::trunc(step / -m_layout.gainScale[0]));
}

// With no drag mode set, the call only picks the region or ramp, sets the mode and shows the tip;
// the step is not applied until the next call. Otherwise t is the time under the pointer and g the
// wanted step in dB. False means that the set-up found no track or region to work on.
bool TrackView::DragGain(int t, double g)
{
    const Metrics& m = s_metrics;
    const int rowOffset = int(16 * m.scale);
    const auto rowTop = [this](const Region* region) { return GetTrackY(region->GetTrack()); };

    if (m_gesture.dragMode == 0) {
        // Key set-up: the region under the time, else the first one in the marked range.
        if (m_time.currentTrack < 0 || m_time.currentTrack >= int(m_tracks->size()))
            return false;
        Region* r = FindRegionAt(m_time.currentTrack, t, 0, nullptr);
        if (!r && HasTimeSelection())
            for (Region* region : *(*m_tracks)[size_t(m_time.currentTrack)])
                if (region->GetStart() < m_time.markOut && region->GetEnd() > m_time.markIn) {
                    r = region;
                    break;
                }
        if (!r)
            return false;
        // A single selected region gives way to the one found here, while a selection of several
        // is kept and the found region joins it.
        if (m_selection.size() == 1 && m_selection.front() != r) {
            ClearRegionSelection(true);
            PaneView::Refresh(false, nullptr);
        }
        SelectRegion(r, true, false, true);
        RefreshRegion(r);
        const Region::FadeList* envelope = r->GetEnvelope();
        // The ramp picked is the last one that starts before t. With ramps starting at 1000, 3000
        // and 5000 and t at 4000, it is the one at 3000; before the first ramp the region gain is
        // edited instead.
        if (envelope && !envelope->empty() && int64_t(r->GetStart()) + envelope->front()->GetStart() < t) {
            Fade* ramp = nullptr;
            for (const auto& point : *envelope)
                if (int64_t(r->GetStart()) + point->GetStart() < t)
                    ramp = point.get();
            m_hit.currentRamp = ramp;
            FadeOutGainTip();
            ShowGainTipAt(TimeToX(t), rowTop(r) + rowOffset, ramp->GetGain());
            m_gesture.dragMode = HitFadeLevel;
            // A ramp that already covers exactly the marked range is edited in place. Clearing the
            // flag skips GainCreationStep, which would otherwise try to add another point there.
            if (int64_t(r->GetStart()) + ramp->GetStart() == m_time.markIn && ramp->GetLength() == m_time.markOut - m_time.markIn)
                m_gesture.firstGainStep = false;
        } else {
            m_gesture.dragMode = HitGain;
            const Region* last = m_selection.back();
            ShowGainTipAt(std::max(m.headerWidth, TimeToX(last->GetStart()) + 50), rowTop(last) + rowOffset,
                last->GetGain());
        }
        return true;
    }
    if (g == 0 || m_selection.empty())
        return true;

    Region* r = m_gesture.pressedRegion ? m_gesture.pressedRegion : m_selection.front();
    if (m_gesture.firstGainStep) {
        // Cleared before the call so that points are created at most once for each press. The
        // switch below must come after it, because GainCreationStep may change the drag mode and
        // the current ramp.
        m_gesture.firstGainStep = false;
        GainCreationStep(r, t);
    }

    const auto refreshAll = [this](const Region::List& regions) {
        for (Region* region : regions)
            RefreshRegion(region);
    };
    switch (m_gesture.dragMode) {
    case HitGain: {
        const Region* last = m_selection.back();
        ShowGainTipAt(TimeToX(t), GetTrackY(m_time.currentTrack) + rowOffset, last->GetGain());
        TrackCommand* step = m_dragStep ? m_dragStep : BeginCommand(_("Change gain"));
        for (Region* region : m_selection)
            step->AddRegion(region, false);
        const bool onlyClicked = m_hit.shiftFlag || m_gesture.clickedOnly;
        if (m_hit.shiftFlag && m_gesture.pressedRegion) {
            ClampGainStep(g, m_gesture.pressedRegion->GetGain());
        } else {
            // Every region narrows the same step, so their differences are kept: gains of 10 and
            // 14 with a step of +3 both move by 1.
            for (const Region* region : m_selection)
                ClampGainStep(g, region->GetGain());
        }
        // Leaving here skips AfterGainStep, so the press point stays and small or held-back travel
        // is not lost.
        if (std::fabs(g) < 0.005)
            break;
        const bool levels = m_selection.size() >= 2 && !m_hit.shiftFlag;
        // With several regions the envelope points move too, so each region shifts as a whole.
        // Their levels narrow the step before anything is changed.
        if (levels)
            for (const Region* region : m_selection)
                if (const Region::FadeList* envelope = region->GetEnvelope())
                    for (const auto& point : *envelope)
                        KeepInRange(g, point->GetGain());
        bool reachedZero = false;
        for (Region* region : m_selection) {
            if (onlyClicked && region != m_gesture.pressedRegion)
                continue;
            const double before = region->GetGain();
            region->SetGain(false, before + g);
            reachedZero = reachedZero || (region->GetGain() == 0 && before != 0);
            if (levels)
                if (const Region::FadeList* envelope = region->GetEnvelope())
                    for (const auto& point : *envelope)
                        point->SetGain(Snap(point->GetGain() + g));
        }
        if (reachedZero)
            PerformHapticFeedback();
        AfterGainStep(m_selection.back()->GetGain(), g);
        refreshAll(m_selection);
        break;
    }
    case kRangeGain: {
        if (m_time.currentTrack < 0 || m_time.currentTrack >= int(m_tracks->size()))
            break;
        Track* track = (*m_tracks)[size_t(m_time.currentTrack)];
        bool reachedZero = false;
        int64_t left = INT64_MAX, right = INT64_MIN;
        bool started = false;
        for (Region* x : *track) {
            // The walk starts at the region that GainCreationStep put in rangeFirst and relies on
            // the track being sorted by start, which lets it stop at the first region past the
            // range.
            if (!started && x != m_gesture.rangeFirst)
                continue;
            started = true;
            if (x->GetStart() > m_time.markOut)
                break;
            if (m_hit.shiftFlag && x != m_gesture.pressedRegion)
                continue;
            if (m_dragStep)
                m_dragStep->AddRegion(x, false);
            if (const Region::FadeList* envelope = x->GetEnvelope())
                for (const auto& point : *envelope) {
                    const int64_t end = int64_t(x->GetStart()) + point->GetEnd();
                    // A point counts by where its ramp ends, since that is where its level is
                    // reached. For marks at 1000 and 5000, a ramp ending at 1000 is moved and one
                    // ending at 5000 is not.
                    if (end < m_time.markIn || end >= m_time.markOut)
                        continue;
                    KeepInRange(g, point->GetGain());
                    const double before = point->GetGain();
                    point->SetGain(Snap(before + g));
                    reachedZero = reachedZero || (point->GetGain() == 0 && before != 0);
                }
            // The region gain is the level before the first ramp. If the region has an envelope
            // and starts before the range, that level lies at least partly outside it and is left
            // alone; a region without an envelope has no other level to move.
            if (!(x->GetEnvelope() && x->GetStart() < m_time.markIn)) {
                KeepInRange(g, x->GetGain());
                x->SetGain(false, x->GetGain() + g);
            }
            left = std::min<int64_t>(left, x->GetStart());
            right = std::max<int64_t>(right, x->GetEnd());
        }
        if (reachedZero)
            PerformHapticFeedback();
        AfterGainStep(m_hit.currentRamp ? m_hit.currentRamp->GetGain() : m_selection.back()->GetGain(), g);
        // If no region was touched, left is still above right and there is nothing to repaint.
        if (left <= right)
            RefreshTrackSpan(m_time.currentTrack, TimeToX(int(left)) - 2, TimeToX(int(std::min<int64_t>(right, INT_MAX))) + 2);
        break;
    }
    case HitFadeLevel:
    case HitFadeRampLevel: {
        Fade* ramp = m_hit.currentRamp;
        if (!ramp)
            break;
        Region* owner = m_gesture.pressedRegion ? m_gesture.pressedRegion : m_selection.front();
        if (!m_dragStep) {
            TrackCommand* step = BeginCommand("Fade");
            for (Region* region : m_selection)
                step->AddRegion(region, false);
        }
        ClampGainStep(g, ramp->GetGain());
        // The level before the ramp moves along: the step keeps it in range too.
        Fade* previous = nullptr;
        // In this mode the ramp and the level before it move by the same step, which keeps the
        // height of the ramp. For the first ramp there is no point before it, so the region gain
        // takes that part.
        if (m_gesture.dragMode == HitFadeRampLevel) {
            if (const Region::FadeList* envelope = owner->GetEnvelope())
                for (size_t i = 1; i < envelope->size(); ++i)
                    if ((*envelope)[i].get() == ramp)
                        previous = (*envelope)[i - 1].get();
            KeepInRange(g, previous ? previous->GetGain() : owner->GetGain());
        }
        ShowGainTipAt(TimeToX(t), GetTrackY(m_time.currentTrack), ramp->GetGain());
        if (std::fabs(g) < 0.01)
            break;
        const double before = ramp->GetGain();
        ramp->SetGain(Snap(before + g));
        if (m_gesture.dragMode == HitFadeRampLevel) {
            if (previous)
                previous->SetGain(Snap(previous->GetGain() + g));
            else
                owner->SetGain(false, owner->GetGain() + g);
        }
        if (ramp->GetGain() == 0 && before != 0)
            PerformHapticFeedback();
        RefreshRegion(owner);
        AfterGainStep(ramp->GetGain(), g);
        break;
    }
    default:
        break;
    }
    return true;
}

// Runs on the first nonzero step of a press and decides what the rest of the drag edits. The three
// parts are tried in order: a new level inside one region ends the method, a range across the
// track switches to the range mode, and the fade handles become slopes. It may leave m_dragStep
// open, and DragGain then carries on with it.
void TrackView::GainCreationStep(Region* r, int t)
{
    if (!r)
        return;
    const int64_t start = r->GetStart();
    const int64_t e0 = m_hit.currentRamp ? start + m_hit.currentRamp->GetEnd() : start + r->GetFadeIn();
    const int64_t fo = r->GetEnd() - r->GetFadeOut();
    const int mode = m_gesture.dragMode;
    const auto openStep = [this](const wxString& name) {
        if (!m_dragStep) {
            TrackCommand* step = BeginCommand(name);
            for (Region* region : m_selection)
                step->AddRegion(region, false);
        }
    };
    // 1. A level over the marked range inside the region, with a rise and a return.
    if (e0 < t && t < fo && mode != HitFadeInHandle && mode != HitFadeOutHandle && e0 < m_time.markIn && m_time.markIn < m_time.markOut
        && m_time.markOut < fo) {
        // openStep adds only the selected regions, and r can be a pressed region outside the
        // selection, so it is added by itself before its envelope changes.
        openStep(_("Fade"));
        m_dragStep->AddRegion(r, false);
        // The times are taken from the region start: for a region at 1000, marks at 3000 and 5000
        // and t at 4000, the arguments are 2000, 2000 and 3000.
        Fade* rise = r->AddEnvelopePoint(int(m_time.markIn - start), m_time.markOut - m_time.markIn, int(t - start));
        RefreshRegion(r);
        if (rise) {
            m_hit.currentRamp = rise;
            m_gesture.dragMode = HitFadeLevel;
            return;
        }
        m_gesture.dragMode = HitGain;
    }
    // 2. The marked range across the track: two regions in it, or one whose envelope reaches
    // into it, make the drag a range gain.
    if (m_time.markIn >= 0 && m_time.markIn < t && t <= m_time.markOut && m_time.markIn < m_time.markOut && m_time.currentTrack >= 0
        && m_time.currentTrack < int(m_tracks->size())) {
        Track* track = (*m_tracks)[size_t(m_time.currentTrack)];
        {
            EngineLockScope lock;
            // The loop below stops at the first region that starts at or after the range end, and
            // DragGain walks the same list later, so both need it in order of start. The track's
            // own list is rearranged, hence the engine lock around it.
            std::stable_sort(track->begin(), track->end(),
                [](const Region* a, const Region* b) { return a->GetStart() < b->GetStart(); });
        }
        // Two regions in the range name the step "Gain *", whatever the first one's envelope.
        Region::List inRange;
        bool reaches = false;
        for (Region* x : *track) {
            if (x->GetEnd() <= m_time.markIn)
                continue;
            if (x->GetStart() >= m_time.markOut)
                break;
            inRange.push_back(x);
            const Region::FadeList* envelope = x->GetEnvelope();
            if (inRange.size() > 1 || !envelope)
                continue;
            for (const auto& point : *envelope)
                if (int64_t(x->GetStart()) + point->GetEnd() >= m_time.markIn
                    && int64_t(x->GetStart()) + point->GetStart() <= m_time.markOut)
                    reaches = true;
        }
        if (!inRange.empty())
            m_gesture.rangeFirst = inRange.front();
        if (inRange.size() > 1 || reaches) {
            // The value equals DragRangeGain in TrackViewGestures.cpp, through which OnMotion
            // keeps sending the drag to DragGain.
            m_gesture.dragMode = kRangeGain;
            TrackCommand* step = BeginCommand(inRange.size() > 1 ? _("Gain *") : _("Gain"));
            for (Region* x : inRange)
                step->AddRegion(x, false);
        }
    }
    // 3. By code: the slopes next to the fades.
    if (m_gesture.dragMode == HitFadeRampLevel && m_selection.size() >= 2)
        m_gesture.dragMode = HitGain;
    const Region::FadeList* envelope = r->GetEnvelope();
    // The slope fills the space from the last ramp to the fade out. With a length of 10000, a fade
    // out of 1000 and a last ramp ending at 4000, it runs from 4000 to 9000. The drag then moves
    // its end level, or the last ramp's if there is no room.
    if (m_gesture.dragMode == HitFadeOutHandle) {
        Fade* last = envelope && !envelope->empty() ? envelope->back().get() : nullptr;
        const int64_t from = last ? last->GetEnd() : int64_t(r->GetFadeIn());
        const int64_t to = int64_t(r->GetLength()) - r->GetFadeOut();
        if (last)
            m_hit.currentRamp = last;
        if (to - from > 0) {
            if (!m_dragStep)
                BeginCommand(_("Create Slope"));
            m_dragStep->AddRegion(r, false);
            // At the level in force there; the ramp governs the level at its own end.
            if (Fade* slope = r->AddEnvelopePoint(int(from), int(to - from), int(to)))
                m_hit.currentRamp = slope;
            RefreshRegion(r);
        }
        m_gesture.dragMode = HitFadeLevel;
    } else if (m_gesture.dragMode == HitFadeInHandle) {
        Fade* first = envelope && !envelope->empty() ? envelope->front().get() : nullptr;
        const int64_t from = r->GetFadeIn();
        // The slope ends one unit before the first ramp: a fade in of 500 and a ramp at 5000 give
        // 500 to 4999.
        const int64_t to = first ? int64_t(first->GetStart()) - 1 : int64_t(r->GetLength()) - r->GetFadeOut();
        if (to - from > 0) {
            if (!m_dragStep)
                BeginCommand(_("Create Slope"));
            m_dragStep->AddRegion(r, false);
            // At the region gain's level, which holds before the first ramp.
            r->AddEnvelopePoint(int(from), int(to - from), int(to));
            RefreshRegion(r);
        }
        // The drag goes on with the region gain. OnMotion sends the fade handles here only with
        // Shift, where DragGain leaves the envelope points alone, so the slope tilts from its
        // start while its end keeps its level.
        m_hit.currentRamp = nullptr;
        m_gesture.dragMode = HitGain;
    }
}
