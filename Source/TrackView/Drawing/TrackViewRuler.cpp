// The time at the top of the track view: the ruler's ticks, labels and marker strip, the grid
// lines under the ticks and the video strip's thumbnails. Ticks, grid lines and cells are
// stepped from the scroll origin, so their cost follows the visible width, not the session's
// length; tick times are 64-bit so that the walk near the largest session time never wraps.
#include "TrackView/State/TrackView.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "Engine/Core/VideoPlayer.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Elements/Collection.h"
#include "TrackView/Drawing/TrackViewBlend.h"
#include "TrackView/Drawing/TrackViewColours.h"
#include "TrackView/Drawing/TrackViewIcons.h"
#include "TrackView/Drawing/TrackViewText.h"
#include "UI/Controls/Widgets/SimpleButton.h"
#include "UI/Visuals/Graphics/Color.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace Colours = TrackViewColours;

namespace {

int64_t Round64(double v) { return int64_t(std::trunc(v + 0.5)); }
int64_t RoundAway64(double v) { return int64_t(std::trunc(v + (v > 0 ? 0.5 : -0.5))); }

int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The player whose thumbnail target is this program's callback; null until the strip first
// meets a player, and again after the view let it go.
VideoPlayer* g_thumbnailPlayer = nullptr;

const wxColour& RulerText()
{
    static const wxColour colour(116, 116, 116);
    return colour;
}

bool IsCuePoint(const Marker* marker) { return marker->GetType() == GetCuePointType(); }

// The widths of the tick labels: a ruler shows the same few dozen labels paint after paint.
TrackViewText::Widths g_labelWidths;
// The widths of the marker names, in the marker strip's font, and the names cut to the room
// between two markers.
TrackViewText::Widths g_nameWidths;
TrackViewText::Ellipsized g_cutNames;

} // namespace

wxString TrackView::RulerLabel(int64_t t, int minorStep)
{
    const int minutes = int((t / 60000) % 60);
    const int seconds = int((t / 1000) % 60);
    const int ms = int(t % 1000);
    char text[48];
    int n = 0;
    if (t >= 3600000)
        n = std::snprintf(text, sizeof text, "%d:", int(t / 3600000));
    if (minorStep < 51)
        std::snprintf(text + n, sizeof text - size_t(n), "%02d:%02d.%03d", minutes, seconds, ms);
    else if (minorStep < 501)
        std::snprintf(text + n, sizeof text - size_t(n), "%02d:%02d.%01d", minutes, seconds, ms / 100);
    else
        std::snprintf(text + n, sizeof text - size_t(n), "%02d:%02d", minutes, seconds);
    return wxString::FromAscii(text);
}

void TrackView::RebuildRulerItems()
{
    auto* items = new N::Collection();
    if (m_markers)
        for (Marker* marker : m_markers->GetList())
            items->Add(marker);
    if (m_time.cuePointsDirty) {
        for (Track* track : *m_tracks)
            for (Region* region : *track)
                if (CuePoints* cues = region->GetCuePoints())
                    for (Marker* cue : cues->GetList())
                        items->Add(cue);
        m_time.cuePointsDirty = false;
    }
    items->Sort([](const N::Property* a, const N::Property* b) {
        return static_cast<const Marker*>(a)->GetTime() < static_cast<const Marker*>(b)->GetTime();
    });
    // The old list may hold the last reference to a removed marker: the view forgets it as its
    // hovered, pressed or selected marker while it still exists.
    if (m_gesture.pressedMarker && !items->Contains(m_gesture.pressedMarker)) {
        if (m_gesture.hoverZone == 1)
            ClearHover(true);
        m_gesture.pressedMarker = nullptr;
    }
    if (m_time.selectedMarker && !items->Contains(m_time.selectedMarker))
        m_time.selectedMarker = nullptr;
    m_rulerItems->Release();
    m_rulerItems = items;
}

void TrackView::UpdateRulerItems()
{
    if (m_rulerItems->GetCount() < (m_markers ? m_markers->GetCount() : 0) || m_time.cuePointsDirty)
        RebuildRulerItems();
}

