// The mouse state machine of the track view: what a press does at each zone with each modifier,
// how motion feeds the running gesture (edits, time and track selection, the rubber band,
// scrubbing, grab scrolling and automatic scrolling), what a release commits, the double-click
// edits, the right button and the loss of the capture.
//
// Modifiers are the toolkit's: Alt is Option (1), Ctrl is Command (2), Shift 4; Meta is masked.
// The toolkit reports only the second press of a double click, as a double-click event, so the
// presses are counted here by time and place to tell the triple click.
#include "TrackView/State/TrackView.h"

#include "Platform/DesktopServices.h"
#include "Session/Analysis/AudioMiner.h"
#include "Session/Tracks/VRegion.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Input/TrackViewGainTip.h"
#include "TrackView/Input/TrackViewHitZones.h"

#include <wx/settings.h>
#include <wx/time.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Drag modes that only the gestures set (the hit test never returns them).
enum : int {
    DragScrub = 4,
    DragTrackFader = 7,
    DragTrackPan = 8,
    DragTimeSelect = 9,
    DragRulerSelect = 10,
    DragStretch = 14,
    // Must stay equal to kRangeGain in TrackViewGainEdits.cpp: GainCreationStep sets the mode
    // under that name, and OnMotion recognises it under this one.
    DragRangeGain = 16,
    // Lasts only while OnLongPressTick asks for the cursor; the tick then changes the mode to
    // HitRegion.
    DragLongPress = 26,
    DragRubberBand = 29,
    DragScroll = 30,
    DragClipGain = 31,
};

constexpr int kOption = wxMOD_ALT;
constexpr int kCommand = wxMOD_CONTROL;
constexpr int kShift = wxMOD_SHIFT;

// The pixels a press may travel before it becomes a drag.
constexpr int kDragSlop = 16;

// Halves go away from zero, so -2.5 gives -3 and a drag steps alike in both directions. The clamp
// matters at small zoom values, where a few pixels can be a time beyond int and the plain
// conversion would be undefined.
int RoundAway(double v) { return int(std::clamp(std::round(v), double(INT_MIN), double(INT_MAX))); }

// The zones whose drag can take other edges along. OnLeftDown uses this to decide whether only the
// pressed region moves and whether aligned edges or neighbours are collected.
bool IsEdgeMode(int mode)
{
    switch (mode) {
    case HitTrimStart:
    case HitTrimEnd:
    case HitFadeInCorner:
    case HitFadeInHandle:
    case HitFadeOutHandle:
    case HitFadeOutCorner:
        return true;
    default:
        return false;
    }
}

bool Contains(const Region::List& list, const Region* region)
{
    return std::find(list.begin(), list.end(), region) != list.end();
}

} // namespace

// Each press is compared with the one just before it, not with the first of the series. With an
// interval of 500 ms, presses at 0, 300 and 600 count 1, 2 and 3. Further quick presses stay at 3,
// and a late or distant one starts again at 1.
int TrackView::CountClick(const wxPoint& point, long time)
{
    // Synthesised events carry no time stamp: they are counted by the wall clock.
    if (time == 0)
        time = long(wxGetLocalTimeMillis().GetValue());
    // GetMetric gives -1 where the platform has no such value, hence the lower bound here and the
    // 500 ms fallback below.
    const int slop = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_X), 4);
    const int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const bool close = m_gesture.clickCount > 0 && time - m_gesture.lastClickTime <= (interval > 0 ? interval : 500)
        && std::abs(point.x - m_gesture.lastClickPoint.x) <= slop && std::abs(point.y - m_gesture.lastClickPoint.y) <= slop;
    m_gesture.clickCount = close ? std::min(m_gesture.clickCount + 1, 3) : 1;
    m_gesture.lastClickTime = time;
    m_gesture.lastClickPoint = point;
    return m_gesture.clickCount;
}

