/*
 * Copies a template's tree for one control and moves the template's triggers into that control's
 * style. Instantiate clones the root node while the control is the current templated parent, then
 * links visual parents; if there are no triggers it stops there and leaves the install to the
 * caller. With triggers it installs the root itself, because the style's setters may refer to
 * named parts of the copy.
 */
#include "UI/Controls/Templates/ControlTemplate.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/PropertyMetadata.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/Control.h"

using N::Property;

namespace {

QS_NAME(VisualTreeRootNodeName, "VisualTreeRootNode")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(TriggersName, "Triggers")

class ControlTemplateTypeImpl : public N::ElementTypeImpl {
public:
    ControlTemplateTypeImpl() : ElementTypeImpl(UString("ControlTemplate"), GetFrameworkTemplateType()) { }
    Property* CreateInstance() const override { return new ControlTemplate; }
};

} // namespace

ControlTemplate::ControlTemplate(const N::PropertyType* type)
    : FrameworkTemplate(type ? type : GetControlTemplateType())
{
    static const bool declared = [] {
        N::PropertyType* owner = GetControlTemplateType();
        const Property content("VisualTreeRootNode");
        new N::PropertyDescriptor(owner, "DefaultProperty", &content);
        new N::PropertyDescriptor(owner, "VisualTreeRootNode", nullptr, new N::PropertyMetadata(0));
        new N::PropertyDescriptor(owner, "TargetType", static_cast<const N::PropertyType*>(N::GetTypeType()));
        return true;
    }();
    (void)declared;
}

N::Element* ControlTemplate::Instantiate(Control* control)
{
    Property* node = GetValue(VisualTreeRootNodeName());
    // A missing or wrong kind of node ends here with null, before a copy is made or the style
    // touched.
    if (!node || !N::PropertyType::IsKindOf(node->GetType(), GetFrameworkElementType()))
        return nullptr;
    N::Element* copy;
    {
        // The scope covers only the copying, so bindings cloned inside the tree take this control
        // as templated parent, and the previous value is back before any trigger or style work
        // starts.
        TemplatedParentScope scope(control);
        copy = N::Element::Clone(node);
        ConnectVisualParents(copy);
    }
    Property* triggers = GetValue(TriggersName());
    if (!copy || !triggers || !control)
        return copy;

    // The triggers go to the control's explicit style (shared, replacing its own), or to a new
    // style for the template's target type that the control alone holds.
    N::Ref<N::Element> style = N::Ref<N::Element>::Share(control->GetStyle());
    if (!style) {
        style.Reset(new Style);
        style->SetValue(TargetTypeName(), GetValue(TargetTypeName()));
    }
    style->SetValue(TriggersName(), triggers);
    // Trigger setters that name a template part find it once the root is in place.
    control->SetTemplateRoot(copy);
    control->SetStyle(style.get());
    if (auto* own = dynamic_cast<Style*>(style.get()))
        own->ResolveSetters();
    return copy;
}

N::PropertyType* GetControlTemplateType()
{
    static N::PropertyType* type = new ControlTemplateTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetControlTemplateType(), true);
}
