#include "ObjectModel/Elements/NamedObjects.h"
#include "UI/Controls/Resources/DynamicResource.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/ResourceReferences.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

// Records every change it hears as "element-name:property".
class Recorder : public N::PropertyListener {
public:
    void OnPropertyChanged(N::Element* element, const UString& name, Property*) override
    {
        heard.push_back(std::string(Property::ToString(element->GetValue(N::Names::xName())).c_str()) + ":"
            + name.c_str());
    }
    std::vector<std::string> heard;
};

Ref<N::Element> Named(const char* name)
{
    Ref<N::Element> element(new N::Element(UString("Entry")));
    Property text(name);
    element->SetValue(N::Names::xName(), &text);
    return element;
}

// The text form that markup is written back with.
std::string TextOf(const Property* value) { return value->GetType()->ToString(value).c_str(); }

} // namespace

TEST(ResourceHolder, YieldsItsValueEvaluated)
{
    Ref<ResourceHolder> empty(new ResourceHolder(nullptr));
    EXPECT_EQ(empty->ProvideValue(nullptr, UString()), nullptr);
    Property seven(7);
    Ref<ResourceHolder> plain(new ResourceHolder(&seven));
    EXPECT_EQ(plain->ProvideValue(nullptr, UString()), &seven);
    // A held markup extension is asked in turn.
    Ref<ResourceHolder> outer(new ResourceHolder(plain.get()));
    EXPECT_EQ(outer->ProvideValue(nullptr, UString()), &seven);

    // An element property holding a holder shows the value.
    Ref<N::Element> element = Named("e");
    element->SetValue(UString("Value"), plain.get());
    EXPECT_EQ(element->GetValue(UString("Value")), &seven);
    EXPECT_EQ(element->GetLocalValue(UString("Value")), plain.get());

    // A copy is a new holder of the same value.
    Ref<N::Element> copy(N::Element::Clone(element.get()));
    auto* copied = dynamic_cast<ResourceHolder*>(copy->GetLocalValue(UString("Value")));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, plain.get());
    EXPECT_EQ(copied->GetHeldValue(), &seven);
}

TEST(StaticResourceHolder, KeyTagTextFormAndCopies)
{
    // The name "StaticResource" gives the alias element; holders are made by code.
    EXPECT_EQ(N::PropertyType::FindType(UString("StaticResource")), GetStaticResourceType());
    Ref<Property> made(N::PropertyType::CreateByName(UString("StaticResource")));
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<StaticResource*>(made.get()), nullptr);
    EXPECT_EQ(GetStaticResourceHolderType()->GetName(), "StaticResource");
    EXPECT_EQ(GetStaticResourceHolderType()->GetBase(), GetResourceHolderType());
    EXPECT_EQ(GetResourceHolderType()->GetBase(), GetMarkupExtensionType());

    Ref<N::Element> value = Named("brush");
    Ref<StaticResourceHolder> holder(new StaticResourceHolder(UString("Accent"), value.get()));
    EXPECT_EQ(holder->GetKey(), "Accent");
    EXPECT_EQ(Property::ToString(holder->GetValue(UString("x:Key"))), "Accent");
    EXPECT_EQ(Property::ToString(holder->GetValue(UString("Tag"))), "StaticResource");
    EXPECT_EQ(TextOf(holder.get()), "{StaticResource Accent}");
    Ref<ResourceHolder> plain(new ResourceHolder(value.get()));
    EXPECT_EQ(TextOf(plain.get()), "{StaticResource }");

    Ref<N::Element> owner = Named("owner");
    owner->SetValue(UString("Background"), holder.get());
    Ref<N::Element> copy(N::Element::Clone(owner.get()));
    auto* copied = dynamic_cast<StaticResourceHolder*>(copy->GetLocalValue(UString("Background")));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, holder.get());
    EXPECT_EQ(copied->GetKey(), "Accent");
    EXPECT_EQ(copied->GetHeldValue(), value.get());

    // Written back as markup, the property gives the reference.
    wxXmlNode root(wxXML_ELEMENT_NODE, "root");
    ASSERT_TRUE(N::Element::ToXmlNode(&root, owner.get()));
    ASSERT_NE(root.GetChildren(), nullptr);
    EXPECT_EQ(root.GetChildren()->GetAttribute("Background"), "{StaticResource Accent}");

    // A key set on the holder wins over the one it was made with, as any local value does.
    Ref<StaticResourceHolder> renamed(new StaticResourceHolder(UString("Accent"), value.get()));
    Property other("Other");
    renamed->SetValue(UString("x:Key"), &other);
    EXPECT_EQ(renamed->GetKey(), "Other");
    EXPECT_EQ(TextOf(renamed.get()), "{StaticResource Other}");

    // The system colours keep their holders.
    StaticResourceHolder* accent = SystemColors::Get(UString("SystemAccentColor"));
    ASSERT_NE(accent, nullptr);
    EXPECT_EQ(accent->GetKey(), "SystemAccentColor");
    EXPECT_NE(dynamic_cast<Color*>(accent->GetHeldValue()), nullptr);
}