// Also serves the right button and the first half of a double click. The zone first becomes the
// drag mode, then step carries the press on: 10 is the empty lane, 11 a region, 12 the actions of
// the mode, 14 the track selection, and 15 goes straight to the neighbours. Later parts read
// dragMode and not zone, because the parts before may have replaced it.
void TrackView::OnLeftDown(wxMouseEvent& event)
{
    const Metrics& m = s_metrics;
    const wxPoint point = event.GetPosition();
    const int x = point.x, y = point.y;
    const bool left = event.GetEventType() != wxEVT_RIGHT_DOWN;
    if (left)
        CountClick(point, long(event.GetTimestamp()));

    // 1. Focus, hover, smooth scroll, modifiers.
    SetFocus();
    ClearHover(true);
    // A smooth scroll still under way would move the tracks under the pointer during the gesture,
    // so it is dropped.
    if (m_layout.smoothTarget >= 0) {
        m_layout.smoothTarget = -1;
        m_timer1.Stop();
    }
    m_modifiers = event.GetModifiers() & ~wxMOD_META;
    const int mods = m_modifiers;
    // Shift together with Command does not count here, because that pair means ripple mode on a
    // region and removal on a marker.
    m_hit.shiftFlag = (mods & kShift) && !(mods & kCommand);
    const bool optionAlone = mods == kOption, commandAlone = mods == kCommand, shiftAlone = mods == kShift;

    // 2. The effects panel takes its own presses.
    if (m_panel.effectsTrack >= 0 && m_panel.effectsRect.Contains(point)) {
        // This returns before the capture is taken, so the drag state of the view stays as it was
        // apart from the press point.
        if (EffectsPanelClick(point))
            m_gesture.pressPoint = point;
        return;
    }

    // 3. Capture and the gesture's start state.
    if (!HasCapture())
        CaptureMouse();
    m_gesture.lastPointer = point;
    m_gesture.stepDirection = 0;
    m_gesture.pointerSpeed = 0;
    // DragGain clears this at its first nonzero step, so each press may create envelope points
    // once.
    m_gesture.firstGainStep = true;

    // 4. The zone.
    N::Element* object = nullptr;
    const int zone = HitTest(x, y, event.ShiftDown(), &object);
    m_gesture.dragMode = zone;

    // 5. The header column.
    if (zone == HitHeader) {
        OnHeaderClick(x, y, mods, false);
        return;
    }

    // 6.
    int track = YToTrack(y);
    int t = XToTime(x);
    int step = 0; // where the press goes on: 10, 11, 12, 14 or 15

    if (x > m.headerWidth && zone == HitNone && optionAlone) {
        // 7. Grab scrolling.
        m_gesture.dragMode = DragScroll;
        m_gesture.pressPoint = point;
        SetCursor(m_cursors.closedHand);
        SelectTrack(track, 0, false, false, false, true);
        return;
    }
    if (x > m.headerWidth && (zone == HitNone || zone == HitRuler)) {
        // 8. The time line.
        m_gesture.dragMode = zone == HitNone ? DragTimeSelect : DragRulerSelect;
        m_gesture.pressPoint = point;
        // A left press on the lane or the ruler works on time, so whatever the hit test found is
        // dropped and the press goes on as step 10. A right press keeps the object and goes on to
        // the region part.
        if (left)
            object = nullptr;
        if (left && commandAlone) {
            m_gesture.dragMode = DragScrub;
        } else if (left && shiftAlone) {
            if (zone == HitRuler)
                m_time.allSelected = m_time.allSelected2 = true;
            if (track < 0)
                track = m_time.currentTrack;
            LocateTo(t, true);
        } else {
            // Automatic scrolling is switched off for this one locate and put back to its former
            // value. The time is capped, so a press beyond the end locates to the end.
            const bool autoScroll = std::exchange(m_layout.autoHScroll, false);
            LocateTo(std::min(t, m_time.originEnd), shiftAlone);
            m_layout.autoHScroll = autoScroll;
            if (HasTimeSelection()) {
                const int64_t from = int64_t(m_time.timeOrigin) + m_time.scrollOrigin;
                const int64_t to = from + m_time.visibleLength;
                const auto visible = [&](int mark) { return mark >= from && mark <= to; };
                // The marks go only if both are out of view. With 10000 to 20000 visible, marks at
                // 2000 and 5000 are dropped, while marks at 2000 and 15000 stay.
                if (!visible(m_time.markIn) && !visible(m_time.markOut)) {
                    SetMarkIn(-1);
                    SetMarkOut(-1);
                }
            }
        }
        step = object ? 11 : 10;
    } else if (zone == HitMarker || zone == HitCuePoint) {
        // 9. Markers and cue points.
        auto* marker = static_cast<Marker*>(object);
        if ((mods & kCommand) && (mods & kShift)) {
            if (marker && m_markers) {
                // The In and Out marks are the markers 1 and 2 (either may be the list's first
                // when the other is not set); cue points have ids of their own. The marks go as
                // the view's marks, which takes their markers with them.
                const bool listed = zone == HitMarker;
                if (listed && marker->GetId() == 1)
                    SetMarkIn(-1);
                else if (listed && marker->GetId() == 2)
                    SetMarkOut(-1);
                else
                    m_markers->Remove(marker);
            }
            // The marker may be gone now, so neither the motion nor the release may find it or a
            // marker mode.
            m_gesture.pressedMarker = nullptr;
            m_gesture.dragMode = 0;
            step = 14;
        } else {
            m_gesture.pressPoint = point;
            m_gesture.pressedMarker = marker;
            if ((mods & kShift) && m_time.selectedMarker)
                m_time.allSelected = m_time.allSelected2 = true;
            if (marker) {
                const bool recording = m_commandCenter && m_commandCenter->GetState() == CommandCenter::kRecord;
                const bool mark = marker->GetId() == 1 || marker->GetId() == 2;
                // During recording a press on the In or Out mark does not locate; other markers
                // still do.
                if (!(recording && mark))
                    LocateTo(marker->GetTime(), (mods & kShift) != 0);
                if (commandAlone && !m_gesture.scrubbing && m_commandCenter) {
                    // Scrubbing starts with the press here, without waiting for motion. OnMotion
                    // goes on from this flag, and OnLeftUp ends it with Scrub(-1).
                    m_gesture.scrubbing = true;
                    m_commandCenter->Scrub(marker->GetTime());
                }
            }
            step = 12;
        }
    } else {
        step = (m_gesture.dragMode == 0 || !object) ? 10 : 11;
    }

    if (step == 10) {
        // 10. Nothing under the press but the lane: the triple click, else the selection goes.
        if (left && m_gesture.clickCount >= 3 && (m_gesture.dragMode == 0 || m_gesture.dragMode == DragTimeSelect)) {
            // INT_MAX means that no edge follows, and the marks are then left alone. Otherwise
            // they enclose the stretch between the edges on either side of the play position, with
            // a start below 0 raised to 0.
            const int e = FindNextEdge(m_time.currentTrack, m_time.playPosition, false);
            if (e != INT_MAX) {
                const int s = FindNextEdge(m_time.currentTrack, m_time.playPosition, true);
                ClearRegionSelection(true);
                SetMarkIn(std::max(s, 0));
                SetMarkOut(e);
            }
            m_gesture.hoverZone = -1;
        } else if (m_gesture.dragMode != HitRuler && !(mods & kCommand)) {
            if (ClearRegionSelection(true))
                PaneView::Refresh(false, nullptr);
        }
        step = 12;
    }

    if (step == 11) {
        // 11. Regions.
        auto* region = static_cast<Region*>(object);
        const auto selected = [this](const Region* r) { return Contains(m_selection, r); };
        // The value 3 is a plain press, 4 means the selection is settled and the flags follow, and
        // 7 skips both. The last is the Command press: on a region body it leaves the selection
        // alone, and OnLeftUp toggles the region if the button goes up over it.
        int sub = 3;
        m_gesture.rippleMode = mods == (kCommand | kShift);
        if (m_gesture.rippleMode) {
            m_hit.shiftFlag = false;
            m_gesture.pressPoint = point;
        } else {
            m_gesture.pressPoint = point;
            if (commandAlone) {
                if (IsEdgeMode(m_gesture.dragMode))
                    m_gesture.clickedOnly = true;
                if (m_gesture.dragMode != HitRegion)
                    SelectRegion(region, true, false, true);
                sub = 7;
            } else if (shiftAlone) {
                Region* from = m_gesture.lastPressedRegion;
                if (!from && !m_selection.empty())
                    from = m_gesture.lastPressedRegion = m_selection.back();
                if (from) {
                    // Shift selects the regions that lie wholly inside the box spanned by the last
                    // pressed region and this one. From 1000-2000 on track 1 to 5000-6000 on track
                    // 3, that is everything within 1000-6000 on tracks 1 to 3.
                    const int64_t lo = std::min<int64_t>(from->GetStart(), region->GetStart());
                    const int64_t hi = std::max<int64_t>(from->GetEnd(), region->GetEnd());
                    const int t1 = std::min(from->GetTrack(), region->GetTrack());
                    const int t2 = std::max(from->GetTrack(), region->GetTrack());
                    for (int k = std::max(t1, 0); k <= t2 && k < int(m_tracks->size()); ++k) {
                        // The loop runs over a copy, so it does not depend on the track's list
                        // staying unchanged while SelectRegion works.
                        const Region::List regions((*m_tracks)[size_t(k)]->begin(), (*m_tracks)[size_t(k)]->end());
                        for (Region* r : regions)
                            if (r->GetStart() >= lo && r->GetEnd() <= hi)
                                SelectRegion(r, false, true, true);
                    }
                    sub = 4;
                }
            }
        }
        if (sub == 3) {
            // 11.3 A plain press on a selected region keeps the selection for a drag.
            if (selected(region)) {
                // Only an Option press on the body of a region that is already selected sets the
                // time. OnLeftUp takes a nonzero value as the sign of such a press and also tells
                // from it how short the click was.
                if (m_gesture.dragMode == HitRegion && optionAlone)
                    m_gesture.pressTime = wxGetLocalTimeMillis().GetValue();
            } else {
                ClearRegionSelection(true);
            }
            sub = 4;
        }
        if (sub == 4) {
            // 11.4 A press outside the time selection on another region ends it.
            const bool insideSelection = HasTimeSelection() && t >= m_time.markIn && t <= m_time.markOut;
            if (HasTimeSelection() && !insideSelection && FindRegionAt(m_time.currentTrack, t, 0, nullptr) != region) {
                SelectTrack(m_time.currentTrack, 0, false, false, false, true);
                SetMarkIn(-1);
                SetMarkOut(-1);
            }
            // 11.5
            const bool inside = HasTimeSelection() && t >= m_time.markIn && t <= m_time.markOut;
            // A left press on a region body inside the marked range does not select the region, so
            // the marked range can be dragged from there.
            if (left && !(m_gesture.dragMode == HitRegion && inside)) {
                if (!selected(region) || (mods & kOption))
                    SelectRegion(region, true, !(mods & kOption), true);
                // Option and Command together select everything from this region's start onwards,
                // on its own track with Shift and on every track without. The end trim is left out
                // because there the same keys mean stretch.
                if (m_gesture.dragMode != HitTrimEnd && (mods & kOption) && (mods & kCommand))
                    SelectRegionsInRange((mods & kShift) ? region->GetTrack() : -1, region->GetStart(), INT_MAX, false);
            }
            // 11.6 Flags by mode.
            const int pressedMode = m_gesture.dragMode;
            if (pressedMode == HitTrimEnd && mods == (kOption | kCommand)) {
                m_gesture.dragMode = DragStretch;
                m_stretch.origin = m_stretch.end = m_stretch.movingEnd = -1;
            }
            if (IsEdgeMode(pressedMode)) {
                const bool linked = GetTrackLink(region->GetTrack()) != nullptr;
                const bool option = (mods & kOption) != 0;
                // Option reverses the habit of the track. Edges on a linked track move together
                // unless Option is held, and on an unlinked track the pressed region moves alone
                // unless it is held.
                if ((linked && option) || (!linked && !option))
                    m_gesture.clickedOnly = true;
            } else if (pressedMode == HitFadeSlide || pressedMode == HitFadeStart || pressedMode == HitFadeEnd) {
                m_gesture.clickedOnly = true;
            }
        }
        // 11.7
        m_gesture.pressedRegion = region;
        // 11.8 A press on the body waits for motion or the long press.
        if (m_gesture.dragMode == HitRegion) {
            if (left) {
                // True for exactly one of Command and Shift. Those presses, and presses inside the
                // marked range, do not arm the long press.
                const bool one = ((mods & kCommand) != 0) != ((mods & kShift) != 0);
                const bool inside = HasTimeSelection() && t >= m_time.markIn && t <= m_time.markOut;
                if (!one && !inside) {
                    m_timer1.SetOwner(this, kLongPressTimer);
                    m_timer1.StartOnce(800);
                }
            }
            // Mode 0 with a pressed region means undecided: OnMotion turns it into a drag once the
            // pointer has moved far enough, or OnLongPressTick does so after 800 ms.
            m_gesture.dragMode = 0;
            step = 14;
        } else {
            step = 12;
        }
    }

    if (step == 12) {
        // 12. Per-mode press actions.
        switch (m_gesture.dragMode) {
        case DragStretch:
            if (!m_selection.empty() && m_gesture.pressedRegion) {
                const double ratio = m_selection.back()->GetRatio();
                GainTip* tip = OpenGainTip(x + 100, GetTrackY(m_gesture.pressedRegion->GetTrack()) + int(16 * m.scale));
                tip->SetValue(ratio, ratio);
                // A ratio above 0 makes the tip show a percentage instead of a gain; the value and
                // the reference are the same, so it opens in the colour for no difference.
                tip->stretchRatio = ratio;
                tip->ShowWithoutActivating();
            }
            break;
        case HitGain:
        case HitFadeLevel:
            if (left && !m_selection.empty()) {
                Region* last = m_selection.back();
                double value = last->GetGain();
                if (m_gesture.dragMode == HitFadeLevel && m_hit.currentRamp)
                    value = m_hit.currentRamp->GetGain();
                if (mods & kOption)
                    m_gesture.clickedOnly = true;
                GainTip* tip = OpenGainTip(x, GetTrackY(last->GetTrack()));
                tip->SetValue(value, m_gesture.gainReference);
                // AfterGainStep measures from this value when it decides whether to arm the gain
                // stop. ShowGainTipAt finds the tip already open and so leaves the value alone.
                m_gesture.startGain = value;
                tip->ShowWithoutActivating();
                SetFocus();
            }
            break;
        case HitFadeStart:
        case HitFadeEnd:
            if ((mods & kCommand) && RemoveFade(m_gesture.pressedRegion, m_hit.currentRamp, m_gesture.dragMode))
                m_gesture.pressedRegion = nullptr;
            break;
        case HitTrackBorder:
            m_gesture.pressPoint = point;
            // The first 4 pixels of a row belong to the border of the track above. If track 3
            // starts at y = 200, a press at 202 resizes track 2, while track 0 has no track above
            // it.
            m_gesture.resizeTrack = (track > 0 && y - GetTrackY(track) < 4) ? track - 1 : track;
            break;
        default:
            break;
        }
        // 13.
        const int mode = m_gesture.dragMode;
        // Ruler, marker and border drags leave the track selection as it is.
        step = (mode == HitRuler || mode == HitMarker || mode == DragRulerSelect || mode == HitTrackBorder) ? 15 : 14;
    }

    if (step == 14) {
        // 14. Track selection.
        if (track >= 0 && track < int(m_tracks->size())) {
            // A right press inside the marked range on a selected track asks SelectTrack to keep
            // what is selected, so a menu can act on it.
            const bool keep = event.RightIsDown() && IsTrackSelected(track) && t >= m_time.markIn && t <= m_time.markOut;
            SelectTrack(track, mods, keep, true, false, true);
        }
    }

    // 15. Neighbours of an edge drag.
    m_gesture.neighbours.clear();
    if (IsEdgeMode(m_gesture.dragMode)) {
        if (m_selection.size() >= 2)
            CollectAlignedEdges();
        if ((mods & kCommand) && !m_gesture.rippleMode)
            CollectNeighbours();
    }
}

