/*
 * Implements the two types that share the name "StaticResource": the alias element that markup can
 * create, and the holder that answers "x:Key" from its own field.
 */
#include "UI/Controls/Resources/StaticResourceHolder.h"

#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

QS_NAME(KeyName, "x:Key")

class StaticResourceTypeImpl : public N::ElementTypeImpl {
public:
    StaticResourceTypeImpl() : ElementTypeImpl(UString("StaticResource"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new StaticResource; }
};

class StaticResourceHolderTypeImpl : public ResourceHolderTypeImpl {
public:
    StaticResourceHolderTypeImpl() : ResourceHolderTypeImpl(UString("StaticResource"), GetResourceHolderType()) { }
    N::Property* GetStyleValue(const N::Element* element, const UString& name) const override
    {
        if (name == KeyName())
            if (const auto* holder = dynamic_cast<const StaticResourceHolder*>(element))
                return holder->GetKeyValue();
        return ResourceHolderTypeImpl::GetStyleValue(element, name);
    }
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        // GetKey reads "x:Key" as a property, so a key set locally on the original becomes the
        // built-in key of the copy. The held value is shared, not copied.
        const auto* holder = dynamic_cast<const StaticResourceHolder*>(value);
        return holder ? new StaticResourceHolder(holder->GetKey(), holder->GetHeldValue()) : nullptr;
    }
};

} // namespace

StaticResource::StaticResource() : Element(GetStaticResourceType()) { }

StaticResourceHolder::StaticResourceHolder(const UString& key, N::Property* value)
    : ResourceHolder(value, GetStaticResourceHolderType()), m_key(key)
{
    // The initializer runs once, with the first holder, so the type gets one "Tag" descriptor
    // however many holders follow.
    static const bool declared = [] {
        N::Property tag("StaticResource");
        new N::PropertyDescriptor(GetStaticResourceHolderType(), "Tag", &tag);
        return true;
    }();
    (void)declared;
}

StaticResourceHolder::~StaticResourceHolder()
{
    if (m_keyValue)
        m_keyValue->Release();
}

N::Property* StaticResourceHolder::GetKeyValue() const
{
    // The value is made once and kept, so repeated reads return the same object until the
    // destructor releases it.
    if (!m_keyValue)
        m_keyValue = new N::Property(m_key);
    return m_keyValue;
}

N::PropertyType* GetStaticResourceType()
{
    static N::PropertyType* type = new StaticResourceTypeImpl;
    return type;
}

N::PropertyType* GetStaticResourceHolderType()
{
    // The alias element's type must be the first one of the name.
    GetStaticResourceType();
    static N::PropertyType* type = new StaticResourceHolderTypeImpl;
    return type;
}

namespace {
// The call runs during static initialisation and makes the alias element's type before the
// holder's.
const bool s_registered = (GetStaticResourceHolderType(), true);
}
