/*
 * Fills boxes and pixel columns with a colour through a Cairo blend operator, and sets clips and
 * operators on the Cairo context beneath a wxGraphicsContext. For overlay and soft light the fills
 * first try to map pixels directly through cached tables of 256 entries per channel, and fall back
 * to Cairo when the target or the coordinates do not allow it. Column fills split that mapping
 * into bands that worker threads can share. The table cache is static and has no lock, so tables
 * are fetched before any band is handed out.
 */
#include "TrackView/Drawing/TrackViewBlend.h"

#include "TrackView/Drawing/TrackViewPixels.h"
#include "TrackView/State/TrackViewWorkers.h"

#include <cairo.h>
#include <wx/colour.h>
#include <wx/graphics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

cairo_t* CairoOf(wxGraphicsContext* gc)
{
    // The cast holds only for a context drawn by the Cairo renderer. Null is passed through, and
    // the callers then draw nothing.
    return gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
}

cairo_operator_t OperatorOf(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::SoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::Normal:
        break;
    }
    return CAIRO_OPERATOR_OVER;
}

// What a solid colour composed with an operator makes of each channel of an opaque pixel, as
// Cairo composes it: read from a strip of the 256 greys painted so once.
struct ChannelTables {
    uint8_t tables[3][256];
};

// The reference points into the cache, and a later call may empty that cache, so use it before
// asking for another table.
const ChannelTables& TablesOf(cairo_operator_t op, const wxColour& colour)
{
    static std::map<uint64_t, ChannelTables> made;
    // The operator fills the upper 32 bits and each colour component has its own byte below, so
    // different requests never share a key.
    const uint64_t key = uint64_t(op) << 32 | uint64_t(colour.Red()) << 24 | uint64_t(colour.Green()) << 16
        | uint64_t(colour.Blue()) << 8 | colour.Alpha();
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    if (made.size() >= 256)
        made.clear();
    ChannelTables& t = made[key];
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 256, 1);
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(strip));
    // Pixel i holds i in red, green and blue. Overlay and soft light work on each channel
    // separately, so this one grey strip answers for every opaque colour.
    for (uint32_t i = 0; i < 256; ++i)
        pixels[i] = 0xFF000000u | i << 16 | i << 8 | i;
    // Cairo must be told of direct writes before it draws, and flushed before the results are read
    // back below.
    cairo_surface_mark_dirty(strip);
    cairo_t* cr = cairo_create(strip);
    cairo_set_operator(cr, op);
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, colour.Alpha() / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(strip);
    for (int i = 0; i < 256; ++i) {
        t.tables[0][i] = uint8_t(pixels[i] >> 16);
        t.tables[1][i] = uint8_t(pixels[i] >> 8);
        t.tables[2][i] = uint8_t(pixels[i]);
    }
    // The pixel pointer dies with the surface, so the tables have to be filled before this.
    cairo_surface_destroy(strip);
    return t;
}

} // namespace