// Distances are measured from the press point, not from the last pointer position. Each edit moves
// the press point on by the step it used, so rounding and held-back travel stay in the next
// distance. Without the left button the call only updates the hover state, which also holds for a
// drag with the right button.
void TrackView::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const Metrics& m = s_metrics;
    const wxPoint point = event.GetPosition();
    const int x = point.x, y = point.y;

    // 1. Hover.
    if (!event.LeftIsDown()) {
        UpdateHeaderTip(x, y);
        m_gesture.lastPointer = point;
        m_modifiers = event.GetModifiers() & ~wxMOD_META;
        return;
    }

    // 2.
    const int dx = x - m_gesture.pressPoint.x;
    int dy = y - m_gesture.pressPoint.y;
    // Zoom is pixels per time unit: at 0.05, 3 pixels are 60 units. A zoom of 0 gives no step.
    int dt = m_layout.zoom > 0 ? RoundAway(dx / m_layout.zoom) : 0;
    const int pointerStep = x - m_gesture.lastPointer.x;
    const int mods = event.GetModifiers() & ~wxMOD_META;
    // A copy, because the rubber band and the track selection still need the former position and
    // lastPointer is overwritten before the edits run.
    const wxPoint last = m_gesture.lastPointer;

    if (x > m.headerWidth && m_gesture.dragMode == DragTimeSelect && mods == kShift) {
        // 3. The rubber band starts.
        SetMarkIn(-1);
        SetMarkOut(-1);
        m_gesture.dragMode = DragRubberBand;
        // The band starts where Shift was noticed, not where the button went down, so the path
        // already dragged is not part of it.
        m_gesture.pressPoint = m_gesture.lastPointer = point;
        SetCursor(wxCursor(wxCURSOR_CROSS));
    } else {
        // 4.
        switch (m_gesture.dragMode) {
        case DragTimeSelect:
            if (m_time.pendingDeselect >= 0) {
                // The deselection held back at the press takes effect now that the press has
                // become a drag; without motion OnLeftUp carries it out.
                SelectTrack(m_time.pendingDeselect, m_time.pendingDeselectModifier, false, false, false, true);
                m_time.pendingDeselect = -1;
            }
            FollowTrackSelection(YToTrack(std::max(last.y, 0)), YToTrack(std::max(y, 0)));
            break;
        case DragRubberBand: {
            // The union of the old and the new band is repainted, with a margin, so the old
            // outline is erased when the band shrinks.
            wxRect area = wxRect(m_gesture.pressPoint, last).Union(wxRect(m_gesture.pressPoint, point));
            area.Inflate(10);
            RefreshRect(area.x, area.y, area.width, area.height);
            break;
        }
        case DragScroll:
            SetScrollOrigin(m_time.scrollOrigin - dt);
            SetScrollY(m_scrollY - dy, true);
            // The view has already followed the pointer, so the next motion counts from here.
            m_gesture.pressPoint = point;
            break;
        default:
            break;
        }
    }

    // 5.
    m_gesture.lastPointer = point;

    // 6. The drag starts.
    if (m_gesture.dragMode == 0) {
        if (m_gesture.pressedRegion) {
            // Both distances must exceed nothing more than the slop on one axis: 16 pixels across
            // still waits for a click, 17 starts the drag.
            if (std::abs(dx) <= kDragSlop && std::abs(dy) <= kDragSlop)
                return;
            if (!Contains(m_selection, m_gesture.pressedRegion)) {
                SelectRegion(m_gesture.pressedRegion, true, false, true);
                // With the pressed region forgotten, the click tests in OnLeftUp no longer match,
                // so the end of this drag does not toggle the region.
                m_gesture.pressedRegion = nullptr;
            }
            // Command and Shift have two meanings, told apart by direction: mainly vertical motion
            // changes the clip gain, anything else moves the regions in ripple mode.
            if (mods == (kCommand | kShift) && std::abs(dx) < std::abs(dy)) {
                m_gesture.dragMode = DragClipGain;
                SetCursor(m_cursors.sizeNS);
            } else {
                // If StartDrag takes over, this gesture goes no further; if it returns false, the
                // press falls through to an ordinary move.
                if ((mods == kOption || mods == kCommand) && StartDrag())
                    return;
                const int pt = XToTime(x);
                if (HasTimeSelection() && pt >= m_time.markIn && pt <= m_time.markOut
                    && (!m_gesture.pressedRegion || m_gesture.pressedRegion->GetEnd() >= m_time.markOut) && StartDrag())
                    return;
                if (m_selection.empty())
                    return;
                m_gesture.dragMode = HitRegion;
                SetCursor(m_cursors.closedHand);
            }
        } else {
            // An effect taken from the effects panel is dragged out by its own drag.
            if (m_panel.pluginDrag && (std::abs(dx) > kDragSlop || std::abs(dy) > kDragSlop))
                DragEffect();
            return;
        }
    }

    // 7. The horizontal step.
    if (dt != 0) {
        // A change of direction starts the speed again from 0 and resets the snap, so neither
        // carries over from the other direction.
        if (m_gesture.stepDirection == 0 || (m_gesture.stepDirection < 0) != (dt < 0)) {
            m_gesture.pointerSpeed = 0;
            ResetSnap();
        }
        m_gesture.stepDirection = dt;
        if (m_gesture.pointerSpeed < 30)
            m_gesture.pointerSpeed = std::max(m_gesture.pointerSpeed, std::min(std::abs(pointerStep), 30));

        switch (m_gesture.dragMode) {
        case HitMarker:
            MoveDraggedMarker(dt);
            break;
        case DragTimeSelect:
        case DragRulerSelect:
            SelectTimeFromDrag(x, dx);
            break;
        case HitRegion:
            if (!m_hit.shiftFlag) {
                DragEdit(HitRegion, dt);
                m_gesture.pressPoint.x += LengthToPixels(dt);
            }
            // The move changes tracks only after more than half a default track height, so a
            // slightly slanted drag stays on its track. In ripple mode it does not change tracks
            // at all. A change that succeeds restarts the vertical distance from here.
            if (!m_gesture.rippleMode && std::abs(y - m_gesture.pressPoint.y) > m_layout.defaultTrackHeight / 2) {
                const int row = YToTrack(y);
                if (row >= 0 && row < int(m_tracks->size()) && row != m_time.currentTrack
                    && ChangeTrack(row < m_time.currentTrack)) {
                    PerformHapticFeedback();
                    SelectTrack(row, 0, false, false, false, true);
                    m_gesture.pressPoint.y = y;
                }
            }
            break;
        case HitFadeInHandle:
        case HitFadeOutHandle:
            // With Shift the fade handles work vertically and are left to the gain switch further
            // down; without it they are edges and take the time step here.
            if (m_hit.shiftFlag)
                break;
            [[fallthrough]];
        case HitTrimStart:
        case HitTrimEnd:
        case DragStretch:
        case HitFadeInCorner:
        case HitFadeOutCorner:
        case HitFadeSlide:
        case HitFadeStart:
        case HitFadeEnd:
            DragEdit(m_gesture.dragMode, dt);
            m_gesture.pressPoint.x += LengthToPixels(dt);
            break;
        default:
            break;
        }
    }

    // 8. The vertical step.
    dy = y - m_gesture.pressPoint.y;
    // The vertical distance was just measured again, because a track change above may have moved
    // the press point.
    switch (m_gesture.dragMode) {
    case HitFadeInHandle:
    case HitFadeOutHandle:
        if (!m_hit.shiftFlag)
            break;
        [[fallthrough]];
    case HitGain:
    case DragRangeGain:
    case HitFadeLevel:
    case HitFadeRampLevel:
        // Screen y grows downwards, so the sign is turned: at 0.1 dB per pixel, 20 pixels up ask
        // for +2 dB. DragGain moves the press point itself, by the part it could use.
        DragGain(XToTime(x), -dy * m_layout.gainScale[0]);
        break;
    case DragClipGain:
        // Unlike the other gains, this one uses up the whole distance on each motion.
        m_gesture.pressPoint.y = y;
        StepClipGain(dy);
        break;
    case DragTrackFader:
        StepTrackFader(x);
        break;
    case DragTrackPan:
        StepTrackPan(x);
        break;
    case HitTrackBorder:
        StepTrackBorder(point, dy, mods);
        break;
    default:
        break;
    }

    // 9. Scrubbing.
    if (!m_gesture.scrubbing && dt != 0 && m_gesture.dragMode == DragScrub)
        m_gesture.scrubbing = true;
    if (m_gesture.scrubbing && m_commandCenter)
        m_commandCenter->Scrub(m_gesture.pressedMarker ? m_gesture.pressedMarker->GetTime() : XToTime(x));

    // 10. Automatic scrolling near the edges.
    switch (m_gesture.dragMode) {
    case DragTimeSelect:
    case DragRulerSelect:
    case HitRegion:
    case HitTrimStart:
    case HitTrimEnd:
    case HitFadeInCorner:
    case HitFadeInHandle:
    case HitFadeOutHandle:
    case HitFadeOutCorner:
    case DragRubberBand:
        StartAutoScroll(x, y);
        break;
    default:
        break;
    }
}

