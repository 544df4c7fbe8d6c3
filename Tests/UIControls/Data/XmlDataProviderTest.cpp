#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Support/TempDir.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Data/XmlDataProvider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

using N::Property;
using N::Ref;

namespace {

const char* const kLibrary = "<Library><Book Title=\"First\"/><Book Title=\"Second\"/></Library>";

void Write(const std::string& path, const char* text) { std::ofstream(path) << text; }

void SetSource(N::Element* provider, const std::string& text)
{
    Ref<Uri> uri(new Uri(UString(text.c_str())));
    provider->SetValue(UString("Source"), uri.get());
}

void SetText(N::Element* element, const char* name, const char* text)
{
    const Property value(text);
    element->SetValue(UString(name), &value);
}

size_t CountOf(const Property* value)
{
    auto* collection = dynamic_cast<const N::Collection*>(value);
    return collection ? collection->GetCount() : 0;
}

// Points the resources folder at a folder of the test's own for its lifetime.
class ResourcesScope {
public:
    explicit ResourcesScope(const std::string& folder)
    {
        if (const char* old = getenv("QUILLSTONE_RESOURCES"))
            m_old = old, m_had = true;
        setenv("QUILLSTONE_RESOURCES", folder.c_str(), 1);
    }
    ~ResourcesScope()
    {
        if (m_had)
            setenv("QUILLSTONE_RESOURCES", m_old.c_str(), 1);
        else
            unsetenv("QUILLSTONE_RESOURCES");
    }

private:
    std::string m_old;
    bool m_had = false;
};

} // namespace

TEST(XmlDataProvider, DeclaredPropertiesAndCreationByName)
{
    Ref<XmlDataProvider> provider(N::TakeAs<XmlDataProvider>(N::PropertyType::CreateByName(UString("XmlDataProvider"))));
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->GetValue(UString("Source")), Uri::GetEmpty());
    EXPECT_EQ(provider->GetValue(UString("XData")), nullptr); // no document of its own
    EXPECT_EQ(N::PropertyType::CreateByName(UString("DataSourceProvider")), nullptr);
    // Nothing to read: no data, and no data again at the next read.
    EXPECT_EQ(provider->GetData(), nullptr);
    EXPECT_EQ(provider->GetData(), nullptr);
}

TEST(XmlDataProvider, InlineDataChildrenAndQueries)
{
    // "XData" narrowed by a query; a query finding one text element yields that element.
    Ref<N::Element> library(new N::Element(UString("Library")));
    Ref<TextElement> note(new TextElement);
    SetText(note.get(), "Tag", "Note");
    library->GetChildren(true)->Add(note.get());
    Ref<N::Element> book(new N::Element(UString("Book")));
    library->GetChildren()->Add(book.get());

    Ref<XmlDataProvider> provider(new XmlDataProvider);
    provider->SetValue(UString("XData"), library.get());
    SetText(provider.get(), "XPath", "Library/Note");
    EXPECT_EQ(provider->GetData(), note.get());

    Ref<XmlDataProvider> books(new XmlDataProvider);
    books->SetValue(UString("XData"), library.get());
    SetText(books.get(), "XPath", "/Library/Book");
    EXPECT_EQ(CountOf(books->GetData()), 1u);
    EXPECT_NE(books->GetData(), book.get()); // not a text element: stays a collection

    // Without "XData" or "Source", the provider's own children are the document.
    Ref<XmlDataProvider> own(new XmlDataProvider);
    own->GetChildren(true)->Add(library.get());
    EXPECT_EQ(own->GetData(), own->GetChildren());

    // A Binding whose source is a provider binds to its data, then applies its own query.
    Ref<Binding> binding(new Binding);
    binding->SetValue(UString("Source"), own.get());
    SetText(binding.get(), "XPath", "Library/Book");
    EXPECT_EQ(CountOf(binding->ProvideValue(nullptr, UString())), 1u);
}

TEST(XmlDataProvider, SourceFilesOpenOnlyInsideTheirFolders)
{
    TempDir resources, elsewhere;
    ResourcesScope scope(resources.Path());
    Write(resources.File("library.xml"), kLibrary);
    Write(elsewhere.File("library.xml"), kLibrary);
    mkdir(resources.File("sub").c_str(), 0700);
    Write(resources.File("sub/library.xml"), kLibrary);
    mkfifo(resources.File("pipe.xml").c_str(), 0600);

    const struct {
        std::string source;
        bool loads;
    } cases[] = {
        { "library.xml", true },
        { resources.File("library.xml"), true },
        { "sub/library.xml", true },
        { "sub/../library.xml", false },
        { "../" + elsewhere.Path().substr(elsewhere.Path().rfind('/') + 1) + "/library.xml", false },
        { elsewhere.File("library.xml"), false },
        { "pipe.xml", false },
        { "missing.xml", false },
    };
    for (const auto& c : cases) {
        Ref<XmlDataProvider> provider(new XmlDataProvider);
        SetSource(provider.get(), c.source);
        SetText(provider.get(), "XPath", "Library/Book");
        EXPECT_EQ(CountOf(provider->GetData()), c.loads ? 2u : 0u) << c.source;
    }
}

