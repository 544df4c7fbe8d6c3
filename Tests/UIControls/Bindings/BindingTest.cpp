/*
 * Checks what a Binding yields when asked directly or read as a stored property value: which
 * source it picks, how it keeps its path, how it is written as text and cloned, and how a time
 * format is applied. Tests build labelled elements with Item and a three-level Tree, so the text
 * that comes back tells which element served as the source. ProvideValue picks a source for a
 * target and evaluates the path on it; GetSourceKind then tells which kind was chosen. The current
 * template item is shared state that a scope object sets and clears.
 */
#include "ObjectModel/Values/Enum.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/PropertyPath.h"
#include "UI/Controls/Bindings/RelativeSource.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

std::string Str(const UString& text) { return text.c_str(); }
// The copy into std::string is made before the temporary text goes, and makes EXPECT_EQ compare
// characters instead of pointers.
std::string TextOf(const Property* value) { return Property::ToString(value).c_str(); }

// Sets text whatever the property's type: a declared one such as "Mode" converts it, an undeclared
// one keeps the string.
void SetText(N::Element* element, const char* name, const char* text)
{
    const Property value(text);
    element->SetValue(UString(name), &value);
}

Ref<Binding> BindingTo(const char* path)
{
    const Property text(path);
    return Ref<Binding>(new Binding(&text));
}

Ref<N::Element> Item(const char* label)
{
    Ref<N::Element> item(new N::Element(UString("Item")));
    SetText(item.get(), "Label", label);
    return item;
}

// panel (StackPanel) > border (Border) > target (Border), linked as visual parents.
struct Tree {
    Ref<StackPanel> panel { new StackPanel(nullptr) };
    Ref<Border> border { new Border };
    Ref<Border> target { new Border };
    Tree()
    {
        Visual::SetVisualParent(border.get(), panel.get());
        Visual::SetVisualParent(target.get(), border.get());
    }
    // Runs while the three Refs still hold their elements, and undoes the links in the reverse of
    // the order in which the constructor made them.
    ~Tree()
    {
        Visual::SetVisualParent(target.get(), nullptr);
        Visual::SetVisualParent(border.get(), nullptr);
    }
};

// Sets the current template item for the scope, as a data template does while it loads.
class TemplateItemScope {
public:
    explicit TemplateItemScope(Property* item) { FrameworkTemplate::SetCurrentTemplateItem(item); }
    // Scopes don't nest: the destructor sets null instead of the item that was current before.
    ~TemplateItemScope() { FrameworkTemplate::SetCurrentTemplateItem(nullptr); }
};

} // namespace

TEST(Binding, TypeEnumerationsAndDeclaredProperties)
{
    const struct {
        N::EnumTypeImpl* type;
        const char* name;
        std::vector<const char*> names;
    } enums[] = {
        { GetBindingModeType(), "BindingMode", { "TwoWay", "OneWay", "OneTime", "OneWayToSource", "Default" } },
        { GetSourcePropertiesType(), "SourceProperties",
            { "None", "RelativeSource", "ElementName", "StaticSource", "InternalSource" } },
        { GetUpdateSourceTriggerType(), "UpdateSourceTrigger", { "Default", "Explicit", "LostFocus", "PropertyChanged" } },
    };
    for (const auto& e : enums) {
        EXPECT_EQ(N::PropertyType::FindType(UString(e.name)), e.type);
        ASSERT_EQ(e.type->GetCount(), e.names.size()) << e.name;
        // The order of entries matters beyond this check, since other tests name a mode by its
        // index: 0 is TwoWay, 2 is OneTime, 4 is Default.
        for (size_t i = 0; i < e.names.size(); ++i)
            EXPECT_EQ(TextOf(e.type->GetEntry(i)), e.names[i]) << e.name;
    }
    EXPECT_TRUE(N::PropertyType::HasFlags(GetBindingType(), N::PropertyType::kInstantiateForTarget));
    EXPECT_TRUE(N::PropertyType::HasFlags(GetBindingType(), N::PropertyType::kWrittenAsText));

    Ref<Binding> made(N::TakeAs<Binding>(N::PropertyType::CreateByName(UString("Binding"))));
    ASSERT_TRUE(made);
    // No "Mode" was set, so the declared default answers.
    EXPECT_EQ(made->GetValue(UString("Mode")), GetBindingModeType()->GetEntry(4));
    EXPECT_EQ(made->GetLocalValue(nullptr, UString("Path")), nullptr);
    EXPECT_EQ(made->GetCachedPath(), nullptr);
    // Names that are not declared keep any value as it is.
    SetText(made.get(), "Mode", "OneTime");
    SetText(made.get(), "UpdateSourceTrigger", "LostFocus");
    EXPECT_EQ(made->GetValue(UString("Mode")), GetBindingModeType()->GetEntry(2));
    // "LostFocus" is an entry of UpdateSourceTrigger, yet it stays a String because Binding
    // doesn't declare that property. "Mode" is declared, and its text became the enum entry.
    EXPECT_EQ(made->GetLocalValue(nullptr, UString("UpdateSourceTrigger"))->GetType(), N::GetStringType());
    // Conversion hands a Binding back as it is.
    made->AddRef();
    EXPECT_EQ(GetBindingType()->Convert(made.get()), made.get());
    made->Release();
}