// Extends or shrinks the track selection as the pointer goes from one row to another, with the
// current track as the fixed end. Linked tracks are switched as a group. Nothing happens while the
// pointer stays in one row or is outside the rows.
void TrackView::FollowTrackSelection(int lastRow, int row)
{
    const int count = int(m_tracks->size());
    if (lastRow == row || lastRow < 0 || row < 0 || lastRow >= count || row >= count)
        return;
    // No flags means that no choice by track has been made yet, so the set starts with the current
    // track alone.
    if (m_time.trackFlags.empty()) {
        m_time.trackFlags.assign(size_t(count), 0);
        if (m_time.currentTrack >= 0 && m_time.currentTrack < count)
            m_time.trackFlags[size_t(m_time.currentTrack)] = 1;
        m_time.selectedCount = 1;
        if (m_time.allSelected)
            RefreshTimeSelection(-1, true);
    }
    Track::List* lastLink = GetTrackLink(lastRow);
    Track::List* rowLink = GetTrackLink(row);
    // Both rows belong to one link, which was switched as a whole when the pointer entered it.
    if (lastLink && lastLink == rowLink)
        return;
    const bool before = m_time.allSelected;
    const auto setLink = [this, count](Track::List* trackLink, bool on) {
        for (int k = 0; k < count; ++k)
            if (std::find(trackLink->begin(), trackLink->end(), (*m_tracks)[size_t(k)]) != trackLink->end()
                && (m_time.trackFlags[size_t(k)] != 0) != on)
                SetTrackFlag(k, on);
    };
    if (rowLink && !m_time.trackFlags[size_t(row)]) {
        // Entering an unselected linked row selects its whole link. Going from a linked row to one
        // that is already selected means turning back, so the link just left is deselected.
        setLink(rowLink, true);
    } else if (m_time.trackFlags[size_t(row)] && lastLink) {
        setLink(lastLink, false);
    } else {
        const int c = m_time.currentTrack, a = lastRow, b = row;
        const auto set = [this](int from, int to, bool on) {
            for (int k = from; k <= to; ++k)
                if (k >= 0 && k < int(m_time.trackFlags.size()) && (m_time.trackFlags[size_t(k)] != 0) != on)
                    SetTrackFlag(k, on);
        };
        // Moving away from the current track adds rows, moving back removes them. With current
        // track 2, going from row 3 to 5 selects 4 and 5, and going back to 3 deselects them
        // again.
        if (b > c) {
            if (a < b)
                set(a + 1, b, true);
            else
                set(b + 1, a, false);
        } else if (b < c) {
            if (b < a)
                set(b, a - 1, true);
            else
                set(a, b - 1, false);
        } else if (a >= c) {
            set(c + 1, a, false);
        } else {
            set(a, c - 1, false);
        }
    }
    // Counted afresh, because a link or a fast move can switch several tracks at once.
    m_time.selectedCount = int(std::count_if(m_time.trackFlags.begin(), m_time.trackFlags.end(), [](uint8_t f) { return f != 0; }));
    m_time.allSelected = m_time.allSelected2 = m_time.selectedCount == count;
    if (m_time.allSelected != before)
        RefreshHeaderStrip();
}

