/*
 * Measures, arranges and draws a single child inside a decorated box. MeasureOverride finds the
 * child and remembers it in m_child; ArrangeOverride and OnRender reach it only through
 * GetMeasuredChild. A measure therefore has to come first, and a child set since then stays out of
 * arranging and drawing until the next one.
 */
#include "UI/Visuals/Layout/Border.h"

#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

class BorderTypeImpl : public FrameworkElementTypeImpl {
public:
    BorderTypeImpl() : FrameworkElementTypeImpl(UString("Border"), GetDecoratorType()) { }
    N::Property* CreateInstance() const override { return new Border; }
};

const UString& OpacityName()
{
    static const UString* name = new UString("Opacity");
    return *name;
}

} // namespace

Border::Border(const N::PropertyType* type) : Decorator(type ? type : GetBorderType())
{
    // Runs once, when the first Border is constructed, and names "Child" as the default property.
    static const bool declared = [] {
        N::Property child("Child");
        new N::PropertyDescriptor(GetBorderType(), "DefaultProperty", &child);
        return true;
    }();
    (void)declared;
}

FrameworkElement* Border::GetMeasuredChild() const
{
    // Compares the remembered pointer with the current value before handing it out, since m_child
    // alone does not keep the child alive.
    if (!m_child || GetValue(N::Names::Child()) != m_child)
        return nullptr;
    return m_child;
}

Size Border::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    auto* child = dynamic_cast<FrameworkElement*>(GetValue(N::Names::Child()));
    // Stored even when null, so a removed child, or a value that is not a framework element, also
    // clears the old pointer.
    m_child = child;
    if (!child)
        return Size(10, 10);
    Visual::SetVisualParent(child, this);
    return child->MeasureCore(gc, available, incremental);
}

Size Border::ArrangeOverride(const HRect& rect)
{
    if (FrameworkElement* child = GetMeasuredChild())
        child->ArrangeCore(rect);
    return Size(rect.width, rect.height);
}

void Border::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (N::Property::ToDouble(GetValue(OpacityName())) == 0)
        return;
    // The border's own drawing comes first so that the child appears on top of it.
    FrameworkElement::OnRender(gc, clip);
    if (FrameworkElement* child = GetMeasuredChild())
        child->Render(gc, clip);
}

N::PropertyType* GetBorderType()
{
    static N::PropertyType* type = new BorderTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetBorderType(), true);
}
