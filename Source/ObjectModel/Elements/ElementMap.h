// N::ElementMap: a table from names to counted values that is itself a value; name scopes and
// other tables that map names to elements use it. It hashes and orders its keys like the
// element property map, starting with 193 buckets.
#pragma once

#include "ObjectModel/Values/Property.h"
#include "ObjectModel/Elements/StringHashMap.h"

namespace N {

class BaseElementMap : public StringHashMap<Property*> {
public:
    BaseElementMap()
        : StringHashMap(100)
    {
    }
};

class ElementMap : public Property, public BaseElementMap {
public:
    // With ownsValues the map holds one reference to every stored value and releases them all
    // when it goes; the caller stores counted references into the slots of operator[].
    explicit ElementMap(bool ownsValues);
    ~ElementMap() override;

    bool OwnsValues() const { return m_ownsValues; }

private:
    bool m_ownsValues;
};

} // namespace N
