// N::PropertyDescriptor: one declared property of a type (its name, its default value or its
// declared type, and optional metadata). Descriptors are made with new by a once-only block in
// the class's constructor, append themselves to the type's chain and live as long as the type,
// that is, to the end of the process.
#pragma once

#include "ObjectModel/Values/Property.h"

#include <cstddef>

namespace N {

class PropertyType;
class PropertyMetadata;

class PropertyDescriptor {
public:
    // A property with a default value. The value is stored with Property::Acquire, so a
    // temporary or a constant may be passed; the Null constant means no default. The descriptor
    // takes over the caller's reference to the metadata.
    PropertyDescriptor(PropertyType* owner, const char* name, const Property* defaultValue,
        PropertyMetadata* metadata = nullptr);
    // A property with a declared type and no default.
    PropertyDescriptor(PropertyType* owner, const char* name, const PropertyType* declaredType,
        PropertyMetadata* metadata = nullptr);
    // A property with neither (it reads as null while not set).
    PropertyDescriptor(
        PropertyType* owner, const char* name, std::nullptr_t, PropertyMetadata* metadata = nullptr)
        : PropertyDescriptor(owner, name, static_cast<const Property*>(nullptr), metadata)
    {
    }
    PropertyDescriptor(const PropertyDescriptor&) = delete;
    PropertyDescriptor& operator=(const PropertyDescriptor&) = delete;
    ~PropertyDescriptor();

    const UString& GetName() const { return m_name; }
    // The default value, or, without one, the declared type object itself (so that callers can
    // tell the declared type); not counted.
    Property* GetDefaultValue() const;
    // The declared type, else the default value's type, else null.
    const PropertyType* GetPropertyType() const;
    PropertyMetadata* GetMetadata() const { return m_metadata; }
    const PropertyDescriptor* GetNext() const { return m_next; }

    // The descriptor of that name in a chain, or null.
    static const PropertyDescriptor* Find(const PropertyDescriptor* chain, const UString& name);

private:
    void Append(PropertyType* owner);

    UString m_name;
    Property* m_defaultValue = nullptr;
    const PropertyType* m_declaredType = nullptr;
    PropertyMetadata* m_metadata = nullptr;
    PropertyDescriptor* m_next = nullptr;
};

} // namespace N