// The anchor is the fixed end of the marked range, and a value below 0 means that none has been
// set. It needs 6 pixels of travel, so a click that wobbles leaves the marks alone; a press beyond
// the end of the time line gives no anchor and so no range.
void TrackView::SelectTimeFromDrag(int x, int dx)
{
    if (m_gesture.selectionAnchor < 0 && std::abs(dx) >= 6) {
        RefreshTimeSelection(-1, false);
        const int anchor = XToTime(m_gesture.pressPoint.x);
        m_gesture.selectionAnchor = anchor > m_time.originEnd ? -1 : anchor;
        // A ruler drag covers all tracks, while a drag in the lane goes back from all tracks to
        // the current one. This is done once, when the drag begins.
        if (m_gesture.dragMode == DragRulerSelect && !m_time.allSelected) {
            SelectTrack(m_time.currentTrack, 0, false, false, false, true);
            m_time.allSelected = m_time.allSelected2 = true;
            RefreshHeaderStrip();
        } else if (m_gesture.dragMode == DragTimeSelect && m_time.allSelected && m_time.allSelected2) {
            SelectTrack(m_time.currentTrack, 0, false, false, false, true);
            m_time.allSelected = m_time.allSelected2 = false;
            RefreshHeaderStrip();
        }
    }
    if (m_gesture.selectionAnchor < 0)
        return;
    const int t = std::clamp(XToTime(x), 0, std::max(0, m_time.originEnd));
    // Smallest and largest are taken again on each motion, so the pointer may cross the anchor:
    // with the anchor at 4000 and the pointer at 2500, the marks are 2500 and 4000.
    SetMarkIn(std::min(m_gesture.selectionAnchor, t));
    SetMarkOut(std::max(m_gesture.selectionAnchor, t));
    m_gesture.pressPoint.x = x;
}

