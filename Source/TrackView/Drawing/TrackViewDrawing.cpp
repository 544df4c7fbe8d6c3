// The track view's paint pipeline: the paint and size handlers, Draw with its layers in order
// (ruler, video strip, header column, track area, time selection, play cursor, empty area and
// the overlays), and the ring of rectangles through which any thread asks for a repaint.
//
// Every layer draws through the wxGCDC's graphics context under a clip of the update
// rectangle, so a small repaint touches only its own pixels. Colours come from the theme
// table at each use; the blended layers fill through Cairo operators (TrackViewBlend.h).
#include "TrackView/State/TrackView.h"
#include "TrackView/Import/TrackViewDropTarget.h"

#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Events/ProgramEvents.h"
#include "TrackView/Drawing/TrackViewBlend.h"
#include "TrackView/Drawing/TrackViewColours.h"
#include "TrackView/Drawing/TrackViewPaintImage.h"
#include "TrackView/Drawing/TrackViewPixels.h"
#include "TrackView/State/TrackViewWorkers.h"
#include "UI/Controls/Widgets/SimpleButton.h"
#include "UI/Visuals/Graphics/Color.h"

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/scrolbar.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Colours = TrackViewColours;

namespace {

// One posted rectangle. Its fields are atomics: a slot may be written again by a poster while
// the UI thread reads it (after 120 newer posts), which gives a newer rectangle, never a torn
// access.
struct RingSlot {
    std::atomic<int> x, y, width, height;

    void Store(const wxRect& rect)
    {
        x.store(rect.x, std::memory_order_relaxed);
        y.store(rect.y, std::memory_order_relaxed);
        width.store(rect.width, std::memory_order_relaxed);
        height.store(rect.height, std::memory_order_relaxed);
    }
    wxRect Load() const
    {
        return wxRect(x.load(std::memory_order_relaxed), y.load(std::memory_order_relaxed),
            width.load(std::memory_order_relaxed), height.load(std::memory_order_relaxed));
    }
};

// The process-wide ring (zero-filled static storage) and its running index: a fetch-add, so
// that posters on several threads never share a slot or step past the end.
constexpr uint64_t kRingSize = 120;
RingSlot g_ring[kRingSize];
std::atomic<uint64_t> g_ringIndex { 0 };
// The ruler's repost after a marker change has a slot of its own, outside the ring.
RingSlot g_rulerSlot;

void QueueSlot(wxEvtHandler* handler, RingSlot* slot)
{
    auto* event = new wxCommandEvent(TrackViewRefreshEvent, 0);
    event->SetClientData(slot);
    handler->QueueEvent(event);
}

// The 1-pixel lines and plain fills, drawn as rectangles of a solid brush (exact pixels).
void Fill(wxGraphicsContext* gc, const wxBrush& brush, double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    gc->SetPen(wxNullGraphicsPen);
    gc->SetBrush(brush);
    gc->DrawRectangle(x, y, width, height);
}

void Fill(wxGraphicsContext* gc, Colours::Pair pair, double x, double y, double width, double height)
{
    Fill(gc, Colours::Brush(pair), x, y, width, height);
}

// An opaque fill of whole pixels; a wide one is written by the helpers, a band of rows each,
// when the target takes pixel writes (the pixels Cairo's fill gives).
void FillWide(wxGraphicsContext* gc, Colours::Pair pair, int x, int y, int width, int height)
{
    constexpr int64_t kWide = 1 << 17; // pixels
    constexpr int kBandRows = 64;
    const wxColour& colour = Colours::Get(pair);
    PixelTarget pixels;
    if (int64_t(width) * height < kWide || height < 2 * kBandRows || colour.Alpha() != 255
        || TrackViewWorkers::Helpers() == 0 || !pixels.Open(static_cast<cairo_t*>(gc->GetNativeContext()))) {
        Fill(gc, pair, x, y, width, height);
        return;
    }
    const uint32_t rgba = PixelTarget::Rgba(colour.Red(), colour.Green(), colour.Blue());
    const int bands = (height + kBandRows - 1) / kBandRows;
    TrackViewWorkers::Run(bands, [&](int band) {
        PixelTarget rows = pixels;
        const int top = y + band * kBandRows;
        rows.FillBox(x, top, width, std::min(kBandRows, y + height - top), rgba);
    });
    pixels.Close();
}

// A horizontal line from x1 to x2 (exclusive) at y, as a wx line from (x1, y) to (x2, y).
void HorizontalLine(wxGraphicsContext* gc, Colours::Pair pair, int x1, int x2, int y)
{
    if (x2 < x1)
        std::swap(x1, x2);
    Fill(gc, pair, x1, y, x2 - x1, 1);
}

void VerticalLine(wxGraphicsContext* gc, const wxBrush& brush, int x, int y1, int y2)
{
    if (y2 < y1)
        std::swap(y1, y2);
    Fill(gc, brush, x, y1, 1, y2 - y1);
}

wxColour SolidFromHsv(double value, unsigned char alpha)
{
    const uint32_t argb = Color::HsvToArgb(0.0, 0.0, value, 1.0);
    return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, alpha);
}

} // namespace

