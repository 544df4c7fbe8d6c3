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
    DragRangeGain = 16,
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

int RoundAway(double v) { return int(std::clamp(std::round(v), double(INT_MIN), double(INT_MAX))); }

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

int TrackView::CountClick(const wxPoint& point, long time)
{
    // Synthesised events carry no time stamp: they are counted by the wall clock.
    if (time == 0)
        time = long(wxGetLocalTimeMillis().GetValue());
    const int slop = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_X), 4);
    const int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const bool close = m_clickCount > 0 && time - m_lastClickTime <= (interval > 0 ? interval : 500)
        && std::abs(point.x - m_lastClickPoint.x) <= slop && std::abs(point.y - m_lastClickPoint.y) <= slop;
    m_clickCount = close ? std::min(m_clickCount + 1, 3) : 1;
    m_lastClickTime = time;
    m_lastClickPoint = point;
    return m_clickCount;
}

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
    if (m_smoothTarget >= 0) {
        m_smoothTarget = -1;
        m_timer1.Stop();
    }
    m_modifiers = event.GetModifiers() & ~wxMOD_META;
    const int mods = m_modifiers;
    m_shiftFlag = (mods & kShift) && !(mods & kCommand);
    const bool optionAlone = mods == kOption, commandAlone = mods == kCommand, shiftAlone = mods == kShift;

    // 2. The effects panel takes its own presses.
    if (m_effectsTrack >= 0 && m_effectsRect.Contains(point)) {
        if (EffectsPanelClick(point))
            m_pressPoint = point;
        return;
    }

    // 3. Capture and the gesture's start state.
    if (!HasCapture())
        CaptureMouse();
    m_lastPointer = point;
    m_stepDirection = 0;
    m_pointerSpeed = 0;
    m_firstGainStep = true;

    // 4. The zone.
    N::Element* object = nullptr;
    const int zone = HitTest(x, y, event.ShiftDown(), &object);
    m_dragMode = zone;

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
        m_dragMode = DragScroll;
        m_pressPoint = point;
        SetCursor(m_closedHandCursor);
        SelectTrack(track, 0, false, false, false, true);
        return;
    }
    if (x > m.headerWidth && (zone == HitNone || zone == HitRuler)) {
        // 8. The time line.
        m_dragMode = zone == HitNone ? DragTimeSelect : DragRulerSelect;
        m_pressPoint = point;
        if (left)
            object = nullptr;
        if (left && commandAlone) {
            m_dragMode = DragScrub;
        } else if (left && shiftAlone) {
            if (zone == HitRuler)
                m_allSelected = m_allSelected2 = true;
            if (track < 0)
                track = m_currentTrack;
            LocateTo(t, true);
        } else {
            const bool autoScroll = std::exchange(m_autoHScroll, false);
            LocateTo(std::min(t, m_originEnd), shiftAlone);
            m_autoHScroll = autoScroll;
            if (HasTimeSelection()) {
                const int64_t from = int64_t(m_timeOrigin) + m_scrollOrigin;
                const int64_t to = from + m_visibleLength;
                const auto visible = [&](int mark) { return mark >= from && mark <= to; };
                if (!visible(m_markIn) && !visible(m_markOut)) {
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
                if (m_markers->GetAt(0) == marker)
                    SetMarkIn(-1);
                else if (m_markers->GetAt(1) == marker)
                    SetMarkOut(-1);
                m_markers->Remove(marker);
            }
            m_pressedMarker = nullptr;
            m_dragMode = 0;
            step = 14;
        } else {
            m_pressPoint = point;
            m_pressedMarker = marker;
            if ((mods & kShift) && m_selectedMarker)
                m_allSelected = m_allSelected2 = true;
            if (marker) {
                const bool recording = m_commandCenter && m_commandCenter->GetState() == CommandCenter::kRecord;
                const bool mark = marker->GetId() == 1 || marker->GetId() == 2;
                if (!(recording && mark))
                    LocateTo(marker->GetTime(), (mods & kShift) != 0);
                if (commandAlone && !m_scrubbing && m_commandCenter) {
                    m_scrubbing = true;
                    m_commandCenter->Scrub(marker->GetTime());
                }
            }
            step = 12;
        }
    } else {
        step = (m_dragMode == 0 || !object) ? 10 : 11;
    }

    if (step == 10) {
        // 10. Nothing under the press but the lane: the triple click, else the selection goes.
        if (left && m_clickCount >= 3 && (m_dragMode == 0 || m_dragMode == DragTimeSelect)) {
            const int e = FindNextEdge(m_currentTrack, m_playPosition, false);
            if (e != INT_MAX) {
                const int s = FindNextEdge(m_currentTrack, m_playPosition, true);
                ClearRegionSelection(true);
                SetMarkIn(std::max(s, 0));
                SetMarkOut(e);
            }
            m_hoverZone = -1;
        } else if (m_dragMode != HitRuler && !(mods & kCommand)) {
            if (ClearRegionSelection(true))
                PaneView::Refresh(false, nullptr);
        }
        step = 12;
    }

    if (step == 11) {
        // 11. Regions.
        auto* region = static_cast<Region*>(object);
        const auto selected = [this](const Region* r) { return Contains(m_selection, r); };
        int sub = 3;
        m_rippleMode = mods == (kCommand | kShift);
        if (m_rippleMode) {
            m_shiftFlag = false;
            m_pressPoint = point;
        } else {
            m_pressPoint = point;
            if (commandAlone) {
                if (IsEdgeMode(m_dragMode))
                    m_clickedOnly = true;
                if (m_dragMode != HitRegion)
                    SelectRegion(region, true, false, true);
                sub = 7;
            } else if (shiftAlone) {
                Region* from = m_lastPressedRegion;
                if (!from && !m_selection.empty())
                    from = m_lastPressedRegion = m_selection.back();
                if (from) {
                    const int64_t lo = std::min<int64_t>(from->GetStart(), region->GetStart());
                    const int64_t hi = std::max<int64_t>(from->GetEnd(), region->GetEnd());
                    const int t1 = std::min(from->GetTrack(), region->GetTrack());
                    const int t2 = std::max(from->GetTrack(), region->GetTrack());
                    for (int k = std::max(t1, 0); k <= t2 && k < int(m_tracks->size()); ++k) {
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
                if (m_dragMode == HitRegion && optionAlone)
                    m_pressTime = wxGetLocalTimeMillis().GetValue();
            } else {
                ClearRegionSelection(true);
            }
            sub = 4;
        }
        if (sub == 4) {
            // 11.4 A press outside the time selection on another region ends it.
            const bool insideSelection = HasTimeSelection() && t >= m_markIn && t <= m_markOut;
            if (HasTimeSelection() && !insideSelection && FindRegionAt(m_currentTrack, t, 0, nullptr) != region) {
                SelectTrack(m_currentTrack, 0, false, false, false, true);
                SetMarkIn(-1);
                SetMarkOut(-1);
            }
            // 11.5
            const bool inside = HasTimeSelection() && t >= m_markIn && t <= m_markOut;
            if (left && !(m_dragMode == HitRegion && inside)) {
                if (!selected(region) || (mods & kOption))
                    SelectRegion(region, true, !(mods & kOption), true);
                if (m_dragMode != HitTrimEnd && (mods & kOption) && (mods & kCommand))
                    SelectRegionsInRange((mods & kShift) ? region->GetTrack() : -1, region->GetStart(), INT_MAX, false);
            }
            // 11.6 Flags by mode.
            const int pressedMode = m_dragMode;
            if (pressedMode == HitTrimEnd && mods == (kOption | kCommand)) {
                m_dragMode = DragStretch;
                m_stretchOrigin = m_stretchEnd = m_stretchMovingEnd = -1;
            }
            if (IsEdgeMode(pressedMode)) {
                const bool linked = GetTrackLink(region->GetTrack()) != nullptr;
                const bool option = (mods & kOption) != 0;
                if ((linked && option) || (!linked && !option))
                    m_clickedOnly = true;
            } else if (pressedMode == HitFadeSlide || pressedMode == HitFadeStart || pressedMode == HitFadeEnd) {
                m_clickedOnly = true;
            }
        }
        // 11.7
        m_pressedRegion = region;
        // 11.8 A press on the body waits for motion or the long press.
        if (m_dragMode == HitRegion) {
            if (left) {
                const bool one = ((mods & kCommand) != 0) != ((mods & kShift) != 0);
                const bool inside = HasTimeSelection() && t >= m_markIn && t <= m_markOut;
                if (!one && !inside) {
                    m_timer1.SetOwner(this, kLongPressTimer);
                    m_timer1.StartOnce(800);
                }
            }
            m_dragMode = 0;
            step = 14;
        } else {
            step = 12;
        }
    }

    if (step == 12) {
        // 12. Per-mode press actions.
        switch (m_dragMode) {
        case DragStretch:
            if (!m_selection.empty() && m_pressedRegion) {
                const double ratio = m_selection.back()->GetRatio();
                GainTip* tip = OpenGainTip(x + 100, GetTrackY(m_pressedRegion->GetTrack()) + int(16 * m.scale));
                tip->SetValue(ratio, ratio);
                tip->stretchRatio = ratio;
                tip->ShowWithoutActivating();
            }
            break;
        case HitGain:
        case HitFadeLevel:
            if (left && !m_selection.empty()) {
                Region* last = m_selection.back();
                double value = last->GetGain();
                if (m_dragMode == HitFadeLevel && m_currentRamp)
                    value = m_currentRamp->GetGain();
                if (mods & kOption)
                    m_clickedOnly = true;
                GainTip* tip = OpenGainTip(x, GetTrackY(last->GetTrack()));
                tip->SetValue(value, m_gainReference);
                m_startGain = value;
                tip->ShowWithoutActivating();
                SetFocus();
            }
            break;
        case HitFadeStart:
        case HitFadeEnd:
            if ((mods & kCommand) && RemoveFade(m_pressedRegion, m_currentRamp, m_dragMode))
                m_pressedRegion = nullptr;
            break;
        case HitTrackBorder:
            m_pressPoint = point;
            m_resizeTrack = (track > 0 && y - GetTrackY(track) < 4) ? track - 1 : track;
            break;
        default:
            break;
        }
        // 13.
        const int mode = m_dragMode;
        step = (mode == HitRuler || mode == HitMarker || mode == DragRulerSelect || mode == HitTrackBorder) ? 15 : 14;
    }

    if (step == 14) {
        // 14. Track selection.
        if (track >= 0 && track < int(m_tracks->size())) {
            const bool keep = event.RightIsDown() && IsTrackSelected(track) && t >= m_markIn && t <= m_markOut;
            SelectTrack(track, mods, keep, true, false, true);
        }
    }

    // 15. Neighbours of an edge drag.
    m_neighbours.clear();
    if (IsEdgeMode(m_dragMode)) {
        if (m_selection.size() >= 2)
            CollectAlignedEdges();
        if ((mods & kCommand) && !m_rippleMode)
            CollectNeighbours();
    }
}

void TrackView::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const Metrics& m = s_metrics;
    const wxPoint point = event.GetPosition();
    const int x = point.x, y = point.y;

    // 1. Hover.
    if (!event.LeftIsDown()) {
        UpdateHeaderTip(x, y);
        m_lastPointer = point;
        m_modifiers = event.GetModifiers() & ~wxMOD_META;
        return;
    }

    // 2.
    const int dx = x - m_pressPoint.x;
    int dy = y - m_pressPoint.y;
    int dt = m_zoom > 0 ? RoundAway(dx / m_zoom) : 0;
    const int pointerStep = x - m_lastPointer.x;
    const int mods = event.GetModifiers() & ~wxMOD_META;
    const wxPoint last = m_lastPointer;

    if (x > m.headerWidth && m_dragMode == DragTimeSelect && mods == kShift) {
        // 3. The rubber band starts.
        SetMarkIn(-1);
        SetMarkOut(-1);
        m_dragMode = DragRubberBand;
        m_pressPoint = m_lastPointer = point;
        SetCursor(wxCursor(wxCURSOR_CROSS));
    } else {
        // 4.
        switch (m_dragMode) {
        case DragTimeSelect:
            if (m_pendingDeselect >= 0) {
                SelectTrack(m_pendingDeselect, m_pendingDeselectModifier, false, false, false, true);
                m_pendingDeselect = -1;
            }
            FollowTrackSelection(YToTrack(std::max(last.y, 0)), YToTrack(std::max(y, 0)));
            break;
        case DragRubberBand: {
            wxRect area = wxRect(m_pressPoint, last).Union(wxRect(m_pressPoint, point));
            area.Inflate(10);
            RefreshRect(area.x, area.y, area.width, area.height);
            break;
        }
        case DragScroll:
            SetScrollOrigin(m_scrollOrigin - dt);
            SetScrollY(m_scrollY - dy, true);
            m_pressPoint = point;
            break;
        default:
            break;
        }
    }

    // 5.
    m_lastPointer = point;

    // 6. The drag starts.
    if (m_dragMode == 0) {
        if (m_pressedRegion) {
            if (std::abs(dx) <= kDragSlop && std::abs(dy) <= kDragSlop)
                return;
            if (!Contains(m_selection, m_pressedRegion)) {
                SelectRegion(m_pressedRegion, true, false, true);
                m_pressedRegion = nullptr;
            }
            if (mods == (kCommand | kShift) && std::abs(dx) < std::abs(dy)) {
                m_dragMode = DragClipGain;
                SetCursor(m_sizeNSCursor);
            } else {
                if ((mods == kOption || mods == kCommand) && StartDrag())
                    return;
                const int pt = XToTime(x);
                if (HasTimeSelection() && pt >= m_markIn && pt <= m_markOut
                    && (!m_pressedRegion || m_pressedRegion->GetEnd() >= m_markOut) && StartDrag())
                    return;
                if (m_selection.empty())
                    return;
                m_dragMode = HitRegion;
                SetCursor(m_closedHandCursor);
            }
        } else {
            // An effect taken from the effects panel is dragged out by its own drag.
            if (m_pluginDrag && (std::abs(dx) > kDragSlop || std::abs(dy) > kDragSlop))
                DragEffect();
            return;
        }
    }

    // 7. The horizontal step.
    if (dt != 0) {
        if (m_stepDirection == 0 || (m_stepDirection < 0) != (dt < 0)) {
            m_pointerSpeed = 0;
            ResetSnap();
        }
        m_stepDirection = dt;
        if (m_pointerSpeed < 30)
            m_pointerSpeed = std::max(m_pointerSpeed, std::min(std::abs(pointerStep), 30));

        switch (m_dragMode) {
        case HitMarker:
            MoveDraggedMarker(dt);
            break;
        case DragTimeSelect:
        case DragRulerSelect:
            SelectTimeFromDrag(x, dx);
            break;
        case HitRegion:
            if (!m_shiftFlag) {
                DragEdit(HitRegion, dt);
                m_pressPoint.x += LengthToPixels(dt);
            }
            if (!m_rippleMode && std::abs(y - m_pressPoint.y) > m_defaultTrackHeight / 2) {
                const int row = YToTrack(y);
                if (row >= 0 && row < int(m_tracks->size()) && row != m_currentTrack
                    && ChangeTrack(row < m_currentTrack)) {
                    PerformHapticFeedback();
                    SelectTrack(row, 0, false, false, false, true);
                    m_pressPoint.y = y;
                }
            }
            break;
        case HitFadeInHandle:
        case HitFadeOutHandle:
            if (m_shiftFlag)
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
            DragEdit(m_dragMode, dt);
            m_pressPoint.x += LengthToPixels(dt);
            break;
        default:
            break;
        }
    }

    // 8. The vertical step.
    dy = y - m_pressPoint.y;
    switch (m_dragMode) {
    case HitFadeInHandle:
    case HitFadeOutHandle:
        if (!m_shiftFlag)
            break;
        [[fallthrough]];
    case HitGain:
    case DragRangeGain:
    case HitFadeLevel:
    case HitFadeRampLevel:
        DragGain(XToTime(x), -dy * m_gainScale[0]);
        break;
    case DragClipGain:
        m_pressPoint.y = y;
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
    if (!m_scrubbing && dt != 0 && m_dragMode == DragScrub)
        m_scrubbing = true;
    if (m_scrubbing && m_commandCenter)
        m_commandCenter->Scrub(m_pressedMarker ? m_pressedMarker->GetTime() : XToTime(x));

    // 10. Automatic scrolling near the edges.
    switch (m_dragMode) {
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

void TrackView::FollowTrackSelection(int lastRow, int row)
{
    const int count = int(m_tracks->size());
    if (lastRow == row || lastRow < 0 || row < 0 || lastRow >= count || row >= count)
        return;
    if (m_trackFlags.empty()) {
        m_trackFlags.assign(size_t(count), 0);
        if (m_currentTrack >= 0 && m_currentTrack < count)
            m_trackFlags[size_t(m_currentTrack)] = 1;
        m_selectedCount = 1;
        if (m_allSelected)
            RefreshTimeSelection(-1, true);
    }
    Track::List* lastLink = GetTrackLink(lastRow);
    Track::List* rowLink = GetTrackLink(row);
    if (lastLink && lastLink == rowLink)
        return;
    const bool before = m_allSelected;
    const auto setLink = [this, count](Track::List* trackLink, bool on) {
        for (int k = 0; k < count; ++k)
            if (std::find(trackLink->begin(), trackLink->end(), (*m_tracks)[size_t(k)]) != trackLink->end()
                && (m_trackFlags[size_t(k)] != 0) != on)
                SetTrackFlag(k, on);
    };
    if (rowLink && !m_trackFlags[size_t(row)]) {
        setLink(rowLink, true);
    } else if (m_trackFlags[size_t(row)] && lastLink) {
        setLink(lastLink, false);
    } else {
        const int c = m_currentTrack, a = lastRow, b = row;
        const auto set = [this](int from, int to, bool on) {
            for (int k = from; k <= to; ++k)
                if (k >= 0 && k < int(m_trackFlags.size()) && (m_trackFlags[size_t(k)] != 0) != on)
                    SetTrackFlag(k, on);
        };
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
    m_selectedCount = int(std::count_if(m_trackFlags.begin(), m_trackFlags.end(), [](uint8_t f) { return f != 0; }));
    m_allSelected = m_allSelected2 = m_selectedCount == count;
    if (m_allSelected != before)
        RefreshHeaderStrip();
}

void TrackView::SelectTimeFromDrag(int x, int dx)
{
    if (m_selectionAnchor < 0 && std::abs(dx) >= 6) {
        RefreshTimeSelection(-1, false);
        const int anchor = XToTime(m_pressPoint.x);
        m_selectionAnchor = anchor > m_originEnd ? -1 : anchor;
        if (m_dragMode == DragRulerSelect && !m_allSelected) {
            SelectTrack(m_currentTrack, 0, false, false, false, true);
            m_allSelected = m_allSelected2 = true;
            RefreshHeaderStrip();
        } else if (m_dragMode == DragTimeSelect && m_allSelected && m_allSelected2) {
            SelectTrack(m_currentTrack, 0, false, false, false, true);
            m_allSelected = m_allSelected2 = false;
            RefreshHeaderStrip();
        }
    }
    if (m_selectionAnchor < 0)
        return;
    const int t = std::clamp(XToTime(x), 0, std::max(0, m_originEnd));
    SetMarkIn(std::min(m_selectionAnchor, t));
    SetMarkOut(std::max(m_selectionAnchor, t));
    m_pressPoint.x = x;
}

void TrackView::MoveDraggedMarker(int dt)
{
    Marker* marker = m_pressedMarker;
    if (!marker)
        return;
    const int old = marker->GetTime();
    const int moved = int(std::max<int64_t>(0, int64_t(old) + dt));
    if (old == m_markIn)
        SetMarkIn(moved);
    else if (old == m_markOut)
        SetMarkOut(moved);
    if (m_markers)
        m_markers->Move(marker, moved);
    m_pressPoint.x += LengthToPixels(dt);
    if (m_gainTip) {
        m_gainTip->timeStart = 0;
        m_gainTip->timeEnd = moved;
        m_gainTip->Refresh();
    }
    // A RAD marker carries its place as a percentage of the session in its name.
    if ((marker->GetFlags() & Marker::kRAD) && m_sessionLength != 0) {
        const wxString name = marker->GetName().ToWxString();
        if (name.find('%', 1) != wxString::npos) {
            const int blank = name.Find(' ', true);
            const wxString head = blank == wxNOT_FOUND ? name : name.Left(size_t(blank));
            const int64_t percent = int64_t(moved) * 100 / m_sessionLength;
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
    const int step = m_zoom > 0 ? RoundAway(20 / m_zoom) : 0;
    if (x < m.headerWidth + 30 && m_scrollOrigin > 0) {
        m_autoScrollStep = -step;
    } else if (x > m_usableWidth - 50) {
        m_autoScrollStep = step;
    } else {
        if (y < GetRulerBottom())
            m_smoothSteps = -1;
        else if (y > m_usableHeight)
            m_smoothSteps = 1;
        else
            return;
        m_timer1.SetOwner(this, kVerticalScrollTimer);
        m_timer1.StartOnce(100);
        return;
    }
    m_timer1.SetOwner(this, kHorizontalAutoScrollTimer);
    m_timer1.StartOnce(50);
}

void TrackView::OnLongPressTick()
{
    if (!m_pressedRegion || m_pressedRegion->IsRecording() || m_dragMode != 0)
        return;
    if (!Contains(m_selection, m_pressedRegion)) {
        SelectRegion(m_pressedRegion, true, false, true);
        m_pressedRegion = nullptr;
    }
    SetCursor(m_openHandCursor);
    // The cursor handler shows the open hand while the mode says so.
    m_dragMode = DragLongPress;
    wxSetCursorEvent cursor(m_lastPointer.x, m_lastPointer.y);
    cursor.SetEventObject(this);
    OnSetCursor(cursor);
    if (cursor.HasCursor())
        SetCursor(cursor.GetCursor());
    m_dragMode = HitRegion;
}

void TrackView::OnHorizontalAutoScrollTick()
{
    // Only a running drag scrolls: once the gesture has ended, or the view no longer holds the
    // pointer (a release it never saw, a drag out of the view), the scrolling ends with it.
    if (m_dragMode == 0 || !HasCapture()) {
        m_autoScrollStep = 0;
        return;
    }
    int step = m_autoScrollStep;
    const int old = m_scrollOrigin;
    if (int64_t(old) + step < 0) {
        step = -old;
        m_autoScrollStep = step;
    }
    SetScrollOrigin(old + step);
    const wxPoint press = m_pressPoint;
    m_pressPoint.x -= RoundAway(step * m_zoom);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.m_x = press.x;
    motion.m_y = press.y;
    motion.m_leftDown = true;
    motion.SetEventObject(this);
    OnMotion(motion);
    Layout();
    PaneView::Refresh(false, nullptr);
}

void TrackView::OnLeftUp(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    const int mods = event.GetModifiers() & ~wxMOD_META;

    // 1.
    if (HasCapture())
        ReleaseMouse();
    if (m_dragMode != 0)
        EndEdit();

    // 2.
    ClampScrollY(true);
    m_resizeTrack = -1;
    // The drag's own scrolling always ends here; a pending smooth vertical scroll goes on.
    m_autoScrollStep = 0;
    m_smoothSteps = 0;
    if (m_timer1.IsRunning() && (m_smoothTarget < 0 || m_timer1.GetId() == kHorizontalAutoScrollTimer))
        m_timer1.Stop();
    if (m_smoothTarget >= 0 && !m_timer1.IsRunning()) {
        m_timer1.SetOwner(this, kVerticalScrollTimer);
        m_timer1.StartOnce(20);
    }
    if (m_scrubbing) {
        m_scrubbing = false;
        if (m_commandCenter)
            m_commandCenter->Scrub(-1);
    }

    // 3.
    if (m_dragMode == DragRubberBand) {
        if (m_pressPoint != m_lastPointer) {
            wxRect area(m_pressPoint, m_lastPointer);
            area.Inflate(2);
            RefreshRect(area.x, area.y, area.width, area.height);
            ClearRegionSelection(true);
            const int top = std::min(m_pressPoint.y, m_lastPointer.y);
            const int bottom = std::max(m_pressPoint.y, m_lastPointer.y);
            const int from = std::max(0, YToTrack(top));
            const int to = std::min(int(m_tracks->size()) - 1, YToTrack(bottom));
            const int t1 = XToTime(std::min(m_pressPoint.x, m_lastPointer.x));
            const int t2 = XToTime(std::max(m_pressPoint.x, m_lastPointer.x));
            for (int row = from; row <= to; ++row)
                SelectRegionsInRange(row, t1, t2, true);
        }
    } else if (m_dragMode == HitMarker) {
        const bool recording = m_commandCenter && m_commandCenter->GetState() == CommandCenter::kRecord;
        if (!(mods & kCommand) && !recording && m_pressedMarker) {
            if (m_commandCenter)
                m_commandCenter->Locate(m_pressedMarker->GetTime());
            m_selectedMarker = nullptr;
        }
        if (!(mods & kShift))
            m_selectedMarker = m_pressedMarker;
        m_pressedMarker = nullptr;
    }
    // An effect taken in the effects panel and not dragged out is let go.
    m_pluginDrag = nullptr;

    // 4.
    FadeOutGainTip();
    m_lastDragMode = m_dragMode;
    m_dragMode = 0;
    m_dragSet.clear();
    // The neighbours too: a region may go before the next press collects them again.
    m_neighbours.clear();
    m_selectionAnchor = -1;
    m_gainStop = false;
    m_rippleMode = false;
    m_clickedOnly = false;

    // 5.
    if (mods == kOption && m_pressTime != 0) {
        if (m_selection.size() == 1 && m_selection.front() == m_pressedRegion) {
            Zoom(false, false, true, -1);
        } else if (wxGetLocalTimeMillis().GetValue() - m_pressTime <= 199) {
            ClearRegionSelection(true);
            SelectRegion(m_pressedRegion, false, false, true);
        }
    } else if (mods == kCommand) {
        N::Element* object = nullptr;
        if (HitTest(point.x, point.y, event.ShiftDown(), &object) == HitRegion && object
            && object == m_pressedRegion) {
            if (Contains(m_selection, m_pressedRegion))
                ForgetRegion(m_pressedRegion);
            else
                SelectRegion(m_pressedRegion, true, false, true);
        }
    }

    // 6.
    if (m_hoverZone == -1) {
        m_pressedMarker = nullptr;
        m_lastPressedRegion = m_pressedRegion;
        m_pressedRegion = nullptr;
    }

    // 7.
    SetCursor(wxNullCursor);
    if (m_pendingDeselect >= 0) {
        const int track = std::exchange(m_pendingDeselect, -1);
        SelectTrack(track, m_pendingDeselectModifier, false, false, false, false);
        m_pendingDeselect = -1;
    }
    m_pressTime = 0;
}

void TrackView::OnLeftDClick(wxMouseEvent& event)
{
    // 1. The press first.
    OnLeftDown(event);
    if (m_clickCount > 2 || (m_effectsTrack >= 0 && m_effectsRect.Contains(event.GetPosition())))
        return;
    // 2.
    const int mode = m_dragMode;
    m_dragMode = 0;
    if (mode <= DragClipGain)
        DoubleClickEdit(mode);
}

void TrackView::DoubleClickEdit(int mode)
{
    const auto store = [this](TrackCommand* step) { GetCommandProcessor(true)->Store(step); };
    Region* first = m_selection.empty() ? nullptr : m_selection.front();
    switch (mode) {
    case HitNone:
    case HitRuler:
    case DragTimeSelect: {
        SetMarkIn(-1);
        SetMarkOut(-1);
        SelectTrack(m_currentTrack, 0, false, false, false, true);
        Region* region = FindRegionAt(m_currentTrack, m_playPosition, 0, nullptr);
        if (!region) {
            ClearRegionSelection(true);
            break;
        }
        if (dynamic_cast<VRegion*>(region))
            break;
        int32_t start = -1, end = -1;
        if (AudioMiner::FindPhrase(region, m_playPosition, start, end)) {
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
        if (mode == HitCuePoint && m_pressedMarker)
            command.SetInt(m_pressedMarker->GetTime());
        command.SetEventObject(this);
        ProcessWindowEvent(command);
        break;
    }
    case HitHeader:
    case DragTrackFader:
    case DragTrackPan:
        OnHeaderClick(m_lastPointer.x, m_lastPointer.y, m_modifiers, true);
        break;
    case HitTrimStart:
    case HitTrimEnd: {
        const bool in = mode == HitTrimStart;
        if (!first || (in ? first->GetFadeIn() : first->GetFadeOut()) == 0)
            break;
        auto* step = new TrackCommand(this, in ? _("Remove fade in") : _("Remove fade out"));
        step->AddRegion(first, false);
        if (in)
            first->SetFadeIn(0);
        else
            first->SetFadeOut(0);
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
            if ((m_modifiers & kOption) && region != m_pressedRegion)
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
        if (m_currentRamp && first->RemoveEnvelopePoint(m_currentRamp)) {
            m_currentRamp = nullptr;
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
    if (m_effectsTrack >= 0 && m_effectsRect.Contains(event.GetPosition()))
        return;
    OnLeftDown(event);
}

void TrackView::OnRightUp(wxMouseEvent& event)
{
    OnLeftUp(event);
    event.Skip();
}

void TrackView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    wxMouseEvent empty(wxEVT_LEFT_UP);
    empty.SetEventObject(this);
    OnLeftUp(empty);
}

TrackView::GainTip* TrackView::OpenGainTip(int x, int y)
{
    FadeOutGainTip();
    m_gainTip = new GainTip(this, x, y);
    return m_gainTip;
}

void TrackView::FadeOutGainTip()
{
    if (GainTip* tip = std::exchange(m_gainTip, nullptr))
        tip->FadeOut();
}
