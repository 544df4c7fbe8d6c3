#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Layout/Border.h"

#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <fstream>

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

namespace {

Ref<N::Element> Entry(ResourceDictionary* dictionary, const char* key, const char* name = nullptr)
{
    Ref<N::Element> entry(new N::Element(UString("Entry")));
    if (key) {
        Property text(key);
        entry->SetValue(UString("x:Key"), &text);
    }
    if (name) {
        Property text(name);
        entry->SetValue(UString("x:Name"), &text);
    }
    dictionary->Add(entry.get());
    return entry;
}

} // namespace

TEST(ResourceDictionary, FindsTheFirstEntryByKey)
{
    Ref<ResourceDictionary> dictionary(new ResourceDictionary);
    EXPECT_EQ(dictionary->FindResource(UString("a")), nullptr);
    Ref<N::Element> first = Entry(dictionary.get(), "a");
    Ref<N::Element> second = Entry(dictionary.get(), "a");
    Ref<N::Element> named = Entry(dictionary.get(), nullptr, "b");
    EXPECT_EQ(dictionary->FindResource(UString("a")), first.get());
    EXPECT_EQ(dictionary->FindResource(UString("b")), named.get());
    EXPECT_EQ(dictionary->FindResource(UString("")), nullptr);

    // Type keys find the first entry whose data type is the type or a base of it; an unknown
    // type name is compared as text.
    Ref<N::Element> styles = Entry(dictionary.get(), nullptr);
    styles->SetValue(UString("DataType"), GetFrameworkElementType());
    Ref<N::Element> borders = Entry(dictionary.get(), nullptr);
    borders->SetValue(UString("DataType"), GetBorderType());
    EXPECT_EQ(dictionary->FindResource(UString("{x:Type Border}")), styles.get());
    Ref<N::Element> literal = Entry(dictionary.get(), "{x:Type Nowhere}");
    EXPECT_EQ(dictionary->FindResource(UString("{x:Type Nowhere}")), literal.get());
}

TEST(ResourceDictionary, TakesInMergedDictionariesAfterItsOwnEntries)
{
    Ref<ResourceDictionary> merged(new ResourceDictionary);
    Ref<N::Element> theirs = Entry(merged.get(), "shared");
    Ref<N::Element> onlyTheirs = Entry(merged.get(), "theirs");
    Ref<ResourceDictionary> dictionary(new ResourceDictionary);
    Ref<N::Element> own = Entry(dictionary.get(), "shared");
    Ref<N::Collection> list(new N::Collection);
    list->Add(merged.get());
    list->Add(Ref<Property>(new Property("not a dictionary")).get());
    dictionary->SetValue(UString("MergedDictionaries"), list.get());
    EXPECT_EQ(dictionary->FindResource(UString("shared")), own.get());
    EXPECT_EQ(dictionary->FindResource(UString("theirs")), onlyTheirs.get());
    // An own entry added after the first lookup comes after the merged ones.
    Ref<N::Element> late = Entry(dictionary.get(), "theirs");
    EXPECT_EQ(dictionary->FindResource(UString("theirs")), onlyTheirs.get());

    // Entries added to the merged dictionary later are not seen.
    Ref<N::Element> afterwards = Entry(merged.get(), "afterwards");
    EXPECT_EQ(dictionary->FindResource(UString("afterwards")), nullptr);

    // Two dictionaries merged into each other take in each other's entries once.
    Ref<ResourceDictionary> a(new ResourceDictionary), b(new ResourceDictionary);
    Ref<N::Element> inA = Entry(a.get(), "a"), inB = Entry(b.get(), "b");
    Ref<N::Collection> toB(new N::Collection), toA(new N::Collection);
    toB->Add(b.get());
    toA->Add(a.get());
    a->SetValue(UString("MergedDictionaries"), toB.get());
    b->SetValue(UString("MergedDictionaries"), toA.get());
    EXPECT_EQ(a->FindResource(UString("b")), inB.get());
    EXPECT_EQ(b->FindResource(UString("a")), inA.get());
    // The lists hold each other: break the ring so the test leaks nothing.
    a->Clear();
    b->Clear();
    toA->Clear();
    toB->Clear();
}

