#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/PropertyPath.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Grid.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

std::string Str(const UString& text) { return text.c_str(); }

std::string StepsOf(const PropertyPath& path)
{
    std::string text;
    N::Collection* steps = path.GetSteps();
    for (size_t i = 0; i < steps->GetCount(); ++i)
        text += std::string(i ? "|" : "") + Property::ToString(steps->Item(i)).c_str();
    return text;
}

void Set(N::Element* element, const char* name, const Property* value) { element->SetValue(UString(name), value); }

void SetText(N::Element* element, const char* name, const char* text)
{
    const Property value(text);
    Set(element, name, &value);
}

// root: Value=1, Background -> brush (Color=red, Opacity=0.5), Row=7, and a child element named
// "inner" (Width=30) kept in its "Children".
struct Tree {
    Ref<N::Element> root { new N::Element(UString("Root")) };
    Ref<N::Element> brush { new N::Element(UString("Brush")) };
    Ref<N::Element> inner { new N::Element(UString("Inner")) };
    Tree()
    {
        SetText(root.get(), "Value", "1");
        SetText(root.get(), "Row", "7");
        SetText(brush.get(), "Color", "red");
        SetText(brush.get(), "Opacity", "0.5");
        Set(root.get(), "Background", brush.get());
        SetText(inner.get(), "x:Name", "inner");
        SetText(inner.get(), "Width", "30");
        root->GetChildren(true)->Add(inner.get());
    }
};

} // namespace

TEST(PropertyPath, ParsesAtMostOneSplitAndParenthesisedSteps)
{
    const struct {
        const char* text;
        const char* steps;
    } cases[] = {
        { "Value", "Value" },
        { "Background.Color", "Background|Color" },
        { "A.B.C", "A|B.C" },
        { "(Grid.Row)", "(Grid.Row" },
        { "(Grid.Row).Value", "(Grid.Row|Value" },
        { "(A.B).(C.D)", "(A.B|(C.D" },
        { "Tag.(Grid.Row)", "Tag|(Grid.Row" },
        { "A.(B", "A" },
        // The byte after ")" is passed over as the "." it should be.
        { "(A.B)x.C", "(A.B||C" },
        // "(" without ")" or without any later "." adds nothing.
        { "(Grid.Row", "" },
        { "(Value)", "" },
        { "", "" },
        // Indexers and "/" mean nothing; blanks are kept.
        { "Items[0].Name/Text", "Items[0]|Name/Text" },
        { " Value ", " Value " },
        { ".Value", ".Value" },
    };
    for (const auto& c : cases) {
        const PropertyPath path { UString(c.text) };
        EXPECT_EQ(StepsOf(path), c.steps) << c.text;
        EXPECT_EQ(Str(path.GetText()), c.text);
    }
}

TEST(PropertyPath, ResolvesToTheOwnerOfTheLastStep)
{
    Tree tree;
    const struct {
        const char* text;
        N::Element* owner;
        const char* name;
        const char* value;
    } cases[] = {
        { "Value", tree.root.get(), "Value", "1" },
        { "Background.Color", tree.brush.get(), "Color", "red" },
        // The middle part is dropped.
        { "Background.Brush.Opacity", tree.brush.get(), "Opacity", "0.5" },
        // No property "inner" on the root: the element of that "x:Name" below it.
        { "inner.Width", tree.inner.get(), "Width", "30" },
        { "Missing.Width", nullptr, "Width", "" },
        { "Value.Width", nullptr, "Width", "" },
        // Without steps the whole text names a property of the root.
        { "(Value)", tree.root.get(), "(Value)", "" },
        // Not registered on a plain element: the attached name's last part.
        { "(Grid.Row)", tree.root.get(), "Row", "7" },
    };
    for (const auto& c : cases) {
        const PropertyPath path { UString(c.text) };
        UString name;
        EXPECT_EQ(path.Resolve(tree.root.get(), name), c.owner) << c.text;
        EXPECT_EQ(Str(name), c.name) << c.text;
        EXPECT_EQ(Str(Property::ToString(path.GetValue(tree.root.get()))), c.value) << c.text;
        UString ownerName;
        EXPECT_EQ(path.FindOwnerElement(tree.root.get(), ownerName), nullptr) << c.text;
    }
    UString name;
    EXPECT_EQ(PropertyPath(UString("Value")).Resolve(nullptr, name), nullptr);
    EXPECT_EQ(PropertyPath(UString("Background.Color")).Resolve(nullptr, name), nullptr);
}

