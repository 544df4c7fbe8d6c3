#include "TrackView/Drawing/TrackViewPaintImage.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <cairo.h>

#include <cmath>

namespace {

// The window's font options on the image's context.
void TakeFontOptions(cairo_t* image, cairo_t* window)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(window), options);
    cairo_set_font_options(image, options);
    cairo_font_options_destroy(options);
}

} // namespace

TrackViewPaintImage::~TrackViewPaintImage() { Release(); }

void TrackViewPaintImage::Copy(cairo_t* cr, cairo_surface_t* image, double sx, double sy)
{
    cairo_surface_flush(image);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, sx, sy);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
}

// The image onto the window, clipped to the update.
static void CopyUpdate(cairo_t* window, cairo_surface_t* image, const wxRect& update, double sx, double sy)
{
    cairo_save(window);
    cairo_rectangle(window, update.x, update.y, update.width, update.height);
    cairo_clip(window);
    TrackViewPaintImage::Copy(window, image, sx, sy);
    cairo_restore(window);
}

bool TrackViewPaintImage::Prepare(cairo_surface_t* window, const wxSize& size, double scale)
{
    if (size.x < 1 || size.y < 1 || !(scale > 0))
        return false;
    if (IsOk() && m_size == size && m_scale == scale)
        return true;
    // A new size or scale: the old image is dropped first, so that two never live at once.
    Release();
    m_size = size;
    m_scale = scale;
    if (scale == 1 && window) {
        cairo_surface_t* image = cairo_surface_create_similar_image(window, CAIRO_FORMAT_RGB24, size.x, size.y);
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE) {
            m_surface = image;
            return true;
        }
        cairo_surface_destroy(image);
    }
    return m_bitmap.CreateWithDIPSize(size, scale, 24);
}

void TrackViewPaintImage::Release()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    m_bitmap = wxBitmap();
}

void TrackViewPaintImage::Paint(cairo_t* window, const wxRect& update, const std::function<void(wxGCDC&)>& draw)
{
    if (m_surface) {
        cairo_t* cr = cairo_create(m_surface);
        TakeFontOptions(cr, window);
        // The graphics context holds its own reference to the context.
        wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
        cairo_destroy(cr);
        if (!gc)
            return;
        // As on a memory DC's context: odd pen widths are drawn on the pixel centres.
        gc->EnableOffset(true);
        {
            wxGCDC dc(gc);
            draw(dc);
        }
        CopyUpdate(window, m_surface, update, 1, 1);
        return;
    }
    if (!m_bitmap.IsOk())
        return;
    wxMemoryDC memory(m_bitmap);
    {
        wxGCDC dc(memory);
        if (auto* cr = static_cast<cairo_t*>(dc.GetGraphicsContext()->GetNativeContext()))
            TakeFontOptions(cr, window);
        draw(dc);
    }
    wxGraphicsContext* source = memory.GetGraphicsContext();
    auto* drawn = source ? static_cast<cairo_t*>(source->GetNativeContext()) : nullptr;
    if (!drawn)
        return;
    // The image holds the window's device pixels; where its surface does not carry the scale
    // itself (the memory DC scales its context instead), the pattern maps the window's units to
    // them.
    cairo_surface_t* image = cairo_get_target(drawn);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(image, &sx, &sy);
    CopyUpdate(window, image, update, m_scale / sx, m_scale / sy);
}
