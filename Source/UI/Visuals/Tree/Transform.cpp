#include "UI/Visuals/Tree/Transform.h"

namespace {

class TransformTypeImpl : public N::ElementTypeImpl {
public:
    TransformTypeImpl() : ElementTypeImpl(UString("Transform"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new Transform; }
};

} // namespace

Transform::Transform(const Matrix& matrix, const N::PropertyType* type)
    : Element(type ? type : GetTransformType()), m_matrix(matrix)
{
}

N::Ref<Point> Transform::TransformPoint(const Point& p) const
{
    const Matrix& m = m_matrix;
    return N::Ref<Point>(new Point(m.m11 * p.x + m.m21 * p.y + m.dx, m.m12 * p.x + m.m22 * p.y + m.dy));
}

N::Ref<Point> Transform::InverseTransformPoint(const Point& p) const
{
    const Matrix& m = m_matrix;
    double determinant = m.m11 * m.m22 - m.m12 * m.m21;
    if (determinant == 0)
        return N::Ref<Point>(new Point(p.x, p.y));
    double x = p.x - m.dx, y = p.y - m.dy;
    return N::Ref<Point>(new Point((m.m22 * x - m.m21 * y) / determinant, (m.m11 * y - m.m12 * x) / determinant));
}

N::PropertyType* GetTransformType()
{
    static N::PropertyType* type = new TransformTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTransformType(), true);
}
