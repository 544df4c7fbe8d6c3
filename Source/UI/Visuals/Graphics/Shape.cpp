/*
 * Implements the shape elements that paint a figure with a cached graphics brush and pen.
 * Arranging stores the drawing rectangle; rendering draws the framework parts first and then calls
 * the virtual DrawFigure, where WithBrushAndPen fetches both tools, draws and resets the context.
 * Change callbacks delete a cached tool or geometry, and the next use makes it again from the
 * property values. The declarations in the constructors tie each property to its callback and to
 * the layout or render pass that it affects.
 */
#include "UI/Visuals/Graphics/Shape.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Geometry.h"
#include "UI/Visuals/Graphics/Pen.h"
#include "UI/Visuals/Layout/Viewbox.h"

#include <wx/graphics.h>

using N::FrameworkPropertyMetadata;
using N::Property;
using N::PropertyType;

namespace {

struct Names {
    UString fill { "Fill" }, stroke { "Stroke" }, thickness { "StrokeThickness" };
    UString startCap { "StrokeStartLineCap" }, endCap { "StrokeEndLineCap" }, join { "StrokeLineJoin" };
    UString dashArray { "StrokeDashArray" }, opacity { "Opacity" }, radiusX { "RadiusX" };
    UString penBrush { "Brush" }, penThickness { "Thickness" }, penStartCap { "StartCap" };
    UString penEndCap { "EndCap" }, penJoin { "LineJoin" }, penDash { "DashStyle" }, data { "Data" };
};
const Names& Name()
{
    // Created at the first use and never deleted, so references to the names hold until the
    // process ends.
    static const Names* names = new Names;
    return *names;
}

// One type class serves the shapes here: T is the class that CreateInstance makes, while name and
// base place it in the type tree.
template <class T> class ShapeTypeImpl : public FrameworkElementTypeImpl {
public:
    ShapeTypeImpl(const char* name, const PropertyType* base) : FrameworkElementTypeImpl(UString(name), base) { }
    Property* CreateInstance() const override { return new T; }
};

// Metadata for a property whose change needs a repaint but no new layout; the callback may be null
// when nothing cached depends on the property.
FrameworkPropertyMetadata* RenderMetadata(N::PropertyChangedCallback callback)
{
    return new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsRender, callback);
}

// A null pointer, the null value and a value that is itself a type all count as not set.
bool HasValue(const Property* value)
{
    return value && value->GetType() != N::GetNullType() && !PropertyType::IsKindOf(value->GetType(), N::GetTypeType());
}

} // namespace

Shape::Shape(const PropertyType* type) : FrameworkElement(type ? type : GetShapeType())
{
    static const bool declared = [] {
        PropertyType* shape = GetShapeType();
        // The casts bring the member functions to the general callback type. The descriptors sit
        // on the shape type, so the object called back is a Shape.
        const auto fill = static_cast<N::PropertyChangedCallback>(&Shape::OnFillChanged);
        const auto stroke = static_cast<N::PropertyChangedCallback>(&Shape::OnStrokeChanged);
        new N::PropertyDescriptor(shape, "Fill", SolidColorBrush::GetTransparent(), RenderMetadata(fill));
        // Only the stretch mode asks for a new measure; the fill and stroke properties around it
        // just repaint.
        new N::PropertyDescriptor(shape, "Stretch", GetStretchType()->Find("Fill"),
            new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsMeasure));
        new N::PropertyDescriptor(shape, "Stroke", SolidColorBrush::GetTransparent(), RenderMetadata(stroke));
        new N::PropertyDescriptor(shape, "StrokeDashCap", GetPenLineCapType()->Find("Flat"), RenderMetadata(stroke));
        new N::PropertyDescriptor(shape, "StrokeLineJoin", GetPenLineJoinType()->Find("Round"), RenderMetadata(stroke));
        new N::PropertyDescriptor(shape, "StrokeStartLineCap", GetPenLineCapType()->Find("Flat"), RenderMetadata(stroke));
        new N::PropertyDescriptor(shape, "StrokeEndLineCap", GetPenLineCapType()->Find("Flat"), RenderMetadata(stroke));
        Property one(1.0);
        new N::PropertyDescriptor(shape, "StrokeThickness", &one, RenderMetadata(stroke));
        // No default value, which GetStrokePen takes to mean an undashed line.
        new N::PropertyDescriptor(shape, "StrokeDashArray", nullptr, RenderMetadata(stroke));
        new N::PropertyDescriptor(shape, "HorizontalAlignment", GetHorizontalAlignmentType()->Find("Center"),
            new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsArrange));
        new N::PropertyDescriptor(shape, "VerticalAlignment", GetVerticalAlignmentType()->Find("Center"),
            new FrameworkPropertyMetadata(FrameworkPropertyMetadata::kAffectsArrange));
        return true;
    }();
    (void)declared;
}