const wxGraphicsBitmap& TrackView::MarkerIconImage(int frame, const wxBitmap& bitmap)
{
    // A marker's picture is converted to the graphics context's form once, not at each of its
    // draws; a frame the button loaded again (a theme change) is converted again.
    if (size_t(frame) >= m_markerIconImages.size())
        m_markerIconImages.resize(size_t(frame) + 1);
    TrackViewMarkerIconImage& cached = m_markerIconImages[size_t(frame)];
    if (!cached.source.IsSameAs(bitmap) || cached.image.IsNull()) {
        cached.source = bitmap;
        cached.image = wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmap(bitmap);
    }
    return cached.image;
}

void TrackView::DrawRuler(wxGCDC& dc, const wxPoint&, const wxSize& size, const wxRect& update)
{
    const Metrics& m = s_metrics;
    const int header = m.headerWidth;
    const int label = m.labelStrip;
    const int iconWidth = m.labelStrip;
    if (update.y > label + m.markerStrip + m_layout.videoHeight)
        return;
    wxGraphicsContext* gc = dc.GetGraphicsContext();

    const int xs = std::max(update.x, header);
    const int w = update.width - (xs - update.x);
    const int right = xs + w;
    gc->SetPen(wxNullGraphicsPen);
    gc->SetBrush(Colours::Brush(Colours::RulerLabelBack));
    gc->DrawRectangle(xs, 0, w + 1, label + 1);
    gc->SetBrush(Colours::Brush(Colours::RulerMarkerBack));
    gc->DrawRectangle(xs, label, w + 1, m.markerStrip + 1);

    dc.SetFont(m_fonts[0]);
    dc.SetTextForeground(RulerText());

    if (update.y < label && size.x > 0 && m_layout.minorStep > 0) {
        static const wxBrush tickBrush(wxColour(128, 128, 128));
        const int64_t minor = m_layout.minorStep;
        const int64_t major = std::max(1, m_layout.majorStep);
        const double scroll = ScrollPixels();
        auto tickX = [&](int64_t i) { return int64_t(header - scroll) + Round64(double(i * minor) * m_layout.zoom); };
        int64_t i = m_time.scrollOrigin / minor;
        int64_t lastEnd = header - 1;
        bool aligned = false;
        if (i >= 0) {
            for (;; ++i) {
                const int64_t t = i * minor;
                if (t < m_time.scrollOrigin)
                    continue;
                const int64_t x = tickX(i);
                if (x > right + 30)
                    break;
                if (x > lastEnd) {
                    if (!aligned && t % major == 0)
                        aligned = true;
                    if (xs <= x && x <= right) {
                        gc->SetBrush(tickBrush);
                        gc->DrawRectangle(double(x), 0, 1, label - 2);
                    }
                    const wxString text = RulerLabel(t, m_layout.minorStep);
                    const int tw = g_labelWidths.Get(dc, text);
                    if (aligned || ((i + 1) * minor) % major != 0 || x + tw + 15 <= tickX(i + 1)) {
                        TrackViewText::DrawLine(dc, text, ClampToInt(x + 3), 0);
                        lastEnd = x + tw + 15;
                    }
                }
                if (x >= size.x)
                    break;
            }
        }
    }

    UpdateRulerItems();

    SimpleButton* icons = m_markerIcons;
    // A picture at its own size is written straight into the pixels: a wide zoom shows hundreds.
    IconWriter writer;
    const bool direct = writer.Open(static_cast<cairo_t*>(gc->GetNativeContext()));
    auto drawIcon = [&](int frame, int x) {
        if (icons && frame < icons->GetFrameCount()) {
            const wxBitmap& bitmap = icons->GetFrameBitmap(frame);
            if (!bitmap.IsOk())
                return;
            const wxGraphicsBitmap& image = MarkerIconImage(frame, bitmap);
            const int width = int(bitmap.GetLogicalWidth()), height = int(bitmap.GetLogicalHeight());
            auto* picture = static_cast<cairo_surface_t*>(image.GetNativeBitmap());
            if (!direct || !picture || cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE
                || cairo_image_surface_get_width(picture) != width || cairo_image_surface_get_height(picture) != height
                || !writer.Draw(picture, x, label))
                gc->DrawBitmap(image, x, label, width, height);
        }
    };
    const Marker* in = m_markers ? m_markers->FindById(1) : nullptr;
    const Marker* out = m_markers ? m_markers->FindById(2) : nullptr;
    // The range's own markers show only as the transport's flags; a stale copy of either (the
    // list shrank since the items were built) is passed over by its id.
    auto listed = [&](const Marker* item) {
        return item != in && item != out && (IsCuePoint(item) || (item->GetId() != 1 && item->GetId() != 2));
    };
    auto iconX = [&](const Marker* item) { return TimeToX(item->GetTime()) - iconWidth / 2 - 1; };
    const size_t count = m_rulerItems->GetCount();
    size_t next = 0;
    for (size_t k = 0; k < count; k = next) {
        const auto* item = static_cast<const Marker*>(m_rulerItems->Item(k));
        next = k + 1;
        if (!listed(item))
            continue;
        const int x = iconX(item);
        if (x < right && xs < x + iconWidth) {
            int frame = 2;
            if (IsCuePoint(item))
                frame = 3;
            else if (item->IsChapter())
                frame = 4;
            else if (item->GetFlags() & Marker::kRAD)
                frame = 5;
            drawIcon(frame, x);
        }
        while (next < count && !listed(static_cast<const Marker*>(m_rulerItems->Item(next))))
            ++next;
        const int start = x + iconWidth;
        int end = start + 180;
        if (next < count)
            end = std::min(end, iconX(static_cast<const Marker*>(m_rulerItems->Item(next))));
        // A label with no room (the next marker's icon covers it) is not measured: a dense
        // ruler holds thousands of them.
        if (start < right && end > xs && end > start) {
            const wxString name = item->GetName().ToWxString();
            if (!name.empty()) {
                // A name is measured once, and cut to a room once, not at each paint.
                const wxString& shown
                    = g_nameWidths.Get(dc, name) <= end - start ? name : g_cutNames.Get(dc, name, end - start);
                if (shown != "...")
                    TrackViewText::DrawLine(dc, shown, start, label);
            }
        }
    }

    const int marks[2] = { m_time.markIn, m_time.markOut };
    for (int k = 0; k < 2; ++k) {
        if (marks[k] == -1)
            continue;
        const int x = TimeToX(marks[k]) - iconWidth / 2 - 1;
        if (x < right && xs < x + iconWidth)
            drawIcon(k, x);
    }
}

