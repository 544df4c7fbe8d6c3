#include "TrackView/TrackViewBoxes.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>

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

std::unordered_map<uint64_t, Masks>& Cache()
{
    static std::unordered_map<uint64_t, Masks> cache;
    return cache;
}

void Clear(std::unordered_map<uint64_t, Masks>& cache)
{
    for (auto& [key, masks] : cache) {
        cairo_surface_destroy(masks.fill);
        cairo_surface_destroy(masks.stroke);
    }
    cache.clear();
}

bool IsWhole(double v) { return v == std::floor(v); }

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
    cairo_matrix_t m;
    if (cr)
        cairo_get_matrix(cr, &m);
    const bool plain = cr && gc->OffsetEnabled() && m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0
        && IsWhole(m.x0) && IsWhole(m.y0) && dc.GetContentScaleFactor() == 1;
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

} // namespace TrackViewBoxes
