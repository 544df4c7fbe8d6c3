/*
 * Implements the base geometry, the group and the ellipse, and the conversion of markup values to
 * geometries. BuildPath has to run before Draw, because it is what fills m_path, and an existing
 * path is what later calls take as built. A group leaves its own path unused and passes both calls
 * on to its children.
 */
#include "UI/Visuals/Graphics/Geometry.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Graphics/PathGeometry.h"
#include "UI/Visuals/Tree/Transform.h"

#include <algorithm>

#include <wx/graphics.h>

using N::Property;
using N::PropertyType;

namespace {

QS_NAME(CenterName, "Center")
QS_NAME(RadiusXName, "RadiusX")
QS_NAME(RadiusYName, "RadiusY")

class GeometryTypeImpl : public N::ElementTypeImpl {
public:
    GeometryTypeImpl() : ElementTypeImpl(UString("Geometry"), GetFreezableType()) { }
    Property* CreateInstance() const override { return nullptr; }
    // A geometry stays as it is; anything else is path-data text.
    Property* Convert(Property* value) const override
    {
        // Convert takes over the caller's reference: a geometry is handed straight back, anything
        // else is released once its text has been read.
        if (value && PropertyType::IsKindOf(value->GetType(), this))
            return value;
        Property* geometry = PathGeometry::FromText(Property::ToString(value));
        if (value)
            value->Release();
        return geometry;
    }
};

template <class T> class GeometryClassTypeImpl : public N::ElementTypeImpl {
public:
    GeometryClassTypeImpl(const char* name) : ElementTypeImpl(UString(name), GetGeometryType()) { }
    Property* CreateInstance() const override { return new T; }
};

} // namespace

Geometry::Geometry(const PropertyType* type) : Freezable(type)
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetGeometryType(), "Transform", GetTransformType());
        return true;
    }();
    (void)declared;
}

Geometry::~Geometry() = default;

wxGraphicsPath* Geometry::GetPath(wxGraphicsContext* gc)
{
    // The path comes from the context's renderer and outlives that context. Calling this also
    // makes IsBuilt true, even if nothing is added to the path.
    if (!m_path)
        m_path = std::make_unique<wxGraphicsPath>(gc->GetRenderer()->CreatePath());
    return m_path.get();
}

Size Geometry::GetSize() const
{
    if (!m_path)
        return Size(4, 4);
    const wxRect2DDouble box = m_path->GetBox();
    // Measured from the origin, not from the box's own corner: a box at x = 5 with width 10 needs
    // a width of 15.
    return Size(box.m_x + box.m_width, box.m_y + box.m_height);
}

void Geometry::Draw(wxGraphicsContext* gc)
{
    if (m_path)
        gc->DrawPath(*m_path, wxODDEVEN_RULE);
}

Geometry* Geometry::GetEmpty()
{
    // Never deleted, so its address can serve as the mark for "no geometry" in comparisons.
    static Geometry* empty = new GeometryGroup;
    return empty;
}

GeometryGroup::GeometryGroup() : Geometry(GetGeometryGroupType()) { }

Size GeometryGroup::BuildPath(wxGraphicsContext* gc)
{
    Size result(2, 2);
    if (N::Collection* children = GetChildren())
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<Geometry*>(children->Item(i))) {
                // Width and height are maximised separately: children of 30 x 5 and 10 x 40 give
                // 30 x 40. Children that are no geometries are skipped.
                const Size size = child->BuildPath(gc);
                result.width = std::max(result.width, size.width);
                result.height = std::max(result.height, size.height);
            }
    return result;
}

void GeometryGroup::Draw(wxGraphicsContext* gc)
{
    if (N::Collection* children = GetChildren())
        for (size_t i = 0; i < children->GetCount(); ++i)
            if (auto* child = dynamic_cast<Geometry*>(children->Item(i)))
                child->Draw(gc);
}

EllipseGeometry::EllipseGeometry() : Geometry(GetEllipseGeometryType())
{
    static const bool declared = [] {
        // The declared defaults describe a circle of radius 10 around the origin.
        PropertyType* type = GetEllipseGeometryType();
        N::Ref<Point> origin(new Point(0, 0));
        new N::PropertyDescriptor(type, "Center", origin.get());
        Property ten(10.0);
        new N::PropertyDescriptor(type, "RadiusX", &ten);
        new N::PropertyDescriptor(type, "RadiusY", &ten);
        return true;
    }();
    (void)declared;
}

Size EllipseGeometry::BuildPath(wxGraphicsContext* gc)
{
    if (m_path)
        return GetSize();
    const auto* center = dynamic_cast<const Point*>(GetValue(CenterName()));
    const double cx = center ? center->x : 0, cy = center ? center->y : 0;
    const double rx = Property::ToDouble(GetValue(RadiusXName()));
    const double ry = Property::ToDouble(GetValue(RadiusYName()));
    if (!IsDrawableRadius(rx) || !IsDrawableRadius(ry)) {
        // The empty path marks the ellipse as built, so later calls return early and Draw has no
        // outline to paint.
        GetPath(gc);
        return Size(0, 0);
    }
    // AddEllipse takes the enclosing rectangle: centre (20, 30) with radii 10 and 5 gives the
    // corner (10, 25) and the size 20 x 10.
    GetPath(gc)->AddEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
    return Size(2 * rx, 2 * ry);
}

PropertyType* GetGeometryType()
{
    static PropertyType* type = new GeometryTypeImpl;
    return type;
}

PropertyType* GetGeometryGroupType()
{
    static PropertyType* type = new GeometryClassTypeImpl<GeometryGroup>("GeometryGroup");
    return type;
}

PropertyType* GetEllipseGeometryType()
{
    static PropertyType* type = new GeometryClassTypeImpl<EllipseGeometry>("EllipseGeometry");
    return type;
}

namespace {
// Creates the types and the shared empty group during static initialisation.
const bool s_registered = (GetGeometryType(), GetGeometryGroupType(), GetEllipseGeometryType(),
    Geometry::GetEmpty(), true);
}