TEST(PropertyPath, AnAttachedNameStaysWholeWhereItsTypeRegistersIt)
{
    Ref<Grid> grid(new Grid); // registers "Grid.Row" on every UI element
    Ref<Border> border(new Border);
    const Property two(2);
    border->SetValue(UString("Grid.Row"), &two);
    const PropertyPath path { UString("(Grid.Row)") };
    UString name;
    EXPECT_EQ(path.Resolve(border.get(), name), border.get());
    EXPECT_EQ(name, "Grid.Row");
    EXPECT_EQ(Property::ToInt(path.GetValue(border.get())), 2);
}

TEST(PropertyPath, SetValueWritesThroughToTheSubObject)
{
    Tree tree;
    const PropertyPath path { UString("Background.Color") };
    const Property blue("blue");
    EXPECT_TRUE(path.SetValue(tree.root.get(), &blue));
    EXPECT_EQ(Property::ToString(tree.brush->GetValue(UString("Color"))), "blue");
    EXPECT_EQ(tree.root->GetLocalValue(nullptr, UString("Color")), nullptr);
    EXPECT_FALSE(path.SetValue(tree.root.get(), &blue)) << "unchanged";
    EXPECT_FALSE(PropertyPath(UString("Missing.Color")).SetValue(tree.root.get(), &blue));
}

TEST(PropertyPath, CopiesShareTheirSteps)
{
    Tree tree;
    const PropertyPath path { UString("Background.Color") };
    const PropertyPath copy(path);
    EXPECT_EQ(copy.GetSteps(), path.GetSteps());
    PropertyPath assigned { UString("Value") };
    assigned = path;
    EXPECT_EQ(assigned.GetSteps(), path.GetSteps());
    Ref<Property> cloned(GetPropertyPathType()->Clone(&path, GetPropertyPathType()));
    auto* clone = dynamic_cast<PropertyPath*>(cloned.get());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetSteps(), path.GetSteps());
    for (const PropertyPath* each : std::initializer_list<const PropertyPath*> { &copy, &assigned, clone })
        EXPECT_EQ(Property::ToString(each->GetValue(tree.root.get())), "red");
}

TEST(PropertyPath, TypeConvertsTrimmedTextAndWritesItsText)
{
    N::PropertyType* type = GetPropertyPathType();
    EXPECT_EQ(N::PropertyType::FindType(UString("PropertyPath")), type);
    EXPECT_TRUE(N::PropertyType::IsKindOf(type, N::GetStringType()));
    EXPECT_TRUE(N::PropertyType::HasFlags(type, N::PropertyType::kCloneThroughType));
    EXPECT_TRUE(N::PropertyType::HasFlags(type, N::PropertyType::kWrittenAsText));

    Ref<Property> text(new Property(" \tBackground.Color \n"));
    Ref<Property> converted(type->Convert(text.get()));
    ASSERT_TRUE(converted);
    text.Detach();
    auto* path = dynamic_cast<PropertyPath*>(converted.get());
    ASSERT_TRUE(path);
    EXPECT_EQ(path->GetText(), "Background.Color");
    EXPECT_EQ(Property::ToString(path), "Background.Color");
    // A path comes back as it is.
    converted->AddRef();
    EXPECT_EQ(type->Convert(converted.get()), converted.get());
    converted->Release();

    for (const char* blank : { "", "   ", "\t\n" }) {
        Ref<Property> value(new Property(blank));
        EXPECT_EQ(type->Convert(value.get()), nullptr) << '"' << blank << '"';
    }
    Ref<Property> number(new Property(3));
    EXPECT_EQ(type->Convert(number.get()), nullptr);

    EXPECT_TRUE(PropertyPath::GetEmpty()->IsEmpty());
    EXPECT_EQ(PropertyPath::GetEmpty()->GetSteps()->GetCount(), 0u);
}

TEST(PropertyPath, ABlankPathTextLeavesABindingsPathUnset)
{
    Ref<Binding> binding(new Binding);
    for (const char* blank : { "", "  " }) {
        const Property text(blank);
        EXPECT_FALSE(binding->SetValue(UString("Path"), &text));
        EXPECT_EQ(binding->GetLocalValue(nullptr, UString("Path")), nullptr);
    }
    const Property text("  Value ");
    EXPECT_TRUE(binding->SetValue(UString("Path"), &text));
    auto* path = dynamic_cast<PropertyPath*>(binding->GetLocalValue(nullptr, UString("Path")));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->GetText(), "Value");
}

TEST(PropertyPath, ASetterTargetIsAPathEmptyUntilSet)
{
    Ref<Setter> setter(new Setter);
    auto* target = dynamic_cast<PropertyPath*>(setter->N::Element::GetValue(UString("Target")));
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->IsEmpty());
    const Property text("Background.Color");
    EXPECT_TRUE(setter->SetValue(UString("Target"), &text));
    target = dynamic_cast<PropertyPath*>(setter->GetLocalValue(nullptr, UString("Target")));
    ASSERT_TRUE(target);
    EXPECT_EQ(StepsOf(*target), "Background|Color");
}
