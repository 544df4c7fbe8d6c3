// How the track view maps time and tracks to pixels: the metrics, the conversions, the layout
// with its scroll bars, vertical and horizontal scrolling, the grid, zoom, the trackpad
// gestures, the track heights and the effects panel's place.
//
// Times are 32-bit milliseconds, but pixels from times are computed in doubles or 64 bits and
// clamped to the int range: a 24-hour session at the largest zoom is about 3.5e9 pixels wide.
#include "TrackView/State/TrackView.h"

#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/graphics.h>
#include <wx/utils.h>
#include <wx/scrolbar.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// One zoom step. Two steps double or halve the scale, so repeated zooming stays on a fixed ladder
// of scales.
const double kRoot2 = std::sqrt(2.0);

// Converting a double outside the int range is undefined in C++, so pixel and time results pass
// through here first.
int ClampInt(double v)
{
    // The negated test also catches NaN, which fails every comparison. NaN becomes 0 and anything
    // too small becomes INT_MIN.
    if (!(v >= double(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (v > double(INT_MAX))
        return INT_MAX;
    return int(v);
}

// round(v): adds 0.5 and truncates toward zero.
int Round(double v) { return ClampInt(std::trunc(v + 0.5)); }
// round away(v): half away from zero, then truncated.
int RoundAway(double v) { return ClampInt(std::trunc(v + (v > 0 ? 0.5 : -0.5))); }
int Trunc(double v) { return ClampInt(std::trunc(v)); }

// Spacing of the minor and major grid lines in milliseconds.
struct GridPair { int minor, major; };
// Ordered from fine to coarse, because UpdateGrid walks by neighbouring index. In each pair the
// minor step divides the major one, so every major line falls on a minor line.
const GridPair kGrid[] = {
    { 1, 10 }, { 10, 50 }, { 20, 100 }, { 100, 500 }, { 200, 1000 }, { 1000, 5000 }, { 2000, 10000 },
    { 5000, 30000 }, { 10000, 60000 }, { 30000, 60000 }, { 60000, 300000 }, { 300000, 1800000 },
};
constexpr int kGridCount = int(sizeof(kGrid) / sizeof(kGrid[0]));

} // namespace

// Scales the design sizes by s and truncates: at 1.25 the label strip is int(18.75) = 18. Line
// width is held at 1 or more so that a scale below 1 still draws lines.
void TrackView::ComputeMetrics(double s)
{
    auto at = [s](double v) { return int(v * s); };
    Metrics& m = s_metrics;
    m.scale = s;
    m.labelStrip = at(15);
    m.markerStrip = at(14);
    m.headerWidth = at(134);
    m.minTrackHeight = at(28);
    m.margin = at(4);
    m.smallButton = at(18);
    m.header42 = at(42);
    m.header90 = at(90);
    m.header20 = at(20);
    m.header29 = at(29);
    m.header15 = at(15);
    m.header18 = at(18);
    m.panLeft = at(24);
    m.headerRow = at(22);
    m.headerBlock = at(62);
    m.buttonWidth = at(22);
    m.buttonHeight = at(20);
    m.wideButton = at(32);
    m.narrowButton = at(16);
    m.panRight = at(104);
    m.lineWidth = std::max(1, int(s));
    s_metricsReady = true;
}

// The y where the track area starts. SetScrollY places the first track here when the scroll
// position is 0.
int TrackView::GetRulerBottom() const
{
    return s_metrics.labelStrip + s_metrics.markerStrip + m_layout.videoHeight;
}

// The horizontal scroll position unclamped: the int copy saturates in very long sessions.
double TrackView::ScrollPixels() const
{
    // Rounded to a whole pixel before use, so scrolling shifts everything by the same amount and
    // never changes the distance between two drawn times.
    return std::trunc(double(m_time.scrollOrigin) * m_layout.zoom + 0.5);
}

// Takes an absolute time, while scrollOrigin is relative to timeOrigin. With a header of 134, zoom
// 0.1, timeOrigin 0 and scrollOrigin 1000, time 2500 gives 134 - 100 + 250 = 284.
int TrackView::TimeToX(int ms) const
{
    const double x = double(s_metrics.headerWidth) - ScrollPixels()
        + std::trunc((double(ms) - m_time.timeOrigin) * m_layout.zoom + 0.5);
    return ClampInt(x);
}

// Inverse of TimeToX, up to rounding: with the same numbers, x 284 gives (284 - 134 + 100) / 0.1 =
// 2500. An x inside the header yields a time before the left edge.
int TrackView::XToTime(int x) const
{
    const double t = std::trunc((double(x) - s_metrics.headerWidth + ScrollPixels()) / m_layout.zoom + 0.5) + m_time.timeOrigin;
    return ClampInt(t);
}

// For durations, so neither origin nor scroll position enters. Rounding is symmetric: a negative
// length gets the same pixel count as its positive twin.
int TrackView::LengthToPixels(int ms) const
{
    return RoundAway(double(ms) * m_layout.zoom);
}

int TrackView::GetTrackHeight(const Track* track) const
{
    // A session file may hold any height; outside the limits gain lines and hit areas would
    // turn negative, so the band uses the nearest limit while the stored value stays.
    const int own = int(track->GetHeight() * s_metrics.scale);
    // A track without a height of its own follows the shared default, which is already in scaled
    // pixels and is not multiplied again.
    if (own < 1)
        return m_layout.defaultTrackHeight;
    return std::clamp(own, s_metrics.minTrackHeight, 16 * s_metrics.minTrackHeight);
}

// Reads the positions cached by SetScrollY, so they are only as fresh as its last full pass. An
// index equal to the track count gives the bottom of the last track, which lets callers take
// GetTrackY(t + 1) - GetTrackY(t) as a height.
int TrackView::GetTrackY(int track) const
{
    if (track < 0 || m_layout.trackTops.empty())
        return 0;
    if (track >= int(m_layout.trackTops.size()))
        return m_layout.tracksBottom;
    return m_layout.trackTops[size_t(track)];
}

// Returns -1 above the tracks and the track count below the last one, so a result must be checked
// against both ends before it is used as an index.
int TrackView::YToTrack(int y) const
{
    if (y < GetRulerBottom() || m_layout.defaultTrackHeight < 1)
        return -1;
    const int count = int(m_layout.trackTops.size());
    for (int t = 0; t < count; ++t)
        if (GetTrackY(t + 1) > y)
            return t;
    return count;
}

// Before the bar has been given a size its height can be 0. The best size stands in, so the first
// layout already reserves room.
int TrackView::HorizontalBarHeight() const
{
    const int height = m_hBar->GetSize().y;
    return height > 0 ? height : m_hBar->GetBestSize().y;
}

int TrackView::VerticalBarWidth() const
{
    const int width = m_vBar->GetSize().x;
    return width > 0 ? width : m_vBar->GetBestSize().x;
}

// Depends on the bars' current visibility, so it has to run after a bar is shown or hidden, not
// before.
void TrackView::UpdateUsableSize()
{
    const wxSize client = GetClientSize();
    m_layout.usableWidth = client.x - (m_vBar->IsShown() ? VerticalBarWidth() : 0);
    m_layout.usableHeight = client.y - (m_hBar->IsShown() ? HorizontalBarHeight() : 0);
}

// Everything right of the track headers, over the full client height. The width is held at 0 when
// the window is narrower than the header.
wxRect TrackView::GetTimelineRect() const
{
    const wxSize client = GetClientSize();
    return wxRect(s_metrics.headerWidth, 0, std::max(0, client.x - s_metrics.headerWidth), client.y);
}

void TrackView::RefreshTimeline()
{
    const wxRect r = GetTimelineRect();
    RefreshRect(r.x, r.y, r.width, r.height);
}

// Recomputes what depends on the client size, zoom and scroll origin: usable size, smallest zoom,
// visible length and the horizontal bar. Code that changes zoom or scrollOrigin calls it before
// repainting.
bool TrackView::Layout()
{
    const wxSize client = GetClientSize();
    const int header = s_metrics.headerWidth;
    m_layout.usableWidth = client.x;
    m_layout.usableHeight = client.y;
    const int w = m_layout.usableWidth - header;
    // At the smallest zoom the session fills less than half the width. For 24 hours and w = 1000
    // that is 500 / 95100000, about 0.0000053. The added 60000 keeps the divisor above zero for an
    // empty session, and the outer limit applies to short ones.
    m_layout.minZoom = std::min(0.0005, 0.5 * std::max(w, 1) / (1.1 * m_time.sessionLength + 60000.0));
    m_time.visibleLength = RoundAway(w / m_layout.zoom);
    // The scrollable length runs a quarter of a screen past the end. It is summed in 64 bits
    // because both terms can be large ints.
    const int64_t extent = (m_time.originEnd != kNoOriginEnd ? int64_t(m_time.originEnd) - m_time.timeOrigin : m_time.sessionLength)
        + m_time.visibleLength / 4;
    const int t = HorizontalBarHeight();
    if (client.y < m_layout.totalHeight + t)
        m_layout.usableWidth -= t;
    // The range must reach at least the right edge of the current view. Otherwise a view scrolled
    // beyond the end would put the thumb outside the bar's range.
    const int64_t needed = std::max<int64_t>(extent, int64_t(m_time.visibleLength) + m_time.scrollOrigin);
    if (m_time.scrollOrigin > 0 || needed > m_time.visibleLength) {
        m_layout.usableHeight -= t;
        // The bar works in pixels, not milliseconds. Thumb, range and page are kept at 1 or more
        // for windows narrower than the header, and a page is 90 percent of the width so some
        // context remains.
        m_hBar->SetScrollbar(RoundAway(m_time.scrollOrigin * m_layout.zoom), std::max(w, 1),
            std::max(RoundAway(double(needed) * m_layout.zoom), 1), std::max(Trunc(0.9 * w), 1));
        m_hBar->SetSize(header, client.y - t, std::max(m_layout.usableWidth - header, 1), t);
        if (!m_hBar->IsShown())
            m_hBar->Show();
    } else if (m_hBar->IsShown()) {
        m_hBar->Hide();
    }
    m_scrollX = RoundAway(m_time.scrollOrigin * m_layout.zoom);
    return true;
}

// Moves the tracks to scroll position y and rebuilds the cached track tops. With update set it
// does so even when y is unchanged, as needed after heights or the track list change, and also
// refits the vertical bar. Returns the distance moved.
int TrackView::SetScrollY(int y, bool update)
{
    // At the top no track reaches above the window edge, so the loop below would find no first
    // track and leave the old index standing.
    if (y < 1)
        m_time.firstVisibleTrack = 0;
    const int old = m_scrollY;
    if (y == old && !update)
        return 0;
    m_scrollY = y;
    // The press point travels with the content, so a drag in progress still starts at the same
    // place on the tracks.
    m_gesture.pressPoint.y -= y - old;
    const int rulerBottom = GetRulerBottom();
    const int count = int(m_tracks->size());
    m_layout.trackTops.resize(size_t(count));
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        // The sum of heights is kept in 64 bits and only the final coordinate is clamped, so many
        // tall tracks cannot overflow.
        const int top = ClampInt(double(rulerBottom + total - y));
        m_layout.trackTops[size_t(i)] = top;
        const int height = GetTrackHeight((*m_tracks)[size_t(i)]);
        if (top <= 0 && 0 < top + height)
            m_time.firstVisibleTrack = i;
        if (top < m_layout.usableHeight)
            m_time.visibleTrackCount = i - m_time.firstVisibleTrack;
        total += height;
    }
    m_layout.totalHeight = ClampInt(double(total));
    // Used by GetTrackY for indexes past the last track.
    m_layout.tracksBottom = ClampInt(double(rulerBottom + total - y));

    LayoutMeters();
    // For the track already shown this only moves the panel to its new top. If that track no
    // longer exists, the index is past the end and the panel closes.
    if (m_panel.effectsTrack >= 0)
        ShowEffects(m_panel.effectsTrack);
    RefreshRect(0, rulerBottom, m_layout.lastClientSize.x, m_layout.lastClientSize.y - rulerBottom);

    if (update) {
        const wxSize client = GetClientSize();
        const int hBar = m_hBar->IsShown() ? HorizontalBarHeight() : 0;
        if (total <= m_layout.usableHeight - rulerBottom) {
            if (m_vBar->IsShown()) {
                m_vBar->Hide();
                UpdateUsableSize();
            }
        } else {
            // The range includes the extra room of an open effects panel, so its lower part can be
            // scrolled into view.
            m_vBar->SetScrollbar(std::max(y, 0), std::max(m_layout.usableHeight - (rulerBottom + hBar), 1),
                ClampInt(double(total) + m_layout.effectsExtra), std::max(m_layout.defaultTrackHeight, 1));
            m_vBar->Show();
            // Showing the bar narrows the usable width, so it is recomputed after Show.
            UpdateUsableSize();
            const int t = VerticalBarWidth();
            m_vBar->SetSize(client.x - t, rulerBottom + 1, t, std::max(client.y - rulerBottom - 1 - hBar, 1));
        }
    }
    return y - old;
}

// Pulls the view back when empty space appears below the content. With bottom 800, usable height
// 600 and position 250, 50 pixels are exposed and the view returns to 200. The result tells
// whether a correction was needed.
bool TrackView::ClampScrollY(bool smooth)
{
    if (m_scrollY < 0)
        return false;
    const int hBar = m_hBar->IsShown() ? HorizontalBarHeight() : 0;
    const int bottom = GetRulerBottom() + hBar + m_layout.totalHeight + m_layout.effectsExtra;
    if (m_layout.usableHeight + m_scrollY - bottom < 1)
        return false;
    const int position = std::max(0, bottom - m_layout.usableHeight);
    if (smooth)
        ScrollToY(position);
    else
        SetScrollY(position, true);
    return true;
}

// Starts or redirects an animated scroll and returns false when the view is already there. The
// movement itself happens in OnVerticalScrollTick.
bool TrackView::ScrollToY(int y)
{
    const int upper = m_layout.totalHeight + m_layout.effectsExtra - m_layout.usableHeight + GetRulerBottom();
    // The upper limit is negative when all tracks fit. Applying the lower limit last turns that
    // into 0.
    y = std::max(0, std::min(y, upper));
    m_layout.smoothSteps = 0;
    if (y == m_scrollY)
        return false;
    // A target of -1 means idle. While a scroll is running only the target changes, and the timer
    // shot already pending picks it up.
    const bool running = m_layout.smoothTarget >= 0;
    m_layout.smoothTarget = y;
    if (!running) {
        m_timer1.SetOwner(this, kVerticalScrollTimer);
        m_timer1.StartOnce(20);
    }
    return true;
}

// One timer step. Pending smoothSteps are applied at once, 20 pixels each, and take precedence
// over an animated target.
void TrackView::OnVerticalScrollTick()
{
    const int before = m_scrollY;
    const int upper = m_layout.totalHeight + m_layout.effectsExtra - m_layout.usableHeight + GetRulerBottom();
    bool dragging = false;
    if (m_layout.smoothSteps != 0) {
        SetScrollY(std::max(0, std::min(before + 20 * m_layout.smoothSteps, upper)), true);
        m_layout.smoothSteps = 0;
        dragging = true;
    } else if (m_layout.smoothTarget >= 0) {
        const int d = m_layout.smoothTarget - before;
        const int distance = std::abs(d);
        // Covers about a third of the remaining distance, so the scroll slows as it arrives: 100
        // pixels go as 34, 22, 14, 10 and so on. The minimum of 2 keeps it moving near the end,
        // and a last single pixel is taken exactly, so the target is never overshot.
        const int step = distance >= 2 ? std::max(2, int(0.34 * distance)) : distance;
        SetScrollY(before + (d < 0 ? -step : step), true);
        // Ends the animation on arrival, or when the position did not change, so the timer cannot
        // rearm forever.
        if (m_scrollY == m_layout.smoothTarget || m_scrollY == before)
            m_layout.smoothTarget = -1;
        else {
            m_timer1.SetOwner(this, kVerticalScrollTimer);
            m_timer1.StartOnce(20);
        }
    }
    if (m_scrollY != before) {
        // The tracks moved under a pointer that may be still. A made-up motion event lets the
        // mouse handling react to what now lies beneath it, with the left button reported as down
        // for step scrolling.
        wxMouseEvent motion(wxEVT_MOTION);
        motion.m_x = m_gesture.lastPointer.x;
        motion.m_y = m_gesture.lastPointer.y;
        motion.m_leftDown = dragging;
        motion.SetEventObject(this);
        ProcessWindowEvent(motion);
        m_gesture.lastPointer.y -= m_scrollY - before;
    }
}

// Scrolls no further than needed: a track cut off at the top goes just under the ruler, otherwise
// one cut off below goes to the bottom edge. With position 100, top 10 and ruler bottom 29 the
// target is 81.
void TrackView::EnsureTrackVisible(int track)
{
    if (track < 0 || track >= int(m_tracks->size()))
        return;
    const int top = GetTrackY(track);
    int bottom = GetTrackY(track + 1);
    // An open effects panel taller than its track counts as part of it, with a small margin.
    if (m_panel.effectsTrack == track && m_panel.effectsRect.height > bottom - top)
        bottom = int(top + m_panel.effectsRect.height + 10 * s_metrics.scale);
    const int rulerBottom = GetRulerBottom();
    int target = -1;
    if (top < rulerBottom)
        target = m_scrollY + (top - rulerBottom);
    else if (bottom > m_layout.usableHeight)
        target = m_scrollY + (bottom - m_layout.usableHeight);
    if (target >= 0)
        ScrollToY(target);
}

// Sets the default height, in scaled pixels, for tracks without their own. Force makes the layout
// run even if the value is unchanged and keeps the value out of the session.
bool TrackView::SetTrackHeight(int height, bool force)
{
    const int minimum = s_metrics.minTrackHeight;
    height = std::clamp(height, minimum, 16 * minimum);
    if (height == m_layout.defaultTrackHeight && !force)
        return false;
    // Only a height chosen by hand is stored. Automatic heights depend on the window, and forced
    // calls come from code applying a height rather than choosing one.
    if (!force && !::AutoTrackHeight()) {
        N::Property value { int(height) };
        Session::GetCurrent()->SetValue(UString("TrackHeight"), &value);
    }
    // While a track is being resized its top should stay put. Its old position is read before the
    // default changes.
    const bool anchored = m_gesture.resizeTrack >= 0 && m_gesture.resizeTrack < int(m_tracks->size());
    const int oldTop = anchored ? GetTrackY(m_gesture.resizeTrack) : 0;
    m_layout.defaultTrackHeight = height;
    const int position = std::max(0, m_scrollY);
    SetScrollY(position, true);
    // Growth of the tracks above is scrolled away: if two tracks above grow from 50 to 60, the top
    // moves down 20 and the position rises by 20. The pass before this one must run first, because
    // it rebuilds the tops being compared.
    if (anchored && GetTrackY(m_gesture.resizeTrack) != oldTop)
        SetScrollY(std::max(0, m_scrollY + GetTrackY(m_gesture.resizeTrack) - oldTop), true);
    if (m_panel.effectsTrack >= 0)
        ShowEffects(m_panel.effectsTrack);
    PaneView::Refresh(false, nullptr);
    return true;
}

// Shares the free height among the tracks when the global setting is on, otherwise keeps the
// current default. With apply unset only the default is stored, and the cached tops stay as they
// are until the next SetScrollY.
int TrackView::AutoTrackHeight(bool apply, bool force)
{
    const Metrics& m = s_metrics;
    int result = m_layout.defaultTrackHeight;
    const int count = int(m_tracks->size());
    if (::AutoTrackHeight() && count > 0) {
        const int hBar = m_hBar->IsShown() ? HorizontalBarHeight() : 0;
        const int available = GetClientSize().y - (GetRulerBottom() + hBar);
        // At scale 1 with 671 free pixels, 8 tracks get 83 - 1 = 82 each. Twenty tracks would get
        // 32, below the minimum of 28 + 18 + 8 = 54, so they take 54 and the view scrolls.
        const int h = available / count - 1;
        const int minimum = m.minTrackHeight + m.smallButton + 2 * m.margin;
        result = h >= minimum ? std::min(h, 16 * m.minTrackHeight) : minimum;
    }
    if (apply)
        SetTrackHeight(result, force);
    else
        m_layout.defaultTrackHeight = result;
    return result;
}

// Both paths force the change, so positions are rebuilt even when the height is the same and a
// value just read is not written back. A stored 0 counts as unset.
void TrackView::ApplyTrackHeight(bool readSession)
{
    int stored = 0;
    if (readSession)
        stored = N::Property::ToInt(Session::GetCurrent()->GetValue(UString("TrackHeight")));
    if (::AutoTrackHeight())
        AutoTrackHeight(true, true);
    else
        SetTrackHeight(stored != 0 ? stored : m_layout.defaultTrackHeight, true);
    PaneView::Refresh(false, nullptr);
}

void TrackView::SetScrollOrigin(int ms)
{
    ms = std::max(0, ms);
    if (ms == m_time.scrollOrigin)
        return;
    m_time.scrollOrigin = ms;
    Layout();
    RefreshTimeline();
}

// Brings an absolute time into view and returns false, changing nothing, if it already lies within
// the first 96 percent of the visible range.
bool TrackView::ScrollToTime(int ms, bool keepRight, bool centre)
{
    const int64_t rel = int64_t(ms) - m_time.timeOrigin;
    const double right = m_time.scrollOrigin + 0.96 * m_time.visibleLength;
    if (rel >= m_time.scrollOrigin && double(rel) <= right)
        return false;
    int64_t r;
    // Puts the time near the right edge, then moves on by one major step.
    const auto keepRightOrigin = [&] { return int64_t(std::trunc(rel - 0.92 * m_time.visibleLength)) + m_layout.majorStep; };
    if (centre)
        r = rel - m_time.visibleLength / 2;
    else if (keepRight)
        r = keepRightOrigin();
    else if (double(rel) > right)
        r = m_commandCenter && m_commandCenter->GetState() == CommandCenter::kScrub ? keepRightOrigin()
                                                                                     : rel - m_layout.majorStep;
    else
        r = rel - m_layout.majorStep;
    // Snaps down to a minor grid line. For time 12000 with steps of 1000 and 5000 the plain case
    // gives 7000, already on a line. A negative origin is raised to 0 below.
    r -= r % m_layout.minorStep;
    m_time.scrollOrigin = int(std::clamp<int64_t>(r, 0, INT_MAX));
    if (!UpdateSessionLength())
        Layout();
    PaneView::Refresh(false, nullptr);
    return true;
}

// Picks grid steps so that minor lines are neither crowded nor sparse. A pair still between 10 and
// 50 pixels is kept, so small zoom changes don't alter the grid.
void TrackView::UpdateGrid()
{
    const int p = RoundAway(m_layout.minorStep * m_layout.zoom);
    if (p >= 10 && p <= 50)
        return;
    int i = 0;
    while (i < kGridCount && (kGrid[i].minor != m_layout.minorStep || kGrid[i].major != m_layout.majorStep))
        ++i;
    // Steps that match no table row restart the search from the 5000 and 30000 pair.
    if (i == kGridCount)
        i = 7;
    // At zoom 0.1 a minor step of 1000 is 100 pixels wide, so the walk goes down to 200, which is
    // 20 pixels. Both walks stop at the ends of the table.
    if (p < 10)
        while (i < kGridCount - 1 && RoundAway(kGrid[i].minor * m_layout.zoom) < 10)
            ++i;
    else
        while (i > 0 && RoundAway(kGrid[i].minor * m_layout.zoom) > 50)
            --i;
    m_layout.minorStep = kGrid[i].minor;
    m_layout.majorStep = kGrid[i].major;
}

void TrackView::TellViewResolution()
{
    if (!m_commandCenter)
        return;
    // Zoomed in past one pixel per millisecond the quotient can round to 0, so 1 is the least
    // reported.
    const int msPerPixel = std::max(1, Round(1.0 / m_layout.zoom));
    m_commandCenter->SetViewResolution(msPerPixel, m_layout.videoFrameDuration);
}

// Three modes: a single step in or out, fitting the session, or fitting the selection, where a
// repeated call returns to the previous view. Fit wins over selection if both are set. A negative
// x means no pointer position is given.
void TrackView::Zoom(bool in, bool fit, bool selection, int x)
{
    const int header = s_metrics.headerWidth;
    const int w = m_layout.usableWidth - header;
    int anchor = 0;
    int offset = 0;
    bool pointer = false;
    if (x >= 0) {
        // The time under the pointer, relative to timeOrigin like scrollOrigin. Beyond the session
        // end the play position is used as the anchor instead.
        anchor = Round((ScrollPixels() + x - header) / m_layout.zoom);
        offset = x - header;
        pointer = anchor <= m_time.sessionLength;
    }
    if (!pointer) {
        anchor = ClampInt(double(m_time.playPosition) - m_time.timeOrigin);
        offset = RoundAway((double(anchor) - m_time.scrollOrigin) * m_layout.zoom);
    }

    const bool plain = !fit && !selection;
    bool changed = false;
    bool back = false;
    if (plain) {
        if (in && m_layout.zoom < m_layout.maxZoom) {
            m_layout.zoom *= kRoot2;
            changed = true;
        } else if (!in && m_layout.zoom > m_layout.minZoom) {
            m_layout.zoom /= kRoot2;
            changed = true;
        }
    } else if (fit) {
        if (m_time.sessionLength == 0)
            return;
        const double length = m_time.sessionLength;
        // Moves in whole zoom steps until the session fits. For 60000 ms at zoom 0.1 and w = 1000,
        // six steps take 6000 pixels down to 750. If it already fits, zoom grows only while the
        // next step would still fit.
        if (RoundAway(length * m_layout.zoom) > w) {
            while (RoundAway(length * m_layout.zoom) > w && m_layout.zoom > m_layout.minZoom)
                m_layout.zoom /= kRoot2;
        } else {
            while (m_layout.zoom < m_layout.maxZoom && RoundAway(length * m_layout.zoom * kRoot2) < w)
                m_layout.zoom *= kRoot2;
        }
        m_time.scrollOrigin = 0;
        changed = true;
    } else {
        // A marked time range takes precedence over selected regions. With neither, both stay at
        // -1 and the call falls through to restoring the saved view.
        int64_t start = -1, end = -1;
        if (HasTimeSelection()) {
            start = int64_t(m_time.markIn) - m_time.timeOrigin;
            end = int64_t(m_time.markOut) - m_time.timeOrigin;
        } else if (!m_selection.empty()) {
            for (const Region* region : m_selection) {
                if (start < 0 || region->GetStart() < start)
                    start = region->GetStart();
                end = std::max<int64_t>(end, region->GetEnd());
            }
            start -= m_time.timeOrigin;
            end -= m_time.timeOrigin;
        }
        const double span = double(end - start);
        if (start < 0 && end < 0)
            back = true;
        else if (span <= 0)
            back = true;
        else {
            const double target = 0.95 * w;
            const int p = RoundAway(span * m_layout.zoom);
            double zoom = m_layout.zoom;
            // Zoom changes only when the selection is well off the target. With w = 1000 the
            // target is 950: a 500 pixel selection grows to 707 and stops there, since another
            // step would exceed 950. The next call finds 707 acceptable, leaves zoom alone and so
            // goes back.
            if (0.707 * target > p) {
                zoom *= kRoot2;
                while (zoom < m_layout.maxZoom && span * zoom * kRoot2 < target)
                    zoom *= kRoot2;
            } else if (p > 1.41 * target) {
                while (RoundAway(span * zoom) > target && zoom > m_layout.minZoom)
                    zoom /= kRoot2;
            }
            // Splits the unused width evenly on both sides of the selection. An origin less than
            // 100 pixels from the start becomes 0.
            const auto centred = [&](double z) {
                const int64_t origin = start - (int64_t(RoundAway(w / z)) - int64_t(span)) / 2;
                return origin < Round(100.0 / z) ? 0 : int(std::min<int64_t>(origin, INT_MAX));
            };
            if (zoom != m_layout.zoom) {
                // The view is remembered before it is overwritten. A savedZoom of 0 means there is
                // nothing to return to.
                m_layout.savedZoom = m_layout.zoom;
                m_layout.savedScrollOrigin = m_time.scrollOrigin;
                m_layout.zoom = zoom;
                m_time.scrollOrigin = centred(zoom);
                changed = true;
            } else if (m_layout.savedZoom == 0.0) {
                // The zoom already suits and nothing is saved, so the view is only recentred. Grid
                // and resolution depend on zoom alone and need no update.
                m_time.scrollOrigin = centred(m_layout.zoom);
                Layout();
                RefreshTimeline();
                return;
            } else {
                back = true;
            }
        }
    }
    if (back) {
        if (m_layout.savedZoom == 0.0)
            return;
        m_layout.zoom = m_layout.savedZoom;
        m_time.scrollOrigin = std::max(0, m_layout.savedScrollOrigin);
        // Clearing the saved view makes the restore work once, so the next selection zoom starts
        // afresh.
        m_layout.savedZoom = 0.0;
        m_layout.savedScrollOrigin = -1;
        changed = true;
    }
    if (!changed)
        return;

    UpdateGrid();
    TellViewResolution();
    if (plain) {
        // Keeps the anchor at its pixel offset. For anchor 5000 at offset 400, going from zoom 0.1
        // to 0.1414 moves the origin from 1000 to 2172. Origins below 100 ms become 0.
        const int64_t origin = int64_t(anchor) - RoundAway(offset / m_layout.zoom);
        m_time.scrollOrigin = origin < 100 ? 0 : int(std::min<int64_t>(origin, INT_MAX));
    }
    Layout();
    RefreshTimeline();
}

// The static local makes this one running factor for all track views, kept between calls.
double& TrackView::PinchFactor()
{
    static double factor = 1.0;
    return factor;
}

bool TrackView::OnGestureBegin(const wxPoint& position)
{
    m_gesture.gesturePoint = position;
    return true;
}

bool TrackView::OnGestureEnd()
{
    return false;
}

// Dragging right shows earlier times: 50 pixels at zoom 0.1 lower the origin by 500 ms.
bool TrackView::OnPanGesture(const wxPoint& position)
{
    const int dt = RoundAway((position.x - m_gesture.gesturePoint.x) / m_layout.zoom);
    const int origin = int(std::max<int64_t>(0, int64_t(m_time.scrollOrigin) - dt));
    // Updated even when the origin is held at 0, so a reversed drag takes effect at once.
    m_gesture.gesturePoint = position;
    if (origin != m_time.scrollOrigin) {
        m_time.scrollOrigin = origin;
        Layout();
        RefreshTimeline();
    }
    return true;
}

// Collects small factors until they amount to a whole zoom step. Three of 1.15 reach 1.52, which
// zooms in once and leaves 1.11 towards the next step.
bool TrackView::OnZoomGesture(const wxPoint& position, double factor)
{
    double& pinch = PinchFactor();
    pinch *= factor;
    if (pinch > 1.41) {
        Zoom(true, false, false, position.x);
        pinch -= 0.41;
    }
    if (pinch < 0.71) {
        Zoom(false, false, false, position.x);
        pinch += 0.29;
    }
    return true;
}

void TrackView::OnGestureZoomEvent(wxZoomGestureEvent& event)
{
    // The toolkit reports the factor since the gesture began; the view takes each step's ratio.
    if (event.IsGestureStart()) {
        OnGestureBegin(event.GetPosition());
        m_lastZoomFactor = 1.0;
    }
    const double factor = event.GetZoomFactor();
    if (factor > 0 && m_lastZoomFactor > 0) {
        // Reported factors of 1.2 and then 1.5 are passed on as 1.2 and 1.25, whose product is
        // again 1.5. Factors of zero or less are skipped, as they could not serve as a divisor
        // later.
        OnZoomGesture(event.GetPosition(), factor / m_lastZoomFactor);
        m_lastZoomFactor = factor;
    }
    if (event.IsGestureEnd())
        OnGestureEnd();
}

void TrackView::OnGesturePanEvent(wxPanGestureEvent& event)
{
    // The toolkit reports a pointer dragged with a button held as a pan too: that drag is the
    // view's own (a region moved, a time selected), and must not scroll the view under it.
    if (HasCapture() || wxGetMouseState().ButtonIsDown(wxMOUSE_BTN_ANY))
        return;
    if (event.IsGestureStart())
        OnGestureBegin(event.GetPosition());
    // The delta covers only the movement since the previous event, so it is added to the last
    // point, which OnPanGesture then replaces.
    OnPanGesture(m_gesture.gesturePoint + wxPoint(event.GetDelta().x, event.GetDelta().y));
    if (event.IsGestureEnd())
        OnGestureEnd();
}

// Uses the view's own cached key and also publishes its factor in gainScale. The overload taking a
// key leaves gainScale alone.
int TrackView::GainToY(int height, double gain)
{
    const Metrics& m = s_metrics;
    if (height <= 0 || m.minTrackHeight <= 0)
        return 0;
    const int y = GainToY(m_layout.gainToYKey, height, gain);
    m_layout.gainScale[0] = m_layout.gainToYKey.k;
    return y;
}

int TrackView::GainToY(GainScaleKey& key, int height, double gain)
{
    const Metrics& m = s_metrics;
    if (height <= 0 || m.minTrackHeight <= 0)
        return 0;
    // The power is recomputed only when height, minimum height or scale differs from the cached
    // key, so repeated calls for one track stay cheap.
    if (key.height != height || key.minTrackHeight != m.minTrackHeight || key.scale != m.scale)
        key = { height, m.minTrackHeight, m.scale, 1.0 / std::pow(double(height) / m.minTrackHeight, 0.8) / m.scale };
    const double k = key.k;
    const int y0 = Trunc(height - (6.0 / k + 0.05));
    // Gains above 6 count as 6, and low gains stop at a fixed limit. At height 28 and scale 1, k
    // is 1 and y0 is 21: gain 6 gives 26, 0 gives 20, -12 gives 8, and -60 stops at 5.
    return y0 - 1 - std::min(Trunc(std::min(6.0, gain) / -k), Trunc(y0 - 6.0 * m.scale));
}

double TrackView::XToPan(int x) const
{
    const Metrics& m = s_metrics;
    const int half = (m.panRight - m.panLeft) / 2;
    const int q = m.header15 / 2;
    if (half == 0)
        return 0.0;
    // The value falls as x grows. At scale 1 it is (69 - x) / 40, so 69 gives 0, 29 gives 1 and
    // 109 gives -1, and positions further out are held at those ends.
    return std::clamp(double(half + m.panLeft + q - x - 2) / half, -1.0, 1.0);
}

void TrackView::ShowEffects(int track)
{
    const Metrics& m = s_metrics;
    const int count = int(m_tracks->size());
    // The same track again only moves the panel. Returning here also keeps the listeners from
    // being added twice.
    if (track >= 0 && track == m_panel.effectsTrack && track < count) {
        m_panel.effectsRect.x = m.headerWidth;
        m_panel.effectsRect.y = GetTrackY(track) - 1;
        RefreshRect(m_panel.effectsRect.x, m_panel.effectsRect.y, m_panel.effectsRect.width, m_panel.effectsRect.height);
        return;
    }
    // Listeners come off the previous track's plugins while its index is still known. If that
    // track is gone there is nothing to detach from.
    if (m_panel.effectsTrack >= 0 && m_panel.effectsTrack < count) {
        RefreshRect(m_panel.effectsRect.x, m_panel.effectsRect.y, m_panel.effectsRect.width, m_panel.effectsRect.height);
        if (PluginCollection* chain = (*m_tracks)[size_t(m_panel.effectsTrack)]->GetEffects())
            for (size_t i = 0; i < chain->GetCount(); ++i)
                if (auto* plugin = dynamic_cast<N::Element*>(chain->Item(i)))
                    plugin->RemoveListener(UString("Bypass"), this);
    }
    // A negative index or one past the last track closes the panel.
    m_panel.effectsTrack = track < count ? track : -1;
    m_layout.effectsExtra = 0;
    if (m_panel.effectsTrack < 0) {
        m_panel.effectsRect = wxRect();
        return;
    }
    const int top = GetTrackY(track);
    const int trackHeight = GetTrackY(track + 1) - top;
    m_panel.effectsRect = wxRect(m.headerWidth, top - 1, int(125 * m.scale), int((kEffectSlots * 20 + 40) * m.scale));
    RefreshRect(m_panel.effectsRect.x, m_panel.effectsRect.y, m_panel.effectsRect.width, m_panel.effectsRect.height);
    // A panel that is taller than its track and reaches below the last track needs additional
    // scroll range, or its end could not be reached.
    if (m_layout.totalHeight < m_scrollY + top + m_panel.effectsRect.height && m_panel.effectsRect.height > trackHeight)
        m_layout.effectsExtra = int(10 * m.scale + m_panel.effectsRect.height - trackHeight);
    // Must follow the panel rectangle and extra range above, since both enter into how far it
    // scrolls.
    EnsureTrackVisible(track);
    if (PluginCollection* chain = (*m_tracks)[size_t(track)]->GetEffects())
        for (size_t i = 0; i < chain->GetCount(); ++i)
            if (auto* plugin = dynamic_cast<N::Element*>(chain->Item(i)))
                plugin->AddListener(UString("Bypass"), this);
}

void TrackView::DrawPlayCursor(wxGraphicsContext* gc, const wxRect& band, const wxRect& clip)
{
    // Compared in 64 bits relative to timeOrigin, so a cursor outside the visible range is dropped
    // before any pixel work.
    const int64_t rel = int64_t(m_time.playPosition) - m_time.timeOrigin;
    if (rel < m_time.scrollOrigin || rel > int64_t(m_time.scrollOrigin) + m_time.visibleLength)
        return;
    const int x = ClampInt(std::trunc(double(rel) * m_layout.zoom + 0.5) + s_metrics.headerWidth - ScrollPixels());
    const int top = std::max(band.y, 0);
    // The line stays inside both the band and the area being repainted. If they don't overlap,
    // bottom ends up above top and nothing is drawn.
    const int bottom = std::min(band.y + band.height - 2, clip.y + clip.height - 1);
    if (bottom < top)
        return;
    gc->SetPen(wxPen(IsDarkTheme() ? wxColour(255, 255, 255) : wxColour(0, 0, 0), s_metrics.lineWidth));
    // The context of a wxGCDC offsets odd-width lines onto the pixel centres itself.
    gc->StrokeLine(x, top, x, bottom);
}
