// The mouse wheel, the view's two scroll bars and the keyboard focus. The wheel scrolls the
// tracks smoothly while they do not fit, zooms when they do (or with Ctrl), scrolls in time with
// Shift or a horizontal wheel and changes the track height with Ctrl+Shift.
#include "TrackView/State/TrackView.h"

#include "ObjectModel/Elements/Collection.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/scrolbar.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kCommand = wxMOD_CONTROL;
constexpr int kShift = wxMOD_SHIFT;

int RoundAway(double v) { return int(std::clamp(std::round(v), double(INT_MIN), double(INT_MAX))); }

// The wheel rotation not yet turned into a step, one sum per axis, shared by the process.
int32_t g_verticalWheel = 0;
int32_t g_horizontalWheel = 0;

int32_t Accumulate(int32_t& sum, int rotation)
{
    sum = int32_t(std::clamp<int64_t>(int64_t(sum) + rotation, INT32_MIN, INT32_MAX));
    return sum;
}

} // namespace

std::function<void(N::Element*)>& TrackView::ColourTargetHook()
{
    static std::function<void(N::Element*)> hook;
    return hook;
}

void TrackView::ResetWheel()
{
    g_verticalWheel = g_horizontalWheel = 0;
}

void TrackView::OnMouseWheel(wxMouseEvent& event)
{
    // 1.
    const int rotation = event.GetWheelRotation();
    if (rotation == 0)
        return;
    const int wheelDelta = std::max(1, event.GetWheelDelta());
    const int mods = event.GetModifiers() & (kCommand | kShift);
    const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL || mods == kShift;
    Accumulate(horizontal ? g_horizontalWheel : g_verticalWheel, rotation);

    if (mods == (kCommand | kShift)) {
        // 2. Two pixels of track height per notch.
        const int d = int(std::trunc(double(g_verticalWheel) / wheelDelta * 10 / 5));
        if (d != 0) {
            SetTrackHeight(m_layout.defaultTrackHeight + d, false);
            ClampScrollY(true);
            g_verticalWheel = 0;
        }
    } else if (horizontal) {
        // 3. A fifth of the minor grid step per notch.
        const int d = int(std::trunc(double(m_layout.minorStep) * g_horizontalWheel / wheelDelta / 5));
        if (d != 0) {
            SetScrollOrigin(int(std::clamp<int64_t>(int64_t(m_time.scrollOrigin) - d, 0, INT_MAX)));
            const int64_t play = int64_t(m_time.playPosition) - m_time.timeOrigin;
            m_layout.followPlay = play >= m_time.scrollOrigin && play <= int64_t(m_time.scrollOrigin) + m_time.visibleLength;
            g_horizontalWheel = 0;
        }
    } else if (!(mods & kCommand)
        && m_layout.usableHeight - GetRulerBottom() <= m_layout.totalHeight + m_layout.effectsExtra) {
        // 4. Ten pixels per notch, smoothly, from where a pending smooth scroll is going.
        const int from = m_layout.smoothTarget >= 0 ? m_layout.smoothTarget : std::max(0, m_scrollY);
        ScrollToY(from - rotation * 10 / wheelDelta);
    } else {
        // 5.
        if (g_verticalWheel > -10 && g_verticalWheel < 10)
            return;
        Zoom(rotation > 0, false, false, ::CursorZoom() ? event.GetX() : -1);
        g_verticalWheel = 0;
    }
}

void TrackView::OnHScroll(wxScrollEvent& event)
{
    const wxEventType type = event.GetEventType();
    const int old = m_time.scrollOrigin;
    int64_t target;
    if (type == wxEVT_SCROLL_LINEUP || type == wxEVT_SCROLL_LINEDOWN || type == wxEVT_SCROLL_PAGEUP
        || type == wxEVT_SCROLL_PAGEDOWN) {
        const int step = type == wxEVT_SCROLL_LINEUP || type == wxEVT_SCROLL_LINEDOWN ? m_layout.minorStep : m_layout.majorStep;
        const bool back = type == wxEVT_SCROLL_LINEUP || type == wxEVT_SCROLL_PAGEUP;
        target = back ? std::max<int64_t>(0, int64_t(old) - step) : int64_t(old) + step;
        target = std::min<int64_t>(target, INT_MAX);
        m_hBar->SetThumbPosition(RoundAway(double(target) * m_layout.zoom));
    } else {
        target = RoundAway(event.GetPosition() / m_layout.zoom);
    }
    const int64_t play = int64_t(m_time.playPosition) - m_time.timeOrigin;
    m_layout.followPlay = play >= old && play <= int64_t(old) + m_time.visibleLength;
    if (target != old) {
        m_time.scrollOrigin = int(std::max<int64_t>(0, target));
        m_scrollX = RoundAway(double(m_time.scrollOrigin) * m_layout.zoom);
        RefreshTimeline();
    }
}

void TrackView::OnVScroll(wxScrollEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_LINEUP || type == wxEVT_SCROLL_LINEDOWN) {
        const int step = m_vBar->GetThumbSize() / 8;
        SetScrollY(std::max(0, m_scrollY) + (type == wxEVT_SCROLL_LINEUP ? -step : step), true);
    } else {
        SetScrollY(event.GetPosition(), false);
    }
}

void TrackView::OnFocus(wxFocusEvent& event)
{
    const bool lost = event.GetEventType() == wxEVT_KILL_FOCUS;
    // 1.
    if (lost && HasCapture()) {
        ReleaseMouse();
        wxMouseCaptureLostEvent captureLost(GetId());
        captureLost.SetEventObject(this);
        OnCaptureLost(captureLost);
    }
    // 2.
    m_hit.shiftFlag = false;
    event.Skip();
    RefreshTrackRow(m_time.currentTrack);
    RefreshTimeSelection(-1, false);
    if (!m_time.trackFlags.empty())
        for (int t = 0; t < int(m_time.trackFlags.size()); ++t)
            if (m_time.trackFlags[size_t(t)])
                RefreshTrackHeader(t);
    // 3.
    if (lost) {
        // The key-up of Ctrl or of an arrow goes elsewhere: a key edit ends here.
        EndKeyEdit();
        m_keys.nudgeCount = 0;
        ClearHover(true);
        if (ColourTargetHook())
            ColourTargetHook()(nullptr);
        m_layout.followPlay = true;
    } else if (ColourTargetHook()) {
        ColourTargetHook()(m_selectionCollection);
    }
}
