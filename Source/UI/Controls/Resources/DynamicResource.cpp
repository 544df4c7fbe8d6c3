#include "UI/Controls/Resources/DynamicResource.h"
#include "ObjectModel/Values/ValueCast.h"

#include "ObjectModel/Elements/NamedObjects.h"
#include "UI/Controls/Resources/ResourceDictionary.h"

#include <algorithm>

namespace {

QS_NAME(KeyName, "x:Key")
QS_NAME(SystemResourcesName, "SystemResources")

class DynamicResourceTypeImpl : public N::ElementTypeImpl {
public:
    DynamicResourceTypeImpl() : ElementTypeImpl(UString("DynamicResource"), GetMarkupExtensionType())
    {
        SetFlags(kWrittenAsText);
    }
    UString ToString(const N::Property* value) const override
    {
        const auto* resource = dynamic_cast<const DynamicResource*>(value);
        return UString("{DynamicResource ") + (resource ? resource->GetKey() : UString()) + UString("}");
    }
    N::Property* CreateInstance() const override { return nullptr; }
    N::Property* Convert(N::Property* value) const override { return value; }
};

class DynamicResourceHolderTypeImpl : public N::ElementTypeImpl {
public:
    DynamicResourceHolderTypeImpl() : ElementTypeImpl(UString("DynamicResourceHolder"), GetMarkupExtensionType())
    {
        SetFlags(kWrittenAsText | kCloneThroughType);
    }
    UString ToString(const N::Property* value) const override
    {
        const auto* holder = dynamic_cast<const DynamicResourceHolder*>(value);
        if (!holder || !holder->GetResource())
            return UString("{DynamicResource}");
        return UString("{DynamicResource ") + holder->GetResource()->GetKey() + UString("}");
    }
    // A copy reads the same resource but serves no element, so it is never notified.
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        const auto* holder = dynamic_cast<const DynamicResourceHolder*>(value);
        return holder ? new DynamicResourceHolder(holder->GetResource(), nullptr, UString()) : nullptr;
    }
    N::Property* CreateInstance() const override { return nullptr; }
    N::Property* Convert(N::Property* value) const override { return value; }
};

} // namespace

DynamicResource::DynamicResource(const UString& key, N::Property* value)
    : ResourceHolder(value, GetDynamicResourceType())
{
    N::Property text(key);
    N::Element::SetValue(KeyName(), &text);
}

DynamicResource::~DynamicResource()
{
    for (DynamicResourceHolder* holder : m_holders)
        if (holder)
            holder->m_resource = nullptr;
}

void DynamicResource::Compact() const
{
    if (m_cleared == 0)
        return;
    size_t kept = 0;
    for (DynamicResourceHolder* holder : m_holders)
        if (holder) {
            holder->m_slot = kept;
            m_holders[kept++] = holder;
        }
    m_holders.resize(kept);
    m_cleared = 0;
}

ResourceDictionary* DynamicResource::GetSystemResources()
{
    if (auto* found = N::ValueCast<ResourceDictionary>(FindNamedObject(SystemResourcesName())))
        return found;
    auto* made = new ResourceDictionary;
    RegisterNamedObject(made, SystemResourcesName());
    return made;
}

DynamicResource* DynamicResource::FindSystemResource(const UString& key)
{
    return N::ValueCast<DynamicResource>(GetSystemResources()->FindResource(key));
}

DynamicResource* DynamicResource::SetSystemResource(const UString& key, const N::Property* value)
{
    ResourceDictionary* resources = GetSystemResources();
    auto* found = N::ValueCast<DynamicResource>(resources->FindResource(key));
    N::Ref<N::Property> stored(value ? N::Property::Acquire(value) : nullptr);
    if (!found) {
        N::Ref<DynamicResource> made(new DynamicResource(key, stored.get()));
        resources->Add(made.get());
        return made.get();
    }
    found->SetValue(stored.get());
    return found;
}

DynamicResourceHolder* DynamicResource::AddHolder(DynamicResource* resource, N::Element* element, const UString& name)
{
    return new DynamicResourceHolder(resource, element, name);
}

bool DynamicResource::SetValue(const N::Property* value)
{
    N::Property* current = GetHeldValue();
    if (current == value || (current && value && N::Property::Equals(current, value)))
        return false;
    N::Ref<N::Property> old = N::Ref<N::Property>::Share(current);
    N::Ref<N::Property> stored(value ? N::Property::Acquire(value) : nullptr);
    SetHeldValue(stored.get());
    // A notified element may drop its holder (and so shorten the list): walk a copy and skip
    // holders that left meanwhile.
    N::Ref<N::Element> keep = N::Ref<N::Element>::Share(this);
    const std::vector<DynamicResourceHolder*> holders = m_holders;
    for (DynamicResourceHolder* holder : holders) {
        if (!holder || std::find(m_holders.begin(), m_holders.end(), holder) == m_holders.end() || !holder->m_element)
            continue;
        N::Ref<N::Element> element = N::Ref<N::Element>::Share(holder->m_element);
        element->NotifyPropertyChanged(holder->m_name, stored.get(), old.get());
    }
    return true;
}

DynamicResourceHolder::DynamicResourceHolder(DynamicResource* resource, N::Element* element, const UString& name)
    : MarkupExtension(GetDynamicResourceHolderType()), m_resource(resource), m_element(element), m_name(name)
{
    if (m_resource) {
        m_slot = m_resource->m_holders.size();
        m_resource->m_holders.push_back(this);
    }
}

DynamicResourceHolder::~DynamicResourceHolder()
{
    if (!m_resource)
        return;
    auto& holders = m_resource->m_holders;
    holders[m_slot] = nullptr;
    if (++m_resource->m_cleared * 2 > holders.size())
        m_resource->Compact();
}

N::Property* DynamicResourceHolder::ProvideValue(N::Element* target, const UString& name)
{
    return m_resource ? m_resource->ResourceHolder::ProvideValue(target, name) : nullptr;
}

N::PropertyType* GetDynamicResourceType()
{
    static N::PropertyType* type = new DynamicResourceTypeImpl;
    return type;
}

N::PropertyType* GetDynamicResourceHolderType()
{
    static N::PropertyType* type = new DynamicResourceHolderTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDynamicResourceType(), GetDynamicResourceHolderType(), true);
}