TEST(DynamicResource, SystemResourcesSlots)
{
    ResourceDictionary* resources = DynamicResource::GetSystemResources();
    EXPECT_EQ(FindNamedObject(UString("SystemResources")), resources);
    EXPECT_EQ(DynamicResource::GetSystemResources(), resources);
    EXPECT_EQ(DynamicResource::FindSystemResource(UString("Test.Slots")), nullptr);

    Property one(1), alsoOne(1.0), two(2);
    DynamicResource* resource = DynamicResource::SetSystemResource(UString("Test.Slots"), &one);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(DynamicResource::FindSystemResource(UString("Test.Slots")), resource);
    EXPECT_EQ(TextOf(resource), "{DynamicResource Test.Slots}");

    Recorder recorder;
    Ref<N::Element> first = Named("first"), second = Named("second");
    first->AddListener(UString("Height"), &recorder);
    second->AddListener(UString("Width"), &recorder);
    // Bound in this order: second's Width, then first's Height.
    Ref<DynamicResourceHolder> a(DynamicResource::AddHolder(resource, second.get(), UString("Width")));
    second->SetValue(UString("Width"), a.get());
    Ref<DynamicResourceHolder> b(DynamicResource::AddHolder(resource, first.get(), UString("Height")));
    first->SetValue(UString("Height"), b.get());
    EXPECT_EQ(TextOf(a.get()), "{DynamicResource Test.Slots}");
    EXPECT_EQ(Property::ToInt(first->GetValue(UString("Height"))), 1);
    recorder.heard.clear();

    // An equal value (by Equals) notifies nobody.
    EXPECT_FALSE(resource->SetValue(&alsoOne));
    EXPECT_FALSE(resource->SetValue(resource->GetHeldValue()));
    EXPECT_EQ(DynamicResource::SetSystemResource(UString("Test.Slots"), &one), resource);
    EXPECT_TRUE(recorder.heard.empty());

    // A copy of a bound element reads the current value but is never notified.
    Ref<N::Element> copy(N::Element::Clone(first.get()));
    copy->AddListener(UString("Height"), &recorder);
    auto* copied = dynamic_cast<DynamicResourceHolder*>(copy->GetLocalValue(UString("Height")));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, b.get());
    EXPECT_EQ(copied->GetResource(), resource);
    EXPECT_EQ(copied->GetElement(), nullptr);

    EXPECT_TRUE(resource->SetValue(&two));
    EXPECT_EQ(recorder.heard, (std::vector<std::string> { "second:Width", "first:Height" }));
    EXPECT_EQ(Property::ToInt(first->GetValue(UString("Height"))), 2);
    EXPECT_EQ(Property::ToInt(copy->GetValue(UString("Height"))), 2);
    copy->RemoveListener(UString("*"), &recorder);
    first->RemoveListener(UString("*"), &recorder);
    second->RemoveListener(UString("*"), &recorder);
    EXPECT_EQ(resource->GetHolders().size(), 3u);
}

