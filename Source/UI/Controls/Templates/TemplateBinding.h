// Template bindings: a property of an element inside a control template that reads a property of
// the control the template was copied for (its templated parent).
//
// TemplateBindingExtension is what the markup reader makes of "{TemplateBinding Name}"; copying a
// template turns it into a TemplateBindingExpression for the control. Templates built in code
// store expressions directly: an expression attached to its element (FrameworkElement::
// SetTemplateBinding) is re-created attached in every copy and forwards each change of the
// control's property to the copy, so its change callbacks run; one stored without attaching reads
// the control's current value at every read and forwards nothing.
//
// The templated parent is held through its weak reference: a copied tree that outlives its
// control (another owner keeps it) then reads nothing and never unregisters at a dead control.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Elements/WeakReference.h"
#include "ObjectModel/Values/PropertyMetadata.h"

class TemplateBindingExtension : public MarkupExtension {
public:
    TemplateBindingExtension(const UString& name, N::Element* templatedParent, const N::PropertyType* type = nullptr);

    // The templated parent's value of the property, null without a templated parent.
    N::Property* ProvideValue(N::Element* target, const UString& name) override;

    const UString& GetPropertyName() const { return m_name; }
    N::Element* GetTemplatedParent() const;

private:
    N::Ref<N::WeakReference> m_templatedParent;
    UString m_name;
};

class TemplateBindingExpression : public MarkupExtension, public N::PropertyListener {
public:
    TemplateBindingExpression(const UString& source, N::Element* templatedParent, const N::PropertyType* type = nullptr);
    // Unregisters from the templated parent when it is still alive.
    ~TemplateBindingExpression() override;

    // Remembers the target. With a templated parent, listens to its source property (the caller
    // stores the expression as the target's value); without one, stores itself as the target's
    // value, as templates built in code hold their bindings.
    void Attach(N::Element* target, const UString& targetName);

    // The templated parent's value of the source property, null without a templated parent.
    N::Property* ProvideValue(N::Element* target, const UString& name) override;
    // Reports the change of the templated parent's source property as a change of the target
    // property (the new value, no old value).
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

    // The change callback of "Source": the source property name follows its text.
    void OnSourceChanged(const N::PropertyChangeRecord* change);

    const UString& GetSourceName() const { return m_source; }
    const UString& GetTargetName() const { return m_targetName; }
    N::Element* GetTarget() const { return m_target; }
    N::Element* GetTemplatedParent() const;

private:
    N::Ref<N::WeakReference> m_templatedParent;
    N::Element* m_target = nullptr; // holds this expression as a property value
    UString m_source;
    UString m_targetName;
    bool m_listening = false;
};

N::PropertyType* GetTemplateBindingExtensionType(); // "TemplateBindingExtension", no instance by name
N::PropertyType* GetTemplateBindingExpressionType(); // "TemplateBinding"