void FillBlended(wxGraphicsContext* gc, double x, double y, double width, double height, const wxColour& colour,
    BlendMode mode)
{
    cairo_t* cr = CairoOf(gc);
    if (!cr || width <= 0 || height <= 0)
        return;
    // On an opaque image every pixel of a blended box on whole pixels is a lookup per channel.
    const cairo_operator_t op = OperatorOf(mode);
    // Boxes with fractional edges need partial coverage, which a lookup cannot give. The 1e8 limit
    // keeps the casts to int in range.
    if (op != CAIRO_OPERATOR_OVER && x == std::floor(x) && y == std::floor(y) && width == std::floor(width)
        && height == std::floor(height) && std::max({ std::fabs(x), std::fabs(y), width, height }) < 1e8) {
        PixelTarget pixels;
        if (pixels.Open(cr)) {
            const bool done = pixels.MapOpaque(int(x), int(y), int(width), int(height), TablesOf(op, colour).tables);
            // Direct access ends before Cairo may draw the same box below.
            pixels.Close();
            if (done)
                return;
        }
    }
    // Save and restore keep the operator and source colour from leaking into later drawing.
    cairo_save(cr);
    cairo_set_operator(cr, OperatorOf(mode));
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
        colour.Alpha() / 255.0);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void FillBlendedColumns(wxGraphicsContext* gc, const std::vector<int>& columns, int y, int height,
    const wxColour& colour, BlendMode mode)
{
    cairo_t* cr = CairoOf(gc);
    if (!cr || columns.empty() || height <= 0)
        return;
    const cairo_operator_t op = OperatorOf(mode);
    PixelTarget pixels;
    if (op != CAIRO_OPERATOR_OVER && std::abs(y) < 100000000 && height < 100000000 && pixels.Open(cr)) {
        // A column runs down thousands of rows: row by row, each row's columns are near in
        // memory, and the rows fall in bands that the helpers map side by side.
        constexpr int kBandRows = 64;
        const auto& tables = TablesOf(op, colour).tables;
        // Rounds up: a height of 130 gives three bands of 64, 64 and 2 rows.
        const int bands = (height + kBandRows - 1) / kBandRows;
        // Atomic because several helpers may report failure at the same time.
        std::atomic<bool> mapped { true };
        const auto band = [&](int b) {
            // Each band works on its own copy of the target, so threads do not share its state.
            PixelTarget rows = pixels;
            const int top = y + b * kBandRows;
            if (!rows.MapOpaqueColumns(columns.data(), columns.size(), top, std::min(kBandRows, y + height - top), tables))
                mapped.store(false, std::memory_order_relaxed);
        };
        // Each band fails alike (the target's format and clip decide), changing nothing.
        band(0);
        // Band 0 has already run alone as a trial, so the rest start at 1: with three bands the
        // helpers get jobs 0 and 1, shifted to bands 1 and 2.
        if (mapped.load(std::memory_order_relaxed)) {
            if (bands > 1 && TrackViewWorkers::Helpers() > 0)
                TrackViewWorkers::Run(bands - 1, [&](int b) { band(b + 1); });
            else
                for (int b = 1; b < bands; ++b)
                    band(b);
        }
        // The bands use local variables by reference, so all of them must have finished by this
        // point.
        pixels.Close();
        if (mapped.load(std::memory_order_relaxed))
            return;
    }
    // Reached for normal blending or when mapping failed. Each column is its own box, so a column
    // listed twice is blended twice.
    for (const int x : columns)
        FillBlended(gc, x, y, 1, height, colour, mode);
}

void ClipToPath(wxGraphicsContext* gc, const wxGraphicsPath& path)
{
    cairo_t* cr = CairoOf(gc);
    if (!cr || path.IsNull())
        return;
    auto* native = static_cast<cairo_path_t*>(path.GetNativePath());
    // Clears any path left on the context, which would otherwise become part of the clip.
    cairo_new_path(cr);
    if (native)
        cairo_append_path(cr, native);
    path.UnGetNativePath(native);
    // The clip is intersected with the current one and stays until the caller restores the
    // context. An empty path clips everything away.
    cairo_clip(cr);
}

BlendScope::BlendScope(wxGraphicsContext* gc, BlendMode mode)
    : m_cairo(CairoOf(gc))
{
    // The operator stays set for the scope's lifetime and affects whatever is drawn on the context
    // meanwhile.
    if (m_cairo)
        cairo_set_operator(static_cast<cairo_t*>(m_cairo), OperatorOf(mode));
}

BlendScope::~BlendScope()
{
    // Goes back to normal blending, not to the operator found at the start, so the end of an inner
    // scope also ends the effect of an outer one. The context must outlive the scope.
    if (m_cairo)
        cairo_set_operator(static_cast<cairo_t*>(m_cairo), CAIRO_OPERATOR_OVER);
}
