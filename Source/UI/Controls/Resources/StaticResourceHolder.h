// StaticResource and StaticResourceHolder. A StaticResource element is an alias entry of a
// dictionary: its "x:Key" stands for the entry its "ResourceKey" names. A StaticResourceHolder is
// the holder that a {StaticResource key} reference leaves in a property: the value found when
// the markup was read, under the key kept in "x:Key". Both types are named "StaticResource"; the
// element's is registered first, so markup naming "StaticResource" makes the alias element and
// holders are only made by code.
#pragma once

#include "UI/Controls/Resources/ResourceHolder.h"

class StaticResource : public N::Element {
public:
    StaticResource();
};

class StaticResourceHolder : public ResourceHolder {
public:
    StaticResourceHolder(const UString& key, N::Property* value);
};

N::PropertyType* GetStaticResourceType(); // "StaticResource", base "Element": the alias element
N::PropertyType* GetStaticResourceHolderType(); // "StaticResource", base "ResourceHolder"
