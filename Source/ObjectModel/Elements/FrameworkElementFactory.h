// FrameworkElementFactory: holds a type and makes new instances of it; the items-panel templates
// of the list controls use one to make a fresh panel each time.
#pragma once

#include "ObjectModel/Elements/Element.h"

class FrameworkElementFactory : public N::Element {
public:
    // A factory for the type (type objects live for the whole run, so it is not counted).
    explicit FrameworkElementFactory(const N::PropertyType* type = nullptr);

    // A new instance of the type (one reference for the caller), or null without a type or when
    // the type makes none.
    N::Property* CreateInstance() const;
    const N::PropertyType* GetElementTypeToCreate() const { return m_type; }

private:
    const N::PropertyType* m_type;
};

N::PropertyType* GetFrameworkElementFactoryType(); // "FrameworkElementFactory", base "Element"
