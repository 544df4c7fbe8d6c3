#include "ObjectModel/Elements/ElementMap.h"

namespace N {

ElementMap::ElementMap(bool ownsValues)
    : Property(nullptr, 0)
    , m_ownsValues(ownsValues)
{
}

ElementMap::~ElementMap()
{
    if (m_ownsValues)
        for (auto& node : *this)
            if (node.second)
                node.second->Release();
}

} // namespace N
