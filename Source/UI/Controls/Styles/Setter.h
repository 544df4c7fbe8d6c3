// Setters: a property name with a value (the children of a style), and EventSetter, a routed
// event name with a handler name ("Event", "Handler", read as text by event routes). A setter
// caches its name and its value on first use: later changes of "Property" or "Value" are not
// seen, but SetCachedValue replaces the value that lookups get.
#pragma once

#include "ObjectModel/Elements/Element.h"

class Setter : public N::Element {
public:
    // Created by name: an empty name and no value (markup sets "Property" and "Value").
    Setter();
    // With a value, "Property" and "Value" are set too.
    Setter(const UString& name, const N::Property* value);
    ~Setter() override;

    const UString& GetPropertyName();
    // The cached value, else the setter's own local "Value" (never a default); not counted.
    N::Property* GetValue();
    void SetCachedValue(N::Property* value);

private:
    UString m_name;
    N::Property* m_value = nullptr;
};

N::PropertyType* GetSetterBaseType(); // "SetterBase", creates nothing
N::PropertyType* GetSetterType(); // "Setter"
N::PropertyType* GetEventSetterType(); // "EventSetter"
