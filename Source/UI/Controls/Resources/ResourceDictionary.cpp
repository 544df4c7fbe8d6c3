#include "UI/Controls/Resources/ResourceDictionary.h"

#include "Foundation/Files/ResourceFile.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Markup/XamlParser.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Styles/Style.h"

#include <wx/stream.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class ResourceDictionaryTypeImpl : public N::CollectionTypeImpl {
public:
    ResourceDictionaryTypeImpl() : CollectionTypeImpl(UString("ResourceDictionary"), N::GetCollectionType()) { }
    N::Property* CreateInstance() const override { return new ResourceDictionary; }
};

// Names given with "x:Name" are found by searching element trees, so no name scope is ever made.
class NameScopeTypeImpl : public N::PropertyType {
public:
    NameScopeTypeImpl() : PropertyType(UString("NameScope"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

QS_NAME(MergedName, "MergedDictionaries")
QS_NAME(SourceName, "Source")
QS_NAME(ThemesName, "ThemeDictionaries")
QS_NAME(KeyName, "x:Key")
QS_NAME(DataTypeName, "DataType")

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
        new N::PropertyDescriptor(GetResourceDictionaryType(), "Source", Uri::GetEmpty());
        new N::PropertyDescriptor(GetResourceDictionaryType(), "ThemeDictionaries", N::GetEmptyCollection());
        return true;
    }();
    (void)declared;
}

ResourceDictionary* ResourceDictionary::UpdateIndex()
{
    if (m_indexed < int(GetCount()))
        IndexEntries();
    return this;
}

void ResourceDictionary::IndexEntries()
{
    // Dictionaries merged into each other would otherwise index each other for ever.
    if (m_indexing)
        return;
    m_indexing = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { m_indexing };
    if (m_indexed == -1) {
        N::Property* merged = GetValue(MergedName());
        if (merged != N::GetEmptyCollection()) {
            if (auto* list = N::ValueCast<N::Collection>(merged)) {
                // Items are taken by reference, so keep the list alive while adding to this one.
                N::Ref<N::Collection> keep = N::Ref<N::Collection>::Share(list);
                for (size_t i = 0; i < list->GetCount(); ++i)
                    if (auto* other = N::ValueCast<ResourceDictionary>(list->Item(i)); other && other != this)
                        AddRange(other->UpdateIndex());
            }
        } else if (GetValue(SourceName()) != Uri::GetEmpty() && !TakeInSource()) {
            return;
        }
        m_indexed = 0;
    }
    for (size_t i = size_t(m_indexed); i < GetCount(); ++i)
        if (auto* style = N::ValueCast<Style>(Item(i)))
            style->ResolveSetters();
    m_indexed = int(GetCount());
}

// False only when the file cannot be opened: the next lookup tries again. A file that does not
// parse, or whose root is no dictionary, adds nothing.
bool ResourceDictionary::TakeInSource()
{
    N::Property* source = GetValue(SourceName());
    wxString path, baseFolder;
    if (const auto* uri = N::ValueCast<Uri>(source)) {
        path = uri->GetAbsolutePath().ToWxString();
        if (const Uri* base = uri->GetBase())
            baseFolder = base->GetText().ToWxString(); // the loading document's folder
    } else {
        path = N::Property::ToString(source).ToWxString();
    }
    // The files being read now, the outermost first: a file that names itself, directly or
    // through others (or through ever longer names of one folder), is not read again inside
    // itself, so the reads end.
    static std::vector<wxString> reading;
    constexpr size_t MaxNestedSources = 16;
    if (reading.size() >= MaxNestedSources || std::find(reading.begin(), reading.end(), path) != reading.end())
        return true;
    std::unique_ptr<wxInputStream> stream(ResourceFile::OpenSource(path, baseFolder));
    if (!stream)
        return false;
    reading.push_back(path);
    struct Done {
        ~Done() { reading.pop_back(); }
    } done;
    XamlParser parser;
    parser.SetSourceName(path);
    bool parsed = false;
    try {
        // Addresses inside the dictionary resolve against its own folder.
        UriBaseScope base(UriBaseScope::FolderOf(UString(path)));
        parsed = parser.ParseStream(*stream);
    } catch (...) {
        parsed = false;
    }
    stream.reset();
    if (parsed)
        if (auto* root = N::ValueCast<ResourceDictionary>(parser.GetRoot()); root && root != this) {
            N::Ref<ResourceDictionary> keep = N::Ref<ResourceDictionary>::Share(root);
            AddRange(root->UpdateIndex());
        }
    return true;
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
        auto* entry = N::ValueCast<N::Element>(Item(i));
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

ResourceDictionary* ResourceDictionary::GetThemeDictionary() const
{
    if (this == GetEmpty())
        return nullptr;
    auto* themes = N::ValueCast<N::Collection>(GetValue(ThemesName()));
    if (!themes || themes == N::GetEmptyCollection())
        return nullptr;
    N::Ref<N::Property> wanted(new N::Property(GetThemeName()));
    return N::ValueCast<ResourceDictionary>(themes->FindByValue(KeyName(), wanted.get()));
}

ResourceDictionary* ResourceDictionary::GetCurrentThemeDictionary(const N::Property* resources)
{
    auto* dictionary = N::ValueCast<ResourceDictionary>(resources);
    return dictionary ? dictionary->GetThemeDictionary() : nullptr;
}

ResourceDictionary* ResourceDictionary::GetEmpty()
{
    static ResourceDictionary* empty = new ResourceDictionary;
    return empty;
}

const UString& ResourceDictionary::GetThemeName() { return SystemColors::GetTheme(); }

N::PropertyType* GetResourceDictionaryType()
{
    static N::PropertyType* type = new ResourceDictionaryTypeImpl;
    return type;
}

N::PropertyType* GetNameScopeType()
{
    static N::PropertyType* type = new NameScopeTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetResourceDictionaryType(), GetNameScopeType(), true);
}