void TrackView::PostRefreshRect(const wxRect& rect)
{
    PostRefreshRect(Get(), rect);
}

void TrackView::PostRefreshRect(wxEvtHandler* view, const wxRect& rect)
{
    if (rect.width <= 0 || rect.height <= 0 || !view)
        return;
    RingSlot& slot = g_ring[g_ringIndex.fetch_add(1, std::memory_order_relaxed) % kRingSize];
    slot.Store(rect);
    QueueSlot(view, &slot);
}

void TrackView::OnPostedRefresh(wxCommandEvent& event)
{
    const auto* slot = static_cast<const RingSlot*>(event.GetClientData());
    if (!slot)
        return;
    const wxRect rect = slot->Load();
    if (rect.width <= 0 || rect.height <= 0)
        return;
    // Posters off the UI thread have merged the rectangle into the dirty rectangle already
    // (RefreshRect would stop there): repaint it as it is.
    {
        std::lock_guard<std::mutex> lock(m_dirtyMutex);
        m_dirty = m_dirty.IsEmpty() ? rect : m_dirty.Union(rect);
    }
    Refresh(false, &rect);
}

void TrackView::OnThumbnailReady(int timeMs)
{
    // The player's thread: only the time is handed on; the cell is computed from the view's
    // scroll and zoom on the UI thread.
    if (TrackView* view = Get())
        view->CallAfter(&TrackView::OnThumbnailTime, timeMs);
}

void TrackView::OnThumbnailTime(int timeMs)
{
    const Metrics& m = s_metrics;
    const int x = TimeToX(timeMs);
    if (x + m_layout.thumbnailWidth > m.headerWidth && x < m_layout.trackArea.x + m_layout.trackArea.width - 1)
        PostRefreshRect(this, wxRect(x, m.labelStrip + m.markerStrip, m_layout.thumbnailWidth, m_layout.videoHeight));
}

void TrackView::OnPaint(wxPaintEvent&)
{
    // GTK paints only through a paint DC inside the handler.
    wxPaintDC paint(this);
    {
        std::lock_guard<std::mutex> lock(m_dirtyMutex);
        m_dirty = wxRect();
    }
    const wxSize size = GetClientSize();
    const wxRect update = GetUpdateRegion().GetBox().Intersect(wxRect(size));
    if (update.width < 1 || update.height < 1)
        return;
    wxGraphicsContext* window = paint.GetGraphicsContext();
    auto* target = window ? static_cast<cairo_t*>(window->GetNativeContext()) : nullptr;
    if (!target || !m_paintImage.Prepare(cairo_get_target(target), size, GetContentScaleFactor())) {
        wxGCDC dc(paint);
        Draw(dc, wxRect(size), update);
        return;
    }
    // The view is drawn into the image kept between paints, then copied to the window in one
    // step: every layer blends in memory (the pixel paths of the region batch and the blends
    // apply) and the display server gets one image instead of thousands of small fills.
    m_paintImage.Paint(target, update, [&](wxGCDC& dc) { Draw(dc, wxRect(size), update); });
}

void TrackView::ReleasePaintBuffer() { m_paintImage.Release(); }

void TrackView::OnShowChanged(wxShowEvent& event)
{
    // A hidden view paints nothing until it is shown again: its image is let go.
    if (!event.IsShown())
        ReleasePaintBuffer();
    event.Skip();
}

void TrackView::OnEraseBackground(wxEraseEvent&) { }

