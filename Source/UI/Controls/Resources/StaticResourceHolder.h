// StaticResource and StaticResourceHolder. A StaticResource element is an alias entry of a
// dictionary: its "x:Key" stands for the entry its "ResourceKey" names. A StaticResourceHolder is
// the holder that a {StaticResource key} reference leaves in a property: the value found when
// the markup was read, under the key it shows as "x:Key". Both types are named "StaticResource";
// the element's is registered first, so markup naming "StaticResource" makes the alias element
// and holders are only made by code.
//
// A read document holds a holder for every reference, so the key it was made with is kept in the
// holder rather than in a property map: "x:Key" reads give it (as the type's value for the
// property) until a local "x:Key" is set, which wins as any local value does.
#pragma once

#include "UI/Controls/Resources/ResourceHolder.h"

class StaticResource : public N::Element {
public:
    StaticResource();
};

class StaticResourceHolder : public ResourceHolder {
public:
    StaticResourceHolder(const UString& key, N::Property* value);
    ~StaticResourceHolder() override;

    // The key made with, as a String value (not counted), made at the first read.
    N::Property* GetKeyValue() const;

private:
    UString m_key;
    mutable N::Property* m_keyValue = nullptr;
};

N::PropertyType* GetStaticResourceType(); // "StaticResource", base "Element": the alias element
N::PropertyType* GetStaticResourceHolderType(); // "StaticResource", base "ResourceHolder"
