#include "UI/Controls/Icons/IconElement.h"

#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Controls/Icons/SymbolIcon.h"

#include <utility>

using N::Property;
using N::Ref;

namespace {

QS_NAME(TextBlockName, "TextBlock")
QS_NAME(OpacityName, "Opacity")
QS_NAME(SymbolName, "Symbol")
QS_NAME(HorizontalAlignmentName, "HorizontalAlignment")
QS_NAME(VerticalAlignmentName, "VerticalAlignment")
QS_NAME(TextWrappingName, "TextWrapping")
QS_NAME(TextTrimmingName, "TextTrimming")

// Symbol names written where an icon is expected become symbol icons.
class IconElementTypeImpl : public FrameworkElementTypeImpl {
public:
    IconElementTypeImpl() : FrameworkElementTypeImpl(UString("IconElement"), GetFrameworkElementType()) { }
    Property* CreateInstance() const override { return nullptr; }
    Property* Convert(Property* value) const override
    {
        if (value && N::PropertyType::IsKindOf(value->GetType(), this))
            return value;
        const uint32_t code = SymbolIcon::LookupValue(value);
        if (code == 0)
            return nullptr;
        Ref<Property> name(new Property(Property::ToString(value)));
        value->Release();
        auto* icon = new SymbolIcon(code);
        icon->SetValue(SymbolName(), name.get());
        return icon;
    }
};

} // namespace

IconElement::IconElement(const N::PropertyType* type) : FrameworkElement(type) { }

IconElement::~IconElement() { ReleaseChild(); }

void IconElement::ReleaseChild()
{
    if (UIElement* old = std::exchange(m_child, nullptr)) {
        if (old->GetVisualParent() == this)
            Visual::SetVisualParent(old, nullptr);
        old->Release();
    }
}

Ref<UIElement> IconElement::MakeTextChild()
{
    m_childBuilt = true;
    Ref<UIElement> block(N::TakeAs<UIElement>(N::PropertyType::CreateByName(TextBlockName())));
    if (!block)
        return block;
    block->SetValue(HorizontalAlignmentName(), GetHorizontalAlignmentType()->Find("Center"));
    block->SetValue(VerticalAlignmentName(), GetVerticalAlignmentType()->Find("Center"));
    block->SetValue(TextWrappingName(), GetTextWrappingType()->Find("NoWrap"));
    block->SetValue(TextTrimmingName(), GetTextTrimmingType()->Find("None"));
    Visual::SetVisualParent(block.get(), this);
    return block;
}

Size IconElement::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    if (!m_child) {
        Ref<UIElement> made = CreateChild();
        if (!made)
            return Size(0, 0);
        m_child = made.get();
        m_child->AddRef();
    }
    Ref<UIElement> keep = Ref<UIElement>::Share(m_child);
    return m_child->MeasureCore(gc, available, incremental);
}

Size IconElement::ArrangeOverride(const HRect& rect)
{
    if (m_child)
        m_child->ArrangeCore(rect);
    return Size(rect.width, rect.height);
}

void IconElement::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    if (Property* opacity = GetValue(OpacityName()); opacity && Property::ToDouble(opacity) == 0.0)
        return;
    if (m_child)
        m_child->Render(gc, clip);
}

N::PropertyType* GetIconElementType()
{
    static N::PropertyType* type = new IconElementTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetIconElementType(), true);
}