void TrackView::MoveDraggedMarker(int dt)
{
    Marker* marker = m_gesture.pressedMarker;
    if (!marker)
        return;
    const int old = marker->GetTime();
    const int moved = int(std::max<int64_t>(0, int64_t(old) + dt));
    // The marks are matched by time, so this must compare the old time, before the marker moves.
    // The wide sum above keeps a large step from overflowing, and 0 is the lower bound.
    if (old == m_time.markIn)
        SetMarkIn(moved);
    else if (old == m_time.markOut)
        SetMarkOut(moved);
    if (m_markers)
        m_markers->Move(marker, moved);
    m_gesture.pressPoint.x += LengthToPixels(dt);
    if (m_gainTip) {
        // A start of 0 turns the tip to time, so it shows the marker's new position.
        m_gainTip->timeStart = 0;
        m_gainTip->timeEnd = moved;
        m_gainTip->Refresh();
    }
    // A RAD marker carries its place as a percentage of the session in its name.
    if ((marker->GetFlags() & Marker::kRAD) && m_time.sessionLength != 0) {
        const wxString name = marker->GetName().ToWxString();
        if (name.find('%', 1) != wxString::npos) {
            const int blank = name.Find(' ', true);
            const wxString head = blank == wxNOT_FOUND ? name : name.Left(size_t(blank));
            // The last word of the name is replaced: Part 25% moved to 30000 in a session of 60000
            // becomes Part 50%. The division drops fractions. The search starts at the second
            // character, so a percent sign at the very front does not count.
            const int64_t percent = int64_t(moved) * 100 / m_time.sessionLength;
            marker->SetName(UString(head + wxString::Format(" %lld%%", static_cast<long long>(percent))));
        }
    }
}

void TrackView::StepClipGain(int dy)
{
    if (m_selection.empty() || dy == 0)
        return;
    // One step for the whole drag, so that it is undone at once and counts as unsaved work.
    TrackCommand* step = BeginCommand(_("Change gain"));
    for (Region* region : m_selection) {
        step->AddRegion(region, false);
        // Each pixel is worth 0.1, and upward motion has a negative dy, so 5 pixels up add 0.5.
        // Values strictly inside 0.1 of zero become 0, which also clears rounding remains; one
        // pixel from 0 gives 0.1 and still gets away.
        double gain = region->GetClipGain() - 0.1 * dy;
        if (gain > -0.1 && gain < 0.1)
            gain = 0;
        region->SetClipGain(gain);
        RefreshRegion(region);
    }
}

void TrackView::StartAutoScroll(int x, int y)
{
    const Metrics& m = s_metrics;
    // The horizontal step is 20 pixels expressed in time: 400 units at a zoom of 0.05.
    const int step = m_layout.zoom > 0 ? RoundAway(20 / m_layout.zoom) : 0;
    if (x < m.headerWidth + 30 && m_time.scrollOrigin > 0) {
        m_gesture.autoScrollStep = -step;
    } else if (x > m_layout.usableWidth - 50) {
        m_gesture.autoScrollStep = step;
    } else {
        if (y < GetRulerBottom())
            m_layout.smoothSteps = -1;
        else if (y > m_layout.usableHeight)
            m_layout.smoothSteps = 1;
        else
            return;
        // The same timer serves the long press and both kinds of scrolling, so the owner and id
        // are set before each start, and a new use replaces the one before. It fires once; the
        // drag has to ask for it again.
        m_timer1.SetOwner(this, kVerticalScrollTimer);
        m_timer1.StartOnce(100);
        return;
    }
    m_timer1.SetOwner(this, kHorizontalAutoScrollTimer);
    m_timer1.StartOnce(50);
}

void TrackView::OnLongPressTick()
{
    // A mode other than 0 means that the press has already become something else.
    if (!m_gesture.pressedRegion || m_gesture.pressedRegion->IsRecording() || m_gesture.dragMode != 0)
        return;
    if (!Contains(m_selection, m_gesture.pressedRegion)) {
        SelectRegion(m_gesture.pressedRegion, true, false, true);
        m_gesture.pressedRegion = nullptr;
    }
    SetCursor(m_cursors.openHand);
    // The cursor handler shows the open hand while the mode says so.
    m_gesture.dragMode = DragLongPress;
    wxSetCursorEvent cursor(m_gesture.lastPointer.x, m_gesture.lastPointer.y);
    cursor.SetEventObject(this);
    OnSetCursor(cursor);
    if (cursor.HasCursor())
        SetCursor(cursor.GetCursor());
    // From here the next motion moves the regions at once, without the slop, because the press is
    // no longer undecided.
    m_gesture.dragMode = HitRegion;
}

void TrackView::OnHorizontalAutoScrollTick()
{
    // Only a running drag scrolls: once the gesture has ended, or the view no longer holds the
    // pointer (a release it never saw, a drag out of the view), the scrolling ends with it.
    if (m_gesture.dragMode == 0 || !HasCapture()) {
        m_gesture.autoScrollStep = 0;
        return;
    }
    int step = m_gesture.autoScrollStep;
    const int old = m_time.scrollOrigin;
    if (int64_t(old) + step < 0) {
        // The view stops at 0: from 150 a step of -400 becomes -150.
        step = -old;
        m_gesture.autoScrollStep = step;
    }
    SetScrollOrigin(old + step);
    // The old press point is kept and the real one shifted by the scrolled pixels. The made-up
    // motion then lies exactly one scroll step from it: at a zoom of 0.05 a step of 400 gives 20
    // pixels, which OnMotion turns back into 400. That motion may also start the timer again,
    // which keeps the scrolling going.
    const wxPoint press = m_gesture.pressPoint;
    m_gesture.pressPoint.x -= RoundAway(step * m_layout.zoom);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.m_x = press.x;
    motion.m_y = press.y;
    motion.m_leftDown = true;
    motion.SetEventObject(this);
    OnMotion(motion);
    Layout();
    PaneView::Refresh(false, nullptr);
}

