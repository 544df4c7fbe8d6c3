// DynamicResource and DynamicResourceHolder: the named slots of the process-wide dictionary
// "SystemResources" and the holders that {DynamicResource key} references leave in element
// properties. Giving a slot a new value notifies every holder's element property in the order
// the holders were made, so the properties show the new value without being set again.
//
// A resource and its holders point at each other without counts: a destroyed resource clears
// the resource pointer of each of its holders (which then yield null), a destroyed holder takes
// itself out of its resource's list.
#pragma once

#include "UI/Controls/Resources/ResourceHolder.h"

#include <vector>

class DynamicResourceHolder;
class ResourceDictionary;

class DynamicResource : public ResourceHolder {
public:
    DynamicResource(const UString& key, N::Property* value);
    ~DynamicResource() override;

    // The process-wide "SystemResources" dictionary, made and registered as a named object on
    // first use (not counted).
    static ResourceDictionary* GetSystemResources();
    // The resource of the key in "SystemResources" (not counted), or null.
    static DynamicResource* FindSystemResource(const UString& key);
    // Gives the key's resource the value, making the resource when "SystemResources" has none
    // (not counted: the dictionary keeps it).
    static DynamicResource* SetSystemResource(const UString& key, const N::Property* value);
    // A new holder (one reference for the caller) serving the element's property, appended to
    // the resource's holders; the caller stores it as the property's value.
    static DynamicResourceHolder* AddHolder(DynamicResource* resource, N::Element* element, const UString& name);

    // False when the value is the current one or equal to it; else stores it and notifies the
    // holders' element properties in registration order.
    bool SetValue(const N::Property* value);
    using N::Element::SetValue;

    // The live holders in registration order.
    const std::vector<DynamicResourceHolder*>& GetHolders() const
    {
        Compact();
        return m_holders;
    }

private:
    friend class DynamicResourceHolder;
    // Drops the slots of holders that went and renumbers the others.
    void Compact() const;

    // Not counted. A holder that goes clears its slot (found by its number), so that releasing
    // a tree of many holders costs no search and no shifting; the cleared slots are dropped once
    // they are half the list.
    mutable std::vector<DynamicResourceHolder*> m_holders;
    mutable size_t m_cleared = 0;
};

class DynamicResourceHolder : public MarkupExtension {
public:
    // Registers itself on the resource (which may be null).
    DynamicResourceHolder(DynamicResource* resource, N::Element* element, const UString& name);
    ~DynamicResourceHolder() override;

    DynamicResource* GetResource() const { return m_resource; }
    N::Element* GetElement() const { return m_element; }
    const UString& GetPropertyName() const { return m_name; }
    // Null once the resource is gone, else what the resource yields for the element.
    N::Property* ProvideValue(N::Element* target, const UString& name) override;

private:
    friend class DynamicResource;
    DynamicResource* m_resource; // not counted
    N::Element* m_element; // not counted
    UString m_name;
    size_t m_slot = 0; // the index in the resource's list
};

N::PropertyType* GetDynamicResourceType(); // "DynamicResource", base "MarkupExtension"
N::PropertyType* GetDynamicResourceHolderType(); // "DynamicResourceHolder", base "MarkupExtension"
