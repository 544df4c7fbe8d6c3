#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Layout/Border.h"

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
}

TEST(ResourceDictionary, ThemeDictionaries)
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
    ResourceDictionary::SetThemeName(UString("Dark"));
    EXPECT_EQ(dictionary->GetThemeDictionary(), dark.get());
    EXPECT_EQ(ResourceDictionary::GetDefaultThemeDictionary(dictionary.get()), light.get());
    ResourceDictionary::SetThemeName(UString("Default"));
    EXPECT_EQ(ResourceDictionary::GetDefaultThemeDictionary(ResourceDictionary::GetEmpty()), nullptr);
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

    // The theme dictionaries' walk skips levels without a "Default" theme.
    Ref<N::Collection> themes(new N::Collection);
    Ref<ResourceDictionary> light(new ResourceDictionary);
    Property defaultKey("Default");
    light->SetValue(UString("x:Key"), &defaultKey);
    Ref<N::Element> themed = Entry(light.get(), "brush");
    themes->Add(light.get());
    far->SetValue(UString("ThemeDictionaries"), themes.get());
    EXPECT_EQ(inner->FindResourceInDictionaries(&key), themed.get());
}

TEST(UIControls, TypesAreFoundByName)
{
    for (const char* name : { "Style", "Setter", "EventSetter", "ResourceDictionary", "Storyboard", "DoubleAnimation",
             "QuadraticEase" }) {
        Ref<Property> made(N::PropertyType::CreateByName(UString(name)));
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->GetType()->GetName(), name);
    }
    EXPECT_TRUE(N::PropertyType::FindType(UString("MoveAnimation")));
}
