// TriggerBase: the base of the triggers of styles and templates, with the store of values that a
// trigger's setters replaced. A record is kept per (element, property name) for as long as the
// trigger lives; entering a trigger fills it and leaving the trigger puts its value back.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/WeakReference.h"

#include <memory>
#include <unordered_map>
#include <vector>

// One replaced value: the element is only a key (compared, never followed, not counted). A weak
// reference tells whether it is still the element the record was made for, since a new element
// may later live at the address of one that is gone.
class PropertyValue {
public:
    using List = std::vector<std::unique_ptr<PropertyValue>>;

    PropertyValue(N::Element* element, const UString& name);
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;
    ~PropertyValue();

    // Replaces the stored value (counted; null for none).
    void SetValue(N::Property* value);
    void SetWritten(N::Property* value);
    // Whether the record belongs to this element, which lives at the key's address.
    bool IsFor(const N::Element* element) const;
    // Empties the record for a new element at the key's address.
    void Restart(N::Element* element);

    const N::Element* element;
    N::Ref<N::WeakReference> reference;
    UString name;
    N::Property* value = nullptr; // the local value before the trigger, null when there was none
    // What the trigger wrote (counted), so that leaving knows its own value after the element
    // converted it; and whether the trigger is entered for this pair, so that entering it again
    // keeps the first backup.
    N::Property* written = nullptr;
    bool entered = false;
};

class TriggerBase : public N::Element {
public:
    explicit TriggerBase(const N::PropertyType* type);
    ~TriggerBase() override;

    // The record of the pair; when there is none, null, or with create a new empty record.
    PropertyValue* FindBackup(N::Element* element, const UString& name, bool create);

private:
    // The records by element address (a style's trigger serves every element of the style).
    std::unordered_map<const N::Element*, PropertyValue::List> m_backups;
};

N::PropertyType* GetTriggerBaseType(); // "TriggerBase", creates nothing
