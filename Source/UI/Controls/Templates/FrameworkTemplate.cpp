/*
 * Turns a stored element tree into a separate, linked copy. LoadContent publishes the data item,
 * clones the tree, links visual parents and sets the data context, in that order; code that runs
 * inside the clone reads the item and the templated parent from two file-level pointers instead of
 * receiving them as arguments. ConnectVisualParents and LinkVisual call each other to walk the
 * copy down through content properties.
 */
#include "UI/Controls/Templates/FrameworkTemplate.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <utility>

using N::Property;

namespace {

QS_NAME(VisualTreeName, "VisualTree")

class FrameworkTemplateTypeImpl : public N::ElementTypeImpl {
public:
    FrameworkTemplateTypeImpl() : ElementTypeImpl(UString("FrameworkTemplate"), N::GetElementType()) { }
    Property* CreateInstance() const override { return new FrameworkTemplate; }
};

N::Element* g_templatedParent = nullptr;
Property* g_templateItem = nullptr;

// A value that is not a Visual ends the walk on that branch. If only the parent is not a Visual,
// no link is made but the walk still goes on below the value.
void LinkVisual(Property* value, N::Element* parent)
{
    auto* visual = dynamic_cast<Visual*>(value);
    if (!visual)
        return;
    if (auto* owner = dynamic_cast<Visual*>(parent))
        Visual::SetVisualParent(visual, owner);
    FrameworkTemplate::ConnectVisualParents(visual);
}

} // namespace

FrameworkTemplate::FrameworkTemplate(const N::PropertyType* type)
    : Element(type ? type : GetFrameworkTemplateType())
{
    static const bool declared = [] {
        N::PropertyType* owner = GetFrameworkTemplateType();
        const Property content("VisualTree");
        new N::PropertyDescriptor(owner, "DefaultProperty", &content);
        new N::PropertyDescriptor(owner, "VisualTree", static_cast<const N::PropertyType*>(GetFrameworkElementType()));
        return true;
    }();
    (void)declared;
}

FrameworkTemplate::~FrameworkTemplate() = default;

N::Element* FrameworkTemplate::LoadContent(Property* item)
{
    Property* tree = GetValue(VisualTreeName());
    if (!tree || !N::PropertyType::IsKindOf(tree->GetType(), GetFrameworkElementType()))
        return nullptr;
    // Set before the clone because bindings copied with the tree may take this item as their
    // source; setting it later would leave them none.
    SetCurrentTemplateItem(item);
    N::Element* copy = N::Element::Clone(tree);
    ConnectVisualParents(copy);
    if (auto* element = dynamic_cast<FrameworkElement*>(copy))
        element->SetDataContext(item);
    SetCurrentTemplateItem(nullptr);
    return copy;
}

void FrameworkTemplate::ConnectVisualParents(N::Element* element)
{
    if (!element)
        return;
    // The content property is looked up by name for each element; for a FrameworkTemplate, for
    // example, it is "VisualTree". An empty name means there is no content to follow and stops the
    // recursion.
    const UString name = Property::ToString(element->GetValue(N::Names::DefaultProperty()));
    if (name.IsEmpty())
        return;
    Property* value = element->GetValue(name);
    if (auto* items = dynamic_cast<N::Collection*>(value)) {
        for (size_t i = 0; i < items->GetCount(); ++i)
            LinkVisual(items->Item(i), element);
    } else {
        LinkVisual(value, element);
    }
}

N::Element* FrameworkTemplate::SetCurrentTemplatedParent(N::Element* control)
{
    return std::exchange(g_templatedParent, control);
}

N::Element* FrameworkTemplate::GetCurrentTemplatedParent() { return g_templatedParent; }

void FrameworkTemplate::SetCurrentTemplateItem(Property* item) { g_templateItem = item; }

Property* FrameworkTemplate::GetCurrentTemplateItem() { return g_templateItem; }

N::PropertyType* GetFrameworkTemplateType()
{
    static N::PropertyType* type = new FrameworkTemplateTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetFrameworkTemplateType(), true);
}