TEST(XmlDataProvider, AFailedLoadIsRetriedAndALoadedOneKept)
{
    TempDir resources;
    ResourcesScope scope(resources.Path());
    Ref<XmlDataProvider> provider(new XmlDataProvider);
    SetSource(provider.get(), "later.xml");
    SetText(provider.get(), "XPath", "Library/Book");
    EXPECT_EQ(provider->GetData(), nullptr);
    Write(resources.File("later.xml"), "<Library><Book/>");
    EXPECT_EQ(provider->GetData(), nullptr); // a document that does not parse
    Write(resources.File("later.xml"), kLibrary);
    Property* data = provider->GetData();
    EXPECT_EQ(CountOf(data), 2u);

    // Later "Source" changes do not reload.
    Write(resources.File("other.xml"), "<Library><Book/></Library>");
    SetSource(provider.get(), "other.xml");
    EXPECT_EQ(provider->GetData(), data);
    EXPECT_EQ(CountOf(provider->GetData()), 2u);
}

namespace {

// A content element of its own type, creatable by name, that counts its "Loaded" events.
class LoadedRoot : public FrameworkContentElement {
public:
    LoadedRoot();
    void OnLoaded(N::Element* sender, RoutedEventArgs*)
    {
        ++loads;
        lastSender = sender;
    }
    static int loads;
    static const N::Element* lastSender;
};

int LoadedRoot::loads = 0;
const N::Element* LoadedRoot::lastSender = nullptr;

class LoadedRootType : public N::ElementTypeImpl {
public:
    LoadedRootType() : ElementTypeImpl(UString("XmlDataProviderTestRoot"), GetFrameworkContentElementType()) { }
    Property* CreateInstance() const override { return new LoadedRoot; }
};

N::PropertyType* GetLoadedRootType()
{
    static N::PropertyType* type = [] {
        auto* made = new LoadedRootType;
        EventManager::RegisterClassHandler(
            made, &FrameworkContentElement::LoadedEvent, ToRoutedEventHandler(&LoadedRoot::OnLoaded));
        return made;
    }();
    return type;
}

LoadedRoot::LoadedRoot() : FrameworkContentElement(GetLoadedRootType()) { }

const bool s_loadedRootRegistered = (GetLoadedRootType(), true);

} // namespace

TEST(XmlDataProvider, AContentRootFromASourceFileIsLoadedOnce)
{
    TempDir resources;
    ResourcesScope scope(resources.Path());
    Write(resources.File("root.xml"), "<XmlDataProviderTestRoot/>");
    LoadedRoot::loads = 0;
    Ref<XmlDataProvider> provider(new XmlDataProvider);
    SetSource(provider.get(), "root.xml");
    Property* data = provider->GetData();
    ASSERT_TRUE(dynamic_cast<LoadedRoot*>(data));
    EXPECT_EQ(LoadedRoot::loads, 1);
    EXPECT_EQ(LoadedRoot::lastSender, data);
    EXPECT_EQ(provider->GetData(), data);
    EXPECT_EQ(LoadedRoot::loads, 1); // read again, not loaded again

    // Inline data is no loaded document.
    Ref<LoadedRoot> inline_(new LoadedRoot);
    Ref<XmlDataProvider> inlineProvider(new XmlDataProvider);
    inlineProvider->SetValue(UString("XData"), inline_.get());
    EXPECT_EQ(inlineProvider->GetData(), inline_.get());
    EXPECT_EQ(LoadedRoot::loads, 1);
}

TEST(XmlDataProvider, AddressesInASourceFileResolveAgainstItsFolder)
{
    TempDir resources, documents;
    ResourcesScope scope(resources.Path());
    mkdir(resources.File("sub").c_str(), 0700);
    // A data file that names another data file beside it.
    Write(resources.File("sub/outer.xml"), "<XmlDataProvider Source=\"inner.xml\" XPath=\"Library/Book\"/>");
    Write(resources.File("sub/inner.xml"), kLibrary);
    Write(resources.File("inner.xml"), "<Library><Book/></Library>");
    Ref<XmlDataProvider> provider(new XmlDataProvider);
    SetSource(provider.get(), "sub/outer.xml");
    auto* nested = dynamic_cast<XmlDataProvider*>(provider->GetData());
    ASSERT_TRUE(nested);
    auto* uri = dynamic_cast<const Uri*>(nested->GetValue(UString("Source")));
    ASSERT_TRUE(uri);
    EXPECT_STREQ(uri->GetAbsolutePath().c_str(), "sub/inner.xml");
    EXPECT_EQ(CountOf(nested->GetData()), 2u);
    EXPECT_EQ(Uri::GetCurrentBase(), nullptr); // the reading's base is gone

    // A document outside the resources folder, named by its full path, may name a file of its
    // own folder, which the resources folder does not have.
    Write(documents.File("outer.xml"), "<XmlDataProvider Source=\"books.xml\" XPath=\"Library/Book\"/>");
    Write(documents.File("books.xml"), kLibrary);
    Ref<XmlDataProvider> outside(new XmlDataProvider);
    {
        UriBaseScope base(UString(documents.Path().c_str()));
        SetSource(outside.get(), "outer.xml");
    }
    auto* second = dynamic_cast<XmlDataProvider*>(outside->GetData());
    ASSERT_TRUE(second);
    EXPECT_EQ(CountOf(second->GetData()), 2u);
}
