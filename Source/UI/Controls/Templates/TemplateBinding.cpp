/*
 * Connects a property of an element in a copied template to a property of the control the template
 * belongs to. Cloning an extension gives an expression bound to the templated parent current at
 * that moment; attaching an expression makes it listen to that parent, and a change there is
 * passed to the target as a change of the target's property. Values are not stored here:
 * ProvideValue reads the parent each time. The parent is held weakly, so each use asks for it
 * again and checks for null.
 */
#include "UI/Controls/Templates/TemplateBinding.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/PropertyMetadata.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"

using N::Element;
using N::Property;
using N::PropertyType;

namespace {

QS_NAME(SourceName, "Source")
QS_NAME(AllNames, "*")

UString TextForm(const UString& name)
{
    // The name "Background" gives "{TemplateBinding Background}", and an empty name leaves the
    // space before the brace.
    UString text("{TemplateBinding ");
    text += name;
    text += "}";
    return text;
}

N::WeakReference* WeakTo(Element* element)
{
    return element ? N::WeakReference::GetWeakReference(element) : nullptr;
}

class TemplateBindingExtensionTypeImpl : public N::ElementTypeImpl {
public:
    TemplateBindingExtensionTypeImpl() : ElementTypeImpl(UString("TemplateBindingExtension"), GetMarkupExtensionType())
    {
        SetFlags(kCloneThroughType | kWrittenAsText);
    }
    // No instance can be made from the type alone; an extension gets its property name through its
    // constructor.
    Property* CreateInstance() const override { return nullptr; }
    UString ToString(const Property* value) const override
    {
        auto* extension = dynamic_cast<const TemplateBindingExtension*>(value);
        return TextForm(extension ? extension->GetPropertyName() : UString());
    }
    // Copying changes the class: the result is an expression, and its parent is the control whose
    // template is being copied, not the extension's own. With no current templated parent the
    // expression has none either, and its ProvideValue gives null.
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        auto* extension = dynamic_cast<const TemplateBindingExtension*>(value);
        if (!extension)
            return nullptr;
        return new TemplateBindingExpression(
            extension->GetPropertyName(), FrameworkTemplate::GetCurrentTemplatedParent());
    }
};

class TemplateBindingExpressionTypeImpl : public N::ElementTypeImpl {
public:
    TemplateBindingExpressionTypeImpl() : ElementTypeImpl(UString("TemplateBinding"), GetMarkupExtensionType())
    {
        SetFlags(kInstantiateForTarget | kWrittenAsText);
    }
    Property* CreateInstance() const override { return new TemplateBindingExpression(UString(), nullptr); }
    UString ToString(const Property* value) const override
    {
        auto* expression = dynamic_cast<const TemplateBindingExpression*>(value);
        return TextForm(expression ? expression->GetSourceName() : UString());
    }
    // Only the source name carries over. Target and listener stay with the original, so a clone
    // forwards nothing until it is attached.
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        auto* expression = dynamic_cast<const TemplateBindingExpression*>(value);
        if (!expression)
            return nullptr;
        return new TemplateBindingExpression(expression->GetSourceName(), FrameworkTemplate::GetCurrentTemplatedParent());
    }
    Property* InstantiateFor(const Property* value, Element* target, const UString&, void*) const override
    {
        auto* expression = dynamic_cast<const TemplateBindingExpression*>(value);
        if (!expression)
            return nullptr;
        auto* copy
            = new TemplateBindingExpression(expression->GetSourceName(), FrameworkTemplate::GetCurrentTemplatedParent());
        // Only a copy of an attached expression forwards changes; with a templated parent,
        // attaching only listens, and the caller stores the copy.
        if (!expression->GetTargetName().IsEmpty() && copy->GetTemplatedParent())
            copy->Attach(target, expression->GetTargetName());
        return copy;
    }
};

} // namespace

TemplateBindingExtension::TemplateBindingExtension(const UString& name, Element* templatedParent, const PropertyType* type)
    : MarkupExtension(type ? type : GetTemplateBindingExtensionType())
    , m_templatedParent(WeakTo(templatedParent))
    , m_name(name)
{
}

