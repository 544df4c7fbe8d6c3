#include "TrackView/Drawing/TrackViewBoxes.h"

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

// The coverage of a box's fill and of its outline, or of a line (its stroke alone), on images
// with a margin of pad pixels.
struct Masks {
    cairo_surface_t* fill = nullptr;
    cairo_surface_t* stroke = nullptr;
    int pad = 0;
};

// A mask of width x height drawn in white by draw() through a DC on an image of its own, as on
// a memory DC's context: odd pen widths are drawn on the pixel centres.
template <class Draw> cairo_surface_t* DrawMask(int width, int height, Draw&& draw)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
    cairo_destroy(cr);
    if (gc) {
        gc->EnableOffset(true);
        wxGCDC dc(gc);
        draw(dc);
    }
    cairo_surface_flush(image);
    return image;
}

// What the DC draws of the box at (pad, pad), with the pen or the brush clear but present, so
// that the geometry is the one of the box with both.
cairo_surface_t* DrawBoxMask(int width, int height, double radius, int penWidth, bool pen, bool brush, bool outline, int pad)
{
    return DrawMask(width + 2 * pad, height + 2 * pad, [&](wxGCDC& dc) {
        const wxColour on(255, 255, 255, 255), clear(0, 0, 0, 0);
        dc.SetPen(pen ? wxPen(outline ? on : clear, penWidth) : *wxTRANSPARENT_PEN);
        dc.SetBrush(brush ? wxBrush(outline ? clear : on) : *wxTRANSPARENT_BRUSH);
        dc.DrawRoundedRectangle(pad, pad, width, height, radius);
    });
}

// What the DC's DrawLine strokes of a line from (pad, pad + max(0, -dy)) across (dx, dy), with
// dx >= 0.
cairo_surface_t* DrawLineMask(int dx, int dy, int penWidth, wxPenCap cap, int pad)
{
    return DrawMask(dx + 2 * pad, std::abs(dy) + 2 * pad, [&](wxGCDC& dc) {
        wxPen pen(wxColour(255, 255, 255, 255), penWidth);
        pen.SetCap(cap);
        dc.SetPen(pen);
        const int y = pad + std::max(0, -dy);
        dc.DrawLine(pad, y, pad + dx, y + dy);
    });
}

// Masks kept by key (a line's in stroke alone), destroyed with the cache, at exit too, so that
// none is left unreachable; emptied when it grows past its bound.
struct MaskCache {
    std::unordered_map<uint64_t, Masks> masks;
    ~MaskCache() { Clear(); }
    void Clear()
    {
        for (auto& [key, kept] : masks) {
            cairo_surface_destroy(kept.fill);
            cairo_surface_destroy(kept.stroke);
        }
        masks.clear();
    }
    // The masks of the key, made by make() when they are not kept.
    template <class Make> const Masks& Get(uint64_t key, Make&& make)
    {
        auto found = masks.find(key);
        if (found != masks.end())
            return found->second;
        if (masks.size() >= kBound)
            Clear();
        return masks.emplace(key, make()).first->second;
    }
};
MaskCache g_boxes, g_lines;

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
    const Masks& masks = g_boxes.Get(key, [&] {
        Masks made;
        made.pad = 2 + penWidth;
        made.fill = DrawBoxMask(box.width, box.height, radius, penWidth, hasPen, hasBrush, false, made.pad);
        made.stroke = DrawBoxMask(box.width, box.height, radius, penWidth, hasPen, hasBrush, true, made.pad);
        return made;
    });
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
    const Masks& mask = g_lines.Get(key, [&] {
        Masks made;
        made.pad = 2 + penWidth;
        made.stroke = DrawLineMask(dx, dy, penWidth, cap, made.pad);
        return made;
    });
    cairo_save(cr);
    SetSource(cr, pen.GetColour());
    cairo_mask_surface(cr, mask.stroke, x1 - mask.pad, std::min(y1, y2) - mask.pad);
    cairo_restore(cr);
}

} // namespace TrackViewBoxes
