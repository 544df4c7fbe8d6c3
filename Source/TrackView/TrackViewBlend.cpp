#include "TrackView/TrackViewBlend.h"

#include <cairo.h>
#include <wx/colour.h>
#include <wx/graphics.h>

namespace {

cairo_t* CairoOf(wxGraphicsContext* gc)
{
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

} // namespace

void FillBlended(wxGraphicsContext* gc, double x, double y, double width, double height, const wxColour& colour,
    BlendMode mode)
{
    cairo_t* cr = CairoOf(gc);
    if (!cr || width <= 0 || height <= 0)
        return;
    cairo_save(cr);
    cairo_set_operator(cr, OperatorOf(mode));
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
        colour.Alpha() / 255.0);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void ClipToPath(wxGraphicsContext* gc, const wxGraphicsPath& path)
{
    cairo_t* cr = CairoOf(gc);
    if (!cr || path.IsNull())
        return;
    auto* native = static_cast<cairo_path_t*>(path.GetNativePath());
    cairo_new_path(cr);
    if (native)
        cairo_append_path(cr, native);
    path.UnGetNativePath(native);
    cairo_clip(cr);
}

BlendScope::BlendScope(wxGraphicsContext* gc, BlendMode mode)
    : m_cairo(CairoOf(gc))
{
    if (m_cairo)
        cairo_set_operator(static_cast<cairo_t*>(m_cairo), OperatorOf(mode));
}

BlendScope::~BlendScope()
{
    if (m_cairo)
        cairo_set_operator(static_cast<cairo_t*>(m_cairo), CAIRO_OPERATOR_OVER);
}