TEST(DynamicResource, EitherSideMayGoFirst)
{
    Property value(5);
    // The resource goes first: its holders yield null from then on.
    auto* resource = new DynamicResource(UString("Test.Gone"), &value);
    Ref<DynamicResourceHolder> holder(DynamicResource::AddHolder(resource, nullptr, UString("Width")));
    Ref<DynamicResourceHolder> other(DynamicResource::AddHolder(resource, nullptr, UString("Height")));
    EXPECT_EQ(Property::ToInt(holder->ProvideValue(nullptr, UString())), 5);
    resource->Release();
    EXPECT_EQ(holder->GetResource(), nullptr);
    EXPECT_EQ(holder->ProvideValue(nullptr, UString()), nullptr);
    EXPECT_EQ(TextOf(holder.get()), "{DynamicResource}");

    // A holder goes first: it leaves the list, and a later change reaches only the others.
    Ref<DynamicResource> kept(new DynamicResource(UString("Test.Kept"), &value));
    Ref<N::Element> element = Named("bound");
    {
        Ref<DynamicResourceHolder> gone(DynamicResource::AddHolder(kept.get(), element.get(), UString("Width")));
        element->SetValue(UString("Width"), gone.get());
        EXPECT_EQ(kept->GetHolders().size(), 1u);
        Property six(6);
        element->SetValue(UString("Width"), &six);
    }
    EXPECT_TRUE(kept->GetHolders().empty());
    Property seven(7);
    EXPECT_TRUE(kept->SetValue(&seven));
    EXPECT_EQ(Property::ToInt(element->GetValue(UString("Width"))), 6);
}

