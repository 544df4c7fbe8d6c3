// StaticResourceHolder: the markup-extension object that stands for a resource found by key.
// It keeps its own reference to the value; reading it gives the held value, evaluated first
// when that value is a markup extension itself.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"

class StaticResourceHolder : public MarkupExtension {
public:
    StaticResourceHolder(const UString& key, N::Property* value);
    ~StaticResourceHolder() override;

    const UString& GetKey() const { return m_key; }
    // The held value as stored (not counted).
    N::Property* GetHeldValue() const { return m_value; }
    N::Property* ProvideValue(N::Element* target, const UString& name) override;

private:
    UString m_key;
    N::Property* m_value;
};

N::PropertyType* GetStaticResourceHolderType(); // "StaticResourceHolder", no instance by name