TEST(ResourceDictionary, ThemeDictionariesFollowTheSystemColoursTheme)
{
    Ref<ResourceDictionary> dictionary(new ResourceDictionary);
    EXPECT_EQ(dictionary->GetThemeDictionary(), nullptr);
    Ref<N::Collection> themes(new N::Collection);
    Ref<ResourceDictionary> light(new ResourceDictionary), dark(new ResourceDictionary);
    Property defaultKey("Default"), darkKey("Dark");
    light->SetValue(UString("x:Key"), &defaultKey);
    dark->SetValue(UString("x:Key"), &darkKey);
    themes->Add(light.get());
    themes->Add(dark.get());
    dictionary->SetValue(UString("ThemeDictionaries"), themes.get());
    EXPECT_EQ(dictionary->GetThemeDictionary(), light.get());
    SystemColors::SetTheme(UString("Dark"));
    EXPECT_EQ(ResourceDictionary::GetThemeName(), "Dark");
    EXPECT_EQ(dictionary->GetThemeDictionary(), dark.get());
    EXPECT_EQ(ResourceDictionary::GetCurrentThemeDictionary(dictionary.get()), dark.get());
    SystemColors::SetTheme(UString("Default"));
    EXPECT_EQ(ResourceDictionary::GetCurrentThemeDictionary(dictionary.get()), light.get());
    EXPECT_EQ(ResourceDictionary::GetCurrentThemeDictionary(ResourceDictionary::GetEmpty()), nullptr);
    EXPECT_EQ(ResourceDictionary::GetCurrentThemeDictionary(light.get()), nullptr);
}

TEST(ResourceDictionary, ElementsLookUpTheNearestDictionaryFirst)
{
    Ref<Border> outer(new Border), inner(new Border);
    EXPECT_EQ(inner->GetValue(UString("Resources")), ResourceDictionary::GetEmpty());
    Visual::SetVisualParent(inner.get(), outer.get());
    Ref<ResourceDictionary> far(new ResourceDictionary), near(new ResourceDictionary);
    Ref<N::Element> farEntry = Entry(far.get(), "brush");
    Ref<N::Element> farOnly = Entry(far.get(), "Border");
    Ref<N::Element> nearEntry = Entry(near.get(), "brush");
    outer->SetValue(UString("Resources"), far.get());
    inner->SetValue(UString("Resources"), near.get());
    Property key("brush");
    EXPECT_EQ(inner->FindResource(&key), nearEntry.get());
    EXPECT_EQ(outer->FindResource(&key), farEntry.get());
    EXPECT_EQ(inner->FindResourceByType(inner.get()), farOnly.get());
    Property missing("nothing");
    EXPECT_EQ(inner->FindResource(&missing), nullptr);

    // The theme dictionaries' walk takes each level's dictionary of the current theme and skips
    // levels without one.
    Ref<N::Collection> themes(new N::Collection);
    Ref<ResourceDictionary> light(new ResourceDictionary), dark(new ResourceDictionary);
    Property defaultKey("Default"), darkKey("Dark");
    light->SetValue(UString("x:Key"), &defaultKey);
    dark->SetValue(UString("x:Key"), &darkKey);
    Ref<N::Element> themed = Entry(light.get(), "brush");
    Ref<N::Element> darkThemed = Entry(dark.get(), "brush");
    themes->Add(light.get());
    themes->Add(dark.get());
    far->SetValue(UString("ThemeDictionaries"), themes.get());
    EXPECT_EQ(inner->FindResourceInDictionaries(&key), themed.get());
    SystemColors::SetTheme(UString("Dark"));
    EXPECT_EQ(inner->FindResourceInDictionaries(&key), darkThemed.get());
    SystemColors::SetTheme(UString("Default"));
}

TEST(ResourceDictionary, EmptyAndTypedLookups)
{
    Ref<ResourceDictionary> empty(new ResourceDictionary);
    for (const char* key : { "a", "", "{x:Type Border}", "{x:Type Nowhere}" })
        EXPECT_EQ(empty->FindResource(UString(key)), nullptr) << key;
    EXPECT_EQ(ResourceDictionary::GetEmpty()->FindResource(UString("a")), nullptr);

    // A registered type key compares data types only: an entry whose key is that very text but
    // that has no "DataType" is passed over, and entries come in list order.
    Ref<ResourceDictionary> dictionary(new ResourceDictionary);
    Ref<N::Element> literal = Entry(dictionary.get(), "{x:Type Border}");
    Ref<N::Element> exact = Entry(dictionary.get(), nullptr);
    exact->SetValue(UString("DataType"), GetBorderType());
    Ref<N::Element> base = Entry(dictionary.get(), nullptr);
    base->SetValue(UString("DataType"), GetFrameworkElementType());
    EXPECT_EQ(dictionary->FindResource(UString("{x:Type Border}")), exact.get());
    EXPECT_EQ(dictionary->FindResource(UString("{x:Type FrameworkElement}")), base.get());
    EXPECT_EQ(dictionary->FindResource(UString("{x:Type Style}")), nullptr);
}