// Ends the gesture for the left and right button and for a lost capture. The order matters: the
// edit is closed and the rubber band and marker are handled while dragMode still tells what ran,
// then the state is cleared, and only then is the release read as a possible click.
void TrackView::OnLeftUp(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    const int mods = event.GetModifiers() & ~wxMOD_META;

    // A busy machine's toolkit can deliver the release without the pointer moves that came
    // before it: a gesture the press began is first taken to where the button went up, as its
    // last move would have taken it. Only the toolkit's own release (it carries a time stamp)
    // says where the pointer was; the view's own ends of a gesture do not.
    if (event.GetTimestamp() != 0 && HasCapture() && point != m_gesture.lastPointer) {
        wxMouseEvent motion(event);
        motion.SetEventType(wxEVT_MOTION);
        motion.m_leftDown = true;
        OnMotion(motion);
    }

    // 1.
    if (HasCapture())
        ReleaseMouse();
    if (m_gesture.dragMode != 0)
        EndEdit();

    // 2.
    ClampScrollY(true);
    m_gesture.resizeTrack = -1;
    // The drag's own scrolling always ends here; a pending smooth vertical scroll goes on.
    m_gesture.autoScrollStep = 0;
    m_layout.smoothSteps = 0;
    // A smooth vertical scroll may keep the timer, but not if the timer is set for the horizontal
    // scrolling of the drag.
    if (m_timer1.IsRunning() && (m_layout.smoothTarget < 0 || m_timer1.GetId() == kHorizontalAutoScrollTimer))
        m_timer1.Stop();
    if (m_layout.smoothTarget >= 0 && !m_timer1.IsRunning()) {
        m_timer1.SetOwner(this, kVerticalScrollTimer);
        m_timer1.StartOnce(20);
    }
    if (m_gesture.scrubbing) {
        m_gesture.scrubbing = false;
        if (m_commandCenter)
            m_commandCenter->Scrub(-1);
    }

    // 3.
    if (m_gesture.dragMode == DragRubberBand) {
        if (m_gesture.pressPoint != m_gesture.lastPointer) {
            wxRect area(m_gesture.pressPoint, m_gesture.lastPointer);
            area.Inflate(2);
            RefreshRect(area.x, area.y, area.width, area.height);
            // The band replaces the selection. Its corners may lie in any order, so rows and times
            // are sorted first and the rows limited to the track list; a band without size changes
            // nothing.
            ClearRegionSelection(true);
            const int top = std::min(m_gesture.pressPoint.y, m_gesture.lastPointer.y);
            const int bottom = std::max(m_gesture.pressPoint.y, m_gesture.lastPointer.y);
            const int from = std::max(0, YToTrack(top));
            const int to = std::min(int(m_tracks->size()) - 1, YToTrack(bottom));
            const int t1 = XToTime(std::min(m_gesture.pressPoint.x, m_gesture.lastPointer.x));
            const int t2 = XToTime(std::max(m_gesture.pressPoint.x, m_gesture.lastPointer.x));
            for (int row = from; row <= to; ++row)
                SelectRegionsInRange(row, t1, t2, true);
        }
    } else if (m_gesture.dragMode == HitMarker) {
        const bool recording = m_commandCenter && m_commandCenter->GetState() == CommandCenter::kRecord;
        // The locate waits for the release, so it goes to where the marker ended up. Command and a
        // running recording leave the position alone.
        if (!(mods & kCommand) && !recording && m_gesture.pressedMarker) {
            if (m_commandCenter)
                m_commandCenter->Locate(m_gesture.pressedMarker->GetTime());
            m_time.selectedMarker = nullptr;
        }
        if (!(mods & kShift))
            m_time.selectedMarker = m_gesture.pressedMarker;
        m_gesture.pressedMarker = nullptr;
    }
    // An effect taken in the effects panel and not dragged out is let go.
    m_panel.pluginDrag = nullptr;

    // 4.
    FadeOutGainTip();
    m_gesture.lastDragMode = m_gesture.dragMode;
    m_gesture.dragMode = 0;
    m_gesture.dragSet.clear();
    // The neighbours too: a region may go before the next press collects them again.
    m_gesture.neighbours.clear();
    m_gesture.selectionAnchor = -1;
    m_gesture.gainStop = false;
    m_gesture.rippleMode = false;
    m_gesture.clickedOnly = false;

    // 5.
    if (mods == kOption && m_gesture.pressTime != 0) {
        // An Option click on the only selected region zooms. With several selected, a click of at
        // most 199 ms reduces the selection to the pressed region; a longer hold leaves it.
        if (m_selection.size() == 1 && m_selection.front() == m_gesture.pressedRegion) {
            Zoom(false, false, true, -1);
        } else if (wxGetLocalTimeMillis().GetValue() - m_gesture.pressTime <= 199) {
            ClearRegionSelection(true);
            SelectRegion(m_gesture.pressedRegion, false, false, true);
        }
    } else if (mods == kCommand) {
        N::Element* object = nullptr;
        // The Command click that OnLeftDown left open: the region is toggled only if the button
        // goes up over the same region.
        if (HitTest(point.x, point.y, event.ShiftDown(), &object) == HitRegion && object
            && object == m_gesture.pressedRegion) {
            if (Contains(m_selection, m_gesture.pressedRegion))
                ForgetRegion(m_gesture.pressedRegion);
            else
                SelectRegion(m_gesture.pressedRegion, true, false, true);
        }
    }

    // 6.
    if (m_gesture.hoverZone == -1) {
        m_gesture.pressedMarker = nullptr;
        m_gesture.lastPressedRegion = m_gesture.pressedRegion;
        m_gesture.pressedRegion = nullptr;
    }

    // 7.
    SetCursor(wxNullCursor);
    if (m_time.pendingDeselect >= 0) {
        // The value is taken out before the call, so the deselection runs once for each press.
        const int track = std::exchange(m_time.pendingDeselect, -1);
        SelectTrack(track, m_time.pendingDeselectModifier, false, false, false, false);
        m_time.pendingDeselect = -1;
    }
    m_gesture.pressTime = 0;
}

