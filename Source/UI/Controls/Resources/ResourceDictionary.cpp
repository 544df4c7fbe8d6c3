#include "UI/Controls/Resources/ResourceDictionary.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Styles/Style.h"

namespace {

class ResourceDictionaryTypeImpl : public N::CollectionTypeImpl {
public:
    ResourceDictionaryTypeImpl() : CollectionTypeImpl(UString("ResourceDictionary"), N::GetCollectionType()) { }
    N::Property* CreateInstance() const override { return new ResourceDictionary; }
};

QS_NAME(MergedName, "MergedDictionaries")
QS_NAME(ThemesName, "ThemeDictionaries")
QS_NAME(KeyName, "x:Key")
QS_NAME(DataTypeName, "DataType")

UString& ThemeName()
{
    static UString* name = new UString("Default");
    return *name;
}

UString EntryKey(const N::Element* entry)
{
    UString key = N::Property::ToString(entry->GetValue(KeyName()));
    return key.IsEmpty() ? N::Property::ToString(entry->GetValue(N::Names::xName())) : key;
}

} // namespace

ResourceDictionary::ResourceDictionary() : Collection(GetResourceDictionaryType())
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetResourceDictionaryType(), "MergedDictionaries", N::GetEmptyCollection());
        new N::PropertyDescriptor(GetResourceDictionaryType(), "ThemeDictionaries", N::GetEmptyCollection());
        return true;
    }();
    (void)declared;
}

ResourceDictionary* ResourceDictionary::UpdateIndex()
{
    if (m_indexed == -1) {
        m_indexed = 0;
        auto* merged = dynamic_cast<N::Collection*>(GetValue(MergedName()));
        if (merged && merged != N::GetEmptyCollection())
            for (size_t i = 0; i < merged->GetCount(); ++i)
                if (auto* other = dynamic_cast<ResourceDictionary*>(merged->Item(i)); other && other != this)
                    AddRange(other->UpdateIndex());
    }
    for (size_t i = size_t(m_indexed); i < GetCount(); ++i)
        if (auto* style = dynamic_cast<Style*>(Item(i)))
            style->ResolveSetters();
    m_indexed = int(GetCount());
    return this;
}

N::Property* ResourceDictionary::FindResource(const UString& key)
{
    if (this == GetEmpty())
        return nullptr;
    UpdateIndex();
    if (IsEmpty())
        return nullptr;
    const N::PropertyType* type = nullptr;
    if (key.StartsWith("{x:Type") && key.Length() >= 9)
        type = N::PropertyType::FindType(key.Mid(8, key.Length() - 9));
    for (size_t i = 0; i < GetCount(); ++i) {
        auto* entry = dynamic_cast<N::Element*>(Item(i));
        if (!entry)
            continue;
        if (type) {
            N::Property* data = entry->GetValue(DataTypeName());
            if (data && data->GetType() == N::GetTypeType()
                && N::PropertyType::IsKindOf(type, static_cast<const N::PropertyType*>(data)))
                return entry;
        } else if (const UString own = EntryKey(entry); !own.IsEmpty() && own == key) {
            return entry;
        }
    }
    return nullptr;
}

ResourceDictionary* ResourceDictionary::FindTheme(const UString& name) const
{
    if (this == GetEmpty())
        return nullptr;
    auto* themes = dynamic_cast<N::Collection*>(GetValue(ThemesName()));
    if (!themes || themes == N::GetEmptyCollection())
        return nullptr;
    N::Ref<N::Property> wanted(new N::Property(name));
    return dynamic_cast<ResourceDictionary*>(themes->FindByValue(KeyName(), wanted.get()));
}

ResourceDictionary* ResourceDictionary::GetThemeDictionary() const { return FindTheme(ThemeName()); }

ResourceDictionary* ResourceDictionary::GetDefaultThemeDictionary(const N::Property* resources)
{
    auto* dictionary = dynamic_cast<const ResourceDictionary*>(resources);
    return dictionary ? dictionary->FindTheme(UString("Default")) : nullptr;
}

ResourceDictionary* ResourceDictionary::GetEmpty()
{
    static ResourceDictionary* empty = new ResourceDictionary;
    return empty;
}

const UString& ResourceDictionary::GetThemeName() { return ThemeName(); }

void ResourceDictionary::SetThemeName(const UString& name) { ThemeName() = name; }

N::PropertyType* GetResourceDictionaryType()
{
    static N::PropertyType* type = new ResourceDictionaryTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetResourceDictionaryType(), true);
}
