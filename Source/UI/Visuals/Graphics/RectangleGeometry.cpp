/*
 * Registers the "RectangleGeometry" element type and turns its "Rect" and "RadiusX" values into
 * one rounded rectangle on the geometry's path, built on the first request and kept from then on.
 */
#include "UI/Visuals/Graphics/RectangleGeometry.h"

#include "ObjectModel/Values/PropertyDescriptor.h"

#include <wx/graphics.h>

namespace {

class RectangleGeometryTypeImpl : public N::ElementTypeImpl {
public:
    RectangleGeometryTypeImpl() : ElementTypeImpl(UString("RectangleGeometry"), GetGeometryType()) { }
    N::Property* CreateInstance() const override { return new RectangleGeometry; }
};

QS_NAME(RectName, "Rect")
QS_NAME(RadiusXName, "RadiusX")

} // namespace

RectangleGeometry::RectangleGeometry() : Geometry(GetRectangleGeometryType())
{
    // Runs at the first construction only, so the descriptors and their defaults are declared once
    // for the type, not once for each instance.
    static const bool declared = [] {
        N::PropertyType* type = GetRectangleGeometryType();
        N::Property ten(10.0);
        new N::PropertyDescriptor(type, "RadiusX", &ten);
        new N::PropertyDescriptor(type, "RadiusY", &ten);
        new N::PropertyDescriptor(type, "Rect", HRect::GetEmpty());
        return true;
    }();
    (void)declared;
}

const HRect* RectangleGeometry::GetRect() const { return dynamic_cast<const HRect*>(GetValue(RectName())); }

Size RectangleGeometry::BuildPath(wxGraphicsContext* gc)
{
    // A path that exists is not added to again: a second call would otherwise put a second
    // rectangle into it.
    if (m_path)
        return GetSize();
    const HRect* rect = GetRect();
    // A missing "Rect", or one that is no HRect, falls back to a default-constructed rectangle.
    const HRect r = rect ? *rect : HRect();
    const double radius = N::Property::ToDouble(GetValue(RadiusXName()));
    // Square corners where the radius would not draw.
    GetPath(gc)->AddRoundedRectangle(r.x, r.y, r.width, r.height, IsDrawableRadius(radius) ? radius : 0);
    return Size(r.width, r.height);
}

N::PropertyType* GetRectangleGeometryType()
{
    static N::PropertyType* type = new RectangleGeometryTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetRectangleGeometryType(), true);
}