Element* TemplateBindingExtension::GetTemplatedParent() const
{
    return m_templatedParent ? m_templatedParent->Get() : nullptr;
}

Property* TemplateBindingExtension::ProvideValue(Element*, const UString&)
{
    Element* parent = GetTemplatedParent();
    return parent ? parent->GetValue(m_name) : nullptr;
}

TemplateBindingExpression::TemplateBindingExpression(
    const UString& source, Element* templatedParent, const PropertyType* type)
    : MarkupExtension(type ? type : GetTemplateBindingExpressionType())
    , m_templatedParent(WeakTo(templatedParent))
    , m_source(source)
{
    static const bool declared = [] {
        const Property empty("");
        new N::PropertyDescriptor(GetTemplateBindingExpressionType(), "Source", &empty,
            new N::PropertyMetadata(
                0, static_cast<N::PropertyChangedCallback>(&TemplateBindingExpression::OnSourceChanged)));
        return true;
    }();
    (void)declared;
    // Stores the name as a property as well, after the descriptor exists. The callback this may
    // set off finds m_source already equal and returns.
    if (!source.IsEmpty()) {
        N::Ref<Property> text(new Property(source));
        SetValue(SourceName(), text.get());
    }
}

TemplateBindingExpression::~TemplateBindingExpression()
{
    // Every name, so that a listener moved by a later "Source" never stays behind.
    if (Element* parent = GetTemplatedParent(); parent && m_listening)
        parent->RemoveListener(AllNames(), this);
}

Element* TemplateBindingExpression::GetTemplatedParent() const
{
    return m_templatedParent ? m_templatedParent->Get() : nullptr;
}

// Which branch runs depends on whether the parent is alive now. m_listening is set only when a
// listener was really added, and both the destructor and OnSourceChanged rely on it to know that
// there is one to remove.
void TemplateBindingExpression::Attach(Element* target, const UString& targetName)
{
    m_target = target;
    m_targetName = targetName;
    if (Element* parent = GetTemplatedParent()) {
        parent->AddListener(m_source, this);
        m_listening = true;
    } else if (target) {
        target->SetValue(targetName, this);
    }
}

Property* TemplateBindingExpression::ProvideValue(Element*, const UString&)
{
    Element* parent = GetTemplatedParent();
    return parent ? parent->GetValue(m_source) : nullptr;
}

void TemplateBindingExpression::OnPropertyChanged(Element*, const UString&, Property* value)
{
    // With source "Background" and target name "Fill", a change of the parent's "Background"
    // reaches the target as a change of "Fill". Without a target or a target name the change is
    // dropped.
    if (m_target && !m_targetName.IsEmpty()) {
        // The target may give up this expression while it handles the change.
        N::Ref<TemplateBindingExpression> keep = N::Ref<TemplateBindingExpression>::Share(this);
        N::Ref<Element> target = N::Ref<Element>::Share(m_target);
        target->NotifyPropertyChanged(m_targetName, value, nullptr);
    }
}

void TemplateBindingExpression::OnSourceChanged(const N::PropertyChangeRecord* change)
{
    const UString source = Property::ToString(change->newValue);
    if (source == m_source)
        return;
    // The listener is taken off under the old name, m_source is changed, and it is added under the
    // new one; changing the name first would leave the old registration in place. Without a
    // listener only the name changes, and a later Attach uses it.
    Element* parent = m_listening ? GetTemplatedParent() : nullptr;
    if (parent)
        parent->RemoveListener(m_source, this);
    m_source = source;
    if (parent)
        parent->AddListener(m_source, this);
}

PropertyType* GetTemplateBindingExtensionType()
{
    static PropertyType* type = new TemplateBindingExtensionTypeImpl;
    return type;
}

PropertyType* GetTemplateBindingExpressionType()
{
    static PropertyType* type = new TemplateBindingExpressionTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTemplateBindingExtensionType(), GetTemplateBindingExpressionType(), true);
}