void TrackView::OnLeftDClick(wxMouseEvent& event)
{
    // 1. The press first.
    OnLeftDown(event);
    // The third press has been dealt with as a triple click by OnLeftDown, and the effects panel
    // handles its own presses.
    if (m_gesture.clickCount > 2 || (m_panel.effectsTrack >= 0 && m_panel.effectsRect.Contains(event.GetPosition())))
        return;
    // 2.
    const int mode = m_gesture.dragMode;
    // With the mode at 0, later motion does not continue a drag and OnLeftUp does not call EndEdit
    // for an edit that is finished here.
    m_gesture.dragMode = 0;
    if (mode <= DragClipGain)
        DoubleClickEdit(mode);
}

void TrackView::DoubleClickEdit(int mode)
{
    // These edits build their own step and store it at once, since no drag will end and close it.
    const auto store = [this](TrackCommand* step) { GetCommandProcessor(true)->Store(step); };
    Region* first = m_selection.empty() ? nullptr : m_selection.front();
    switch (mode) {
    case HitNone:
    case HitRuler:
    case DragTimeSelect: {
        SetMarkIn(-1);
        SetMarkOut(-1);
        SelectTrack(m_time.currentTrack, 0, false, false, false, true);
        Region* region = FindRegionAt(m_time.currentTrack, m_time.playPosition, 0, nullptr);
        if (!region) {
            ClearRegionSelection(true);
            break;
        }
        if (dynamic_cast<VRegion*>(region))
            break;
        // Only a found phrase sets new marks. Without one, the marks cleared above stay cleared.
        int32_t start = -1, end = -1;
        if (AudioMiner::FindPhrase(region, m_time.playPosition, start, end)) {
            if (m_commandCenter)
                m_commandCenter->Locate(start);
            SetMarkIn(start);
            SetMarkOut(end);
        }
        break;
    }
    case HitMarker:
    case HitCuePoint: {
        // Rename the marker or the cue point (the marker commands).
        wxCommandEvent command(wxEVT_MENU, mode == HitMarker ? 6350 : 6375);
        // A cue point is passed on by its time.
        if (mode == HitCuePoint && m_gesture.pressedMarker)
            command.SetInt(m_gesture.pressedMarker->GetTime());
        command.SetEventObject(this);
        ProcessWindowEvent(command);
        break;
    }
    case HitHeader:
    case DragTrackFader:
    case DragTrackPan:
        OnHeaderClick(m_gesture.lastPointer.x, m_gesture.lastPointer.y, m_modifiers, true);
        break;
    case HitTrimStart:
    case HitTrimEnd: {
        const bool in = mode == HitTrimStart;
        // Nothing to remove, so no undo step is made.
        if (!first || (in ? first->GetFadeIn() : first->GetFadeOut()) == 0)
            break;
        auto* step = new TrackCommand(this, in ? _("Remove fade in") : _("Remove fade out"));
        step->AddRegion(first, false);
        if (in)
            first->SetFadeIn(0);
        else
            first->SetFadeOut(0);
        // Runs before the step is stored, so the overlaps it settles belong to the same step as
        // the removed fade.
        ResolveOverlaps(step, first, false);
        store(step);
        RefreshRegion(first);
        break;
    }
    case DragStretch: {
        TrackCommand* step = nullptr;
        for (Region* region : m_selection) {
            if (region->GetRatio() == 1.0)
                continue;
            // Created at the first region that really changes, so a double click on unstretched
            // regions leaves no empty step.
            if (!step)
                step = new TrackCommand(this, _("Stretch"));
            step->AddRegion(region, false);
            region->SetRatio(true, 1.0);
            FitFades(region);
            if (m_gainTip) {
                m_gainTip->stretchRatio = 1.0;
                m_gainTip->Refresh();
            }
            RegionChanged(region);
        }
        if (step) {
            PaneView::Refresh(false, nullptr);
            store(step);
        }
        break;
    }
    case HitGain:
    case DragClipGain: {
        TrackCommand* step = nullptr;
        for (Region* region : m_selection) {
            // With Option only the pressed region is reset, as Option limits a gain drag to it.
            if ((m_modifiers & kOption) && region != m_gesture.pressedRegion)
                continue;
            const double value = mode == HitGain ? region->GetGain() : region->GetClipGain();
            if (value == 0)
                continue;
            if (!step)
                step = new TrackCommand(this, _("Change gain"));
            step->AddRegion(region, false);
            if (mode == HitGain)
                region->SetGain(false, 0.0);
            else
                region->SetClipGain(0.0);
            RefreshRegion(region);
        }
        if (step)
            store(step);
        break;
    }
    case HitFadeSlide:
    case HitFadeLevel:
    case HitFadeRampLevel: {
        if (!first)
            break;
        auto* step = new TrackCommand(this, _("Remove fade"));
        step->AddRegion(first, false);
        // The region has to join the step before the point is removed, so the step exists first
        // and is deleted again if there was nothing to remove. The current ramp is cleared because
        // it no longer belongs to the envelope.
        if (m_hit.currentRamp && first->RemoveEnvelopePoint(m_hit.currentRamp)) {
            m_hit.currentRamp = nullptr;
            RefreshRegion(first);
            store(step);
        } else {
            delete step;
        }
        break;
    }
    default:
        break;
    }
}

void TrackView::OnRightDown(wxMouseEvent& event)
{
    event.Skip();
    if (event.GetX() < s_metrics.headerWidth)
        return;
    if (m_panel.effectsTrack >= 0 && m_panel.effectsRect.Contains(event.GetPosition()))
        return;
    // OnLeftDown tells the right button by the event type and then leaves out the click count, the
    // long press and the gain tip.
    OnLeftDown(event);
}

void TrackView::OnRightUp(wxMouseEvent& event)
{
    OnLeftUp(event);
    event.Skip();
}

void TrackView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // This event has no time stamp, so OnLeftUp does not take its empty position for the place of
    // the release.
    wxMouseEvent empty(wxEVT_LEFT_UP);
    empty.SetEventObject(this);
    OnLeftUp(empty);
}

TrackView::GainTip* TrackView::OpenGainTip(int x, int y)
{
    // The view keeps track of one tip at a time; the former one fades out alone.
    FadeOutGainTip();
    m_gainTip = new GainTip(this, x, y);
    return m_gainTip;
}

void TrackView::FadeOutGainTip()
{
    // The pointer is cleared first because the tip destroys itself when its fade ends, and a kept
    // pointer would then refer to a deleted window.
    if (GainTip* tip = std::exchange(m_gainTip, nullptr))
        tip->FadeOut();
}