TEST(Binding, TheConstructorSetsPathSourceAndMode)
{
    Ref<N::Element> item = Item("one");
    const PropertyPath path { UString("Label") };
    // The last argument asks for two-way mode and sets "Mode" to entry 0. A source passed here
    // counts as static, and the path is kept both parsed and as text in "Path".
    Ref<Binding> binding(new Binding(&path, item.get(), true));
    ASSERT_TRUE(binding->GetCachedPath());
    EXPECT_EQ(binding->GetCachedPath()->GetSteps(), path.GetSteps());
    EXPECT_EQ(Str(binding->GetPathText()), "Label");
    EXPECT_EQ(TextOf(binding->GetLocalValue(nullptr, UString("Path"))), "Label");
    EXPECT_EQ(binding->GetValue(UString("Mode")), GetBindingModeType()->GetEntry(0));
    EXPECT_EQ(binding->GetSource(nullptr), item.get());
    EXPECT_EQ(binding->GetSourceKind(), uint32_t(Binding::kStaticSource));
    EXPECT_EQ(TextOf(binding->Evaluate(item.get(), nullptr)), "one");

    Ref<Binding> empty(new Binding(PropertyPath::GetEmpty(), nullptr, false));
    // False writes no mode at all, and an empty path and a null source leave nothing behind
    // either, so the property count is zero.
    EXPECT_EQ(empty->GetPropertyCount(), 0u);
    EXPECT_EQ(empty->GetCachedPath(), nullptr);
    EXPECT_EQ(Str(empty->GetPathText()), "");
}

