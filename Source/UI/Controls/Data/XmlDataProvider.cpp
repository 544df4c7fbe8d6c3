#include "UI/Controls/Data/XmlDataProvider.h"

#include "Foundation/Files/ResourceFile.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Namespace.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Data/XPathQuery.h"
#include "UI/Controls/Markup/XamlParser.h"

#include <wx/stream.h>

#include <memory>

using N::Property;

namespace {

QS_NAME(SourceName, "Source")
QS_NAME(XDataName, "XData")
QS_NAME(XPathName, "XPath")
QS_NAME(NamespaceName, "Namespace")

class XmlDataProviderTypeImpl : public N::ElementTypeImpl {
public:
    XmlDataProviderTypeImpl() : ElementTypeImpl(UString("XmlDataProvider"), GetDataSourceProviderType()) { }
    Property* CreateInstance() const override { return new XmlDataProvider; }
};

} // namespace

XmlDataProvider::XmlDataProvider() : DataSourceProvider(GetXmlDataProviderType())
{
    static const bool declared = [] {
        N::PropertyType* owner = GetXmlDataProviderType();
        new N::PropertyDescriptor(owner, "Source", Uri::GetEmpty());
        new N::PropertyDescriptor(owner, "XData", N::GetNull());
        return true;
    }();
    (void)declared;
}

XmlDataProvider::~XmlDataProvider()
{
    if (m_document)
        m_document->Release();
}

N::Element* XmlDataProvider::LoadSource()
{
    const auto* uri = dynamic_cast<const Uri*>(GetValue(SourceName()));
    if (!uri || uri->GetText().IsEmpty())
        return nullptr;
    // The folder of the document that named the file, for absolute names inside it.
    wxString baseFolder;
    if (const Uri* base = uri->GetBase())
        baseFolder = base->GetText().ToWxString();
    const UString path = uri->GetAbsolutePath();
    std::unique_ptr<wxInputStream> stream(ResourceFile::OpenSource(path.ToWxString(), baseFolder));
    if (!stream)
        return nullptr;
    XamlParser parser(true);
    if (Property* name = GetLocalValue(nullptr, NamespaceName()))
        parser.SetNamespace(N::Namespace::Find(Property::ToString(name)));
    {
        // Addresses inside the data resolve against the data file's folder.
        UriBaseScope base(UriBaseScope::FolderOf(path));
        if (!parser.ParseStream(*stream) || !parser.GetRoot())
            return nullptr;
    }
    N::Element* root = parser.GetRoot();
    root->AddRef();
    if (auto* content = dynamic_cast<FrameworkContentElement*>(root))
        content->RaiseEvent(new RoutedEventArgs(&FrameworkContentElement::LoadedEvent));
    return root;
}

bool XmlDataProvider::Refresh()
{
    if (GetCurrentData())
        return true;
    N::Ref<Property> document;
    Property* inline_ = GetValue(XDataName());
    if (inline_ && inline_ != N::GetNull())
        document = N::Ref<Property>::Share(inline_);
    else if (m_document)
        document = N::Ref<Property>::Share(m_document);
    if (!document) {
        if (N::Element* loaded = LoadSource()) {
            m_document = loaded;
            document = N::Ref<Property>::Share(loaded);
        }
    }
    if (!document)
        document = N::Ref<Property>::Share(GetChildren());
    if (!document)
        return false;
    const UString query = Property::ToString(GetLocalValue(nullptr, XPathName()));
    N::Ref<Property> data;
    if (!query.IsEmpty()) {
        N::Ref<Property> start = document;
        if (!dynamic_cast<N::Collection*>(document.get())) {
            start.Reset(new N::Collection);
            static_cast<N::Collection*>(start.get())->Add(document.get());
        }
        data.Reset(XPathQuery(query, start.get()));
        // A query that found one text element yields that element.
        if (auto* found = dynamic_cast<N::Collection*>(data.get()))
            if (found->GetCount() == 1 && dynamic_cast<TextElement*>(found->Item(0)))
                data = N::Ref<Property>::Share(found->Item(0));
    } else {
        data = document;
    }
    SetData(data.Detach());
    return GetCurrentData() != nullptr;
}

N::PropertyType* GetXmlDataProviderType()
{
    static N::PropertyType* type = new XmlDataProviderTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetXmlDataProviderType(), true);
}