void TrackView::FillRect(wxDC& dc, const wxPen& pen, const wxColour& colour, int x, int y, int width, int height)
{
    const wxPen oldPen = dc.GetPen();
    const wxBrush oldBrush = dc.GetBrush();
    dc.SetPen(pen);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x, y, width, height);
    dc.SetPen(oldPen);
    dc.SetBrush(oldBrush);
}

void TrackView::Draw(wxDC& dc, const wxRect& clip)
{
    if (auto* gcdc = dynamic_cast<wxGCDC*>(&dc))
        Draw(*gcdc, wxRect(GetClientSize()), clip);
}

void TrackView::Draw(wxGCDC& dc, const wxRect& client, const wxRect& update)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || update.width < 1 || update.height < 1)
        return;
    const Metrics& m = s_metrics;
    const int header = m.headerWidth;
    const int rulerHeight = m.labelStrip + m.markerStrip;
    m_ellipsisWidth = -1;
    gc->PushState();
    gc->Clip(update.x, update.y, update.width, update.height);

    dc.SetPen(*wxTRANSPARENT_PEN);
    if (update.x < header)
        Fill(gc, Colours::HeaderBack, update.x, update.y,
            std::min(update.x + update.width - 1, header) - update.x + 1, update.height);

    const int bottom = GetTrackY(int(m_tracks->size()));
    const bool focus = FindFocus() == this;
    const bool panelOpen = m_panel.effectsTrack >= 0 || m_panel.effectsChain;

    m_rulerBeside = nullptr;
    if (!(panelOpen && m_panel.effectsRect.Contains(update))) {
        const wxSize rows(client.width, bottom + 1);
        // The header column is drawn while the helpers fill the regions, clipped to what it
        // leaves standing: what it draws right of the column's last pixel the track area
        // covers, and the tracks draw nothing left of it.
        const bool aside = update.x < header && BeginHeaderAside(dc, client, update, rows, focus);
        // Without a video strip, nothing else drawn before the time selection meets the
        // ruler's rows, left of the column's edge the column covers them: the region batch has
        // the ruler drawn on this thread while its helpers fill the track area.
        if (m_layout.videoHeight == 0 && update.y < GetRulerBottom() && (update.x >= header || aside))
            m_rulerBeside = [this, &dc, client, update, aside] { DrawRulerApart(dc, client, update, aside); };
        else
            DrawRuler(dc, client.GetPosition(), client.GetSize(), update);
        if (m_layout.videoHeight != 0)
            DrawVideoStrip(dc, wxPoint(header - 1, rulerHeight), wxSize(client.width, m_layout.videoHeight), update);
        if (update.x < header && !aside) {
            DrawHeaderColumn(dc, client.GetPosition(), rows, update, focus);
            DrawVideoNameBox(dc, update);
        }
        DrawTracks(dc, client.GetPosition(), rows, update, focus);
        if (m_rulerBeside) {
            // The batch did not run.
            const std::function<void()> ruler = std::move(m_rulerBeside);
            m_rulerBeside = nullptr;
            ruler();
        }
        if (aside)
            EndHeaderAside();
        DrawTimeSelection(dc, client.GetPosition(), rows, update);
        const int top = GetRulerBottom();
        // The cursor is cut by the update's clip, not shortened to it: a partial repaint then
        // gives the same pixels as a full one.
        DrawPlayCursor(gc, wxRect(0, top, client.width, std::max(0, bottom - top)), client);

        if (update.y + update.height > bottom) {
            const int x1 = std::max(std::max(client.x, header), update.x);
            const int x2 = update.x + update.width;
            if (x2 > x1)
                Fill(gc, Colours::EmptyAreaBack, x1 - 1, bottom, x2 - x1 + 1, client.height - bottom);
            HorizontalLine(gc, Colours::SeparatorLine, update.x, update.x + update.width, bottom);
            VerticalLine(gc, Colours::Brush(Colours::HeaderEdge), header, bottom, client.height);
        }
    }

    if (((m_panel.effectsTrack >= 0 && m_panel.effectsTrack < int(m_tracks->size())) || m_panel.effectsChain)
        && m_panel.effectsRect.Intersects(update)) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(Colours::Brush(Colours::HeaderBack));
        dc.DrawRoundedRectangle(m_panel.effectsRect, 1.5 * m.scale);
        Track* track = m_panel.effectsTrack >= 0 ? (*m_tracks)[size_t(m_panel.effectsTrack)] : nullptr;
        DrawEffectsPanel(dc, m_panel.effectsRect.GetPosition(), m_panel.effectsRect.GetSize(), track);
    }

    const wxRect hover = GetHoverRect();
    if (hover.width > 0 && hover.Intersects(update)) {
        static const wxPen mousePen(wxColour(255, 240, 64), 1, wxPENSTYLE_DOT);
        static const wxPen keyPen(wxColour(255, 176, 128), 1, wxPENSTYLE_DOT);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(m_gesture.hoverActive ? mousePen : keyPen);
        dc.DrawRectangle(hover);
    }

    if (m_gesture.dragMode == 29) {
        static const wxPen darkPen(wxColour(255, 255, 255), 1, wxPENSTYLE_DOT);
        static const wxPen lightPen(wxColour(34, 34, 34), 1, wxPENSTYLE_DOT);
        const int x = std::min(m_gesture.pressPoint.x, m_gesture.lastPointer.x);
        const int y = std::min(m_gesture.pressPoint.y, m_gesture.lastPointer.y);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(IsDarkTheme() ? darkPen : lightPen);
        dc.DrawRectangle(x, y, std::abs(m_gesture.lastPointer.x - m_gesture.pressPoint.x) + 1,
            std::abs(m_gesture.lastPointer.y - m_gesture.pressPoint.y) + 1);
    }

    // The picture of an item dragged over the view, where it would land.
    if (m_dropTarget && m_dropTarget->GetPreviewRect().Intersects(update))
        m_dropTarget->DrawPreview(dc);

    gc->PopState();

    if (m_time.markersChanged) {
        m_time.markersChanged = false;
        g_rulerSlot.Store(wxRect(header, 0, client.width, rulerHeight + m_layout.videoHeight));
        QueueSlot(this, &g_rulerSlot);
    }
}