TEST(ResourceReferences, StaticReferences)
{
    Ref<ResourceDictionary> outer(new ResourceDictionary), inner(new ResourceDictionary);
    Ref<N::Element> outerEntry = Named("shared"), innerEntry = Named("shared"), onlyOuter = Named("outer");
    outer->Add(outerEntry.get());
    outer->Add(onlyOuter.get());
    inner->Add(innerEntry.get());
    const ResourceReferences::Stack stack { outer.get(), inner.get() };
    EXPECT_EQ(ResourceReferences::StaticLookup(stack, UString("shared")), innerEntry.get());
    EXPECT_EQ(ResourceReferences::StaticLookup(stack, UString("outer")), onlyOuter.get());
    // System colours only for keys beginning with 'S'.
    EXPECT_EQ(ResourceReferences::StaticLookup(stack, UString("SystemAccentColor")),
        SystemColors::Get(UString("SystemAccentColor")));
    EXPECT_EQ(ResourceReferences::StaticLookup({}, UString("Nothing")), nullptr);

    Ref<Border> border(new Border);
    EXPECT_TRUE(ResourceReferences::Resolve(UString("StaticResource"), stack, border.get(), UString("Tag"), UString("shared")));
    auto* holder = dynamic_cast<StaticResourceHolder*>(border->GetLocalValue(UString("Tag")));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetHeldValue(), innerEntry.get());
    EXPECT_EQ(TextOf(holder), "{StaticResource shared}");
    // The theme lookup follows: a built-in brush is found through its holder.
    EXPECT_TRUE(ResourceReferences::ResolveStatic(stack, border.get(), UString("Background"), UString("ButtonForeground")));
    auto* themed = dynamic_cast<StaticResourceHolder*>(border->GetLocalValue(UString("Background")));
    ASSERT_NE(themed, nullptr);
    EXPECT_EQ(themed->GetHeldValue(), ThemeResourceHolder::Find(UString("ButtonForeground")));
    // A missing key leaves the property as it was.
    EXPECT_FALSE(ResourceReferences::ResolveStatic(stack, border.get(), UString("Tag"), UString("missing")));
    EXPECT_EQ(border->GetLocalValue(UString("Tag")), holder);

    // "Style" is applied at once and the holder stored.
    Ref<Style> style(new Style);
    Property styleKey("BorderStyle");
    style->SetValue(UString("x:Key"), &styleKey);
    Property width(42.0);
    style->AddSetter(UString("Width"), &width);
    inner->Add(style.get());
    EXPECT_TRUE(ResourceReferences::ResolveStatic(stack, border.get(), UString("Style"), UString("BorderStyle")));
    EXPECT_EQ(border->GetStyle(), style.get());
    EXPECT_NE(dynamic_cast<StaticResourceHolder*>(border->GetLocalValue(UString("Style"))), nullptr);

    // A found framework element gives what its style sets for the property; "BasedOn" keeps the
    // holder of the element itself.
    Ref<Border> styled(new Border);
    Property styledKey("Styled");
    styled->SetValue(UString("x:Key"), &styledKey);
    styled->SetStyle(style.get());
    inner->Add(styled.get());
    Ref<Border> target(new Border);
    EXPECT_TRUE(ResourceReferences::ResolveStatic(stack, target.get(), UString("Width"), UString("Styled")));
    auto* wrapped = dynamic_cast<StaticResourceHolder*>(target->GetLocalValue(UString("Width")));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_DOUBLE_EQ(Property::ToDouble(wrapped->GetHeldValue()), 42.0);
    EXPECT_TRUE(ResourceReferences::ResolveStatic(stack, target.get(), UString("Height"), UString("Styled")));
    EXPECT_EQ(static_cast<StaticResourceHolder*>(target->GetLocalValue(UString("Height")))->GetHeldValue(), styled.get());
    Ref<Style> derived(new Style);
    EXPECT_TRUE(ResourceReferences::ResolveStatic(stack, derived.get(), UString("BasedOn"), UString("BorderStyle")));
    EXPECT_NE(dynamic_cast<StaticResourceHolder*>(derived->GetLocalValue(UString("BasedOn"))), nullptr);
}

TEST(ResourceReferences, ThemeLookupFollowsAnAliasOnce)
{
    Ref<ResourceDictionary> outer(new ResourceDictionary);
    Ref<N::Collection> themes(new N::Collection);
    Ref<ResourceDictionary> light(new ResourceDictionary);
    Property defaultKey("Default");
    light->SetValue(UString("x:Key"), &defaultKey);
    Ref<N::Element> target = Named("Test.Target");
    Ref<StaticResource> alias(new StaticResource);
    Property aliasKey("Test.Alias"), resourceKey("Test.Target");
    alias->SetValue(UString("x:Key"), &aliasKey);
    alias->SetValue(UString("ResourceKey"), &resourceKey);
    light->Add(alias.get());
    light->Add(target.get());
    themes->Add(light.get());
    outer->SetValue(UString("ThemeDictionaries"), themes.get());
    const ResourceReferences::Stack stack { outer.get() };
    EXPECT_EQ(ResourceReferences::ThemeLookup(stack, UString("Test.Alias")), target.get());
    EXPECT_EQ(ResourceReferences::ThemeLookup(stack, UString("Test.Target")), target.get());
    EXPECT_EQ(ResourceReferences::ThemeLookup(stack, UString("ButtonForeground")),
        ThemeResourceHolder::Find(UString("ButtonForeground")));
    EXPECT_EQ(ResourceReferences::ThemeLookup({}, UString("Test.Alias")), nullptr);
}