Shape::~Shape()
{
    // The shape owns both graphics objects; deleting a null pointer does nothing.
    delete m_fill;
    delete m_pen;
}

void Shape::OnFillChanged(const N::PropertyChangeRecord*)
{
    // Setting the pointer to null is what makes GetFillBrush build a new brush; without it the
    // deleted one would be returned.
    delete m_fill;
    m_fill = nullptr;
}

void Shape::OnStrokeChanged(const N::PropertyChangeRecord*) { DropStrokePen(); }

void Shape::DropStrokePen()
{
    delete m_pen;
    m_pen = nullptr;
}

Geometry* Shape::GetDefiningGeometry() { return nullptr; }

// The available size is not looked at. Without a context no path can be built, so the answer is 0
// x 0 then as well.
Size Shape::MeasureOverride(wxGraphicsContext* gc, const Size&, bool)
{
    Geometry* geometry = GetDefiningGeometry();
    if (!geometry || !gc)
        return Size(0, 0);
    return geometry->BuildPath(gc);
}

Size Shape::ArrangeOverride(const HRect& rect)
{
    // The framework arrange stores the render size from the size returned here.
    m_rect.x = rect.x, m_rect.y = rect.y, m_rect.width = rect.width, m_rect.height = rect.height;
    return Size(rect.width, rect.height);
}

// Returns a brush the shape keeps: callers must not delete it, nor hold it past a change of
// "Fill".
wxGraphicsBrush* Shape::GetFillBrush(wxGraphicsContext* gc)
{
    if (m_fill)
        return m_fill;
    Property* value = GetValue(Name().fill);
    // The shared transparent brush is the default of "Fill", so an unfilled shape costs no
    // graphics brush. Nothing is cached in this case and the test runs again at the next call.
    if (!value || SolidColorBrush::IsSharedTransparent(value))
        return nullptr;
    N::Ref<Brush> brush;
    // A value that is a brush already is shared as it is; others, such as colour text, go through
    // the brush type's conversion.
    if (auto* own = dynamic_cast<Brush*>(value)) {
        brush = N::Ref<Brush>::Share(own);
    } else {
        // The conversion is given a reference of its own. When it fails that reference is still
        // held here and has to be released.
        value->AddRef();
        Property* converted = GetBrushType()->Convert(value);
        if (!converted)
            value->Release();
        brush = N::Ref<Brush>(N::TakeAs<Brush>(converted));
    }
    // The brush is made for the rectangle stored by ArrangeOverride, so arranging has to come
    // before the first painting.
    if (brush)
        m_fill = brush->CreateGraphicsBrush(gc, m_rect, 1.0);
    return m_fill;
}

// Like the fill brush, the returned pen stays the shape's property, and a null result is not
// cached.
wxGraphicsPen* Shape::GetStrokePen(wxGraphicsContext* gc)
{
    if (m_pen)
        return m_pen;
    const Property* stroke = GetValue(Name().stroke);
    // Thickness 0 or the default stroke means no outline. The stroke is compared by address, so
    // just the shared transparent object counts as the default.
    if (Property::ToDouble(GetValue(Name().thickness)) == 0 || !stroke || stroke == SolidColorBrush::GetTransparent())
        return nullptr;
    // A temporary Pen carries the stroke values under the names that pens use. It is released on
    // return, and only the graphics pen made from it is kept.
    N::Ref<Pen> pen(new Pen);
    pen->SetValue(Name().penBrush, stroke);
    pen->SetValue(Name().penThickness, GetValue(Name().thickness));
    pen->SetValue(Name().penStartCap, GetValue(Name().startCap));
    pen->SetValue(Name().penEndCap, GetValue(Name().endCap));
    pen->SetValue(Name().penJoin, GetValue(Name().join));
    const Property* dashes = GetValue(Name().dashArray);
    // Set only for a real dash array, because the mere presence of "DashStyle" makes the line
    // dashed.
    if (HasValue(dashes))
        pen->SetValue(Name().penDash, dashes);
    m_pen = pen->CreateGraphicsPen(gc);
    return m_pen;
}

void Shape::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    const Property* opacity = GetValue(Name().opacity);
    // The test is for exactly 0: an opacity of 0.01 still gets through, and so does a missing
    // value.
    if (opacity && Property::ToDouble(opacity) == 0)
        return;
    FrameworkElement::OnRender(gc, clip);
    DrawFigure(gc);
}

void Shape::DrawFigure(wxGraphicsContext*) { }