void TrackView::DrawRulerApart(wxGCDC& dc, const wxRect& client, const wxRect& update, bool besideColumn)
{
    // Beside the header column, whose drawing covers the column's part of the ruler's rows.
    const int left = besideColumn ? s_metrics.headerWidth : 0;
    const wxRect rows = update.Intersect(wxRect(left, 0, client.width - left, GetRulerBottom()));
    auto* cr = static_cast<cairo_t*>(dc.GetGraphicsContext()->GetNativeContext());
    if (rows.IsEmpty() || !cr)
        return;
    // The ruler under a clip of its own rows (its marker strip's fill reaches one row into the
    // tracks, which cover it), the DC's pen, brush, font and text colours as they were.
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    const wxFont font = dc.GetFont();
    const wxColour text = dc.GetTextForeground(), back = dc.GetTextBackground();
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_rectangle(cr, rows.x, rows.y, rows.width, rows.height);
    cairo_clip(cr);
    DrawRuler(dc, client.GetPosition(), client.GetSize(), update);
    cairo_restore(cr);
    dc.SetPen(pen);
    dc.SetBrush(brush);
    dc.SetFont(font);
    dc.SetTextForeground(text);
    dc.SetTextBackground(back);
}

void TrackView::DrawVideoNameBox(wxGCDC& dc, const wxRect& update)
{
    const Metrics& m = s_metrics;
    const int rulerHeight = m.labelStrip + m.markerStrip;
    if (m_layout.videoHeight == 0 || update.y > rulerHeight + 2 * m_layout.videoHeight)
        return;
    const wxRect nameBox = GetTemplateButton(1)->GetRect();
    const wxRect box(nameBox.x, rulerHeight + m.margin, nameBox.width + 4, nameBox.height);
    if (!box.Intersects(update))
        return;
    dc.SetPen(Colours::Pen(Colours::BoxPen));
    dc.SetBrush(Colours::Brush(Colours::BoxBack));
    dc.DrawRoundedRectangle(box, 1.5 * m.scale);
    dc.SetFont(m_fonts[2]);
    dc.SetTextForeground(Colours::Get(Colours::LabelText));
    const int inset = int(4 * m.scale);
    const wxRect text(box.x + inset, box.y + 1, box.width - 2 * inset, box.height - 2);
    WrapTextToWidth(dc, _("Video"), text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

bool TrackView::BeginHeaderAside(wxGCDC& dc, const wxRect& client, const wxRect& update, const wxSize& rows, bool focus)
{
    m_besideBatch = nullptr;
    const int header = s_metrics.headerWidth;
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    // The tracks cover the column's last pixel and what lies right of it only when the update
    // reaches into the track area.
    if (!gc || update.x + update.width <= header || header < 2 || client.height < 1 || dc.GetContentScaleFactor() != 1)
        return false;
    // The column is drawn onto the target's own pixels while the helpers write theirs: an
    // image in memory without scale, as the pixel writes need it.
    PixelTarget target;
    if (!target.Open(static_cast<cairo_t*>(gc->GetNativeContext())))
        return false;
    target.Close();
    m_besideBatch = [this, &dc, client, update, rows, focus] { DrawHeaderAside(dc, client, update, rows, focus); };
    return true;
}

void TrackView::DrawHeaderAside(wxGCDC& target, const wxRect& client, const wxRect& update, const wxSize& rows, bool focus)
{
    // A context of its own on the target's surface, so that the target's state stays as it
    // is, clipped to what the column leaves standing: the column above the track rows, and left
    // of its last pixel beside and below them. The tracks draw nothing there, and the ruler
    // right of the column only. The column's background is the one Draw filled first.
    const int header = s_metrics.headerWidth;
    const int top = GetRulerBottom();
    auto* from = static_cast<cairo_t*>(target.GetGraphicsContext()->GetNativeContext());
    if (!from)
        return;
    cairo_t* cr = cairo_create(cairo_get_target(from));
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return;
    }
    cairo_matrix_t matrix;
    cairo_get_matrix(from, &matrix);
    cairo_set_matrix(cr, &matrix);
    // The graphics context holds a reference of its own.
    wxGraphicsContext* gc = wxGraphicsRenderer::GetDefaultRenderer()->CreateContextFromNativeContext(cr);
    cairo_destroy(cr);
    if (!gc)
        return;
    wxGCDC dc(gc);
    // One-pixel lines on pixel centres, as on the target.
    gc->EnableOffset(target.GetGraphicsContext()->OffsetEnabled());
    // Clipped once the DC is set up, which resets the context's clip.
    const wxRect keep[] = { wxRect(0, 0, header, top).Intersect(update),
        wxRect(0, top, header - 1, std::max(0, update.y + update.height - top)).Intersect(update) };
    cr = static_cast<cairo_t*>(gc->GetNativeContext());
    // Texts as on the target.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(from, options);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_new_path(cr);
    for (const wxRect& box : keep)
        if (!box.IsEmpty())
            cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    dc.SetPen(*wxTRANSPARENT_PEN);
    DrawHeaderColumn(dc, client.GetPosition(), rows, update, focus);
    DrawVideoNameBox(dc, update);
}

void TrackView::EndHeaderAside()
{
    if (m_besideBatch) {
        // The batch had no fills to run it beside.
        const std::function<void()> draw = std::move(m_besideBatch);
        m_besideBatch = nullptr;
        draw();
    }
}

void TrackView::DrawHeaderColumn(wxGCDC& dc, const wxPoint&, const wxSize& size, const wxRect& update, bool focus)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const Metrics& m = s_metrics;
    const int header = m.headerWidth;
    const int top = GetRulerBottom();
    const int bottom = GetTrackY(int(m_tracks->size()));
    const int clientWidth = GetClientSize().x;
    const int areaTop = std::max(update.y, top);
    const int areaBottom = std::min(update.y + update.height, bottom); // exclusive
    const wxRect area(update.x, areaTop, update.width, std::max(0, areaBottom - areaTop));

    int stopY = 0;
    if (size.y >= 1) {
        const int count = int(m_tracks->size());
        for (int t = m_time.firstVisibleTrack; t < count; ++t) {
            const int rowTop = GetTrackY(t);
            const int rowBottom = GetTrackY(t + 1);
            if (rowBottom < area.y)
                continue;
            if (rowTop >= area.y + area.height) {
                stopY = rowTop;
                break;
            }
            const int separator = t == m_time.firstVisibleTrack ? top : rowTop;
            if (separator >= top) {
                HorizontalLine(gc, Colours::SeparatorLine, area.x, area.x + area.width, separator);
                HorizontalLine(gc, Colours::SeparatorHighlight, header, clientWidth, separator + 1);
            }
            if (update.x < header)
                DrawTrackHeader(dc, wxPoint(area.x, rowTop), area, t, focus);
            stopY = rowBottom;
            if (rowBottom >= size.y)
                break;
        }
    }
    if (update.y < top)
        Fill(gc, Colours::HeaderBack, 0, 0, header, m.labelStrip + m.markerStrip + m_layout.videoHeight + 1);
    if (update.y <= top && update.y + update.height > top)
        HorizontalLine(gc, Colours::SeparatorLine, area.x, area.x + area.width, top);
    HorizontalLine(gc, Colours::SeparatorHighlight, 0, clientWidth, stopY);
}