TEST(ResourceReferences, DynamicAndThemeReferences)
{
    Ref<ResourceDictionary> dictionary(new ResourceDictionary);
    Ref<N::Element> entry = Named("Test.Dynamic");
    dictionary->Add(entry.get());
    const ResourceReferences::Stack stack { dictionary.get() };

    // First met in markup: the static lookup fills the slot.
    Ref<Border> border(new Border);
    EXPECT_TRUE(ResourceReferences::Resolve(UString("DynamicResource"), stack, border.get(), UString("Tag"), UString("Test.Dynamic")));
    DynamicResource* resource = DynamicResource::FindSystemResource(UString("Test.Dynamic"));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetHeldValue(), entry.get());
    auto* holder = dynamic_cast<DynamicResourceHolder*>(border->GetLocalValue(UString("Tag")));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetElement(), border.get());
    EXPECT_EQ(border->GetValue(UString("Tag")), entry.get());
    // A later reference uses the slot, even from where the dictionary is not in reach.
    Ref<Border> other(new Border);
    EXPECT_TRUE(ResourceReferences::ResolveDynamic({}, other.get(), UString("Tag"), UString("Test.Dynamic")));
    EXPECT_EQ(resource->GetHolders().size(), 2u);

    // Not found and no slot: unset, and setting the slot later does not bind it.
    EXPECT_FALSE(ResourceReferences::ResolveDynamic(stack, border.get(), UString("Width"), UString("Test.Later")));
    Property five(5.0);
    DynamicResource::SetSystemResource(UString("Test.Later"), &five);
    EXPECT_EQ(border->GetLocalValue(UString("Width")), nullptr);

    // A static holder found (a system colour) is stored as it is, with no slot.
    EXPECT_TRUE(ResourceReferences::ResolveDynamic(stack, border.get(), UString("Background"), UString("SystemBaseHighColor")));
    EXPECT_EQ(border->GetLocalValue(UString("Background")), SystemColors::Get(UString("SystemBaseHighColor")));
    EXPECT_EQ(DynamicResource::FindSystemResource(UString("SystemBaseHighColor")), nullptr);

    // A theme reference links the property to a slot holding the shared theme holder; a second
    // reference to the same key changes nothing.
    EXPECT_TRUE(ResourceReferences::ResolveTheme(stack, border.get(), UString("Foreground"), UString("ButtonForeground")));
    DynamicResource* themed = DynamicResource::FindSystemResource(UString("ButtonForeground"));
    ASSERT_NE(themed, nullptr);
    EXPECT_EQ(themed->GetHeldValue(), ThemeResourceHolder::Find(UString("ButtonForeground")));
    EXPECT_TRUE(ResourceReferences::ResolveTheme(stack, other.get(), UString("Foreground"), UString("ButtonForeground")));
    EXPECT_EQ(DynamicResource::FindSystemResource(UString("ButtonForeground")), themed);
    EXPECT_EQ(border->GetValue(UString("Foreground")),
        ThemeResourceHolder::Find(UString("ButtonForeground"))->ProvideValue(nullptr, UString()));
    EXPECT_NE(border->GetValue(UString("Foreground")), nullptr);
    // Any system colour name is taken by a theme reference; unknown keys stay unset.
    EXPECT_TRUE(ResourceReferences::ResolveTheme({}, border.get(), UString("BorderBrush"), UString("SystemAccentColor")));
    EXPECT_FALSE(ResourceReferences::ResolveTheme({}, border.get(), UString("Width"), UString("Test.Unknown")));
    EXPECT_FALSE(ResourceReferences::Resolve(UString("Binding"), stack, border.get(), UString("Tag"), UString("Test.Dynamic")));

    // A theme "Style" is applied and nothing is stored.
    Ref<Style> style(new Style);
    Property key("Test.ThemeStyle");
    style->SetValue(UString("x:Key"), &key);
    dictionary->Add(style.get());
    Ref<Border> plain(new Border);
    EXPECT_TRUE(ResourceReferences::ResolveTheme(stack, plain.get(), UString("Style"), UString("Test.ThemeStyle")));
    EXPECT_EQ(plain->GetStyle(), style.get());
    EXPECT_EQ(plain->GetLocalValue(UString("Style")), nullptr);
}