void TrackView::DrawGrid(wxGCDC& dc, int xFrom, int yFrom, int xTo, int yTo, const wxRect& update)
{
    const int top = std::max(yFrom, update.y);
    const int bottom = std::min(update.y + update.height - 1, yTo);
    const int h = bottom - top;
    if (h <= 0 || m_layout.minorStep <= 0)
        return;
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const bool dark = IsDarkTheme();
    const uint32_t argb = Color::HsvToArgb(0.0, 0.0, dark ? 0.57 : 0.34, 1.0);
    const wxColour colour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    const BlendMode mode = dark ? BlendMode::Overlay : BlendMode::SoftLight;
    if (xFrom >= xTo)
        return;
    const Metrics& m = s_metrics;
    const int64_t minor = m_layout.minorStep;
    const int64_t major = std::max(1, m_layout.majorStep);
    const int64_t base = int64_t(m.headerWidth - ScrollPixels());
    const int updateRight = update.x + update.width - 1;
    int64_t i = m_time.scrollOrigin / minor;
    int64_t x;
    // The lines' columns in drawing order, blended together.
    std::vector<int>& columns = m_layout.gridColumns;
    columns.clear();
    do {
        ++i;
        const int64_t t = i * minor;
        x = base + Round64(double(t) * m_layout.zoom);
        if (x < update.x)
            continue;
        if (x > updateRight - 1)
            break;
        if (t % major == 0 && x > update.x + 1)
            columns.push_back(int(x - 1));
        if (m_layout.gridFine)
            columns.push_back(int(x));
    } while (x < xTo);
    FillBlendedColumns(gc, columns, top, h, colour, mode);
}