void TrackView::DrawTracks(wxGCDC& dc, const wxPoint&, const wxSize& size, const wxRect& update, bool focus)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const Metrics& m = s_metrics;
    const int header = m.headerWidth;
    const int top = GetRulerBottom();
    const int bottom = GetTrackY(int(m_tracks->size()));

    const int x1 = std::max(update.x, header);
    const int x2 = update.x + update.width; // exclusive
    const int y1 = std::max(update.y, top);
    const int y2 = std::min(update.y + update.height, bottom + 1); // exclusive
    if (header > x2 - 1)
        return;
    const wxRect area(x1, y1, x2 - x1, std::max(0, y2 - y1));

    gc->PushState();
    const wxRect clip(header - 1, top, size.x - header + 1, bottom - top + 1);
    gc->Clip(clip.x, clip.y, clip.width, clip.height);
    // The opaque background below covers every pixel drawn here (the clip within the update), so
    // the regions, grid and marker lines blend with it when drawn straight on the target: the
    // pixels of a transparency layer of opacity 1, without clearing and compositing one the size
    // of the track area.
    const wxRect inside = area.Intersect(clip);
    if (!inside.IsEmpty())
        FillWide(gc, Colours::TrackAreaBack, inside.x - 2, inside.y, inside.width + 2, inside.height);

    const int count = int(m_tracks->size());
    if (m_time.currentTrack >= 0 && m_time.currentTrack < count && area.height > 0) {
        const int rowTop = std::max(std::max(GetTrackY(m_time.currentTrack), area.y), top);
        const int rowBottom = std::min(GetTrackY(m_time.currentTrack + 1), area.y + area.height - 1);
        if (rowBottom >= rowTop)
            Fill(gc, focus ? Colours::CurrentTrackBackFocused : Colours::CurrentTrackBack, x1, rowTop, x2 - x1,
                rowBottom - rowTop + 1);
    }

    if (area.height > 0) {
        // The rows' regions are walked with their outlines rebuilt on the helpers meanwhile.
        size_t regions = 0;
        for (int t = std::max(0, YToTrack(area.y)); t < count && GetTrackY(t) < area.y + area.height; ++t)
            regions += (*m_tracks)[size_t(t)]->size();
        BeginRegionWalk(regions);
        try {
            for (int t = std::max(0, YToTrack(area.y)); t < count; ++t) {
                const int rowTop = GetTrackY(t);
                const int rowBottom = GetTrackY(t + 1);
                if (rowBottom - 2 < area.y)
                    continue;
                if (rowTop >= area.y + area.height)
                    break;
                if (rowTop > top)
                    HorizontalLine(gc, Colours::SeparatorLine, area.x, area.x + area.width, rowTop);
                const wxRect row = area.Intersect(wxRect(area.x, rowTop, area.width, rowBottom - rowTop));
                DrawTrackRegions(dc, wxPoint(0, rowTop + 2), wxSize(size.x, rowBottom - rowTop), row, t);
                if (rowBottom >= bottom)
                    break;
            }
        } catch (...) {
            EndRegionWalk(false);
            throw;
        }
        EndRegionWalk(true);
        DrawRegionBatch(dc);
    }

    if (m_layout.gridShown)
        DrawGrid(dc, 0, top, x2 - 1, bottom, area);
    DrawMarkerLines(gc, area);

    gc->PopState();
}