namespace {

// A dictionary whose "Source" names a file; the file is written by the test.
Ref<ResourceDictionary> WithSource(const std::string& source)
{
    Ref<ResourceDictionary> dictionary(new ResourceDictionary);
    Property text(source.c_str());
    dictionary->SetValue(UString("Source"), &text);
    return dictionary;
}

void WriteDictionary(const std::string& path, const char* key)
{
    std::ofstream(path) << "<ResourceDictionary><Style x:Key=\"" << key << "\"/><Border x:Name=\"named\"/></ResourceDictionary>";
}

} // namespace

TEST(ResourceDictionary, SourceOpensInsideTheResourcesFolderOnly)
{
    TempDir folder;
    const std::string resources = folder.File("resources");
    ASSERT_EQ(system(("mkdir -p " + resources + "/sub").c_str()), 0);
    ScopedEnv env("QUILLSTONE_RESOURCES", resources.c_str());

    WriteDictionary(resources + "/sub/Brushes.xml", "fromFile");
    Ref<ResourceDictionary> dictionary = WithSource("sub/Brushes.xml");
    Ref<N::Element> own = Entry(dictionary.get(), "own");
    N::Property* found = dictionary->FindResource(UString("fromFile"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetType(), GetStyleType());
    EXPECT_NE(dictionary->FindResource(UString("named")), nullptr);
    EXPECT_EQ(dictionary->Item(0), own.get());
    EXPECT_EQ(dictionary->GetIndexedCount(), 3);

    // A missing file leaves the dictionary unindexed, and each lookup tries again.
    Ref<ResourceDictionary> later = WithSource("Later.xml");
    Entry(later.get(), "own");
    EXPECT_NE(later->FindResource(UString("own")), nullptr);
    EXPECT_EQ(later->FindResource(UString("late")), nullptr);
    EXPECT_EQ(later->GetIndexedCount(), -1);
    WriteDictionary(resources + "/Later.xml", "late");
    EXPECT_NE(later->FindResource(UString("late")), nullptr);
    EXPECT_EQ(later->GetIndexedCount(), 3);

    // Refused: ".." parts (even where the file exists), absolute paths outside the resources
    // folder, a path relative to the working folder, folders, and a file that is no dictionary.
    WriteDictionary(folder.File("Outside.xml"), "outside");
    std::ofstream(resources + "/Plain.xml") << "<Border/>";
    std::ofstream(resources + "/Broken.xml") << "<ResourceDictionary><Style";
    for (const std::string& source : { std::string("sub/../../Outside.xml"), std::string("../Outside.xml"),
             folder.File("Outside.xml"), resources + "/sub/../../Outside.xml", std::string("sub"),
             std::string("Plain.xml"), std::string("Broken.xml") }) {
        Ref<ResourceDictionary> refused = WithSource(source);
        EXPECT_EQ(refused->FindResource(UString("outside")), nullptr) << source;
        EXPECT_TRUE(refused->IsEmpty()) << source;
    }
    // An absolute path inside the resources folder opens.
    Ref<ResourceDictionary> absolute = WithSource(resources + "/sub/Brushes.xml");
    EXPECT_NE(absolute->FindResource(UString("fromFile")), nullptr);
}

TEST(ResourceDictionary, ASourceFileNamesFilesOfItsOwnFolder)
{
    TempDir folder;
    ASSERT_EQ(system(("mkdir -p " + folder.File("sub")).c_str()), 0);
    ScopedEnv env("QUILLSTONE_RESOURCES", folder.Path().c_str());
    std::ofstream(folder.File("sub/Outer.xml"))
        << "<ResourceDictionary><ResourceDictionary x:Key=\"inner\" Source=\"Inner.xml\"/></ResourceDictionary>";
    WriteDictionary(folder.File("sub/Inner.xml"), "beside");
    WriteDictionary(folder.File("Inner.xml"), "top");
    Ref<ResourceDictionary> dictionary = WithSource("sub/Outer.xml");
    auto* inner = dynamic_cast<ResourceDictionary*>(dictionary->FindResource(UString("inner")));
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner->FindResource(UString("beside")), nullptr);
    EXPECT_EQ(inner->FindResource(UString("top")), nullptr);
}