TEST(Binding, SourcesInTheirOrder)
{
    Tree tree;
    Ref<N::Element> given = Item("given"), source = Item("source"), named = Item("named"), context = Item("context");
    // Set two levels above the target, as the last resort for a Binding with no other source.
    tree.panel->SetDataContext(context.get());
    SetText(tree.target.get(), "Label", "self");

    // "Source" comes before "RelativeSource" and "ElementName".
    Ref<Binding> bySource = BindingTo("Label");
    bySource->SetValue(UString("Source"), source.get());
    bySource->SetValue(UString("RelativeSource"), Ref<RelativeSource>(new RelativeSource).get());
    SetText(bySource.get(), "ElementName", "x");
    EXPECT_EQ(TextOf(bySource->ProvideValue(tree.target.get(), UString())), "source");
    // The kind records which rule won: "Source" gives kInternalSource, while an element found by
    // name or a data context gives kStaticSource further down.
    EXPECT_EQ(bySource->GetSourceKind(), uint32_t(Binding::kInternalSource));

    Ref<Binding> relative = BindingTo("Label");
    Ref<RelativeSource> self(new RelativeSource);
    SetText(self.get(), "Mode", "Self");
    relative->SetValue(UString("RelativeSource"), self.get());
    EXPECT_EQ(TextOf(relative->ProvideValue(tree.target.get(), UString())), "self");
    EXPECT_EQ(relative->GetSourceKind(), uint32_t(Binding::kRelativeSource));
    EXPECT_EQ(relative->GetSource(tree.target.get()), tree.target.get());
    // Without a path the value is the element the relative source yields.
    Ref<Binding> relativeNoPath(new Binding);
    relativeNoPath->SetValue(UString("RelativeSource"), self.get());
    EXPECT_EQ(relativeNoPath->ProvideValue(tree.target.get(), UString()), tree.target.get());

    Ref<Binding> ancestor = BindingTo("Tag");
    Ref<RelativeSource> findPanel(new RelativeSource);
    SetText(findPanel.get(), "AncestorType", "StackPanel");
    ancestor->SetValue(UString("RelativeSource"), findPanel.get());
    SetText(tree.panel.get(), "Tag", "panel");
    // The climb goes from target past border, which is not a StackPanel, to panel. A null target
    // has nowhere to start, so it yields null.
    EXPECT_EQ(TextOf(ancestor->ProvideValue(tree.target.get(), UString())), "panel");
    EXPECT_EQ(ancestor->ProvideValue(nullptr, UString()), nullptr);

    // "ElementName" found by the reader: the element becomes the source.
    Ref<Binding> found = BindingTo("Label");
    SetText(found.get(), "ElementName", "named");
    // Stands for the reader reporting the element it looked up. The named item is not part of the
    // tree, so only this call can supply it.
    found->SetSourceElement(named.get());
    EXPECT_EQ(TextOf(found->ProvideValue(tree.target.get(), UString())), "named");
    EXPECT_EQ(found->GetSourceKind(), uint32_t(Binding::kStaticSource));

    // Not found: no source, and the data context does not stand in for the named element.
    Ref<Binding> missing = BindingTo("Label");
    SetText(missing.get(), "ElementName", "nowhere");
    // Reporting null settles the lookup as failed: the panel's data context is within reach of the
    // target and is still not used.
    missing->SetSourceElement(nullptr);
    EXPECT_EQ(missing->ProvideValue(tree.target.get(), UString()), nullptr);
    EXPECT_EQ(missing->GetSourceKind(), uint32_t(Binding::kElementName));
    EXPECT_EQ(missing->Evaluate(nullptr, nullptr), nullptr);
    EXPECT_EQ(missing->GetSource(nullptr), nullptr);

    // A source given in code wins over everything set on the Binding.
    const Property label("Label");
    Ref<Binding> inCode(new Binding(&label, given.get()));
    inCode->SetValue(UString("Source"), source.get());
    EXPECT_EQ(TextOf(inCode->ProvideValue(tree.target.get(), UString())), "given");

    // Nothing set: the data context of the nearest ancestor that has one.
    Ref<Binding> byContext = BindingTo("Label");
    EXPECT_EQ(TextOf(byContext->ProvideValue(tree.target.get(), UString())), "context");
    EXPECT_EQ(byContext->GetSourceKind(), uint32_t(Binding::kStaticSource));
}

TEST(Binding, AStoredBindingEvaluatesAtEachRead)
{
    Tree tree;
    Ref<N::Element> first = Item("first"), second = Item("second");
    tree.border->SetDataContext(first.get());
    // SetValue keeps the Binding itself as the property's value, so each GetValue evaluates it
    // anew and follows a changed data context without being told.
    tree.target->SetValue(UString("Caption"), BindingTo("Label").get());
    EXPECT_EQ(TextOf(tree.target->GetValue(UString("Caption"))), "first");
    tree.border->SetDataContext(second.get());
    EXPECT_EQ(TextOf(tree.target->GetValue(UString("Caption"))), "second");
    // The nearest data context wins.
    tree.target->SetDataContext(first.get());
    EXPECT_EQ(TextOf(tree.target->GetValue(UString("Caption"))), "first");
    tree.target->SetDataContext(nullptr);
    tree.border->SetDataContext(nullptr);
    // Both contexts are gone and the panel never had one, so the value is null.
    EXPECT_EQ(tree.target->GetValue(UString("Caption")), nullptr);

    // A Binding without a path yields the data context itself.
    tree.panel->SetDataContext(second.get());
    tree.target->SetValue(UString("Item"), Ref<Binding>(new Binding).get());
    EXPECT_EQ(tree.target->GetValue(UString("Item")), second.get());
}

TEST(Binding, ADataContextBindingReadsTheContextAbove)
{
    Tree tree;
    Ref<N::Element> outer = Item("outer"), inner = Item("inner");
    outer->SetValue(UString("Child"), inner.get());
    tree.panel->SetDataContext(outer.get());
    // A Binding on "DataContext" has to start above its own element, or it would look to itself
    // for its source. Reading "Caption" goes to border's context, which reads "Child" of the
    // panel's outer item and yields inner, whose label is returned.
    tree.border->SetValue(UString("DataContext"), BindingTo("Child").get());
    tree.target->SetValue(UString("Caption"), BindingTo("Label").get());
    EXPECT_EQ(tree.border->GetValue(UString("DataContext")), inner.get());
    EXPECT_EQ(TextOf(tree.target->GetValue(UString("Caption"))), "inner");
}