void TrackView::DrawMarkerLines(wxGraphicsContext* gc, const wxRect& area)
{
    if (area.height <= 0 || !m_markers)
        return;
    const Metrics& m = s_metrics;
    const bool dark = IsDarkTheme();
    for (Marker* marker : m_markers->GetList()) {
        const int x = TimeToX(marker->GetTime());
        if (x < m.headerWidth || x < area.x || x > area.x + area.width - 1 + m.lineWidth)
            continue;
        Colours::Pair pair = Colours::MarkerLine;
        if (marker->GetId() == 1)
            pair = Colours::MarkInLine;
        else if (marker->GetId() == 2)
            pair = Colours::MarkOutLine;
        else if (marker->IsChapter())
            pair = Colours::ChapterLine;
        else if (marker->GetFlags() & Marker::kRAD)
            pair = Colours::RadMarkerLine;
        const wxColour& colour = Colours::Get(pair);
        if (dark)
            FillBlended(gc, x, area.y, m.lineWidth, area.height, colour, BlendMode::SoftLight);
        else
            FillBlended(gc, x, area.y, m.lineWidth, area.height,
                wxColour(colour.Red(), colour.Green(), colour.Blue(), 128), BlendMode::Normal);
    }
}

void TrackView::DrawTimeSelection(wxGCDC& dc, const wxPoint&, const wxSize&, const wxRect& update)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    const Metrics& m = s_metrics;
    const int header = m.headerWidth;
    const int top = GetRulerBottom();
    const int count = int(m_tracks->size());
    const int updateRight = update.x + update.width; // exclusive

    if (m_time.markIn >= 0 && m_time.markIn < m_time.markOut) {
        const bool dark = IsDarkTheme();
        const wxColour colour = dark ? SolidFromHsv(1.0, 128) : SolidFromHsv(0.1, 255);
        const BlendMode mode = dark ? BlendMode::Overlay : BlendMode::SoftLight;
        int x1 = TimeToX(m_time.markIn);
        int x2 = TimeToX(m_time.markOut) + 1;
        if (x2 >= update.x && x1 < updateRight) {
            x1 = std::max(std::max(x1, update.x), header);
            x2 = std::min(x2, updateRight);
            const int width = x2 - x1 == 0 ? 1 : x2 - x1;
            for (int t = std::max(0, m_time.firstVisibleTrack); t < count; ++t) {
                const int rowTop = GetTrackY(t);
                if (rowTop >= update.y + update.height)
                    break;
                const int rowBottom = GetTrackY(t + 1);
                if (rowBottom <= top || !IsTrackSelected(t))
                    continue;
                // Rows scrolled partly under the ruler keep the overlay below it.
                const int y = std::max(rowTop + 1, top);
                const int height = rowBottom - 1 - y;
                if (height > 0 && width > 0)
                    FillBlended(gc, x1, y, width, height, colour, mode);
            }
        }
    }

    if (updateRight <= header)
        return;
    const int y1 = std::max(top, update.y);
    const int y2 = update.y + update.height;
    if (m_time.markIn >= 0) {
        const int x = TimeToX(m_time.markIn);
        static const wxBrush green(wxColour(0, 255, 0));
        if (x >= header && x >= update.x && x <= update.x + update.width - 1)
            VerticalLine(gc, green, x, y1, y2);
    }
    if (m_time.markOut > 0) {
        const int x = TimeToX(m_time.markOut);
        static const wxBrush red(wxColour(255, 0, 0));
        if (x > header && x >= update.x && x - 2 <= update.x + update.width - 1)
            VerticalLine(gc, red, x, y1, y2);
    }
}

