#include "ObjectModel/Values/PropertyDescriptor.h"

#include "ObjectModel/Values/PropertyMetadata.h"
#include "ObjectModel/Values/PropertyType.h"

namespace N {

PropertyDescriptor::PropertyDescriptor(
    PropertyType* owner, const char* name, const Property* defaultValue, PropertyMetadata* metadata)
    : m_name(name)
    , m_defaultValue(defaultValue && defaultValue != GetNull() ? Property::Acquire(defaultValue) : nullptr)
    , m_metadata(metadata)
{
    Append(owner);
}

PropertyDescriptor::PropertyDescriptor(
    PropertyType* owner, const char* name, const PropertyType* declaredType, PropertyMetadata* metadata)
    : m_name(name)
    , m_declaredType(declaredType)
    , m_metadata(metadata)
{
    Append(owner);
}

PropertyDescriptor::~PropertyDescriptor()
{
    if (m_defaultValue)
        m_defaultValue->Release();
    if (m_metadata)
        m_metadata->Release();
}

void PropertyDescriptor::Append(PropertyType* owner)
{
    if (!owner)
        return;
    if (owner->m_lastDescriptor)
        owner->m_lastDescriptor->m_next = this;
    else
        owner->m_descriptors = this;
    owner->m_lastDescriptor = this;
    // After the link, so that no lookup remembers a miss for it.
    PropertyType::DescriptorsChanged();
}

Property* PropertyDescriptor::GetDefaultValue() const
{
    if (m_defaultValue)
        return m_defaultValue;
    return const_cast<PropertyType*>(m_declaredType);
}

const PropertyType* PropertyDescriptor::GetPropertyType() const
{
    if (m_declaredType)
        return m_declaredType;
    return m_defaultValue ? m_defaultValue->GetType() : nullptr;
}

const PropertyDescriptor* PropertyDescriptor::Find(const PropertyDescriptor* chain, const UString& name)
{
    for (; chain; chain = chain->m_next)
        if (chain->m_name == name)
            return chain;
    return nullptr;
}

} // namespace N