TEST(Binding, TheTemplateItemIsTakenForGood)
{
    Ref<N::Element> item = Item("item"), other = Item("other");
    Tree tree;
    tree.panel->SetDataContext(other.get());
    Ref<Binding> binding = BindingTo("Label");
    {
        TemplateItemScope loading(item.get());
        // With no target, the item being loaded is the context. With a target whose ancestors have
        // one, that context comes first, so the next call returns other.
        EXPECT_EQ(Binding::FindDataContext(nullptr), item.get());
        EXPECT_EQ(Binding::FindDataContext(tree.target.get()), other.get());
        // This first resolution stores the item in the Binding; the reads after the scope depend
        // on it.
        EXPECT_EQ(TextOf(binding->ProvideValue(nullptr, UString())), "item");
        EXPECT_EQ(binding->GetSourceKind(), uint32_t(Binding::kTemplateItem));
    }
    EXPECT_EQ(Binding::FindDataContext(nullptr), nullptr);
    // Afterwards the item still wins over the target's data context.
    EXPECT_EQ(TextOf(binding->ProvideValue(tree.target.get(), UString())), "item");
    EXPECT_EQ(binding->GetSource(nullptr), item.get());

    // Resolved before any load, a Binding keeps reading the data context.
    Ref<Binding> early = BindingTo("Label");
    // Resolving here, outside a load, settles the kind as kStaticSource; the scope opened next no
    // longer changes it.
    EXPECT_EQ(TextOf(early->ProvideValue(tree.target.get(), UString())), "other");
    TemplateItemScope loading(item.get());
    EXPECT_EQ(TextOf(early->ProvideValue(tree.target.get(), UString())), "other");
    EXPECT_EQ(early->GetSourceKind(), uint32_t(Binding::kStaticSource));
}

TEST(Binding, PathFollowsPathOnlyWhenUpdated)
{
    Ref<N::Element> item = Item("one");
    SetText(item.get(), "Other", "two");
    Ref<Binding> binding = BindingTo("Label");
    SetText(binding.get(), "Path", "Other");
    // The parsed path is a cache made by the constructor. Changing "Path" leaves it alone until
    // UpdatePath reads the property again.
    EXPECT_EQ(Str(binding->GetPathText()), "Label");
    EXPECT_EQ(TextOf(binding->Evaluate(item.get(), nullptr)), "one");
    binding->UpdatePath();
    EXPECT_EQ(Str(binding->GetPathText()), "Other");
    EXPECT_EQ(TextOf(binding->Evaluate(item.get(), nullptr)), "two");
    binding->SetValue(UString("Path"), N::GetNull());
    // No UpdatePath this time: SetSourceElement takes in the cleared path too. Without a path,
    // Evaluate returns the source itself.
    binding->SetSourceElement(item.get());
    EXPECT_EQ(binding->GetCachedPath(), nullptr);
    EXPECT_EQ(binding->Evaluate(item.get(), nullptr), item.get());
}

TEST(Binding, TextForms)
{
    EXPECT_EQ(TextOf(BindingTo("Value").get()), "{Binding Value}");
    EXPECT_EQ(TextOf(Ref<Binding>(new Binding).get()), "{Binding}");

    Ref<Binding> twoWay = BindingTo("Value");
    SetText(twoWay.get(), "Mode", "TwoWay");
    const std::string both = TextOf(twoWay.get());
    // The order in which the set properties are written is left open, so either one passes. A
    // second property also turns the short form into "Path=Value".
    EXPECT_TRUE(both == "{Binding Path=Value, Mode=TwoWay}" || both == "{Binding Mode=TwoWay, Path=Value}") << both;

    Ref<Binding> relative(new Binding);
    Ref<RelativeSource> self(new RelativeSource);
    SetText(self.get(), "Mode", "Self");
    relative->SetValue(UString("RelativeSource"), self.get());
    EXPECT_EQ(TextOf(relative.get()), "{Binding RelativeSource={RelativeSource Mode=Self}}");
}

