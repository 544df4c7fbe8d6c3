// ResourceHolder: the markup-extension object that a property holds in place of a resource. It
// keeps a counted reference to the resource and yields it whenever the property is read: the
// resource itself, or, when the resource is a markup extension too, what that extension yields
// for the same element and property. The static, dynamic and theme holders build on it.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"

class ResourceHolder : public MarkupExtension {
public:
    // Takes a counted reference to the value (which may be null).
    explicit ResourceHolder(N::Property* value, const N::PropertyType* type = nullptr);
    ~ResourceHolder() override;

    // The held value as stored (not counted).
    N::Property* GetHeldValue() const { return m_value; }
    // Replaces the held value; the old one is released.
    void SetHeldValue(N::Property* value);
    N::Property* ProvideValue(N::Element* target, const UString& name) override;
    // The text of "x:Key".
    UString GetKey() const;

private:
    N::Property* m_value = nullptr;
};

// The type of a holder type: written as text ({StaticResource key}) and cloned through the type.
// Holders are made by code only, never by name.
class ResourceHolderTypeImpl : public N::ElementTypeImpl {
public:
    ResourceHolderTypeImpl(const UString& name, const N::PropertyType* base);
    N::Property* CreateInstance() const override { return nullptr; }
    UString ToString(const N::Property* value) const override;
    N::Property* Clone(const N::Property* value, const N::PropertyType* type) const override;
};

N::PropertyType* GetResourceHolderType(); // "ResourceHolder", base "MarkupExtension"
