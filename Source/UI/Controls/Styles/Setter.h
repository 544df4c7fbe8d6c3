// Setters: a property name with a value (the children of a style, a trigger or a visual state),
// and EventSetter, a routed event name with a handler name ("Event", "Handler", read as text by
// event routes). A setter caches its name and its value on first use: later changes of
// "Property" or "Value" are not seen, but SetCachedValue replaces the value that lookups get.
// "TargetName" names the template part a trigger or visual state setter addresses; "Target" is a
// PropertyPath (the empty path while unset).
// "SetterBase" and "PropertyBackup" are type names only; "PropertyBackup" values are transient.
#pragma once

#include "ObjectModel/Elements/Element.h"

class Setter : public N::Element {
public:
    // Created by name: an empty name and no value (markup sets "Property" and "Value").
    Setter();
    // Caches the name and a counted copy of the value (N::Property::Acquire); with a value,
    // "Property" and "Value" are set too.
    Setter(const UString& name, const N::Property* value);
    // The same, with "TargetName" set to the template part's name.
    Setter(const UString& targetName, const UString& name, const N::Property* value);
    ~Setter() override;

    const UString& GetPropertyName();
    // The cached value, else the setter's own local "Value" (never a default); not counted.
    N::Property* GetValue();
    void SetCachedValue(N::Property* value);
    // "TargetName" as text, empty when unset.
    UString GetTargetName() const;

private:
    UString m_name;
    N::Property* m_value = nullptr;
};

N::PropertyType* GetSetterBaseType(); // "SetterBase", creates nothing
N::PropertyType* GetSetterType(); // "Setter"
N::PropertyType* GetEventSetterType(); // "EventSetter"
N::PropertyType* GetPropertyBackupType(); // "PropertyBackup", transient, creates nothing