TEST(ResourceDictionary, MergedDictionariesWinOverSource)
{
    TempDir folder;
    ScopedEnv env("QUILLSTONE_RESOURCES", folder.Path().c_str());
    WriteDictionary(folder.File("Both.xml"), "fromFile");
    Ref<ResourceDictionary> dictionary = WithSource("Both.xml");
    Ref<ResourceDictionary> merged(new ResourceDictionary);
    Ref<N::Element> theirs = Entry(merged.get(), "merged");
    Ref<N::Collection> list(new N::Collection);
    list->Add(merged.get());
    dictionary->SetValue(UString("MergedDictionaries"), list.get());
    EXPECT_EQ(dictionary->FindResource(UString("merged")), theirs.get());
    EXPECT_EQ(dictionary->FindResource(UString("fromFile")), nullptr);

    // An explicitly set empty list counts as set: "Source" is still not read.
    Ref<ResourceDictionary> emptyList = WithSource("Both.xml");
    Ref<N::Collection> none(new N::Collection);
    emptyList->SetValue(UString("MergedDictionaries"), none.get());
    EXPECT_EQ(emptyList->FindResource(UString("fromFile")), nullptr);
    EXPECT_EQ(emptyList->GetIndexedCount(), 0);
}

TEST(ResourceDictionary, NameScopeIsATypeNameOnly)
{
    N::PropertyType* type = N::PropertyType::FindType(UString("NameScope"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetBase(), nullptr);
    EXPECT_EQ(type->GetDescriptors(), nullptr);
    EXPECT_EQ(N::PropertyType::CreateByName(UString("NameScope")), nullptr);
}

TEST(UIControls, TypesAreFoundByName)
{
    for (const char* name : { "Style", "Setter", "EventSetter", "ResourceDictionary", "Storyboard", "DoubleAnimation",
             "QuadraticEase", "StaticResource" }) {
        Ref<Property> made(N::PropertyType::CreateByName(UString(name)));
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->GetType()->GetName(), name);
    }
    EXPECT_TRUE(N::PropertyType::FindType(UString("MoveAnimation")));
    for (const char* name : { "ResourceHolder", "DynamicResource", "DynamicResourceHolder", "ThemeResourceHolder" })
        EXPECT_TRUE(N::PropertyType::FindType(UString(name))) << name;
}

// A "Source" file is markup: its extensions are read, resolved against the file's own scopes.
TEST(ResourceDictionary, SourceFileMarkupExtensionsResolve)
{
    TempDir folder;
    ScopedEnv env("QUILLSTONE_RESOURCES", folder.Path().c_str());
    std::ofstream(folder.File("Brushes.xml")) << "<ResourceDictionary>"
                                                 "<SolidColorBrush x:Key=\"accent\" Color=\"#FF112233\"/>"
                                                 "<Border x:Key=\"framed\" Background=\"{StaticResource accent}\"/>"
                                                 "</ResourceDictionary>";
    Ref<ResourceDictionary> dictionary = WithSource("Brushes.xml");
    auto* framed = dynamic_cast<N::Element*>(dictionary->FindResource(UString("framed")));
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->GetValue(UString("Background")), dictionary->FindResource(UString("accent")));
}

// A "Source" file that names itself, directly or through another file, is read once on the
// way: the inner mention adds nothing instead of reading for ever.
TEST(ResourceDictionary, SourceFilesThatNameThemselvesEnd)
{
    TempDir folder;
    ScopedEnv env("QUILLSTONE_RESOURCES", folder.Path().c_str());
    std::ofstream(folder.File("Self.xml")) << "<ResourceDictionary>"
                                              "<ResourceDictionary x:Key=\"again\" Source=\"Self.xml\"/>"
                                              "<Border x:Key=\"b\" Tag=\"{StaticResource nowhere}\"/>"
                                              "<Style x:Key=\"mine\"/>"
                                              "</ResourceDictionary>";
    std::ofstream(folder.File("A.xml")) << "<ResourceDictionary Source=\"B.xml\"><Style x:Key=\"a\"/></ResourceDictionary>";
    std::ofstream(folder.File("B.xml")) << "<ResourceDictionary Source=\"A.xml\"><Style x:Key=\"b\"/></ResourceDictionary>";
    Ref<ResourceDictionary> self = WithSource("Self.xml");
    EXPECT_NE(self->FindResource(UString("mine")), nullptr);
    auto* again = dynamic_cast<ResourceDictionary*>(self->FindResource(UString("again")));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->FindResource(UString("mine")), nullptr);
    Ref<ResourceDictionary> a = WithSource("A.xml");
    EXPECT_NE(a->FindResource(UString("a")), nullptr);
    EXPECT_NE(a->FindResource(UString("b")), nullptr);
}