void TrackView::OnSize(wxSizeEvent& event)
{
    const Metrics& m = s_metrics;
    if (!m_time.layoutReady) {
        m_layout.lastClientSize = GetClientSize();
        event.Skip();
        return;
    }
    Layout();
    const int barHeight = m_hBar->GetSize().y;
    m_hBar->SetSize(m.headerWidth, m_layout.usableHeight, std::max(1, m_layout.usableWidth - m.headerWidth), barHeight);

    const wxSize size = GetClientSize();
    const wxSize old = m_layout.lastClientSize;
    if (size.x > old.x)
        RefreshRect(old.x, 0, size.x - old.x, size.y);
    if (size.y != old.y) {
        AutoTrackHeight(false, false);
        SetTrackHeight(m_layout.defaultTrackHeight, true);
    }
    if (size.y > old.y) {
        if (!ClampScrollY(false))
            RefreshRect(0, old.y, size.x, size.y - old.y);
        else
            PaneView::Refresh(false, nullptr);
    }
    m_layout.lastClientSize = size;
    const int top = GetRulerBottom();
    m_layout.trackArea = wxRect(m.headerWidth, top, size.x - m.headerWidth, size.y - top);
    m_layout.timeline = wxRect(m.headerWidth - 1, 0, size.x - m.headerWidth + 1, size.y);
}
