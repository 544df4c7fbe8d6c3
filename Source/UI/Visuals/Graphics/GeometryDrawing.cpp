/*
 * Draws a geometry with a graphics pen and brush that it makes on demand and caches. GetBounds
 * does the preparation as well as the measuring: it builds the path and makes whichever of the two
 * tools is absent. Draw repeats that step only after a property change has set m_prepare, which
 * starts out false, so GetBounds should be called before the first Draw.
 */
#include "UI/Visuals/Graphics/GeometryDrawing.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/PropertyMetadata.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Geometry.h"
#include "UI/Visuals/Graphics/Pen.h"

#include <wx/graphics.h>

using N::Property;
using N::PropertyType;

namespace {

// The drawing's geometry, or null for none (unset, or Geometry::Empty).
Geometry* GeometryOf(const N::Element* drawing);

QS_NAME(BrushName, "Brush")
QS_NAME(GeometryName, "Geometry")
QS_NAME(PenName, "Pen")

class GeometryDrawingTypeImpl : public N::ElementTypeImpl {
public:
    GeometryDrawingTypeImpl() : ElementTypeImpl(UString("GeometryDrawing"), GetDrawingType()) { }
    Property* CreateInstance() const override { return new GeometryDrawing; }
};

Geometry* GeometryOf(const N::Element* drawing)
{
    auto* geometry = dynamic_cast<Geometry*>(drawing->GetValue(GeometryName()));
    return geometry == Geometry::GetEmpty() ? nullptr : geometry;
}

} // namespace

GeometryDrawing::GeometryDrawing() : Drawing(GetGeometryDrawingType())
{
    static const bool declared = [] {
        PropertyType* type = GetGeometryDrawingType();
        // The shared defaults are recognised by address later on, so a separate brush that happens
        // to be transparent still gets a graphics brush.
        new N::PropertyDescriptor(type, "Brush", SolidColorBrush::GetTransparent(),
            new N::PropertyMetadata(0, static_cast<N::PropertyChangedCallback>(&GeometryDrawing::OnBrushChanged)));
        // Declared by type so that path-data text converts; unset reads as Geometry::Empty.
        new N::PropertyDescriptor(type, "Geometry", GetGeometryType());
        new N::PropertyDescriptor(type, "Pen", Pen::GetDefault(),
            new N::PropertyMetadata(0, static_cast<N::PropertyChangedCallback>(&GeometryDrawing::OnPenChanged)));
        return true;
    }();
    (void)declared;
}

GeometryDrawing::~GeometryDrawing() = default;

void GeometryDrawing::OnBrushChanged(const N::PropertyChangeRecord*)
{
    // Only the brush is dropped; the cached pen stays and GetBounds will not make it again.
    m_brush.reset();
    m_prepare = true;
}

void GeometryDrawing::OnPenChanged(const N::PropertyChangeRecord*)
{
    m_pen.reset();
    m_prepare = true;
}

Size GeometryDrawing::GetNaturalSize() { return Size(10, 10); }

Size GeometryDrawing::GetBounds(wxGraphicsContext* gc)
{
    Geometry* geometry = GeometryOf(this);
    if (!geometry)
        return Size(2, 2);
    const Size size = geometry->BuildPath(gc);
    // The brush is made for this box, so the geometry has to be measured first.
    const HRect box(0, 0, size.width, size.height);
    if (!m_pen) {
        auto* pen = dynamic_cast<Pen*>(GetValue(PenName()));
        // A shared default leaves m_pen null, which Draw reads as "set no pen".
        if (pen && pen != Pen::GetDefault())
            m_pen.reset(pen->CreateGraphicsPen(gc));
    }
    if (!m_brush) {
        auto* brush = dynamic_cast<Brush*>(GetValue(BrushName()));
        if (brush && brush != SolidColorBrush::GetTransparent())
            m_brush.reset(brush->CreateGraphicsBrush(gc, box, 1.0));
    }
    m_prepare = false;
    return size;
}

void GeometryDrawing::Draw(wxGraphicsContext* gc)
{
    Geometry* geometry = GeometryOf(this);
    if (!geometry)
        return;
    if (m_prepare)
        GetBounds(gc);
    if (m_pen)
        gc->SetPen(*m_pen);
    if (m_brush)
        gc->SetBrush(*m_brush);
    geometry->Draw(gc);
    // Null tools are set instead of restoring the earlier ones, so a caller that relies on its own
    // pen or brush must set it again after each Draw.
    gc->SetPen(wxNullGraphicsPen);
    gc->SetBrush(wxNullGraphicsBrush);
}

PropertyType* GetGeometryDrawingType()
{
    static PropertyType* type = new GeometryDrawingTypeImpl;
    return type;
}

namespace {
// Creates the type at start-up, before any instance is made.
const bool s_registered = (GetGeometryDrawingType(), true);
}