namespace {

// Sets the shape's brush and pen, draws, and resets what it set.
template <class Draw> void WithBrushAndPen(Shape* shape, wxGraphicsContext* gc, Draw draw)
{
    // Both tools are fetched before the context is touched; where one is null, that setting of the
    // context is neither changed nor reset.
    wxGraphicsBrush* brush = shape->GetFillBrush(gc);
    wxGraphicsPen* pen = shape->GetStrokePen(gc);
    if (brush)
        gc->SetBrush(*brush);
    if (pen)
        gc->SetPen(*pen);
    draw(shape->GetDrawingRect());
    // The context outlives this shape's drawing, so neither tool is left set for whatever is drawn
    // next.
    if (pen)
        gc->SetPen(wxNullGraphicsPen);
    if (brush)
        gc->SetBrush(wxNullGraphicsBrush);
}

} // namespace

UIRectangle::UIRectangle() : Shape(GetRectangleType())
{
    static const bool declared = [] {
        // Without a default, a missing "RadiusX" reads as null, and DrawFigure then takes radius
        // 0.
        new N::PropertyDescriptor(GetRectangleType(), "RadiusX", nullptr, RenderMetadata(nullptr));
        new N::PropertyDescriptor(GetRectangleType(), "RadiusY", nullptr, RenderMetadata(nullptr));
        return true;
    }();
    (void)declared;
}

void UIRectangle::DrawFigure(wxGraphicsContext* gc)
{
    const Property* radius = GetValue(Name().radiusX);
    const double given = radius ? Property::ToDouble(radius) : 0;
    const double r = IsDrawableRadius(given) ? given : 0; // square corners where it would not draw
    WithBrushAndPen(this, gc, [&](const HRect& rect) { gc->DrawRoundedRectangle(rect.x, rect.y, rect.width, rect.height, r); });
}

UIEllipse::UIEllipse() : Shape(GetEllipseType()) { }

void UIEllipse::DrawFigure(wxGraphicsContext* gc)
{
    WithBrushAndPen(this, gc, [&](const HRect& rect) { gc->DrawEllipse(rect.x, rect.y, rect.width, rect.height); });
}

Path::Path() : Shape(GetPathType())
{
    static const bool declared = [] {
        // Names "Data" as the type's "DefaultProperty".
        Property content("Data");
        new N::PropertyDescriptor(GetPathType(), "DefaultProperty", &content);
        new N::PropertyDescriptor(GetPathType(), "Data", nullptr,
            RenderMetadata(static_cast<N::PropertyChangedCallback>(&Path::OnDataChanged)));
        return true;
    }();
    (void)declared;
}

// Only drops the reference; the new data is converted when the geometry is next asked for.
void Path::OnDataChanged(const N::PropertyChangeRecord*) { m_geometry.Reset(); }

// Converts "Data" at the first call and keeps the result. When the conversion fails nothing is
// kept, so the next call tries again.
Geometry* Path::GetDefiningGeometry()
{
    if (m_geometry)
        return m_geometry.get();
    Property* data = GetValue(Name().data);
    if (!HasValue(data))
        return nullptr;
    data->AddRef();
    Property* converted = GetGeometryType()->Convert(data);
    if (!converted)
        data->Release();
    m_geometry = N::Ref<Geometry>(N::TakeAs<Geometry>(converted));
    return m_geometry.get();
}

void Path::DrawFigure(wxGraphicsContext* gc)
{
    Geometry* geometry = GetDefiningGeometry();
    if (!geometry)
        return;
    // The drawing rectangle is ignored, since the geometry draws itself from its own coordinates.
    WithBrushAndPen(this, gc, [&](const HRect&) { geometry->Draw(gc); });
    // Must follow the drawing: until WithBrushAndPen has reset the context, the pen is still in
    // use.
    DropStrokePen();
}

PropertyType* GetShapeType()
{
    static PropertyType* type = new ShapeTypeImpl<Shape>("Shape", GetFrameworkElementType());
    return type;
}

PropertyType* GetRectangleType()
{
    static PropertyType* type = new ShapeTypeImpl<UIRectangle>("Rectangle", GetShapeType());
    return type;
}

PropertyType* GetEllipseType()
{
    static PropertyType* type = new ShapeTypeImpl<UIEllipse>("Ellipse", GetShapeType());
    return type;
}

PropertyType* GetPathType()
{
    static PropertyType* type = new ShapeTypeImpl<Path>("Path", GetShapeType());
    return type;
}

namespace {
// Creates the types when the program loads, so they exist before any shape has been constructed.
const bool s_registered = (GetShapeType(), GetRectangleType(), GetEllipseType(), GetPathType(), true);
}
