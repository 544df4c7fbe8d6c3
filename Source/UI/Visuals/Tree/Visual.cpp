#include "UI/Visuals/Tree/Visual.h"

#include "ObjectModel/Elements/Collection.h"

#include <wx/graphics.h>

namespace {

class VisualTypeImpl : public N::ElementTypeImpl {
public:
    VisualTypeImpl() : ElementTypeImpl(UString("Visual"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

const UString& LayoutTransformName()
{
    static const UString* name = new UString("LayoutTransform");
    return *name;
}

const UString& VisualTransformName()
{
    static const UString* name = new UString("VisualTransform");
    return *name;
}

// The factors by which a visual's layout scale scales its own extent. A ScaleTransform gives
// its two factors; with `anyValue`, a value that is not an element gives its number for both
// axes, else only a Double does; anything else, a transform of another kind included, and no
// value give 1.
void ExtentScale(const Visual* visual, bool anyValue, double& sx, double& sy)
{
    sx = sy = 1;
    N::Property* value = visual->GetValue(LayoutTransformName());
    if (!value)
        return;
    if (auto* scale = dynamic_cast<const ScaleTransform*>(value)) {
        sx = scale->GetScaleX();
        sy = scale->GetScaleY();
    } else if (anyValue ? !dynamic_cast<const N::Element*>(value)
                        : N::PropertyType::IsKindOf(value->GetType(), N::GetDoubleType()))
        sx = sy = N::Property::ToDouble(value);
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

Visual* Visual::GetCoordinateParent() const
{
    return m_visualParent && !m_visualParent->PlacesChildInWindow() ? m_visualParent : nullptr;
}

void Visual::SetVisualTransform(Transform* transform)
{
    if (transform)
        transform->AddRef();
    if (m_visualTransform)
        m_visualTransform->Release();
    m_visualTransform = transform;
}

bool Visual::IsAncestorOf(const Visual* other) const
{
    if (!other)
        return false;
    for (const Visual* v = other->m_visualParent; v; v = v->m_visualParent)
        if (v == this)
            return true;
    return false;
}

Visual* Visual::FindAncestor(const N::PropertyType* type) const
{
    for (Visual* v = m_visualParent; v; v = v->m_visualParent)
        if (N::PropertyType::IsKindOf(v->GetType(), type))
            return v;
    return nullptr;
}

Visual* Visual::FindCommonAncestor(Visual* a, Visual* b)
{
    if (!a || !b)
        return nullptr;
    Visual* first = a;
    Visual* second = b;
    while (first || second) {
        if (first == b)
            return b;
        if (second == a)
            return a;
        if (first == second)
            return first;
        if (first)
            first = first->m_visualParent;
        if (second)
            second = second->m_visualParent;
    }
    return nullptr;
}

HRect Visual::GetLayoutBounds() const
{
    return HRect(m_offsetX, m_offsetY, m_renderSize.width, m_renderSize.height);
}

HRect Visual::TransformToAncestor(const HRect& rect, const Visual* ancestor) const
{
    double x = rect.x + m_offsetX, y = rect.y + m_offsetY, width = rect.width, height = rect.height;
    for (const Visual* p = GetCoordinateParent(); p && p != ancestor; p = p->GetCoordinateParent()) {
        if (auto* scale = dynamic_cast<const ScaleTransform*>(p->GetValue(LayoutTransformName()))) {
            const double s = scale->GetScaleX();
            x *= s;
            y *= s;
            width *= s;
            height *= s;
        }
        x += p->m_offsetX;
        y += p->m_offsetY;
        if (p->m_visualTransform) {
            const HRect mapped = p->m_visualTransform->TransformBounds(HRect(x, y, width, height));
            x = mapped.x;
            y = mapped.y;
            width = mapped.width;
            height = mapped.height;
        }
    }
    return HRect(x, y, width, height);
}

HRect Visual::GetRootBounds() const
{
    double sx, sy;
    ExtentScale(this, true, sx, sy);
    return TransformToRoot(HRect(0, 0, m_renderSize.width * sx, m_renderSize.height * sy));
}

HRect Visual::GetBoundsInAncestor(const Visual* ancestor) const
{
    double sx, sy;
    ExtentScale(this, false, sx, sy);
    return TransformToAncestor(HRect(0, 0, m_renderSize.width * sx, m_renderSize.height * sy), ancestor);
}

void Visual::Render(wxGraphicsContext* gc, const HRect& clip)
{
    if (m_renderSize.width <= 0 || m_renderSize.height <= 0)
        return;
    if (!clip.IntersectsWith(m_offsetX, m_offsetY, m_renderSize.width, m_renderSize.height))
        return;
    const bool moved = m_offsetX != 0 || m_offsetY != 0;
    if (moved && gc)
        gc->Translate(m_offsetX, m_offsetY);
    OnRender(gc, HRect(clip.x - m_offsetX, clip.y - m_offsetY, clip.width, clip.height));
    if (moved && gc)
        gc->Translate(-m_offsetX, -m_offsetY);
}

void Visual::RenderWithDefaultClip(wxGraphicsContext* gc)
{
    Render(gc, HRect(0, 0, 2000, 2000));
}

N::Ref<Point> Visual::PointFromRoot(const Point& point, const Visual* visual)
{
    if (!visual)
        return N::Ref<Point>(new Point(point.x, point.y));
    N::TCollection<Visual> chain;
    for (const Visual* v = visual; v; v = v->GetCoordinateParent())
        chain.Add(const_cast<Visual*>(v));
    double x = point.x, y = point.y;
    for (size_t i = chain.GetCount(); i-- > 0;) {
        const Visual* v = chain.GetItem(i);
        x -= v->m_offsetX;
        y -= v->m_offsetY;
        if (auto* layout = dynamic_cast<const Transform*>(v->GetValue(LayoutTransformName()))) {
            const Point q = layout->InverseTransformPoint(Point(x, y));
            x = q.x;
            y = q.y;
        }
        if (v->m_visualTransform) {
            const Point q = v->m_visualTransform->InverseTransformPoint(Point(x, y));
            x = q.x;
            y = q.y;
        }
    }
    return N::Ref<Point>(new Point(x, y));
}

N::PropertyType* GetVisualType()
{
    static N::PropertyType* type = new VisualTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetVisualType(), VisualTransformName(), true);
}
