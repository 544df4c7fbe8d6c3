#include "UI/Visuals/Tree/Visual.h"

#include "ObjectModel/Elements/Collection.h"

namespace {

class VisualTypeImpl : public N::ElementTypeImpl {
public:
    VisualTypeImpl() : ElementTypeImpl(UString("Visual"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new Visual(this); }
};

const UString& LayoutTransformName()
{
    static const UString* name = new UString("LayoutTransform");
    return *name;
}

} // namespace

Visual::Visual(const N::PropertyType* type) : Element(type ? type : GetVisualType()) { }

Visual::~Visual()
{
    if (m_visualTransform)
        m_visualTransform->Release();
}

void Visual::SetVisualParent(Visual* visual, Visual* parent)
{
    if (visual)
        visual->m_visualParent = parent;
}

void Visual::SetVisualTransform(Transform* transform)
{
    if (transform)
        transform->AddRef();
    if (m_visualTransform)
        m_visualTransform->Release();
    m_visualTransform = transform;
}

N::Ref<Point> Visual::PointFromRoot(const Point& point, const Visual* visual)
{
    if (!visual)
        return N::Ref<Point>(new Point(point.x, point.y));
    N::TCollection<Visual> chain;
    for (const Visual* v = visual; v; v = v->m_visualParent)
        chain.Add(const_cast<Visual*>(v));
    N::Ref<Point> q(new Point(point.x, point.y));
    for (size_t i = chain.GetCount(); i-- > 0;) {
        const Visual* v = chain.GetItem(i);
        q->x -= v->m_offsetX;
        q->y -= v->m_offsetY;
        N::Property* layout = v->GetValue(LayoutTransformName());
        if (layout && N::PropertyType::IsKindOf(layout->GetType(), GetTransformType()))
            q = static_cast<Transform*>(layout)->InverseTransformPoint(*q);
        if (v->m_visualTransform)
            q = v->m_visualTransform->InverseTransformPoint(*q);
    }
    return q;
}

N::PropertyType* GetVisualType()
{
    static N::PropertyType* type = new VisualTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetVisualType(), true);
}