void TrackView::ForgetVideoPlayer()
{
    if (VideoPlayer* player = VideoPlayer::Get(false)) {
        player->TrimThumbnails(0, 0);
        player->SetThumbnailTarget(nullptr);
    }
    g_thumbnailPlayer = nullptr;
}

void TrackView::DrawVideoStrip(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update)
{
    const Metrics& m = s_metrics;
    const int header = m.headerWidth;
    const int rulerHeight = m.labelStrip + m.markerStrip;
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    VideoPlayer* player = VideoPlayer::Get(false);
    if (player && player != g_thumbnailPlayer) {
        player->SetThumbnailTarget(&TrackView::OnThumbnailReady);
        g_thumbnailPlayer = player;
        m_layout.thumbnailWidth = 99;
    }

    const int x1 = std::max(update.x, origin.x);
    const int x2 = std::min(update.x + update.width - 1, origin.x + size.x - 1);
    gc->SetPen(wxNullGraphicsPen);
    if (x2 > x1) {
        gc->SetBrush(Colours::Brush(Colours::TrackAreaBack));
        gc->DrawRectangle(x1, origin.y, x2 - x1, size.y);
    }
    if (origin.y + size.y - 1 >= update.y) {
        gc->SetBrush(Colours::Brush(Colours::SeparatorLine));
        gc->DrawRectangle(update.x, origin.y + size.y, update.width, 1);
        gc->DrawRectangle(update.x, rulerHeight, update.width, 1);
    }
    if (m_layout.thumbnailWidth <= 0 || !player || m_layout.zoom <= 0)
        return;

    const double scroll = ScrollPixels();
    int64_t end;
    if (update.width > m_layout.usableWidth / 2) {
        const int64_t n = int64_t(std::trunc(m_layout.usableWidth * 1.9));
        const int64_t t0 = int64_t(std::trunc((2 * scroll - header) / m_layout.zoom + 0.5)) + m_time.timeOrigin;
        player->TrimThumbnails(ClampToInt(t0 - RoundAway64(m_layout.thumbnailWidth / m_layout.zoom)),
            ClampToInt(t0 + RoundAway64(double(n) / m_layout.zoom)));
        end = n;
    } else {
        end = update.x + update.width - 1;
    }

    const int64_t cell = std::max<int64_t>(RoundAway64(std::trunc(m_layout.videoFrameDuration) * m_layout.zoom), m_layout.thumbnailWidth);
    if (cell <= 0)
        return;
    int64_t x = header - int64_t(std::fmod(scroll, double(cell)));
    if (x >= end)
        return;
    int last = -1;
    const int updateRight = update.x + update.width; // exclusive
    for (; x < end; x += cell) {
        if (x + cell < update.x)
            continue;
        const int64_t t = int64_t(std::trunc((scroll - header + double(x)) / m_layout.zoom + 0.5)) + m_time.timeOrigin;
        int64_t span = RoundAway64(double(cell) / m_layout.zoom);
        if (span < 10)
            span = 9;
        int frame = -1;
        const wxBitmap* bitmap = player->GetThumbnail(ClampToInt(t), ClampToInt(t + span - 6), &frame);
        if (!bitmap || !bitmap->IsOk()) {
            if (m_layout.thumbnailWidth == 99)
                return;
            continue;
        }
        if (m_layout.thumbnailWidth == 99) {
            // In the view's units: a thumbnail made at the display scale is that much narrower.
            m_layout.thumbnailWidth = int(std::lround(bitmap->GetLogicalWidth()));
            // A rate that is not a positive finite number keeps the default duration: 1000
            // divided by it would make the cells infinite or negative.
            const double rate = player->GetFrameRate();
            if (std::isfinite(rate) && rate > 0 && std::isfinite(1000.0 / rate))
                m_layout.videoFrameDuration = float(1000.0 / rate);
            TellViewResolution();
            PostRefreshRect(this, wxRect(header, rulerHeight, m_layout.usableWidth, m_layout.videoHeight));
        }
        if (frame != last) {
            if (x + m_layout.thumbnailWidth > update.x && x < updateRight)
                gc->DrawBitmap(*bitmap, double(x), origin.y, m_layout.thumbnailWidth, m_layout.videoHeight);
            last = frame;
        }
    }
}
