#include "UI/Visuals/Graphics/RectangleGeometry.h"

namespace {

class GeometryTypeImpl : public N::ElementTypeImpl {
public:
    GeometryTypeImpl() : ElementTypeImpl(UString("Geometry"), GetFreezableType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class RectangleGeometryTypeImpl : public N::ElementTypeImpl {
public:
    RectangleGeometryTypeImpl() : ElementTypeImpl(UString("RectangleGeometry"), GetGeometryType()) { }
    N::Property* CreateInstance() const override { return new RectangleGeometry; }
};

const UString& RectName()
{
    static const UString* name = new UString("Rect");
    return *name;
}

} // namespace

Geometry::Geometry(const N::PropertyType* type) : Freezable(type) { }

RectangleGeometry::RectangleGeometry() : Geometry(GetRectangleGeometryType()) { }

const HRect* RectangleGeometry::GetRect() const { return dynamic_cast<const HRect*>(GetValue(RectName())); }

N::PropertyType* GetGeometryType()
{
    static N::PropertyType* type = new GeometryTypeImpl;
    return type;
}

N::PropertyType* GetRectangleGeometryType()
{
    static N::PropertyType* type = new RectangleGeometryTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetGeometryType(), GetRectangleGeometryType(), true);
}
