/*
 * Keeps one counted reference to a resource and hands the resource out when a property holding it
 * is read, following nested extensions down to the final value. The type object writes a holder as
 * text and clones it by sharing the held value.
 */
#include "UI/Controls/Resources/ResourceHolder.h"
#include "ObjectModel/Values/ValueCast.h"

namespace {
QS_NAME(KeyName, "x:Key")
}

ResourceHolder::ResourceHolder(N::Property* value, const N::PropertyType* type)
    : MarkupExtension(type ? type : GetResourceHolderType()), m_value(value)
{
    if (m_value)
        m_value->AddRef();
}

ResourceHolder::~ResourceHolder()
{
    if (m_value)
        m_value->Release();
}

void ResourceHolder::SetHeldValue(N::Property* value)
{
    // The new value is counted before the old one is released, so setting the value already held
    // cannot destroy it in between.
    if (value)
        value->AddRef();
    if (m_value)
        m_value->Release();
    m_value = value;
}

N::Property* ResourceHolder::ProvideValue(N::Element* target, const UString& name)
{
    // A held extension gets the same element and name, so nested holders unwrap down to the
    // innermost value.
    if (auto* extension = N::ValueCast<MarkupExtension>(m_value))
        return extension->ProvideValue(target, name);
    return m_value;
}

UString ResourceHolder::GetKey() const { return N::Property::ToString(GetValue(KeyName())); }

ResourceHolderTypeImpl::ResourceHolderTypeImpl(const UString& name, const N::PropertyType* base)
    : ElementTypeImpl(name, base)
{
    SetFlags(kWrittenAsText | kCloneThroughType);
}

UString ResourceHolderTypeImpl::ToString(const N::Property* value) const
{
    const auto* holder = dynamic_cast<const ResourceHolder*>(value);
    return UString("{StaticResource ") + (holder ? holder->GetKey() : UString()) + UString("}");
}

N::Property* ResourceHolderTypeImpl::Clone(const N::Property* value, const N::PropertyType*) const
{
    // The copy counts the same resource; a value that is not a holder gives null.
    const auto* holder = dynamic_cast<const ResourceHolder*>(value);
    return holder ? new ResourceHolder(holder->GetHeldValue()) : nullptr;
}

N::PropertyType* GetResourceHolderType()
{
    static N::PropertyType* type = new ResourceHolderTypeImpl(UString("ResourceHolder"), GetMarkupExtensionType());
    return type;
}

namespace {
const bool s_registered = (GetResourceHolderType(), true);
}
