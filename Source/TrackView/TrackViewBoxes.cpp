#include "TrackView/TrackViewBoxes.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace TrackViewBoxes {
namespace {

constexpr int kLargest = 4096; // wider or taller boxes draw through the DC
constexpr size_t kBound = 256; // kept masks before the cache starts again

// The coverage of a box's fill and of its outline, on images with a margin of pad pixels.
struct Masks {
    cairo_surface_t* fill = nullptr;
    cairo_surface_t* stroke = nullptr;
    int pad = 0;
};

// What the DC draws of the box at (pad, pad) in white, with the pen or the brush clear but
// present, so that the geometry is the one of the box with both.
cairo_surface_t* DrawMask(int width, int height, double radius, int penWidth, bool pen, bool brush, bool outline, int pad)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width + 2 * pad, height + 2 * pad);
    cairo_t* cr = cairo_create(image);
    wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
    cairo_destroy(cr);
    if (gc) {
        // As on a memory DC's context: odd pen widths are drawn on the pixel centres.
        gc->EnableOffset(true);
        wxGCDC dc(gc);
        const wxColour on(255, 255, 255, 255), clear(0, 0, 0, 0);
        dc.SetPen(pen ? wxPen(outline ? on : clear, penWidth) : *wxTRANSPARENT_PEN);
        dc.SetBrush(brush ? wxBrush(outline ? clear : on) : *wxTRANSPARENT_BRUSH);
        dc.DrawRoundedRectangle(pad, pad, width, height, radius);
    }
    cairo_surface_flush(image);
    return image;
}

void Clear(std::unordered_map<uint64_t, Masks>& cache)
{
    for (auto& [key, masks] : cache) {
        cairo_surface_destroy(masks.fill);
        cairo_surface_destroy(masks.stroke);
    }
    cache.clear();
}

// The kept masks, destroyed with the cache at exit, so that none is left unreachable.
std::unordered_map<uint64_t, Masks>& Cache()
{
    static struct Kept {
        std::unordered_map<uint64_t, Masks> masks;
        ~Kept() { Clear(masks); }
    } kept;
    return kept.masks;
}

// What the DC's DrawLine strokes of a line from (pad, pad + max(0, -dy)) across (dx, dy), with
// dx >= 0, in white.
cairo_surface_t* DrawLineMask(int dx, int dy, int penWidth, wxPenCap cap, int pad)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dx + 2 * pad, std::abs(dy) + 2 * pad);
    cairo_t* cr = cairo_create(image);
    wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
    cairo_destroy(cr);
    if (gc) {
        gc->EnableOffset(true);
        wxGCDC dc(gc);
        wxPen pen(wxColour(255, 255, 255, 255), penWidth);
        pen.SetCap(cap);
        dc.SetPen(pen);
        const int y = pad + std::max(0, -dy);
        dc.DrawLine(pad, y, pad + dx, y + dy);
    }
    cairo_surface_flush(image);
    return image;
}

void ClearLines(std::unordered_map<uint64_t, cairo_surface_t*>& cache)
{
    for (auto& [key, mask] : cache)
        cairo_surface_destroy(mask);
    cache.clear();
}

std::unordered_map<uint64_t, cairo_surface_t*>& LineCache()
{
    static struct Kept {
        std::unordered_map<uint64_t, cairo_surface_t*> masks;
        ~Kept() { ClearLines(masks); }
    } kept;
    return kept.masks;
}

bool IsWhole(double v) { return v == std::floor(v); }

// Whether the DC's context stands at whole pixels without scale, where a mask placed at a whole
// pixel gives the pixels the DC's own drawing there would.
bool IsPlain(wxGCDC& dc, cairo_t* cr)
{
    if (!cr || !dc.GetGraphicsContext()->OffsetEnabled() || dc.GetContentScaleFactor() != 1)
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && IsWhole(m.x0) && IsWhole(m.y0);
}

void SetSource(cairo_t* cr, const wxColour& c)
{
    cairo_set_source_rgba(cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0);
}

} // namespace

void DrawRounded(wxGCDC& dc, const wxRect& box, double radius)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    const wxPen& pen = dc.GetPen();
    const wxBrush& brush = dc.GetBrush();
    const bool hasPen = pen.IsOk() && pen.GetStyle() != wxPENSTYLE_TRANSPARENT;
    const bool hasBrush = brush.IsOk() && brush.GetStyle() != wxBRUSHSTYLE_TRANSPARENT;
    const bool plain = IsPlain(dc, cr);
    const int penWidth = hasPen ? pen.GetWidth() : 0;
    if (!plain || (hasPen && (pen.GetStyle() != wxPENSTYLE_SOLID || penWidth < 1 || penWidth > 8))
        || (hasBrush && brush.GetStyle() != wxBRUSHSTYLE_SOLID) || box.width < 1 || box.height < 1
        || box.width > kLargest || box.height > kLargest || !(radius >= 0 && radius < 64)) {
        dc.DrawRoundedRectangle(box, radius);
        return;
    }
    if (!hasPen && !hasBrush)
        return;
    const uint64_t key = uint64_t(box.width) | uint64_t(box.height) << 13 | uint64_t(std::lround(radius * 64)) << 26
        | uint64_t(penWidth) << 38 | uint64_t(hasPen) << 42 | uint64_t(hasBrush) << 43;
    auto& cache = Cache();
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() >= kBound)
            Clear(cache);
        Masks masks;
        masks.pad = 2 + penWidth;
        masks.fill = DrawMask(box.width, box.height, radius, penWidth, hasPen, hasBrush, false, masks.pad);
        masks.stroke = DrawMask(box.width, box.height, radius, penWidth, hasPen, hasBrush, true, masks.pad);
        found = cache.emplace(key, masks).first;
    }
    const Masks& masks = found->second;
    cairo_save(cr);
    const double x = box.x - masks.pad, y = box.y - masks.pad;
    if (hasBrush) {
        SetSource(cr, brush.GetColour());
        cairo_mask_surface(cr, masks.fill, x, y);
    }
    if (hasPen) {
        SetSource(cr, pen.GetColour());
        cairo_mask_surface(cr, masks.stroke, x, y);
    }
    cairo_restore(cr);
}

void DrawLine(wxGCDC& dc, int x1, int y1, int x2, int y2)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    const wxPen& pen = dc.GetPen();
    if (!pen.IsOk() || pen.GetStyle() == wxPENSTYLE_TRANSPARENT)
        return;
    // The stroke of a segment does not depend on its direction.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1, dy = y2 - y1;
    const int penWidth = pen.GetWidth();
    const wxPenCap cap = pen.GetCap();
    if (!IsPlain(dc, cr) || pen.GetStyle() != wxPENSTYLE_SOLID || penWidth < 1 || penWidth > 8 || dx > kLargest
        || std::abs(dy) > kLargest || (cap != wxCAP_ROUND && cap != wxCAP_BUTT && cap != wxCAP_PROJECTING)) {
        dc.DrawLine(x1, y1, x2, y2);
        return;
    }
    const uint64_t key = uint64_t(dx) | uint64_t(dy + kLargest) << 13 | uint64_t(penWidth) << 26 | uint64_t(cap) << 30;
    const int pad = 2 + penWidth;
    auto& cache = LineCache();
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() >= kBound)
            ClearLines(cache);
        found = cache.emplace(key, DrawLineMask(dx, dy, penWidth, cap, pad)).first;
    }
    cairo_save(cr);
    SetSource(cr, pen.GetColour());
    cairo_mask_surface(cr, found->second, x1 - pad, std::min(y1, y2) - pad);
    cairo_restore(cr);
}

} // namespace TrackViewBoxes