TEST(Binding, ACloneKeepsPathAndSourceAndBindsBothWays)
{
    Ref<N::Element> item = Item("one");
    Ref<Binding> binding = BindingTo("Label");
    binding->SetValue(UString("Source"), item.get());
    SetText(binding.get(), "StringFormat", "%MM:SS");
    // The clone does not carry "StringFormat" over, and it gets mode TwoWay although the original
    // sets none. The source is shared, not cloned.
    Ref<Binding> copy(N::TakeAs<Binding>(GetBindingType()->Clone(binding.get(), GetBindingType())));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), binding.get());
    EXPECT_EQ(Str(copy->GetPathText()), "Label");
    EXPECT_EQ(copy->GetValue(UString("Mode")), GetBindingModeType()->GetEntry(0));
    EXPECT_EQ(copy->GetLocalValue(nullptr, UString("StringFormat")), nullptr);
    EXPECT_EQ(copy->GetSource(nullptr), item.get());
    EXPECT_EQ(TextOf(copy->ProvideValue(nullptr, UString())), "one");
}

TEST(Binding, StringFormatReadsOnlyMinutesAndSeconds)
{
    // Values are milliseconds, rounded to whole seconds before they are split: 65400 is 65.4 s,
    // thus 65 s and 1:05, while 3599500 is 3599.5 s, rounds up to 3600 s and gives 1:00:00. Hours
    // appear only from there on, and then minutes get two digits.
    const struct {
        const char* value;
        const char* format;
        const char* text;
    } cases[] = {
        { "65400", "%MM:SS", "1:05" },
        { "0", "%MM:SS", "0:00" },
        { "499", "%MM:SS", "0:00" },
        { "500", "%MM:SS", "0:01" },
        { "59499", "%MM:SS", "0:59" },
        { "59500", "%MM:SS", "1:00" },
        { "3599499", "%MM:SS", "59:59" },
        { "3599500", "%MM:SS", "1:00:00" },
        { "3661000", "%MM:SS", "1:01:01" },
        { "36000000", "%MM:SS", "10:00:00" },
        { "-65400", "%MM:SS", "-1:05" },
        // The text before "%" is dropped; the one after "MM:SS" too.
        { "65400", "Length: %MM:SS", "1:05" },
        { "65400", "%MM:SS left", "1:05" },
        { "3599500", "at %MM:SS", "1:00:00" },
        // Any other format is its own text, whatever the value.
        { "65400", "Length", "Length" },
        { "65400", "%d %s %n", "%d %s %n" },
        { "65400", "%mm:ss", "%mm:ss" },
        { "65400", "%MM:S", "%MM:S" },
        { "65400", "", "" },
        { "words", "%MM:SS", "0:00" },
    };
    for (const auto& c : cases) {
        // Values go in as text and must be converted to a number; "words" is none and counts as 0.
        const Property value(c.value);
        Ref<Property> text(Binding::ApplyStringFormat(&value, UString(c.format)));
        // An empty format gives an empty String rather than null.
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetType(), N::GetStringType());
        EXPECT_EQ(TextOf(text.get()), c.text) << c.value << " " << c.format;
    }
    // Without an XPath query "StringFormat" changes nothing.
    Ref<N::Element> item(new N::Element(UString("Item")));
    SetText(item.get(), "Length", "65400");
    Ref<Binding> binding = BindingTo("Length");
    SetText(binding.get(), "StringFormat", "%MM:SS");
    EXPECT_EQ(TextOf(binding->Evaluate(item.get(), nullptr)), "65400");
}

TEST(Binding, APathSetAfterConstructionIsReadForEverySource)
{
    Tree tree;
    Ref<N::Element> source = Item("source");
    SetText(tree.target.get(), "Label", "self");
    Ref<RelativeSource> self(new RelativeSource);
    SetText(self.get(), "Mode", "Self");
    // As markup makes them: created by name, then "Path" and the source set as attributes.
    for (const char* sourceName : { "Source", "RelativeSource" }) {
        // No constructor argument fills the parsed path here, so ProvideValue has to read "Path"
        // itself, without a call to UpdatePath. The last check shows that the parsed path is there
        // afterwards.
        Ref<Binding> binding(N::TakeAs<Binding>(N::PropertyType::CreateByName(UString("Binding"))));
        ASSERT_TRUE(binding);
        SetText(binding.get(), "Path", "Label");
        // Compared as std::string because == on two char pointers compares addresses.
        if (std::string(sourceName) == "Source")
            binding->SetValue(UString(sourceName), source.get());
        else
            binding->SetValue(UString(sourceName), self.get());
        // Both candidates have a "Label" with different text, so the result tells which one was
        // read.
        EXPECT_EQ(TextOf(binding->ProvideValue(tree.target.get(), UString())), sourceName == std::string("Source") ? "source" : "self")
            << sourceName;
        EXPECT_EQ(Str(binding->GetPathText()), "Label");
    }
}
