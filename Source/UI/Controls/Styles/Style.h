// Style: property values for elements, given without setting them on the elements: an element
// consults its explicit style, then its default style, whenever it reads a property it does
// not hold itself. The setters are the style's children; "BasedOn" names a style consulted
// after this one.
//
// The style's "Triggers" do write into the element: a Trigger is entered (its setters' values
// become local values) while the element's property holds the trigger's "Value" and left
// otherwise. The style learns of changes twice: from the framework metadata of the property
// (InvokeTriggers, with actions) and as a listener of the element (without actions). A style
// listens to an element from Apply until Unapply, which the element calls when the style stops
// being one of its styles.
#pragma once

#include "ObjectModel/Elements/Element.h"

class Style : public N::Element, public N::PropertyListener {
public:
    Style();

    // Appends a setter for the name and value.
    void AddSetter(const UString& name, const N::Property* value);
    // The value the first setter of the name gives (a Null-type value lets the search go on),
    // else the BasedOn chain's; not counted, null when none.
    N::Property* FindSetterValue(const UString& name) const;
    // The "BasedOn" value when it is a style.
    Style* GetBasedOn() const;

    // Applies the BasedOn styles (base-most first), then enters or leaves each Trigger by the
    // element's current value, without actions, and listens to the triggers' properties.
    void Apply(N::Element* element);
    // Stops listening to the element, for this style and the styles it is based on, except those
    // that are still the element's explicit or default style or based on by them.
    void Unapply(N::Element* element);
    // A property of the element changed: every Trigger on the name with a "Value" is entered
    // (the new value is that value) or left, with actions, then those of the BasedOn chain.
    // True when any trigger was entered.
    bool InvokeTriggers(N::Element* element, const UString& name, const N::Property* newValue);
    // Enters or leaves this style's DataTriggers (not the BasedOn chain's) by the data context,
    // with actions; true when any was entered.
    bool ApplyDataTriggers(N::Element* element, N::Property* dataContext);
    // The listener path: only the first trigger on the name reacts, without actions.
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

    // Converts the setters' values, each Trigger's "Value" and the Triggers' setters' values to
    // the types of the properties they set on "TargetType" (a setter's "Value" keeps the text
    // as written). Nothing without a target type, or with one given as text.
    void ResolveSetters();
    // The value converted for the property as registered on the type or its bases, or null when
    // the value stays as it is (no such property, no value or a Null-type one, already of the
    // kind, a markup extension, or a failed conversion).
    static N::Ref<N::Property> ResolveValue(const N::PropertyType* type, const UString& name, N::Property* value);
};

N::PropertyType* GetStyleType(); // "Style"
