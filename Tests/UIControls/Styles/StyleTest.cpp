#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Triggers/Trigger.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

#include <memory>

using N::Property;
using N::Ref;

namespace {

Ref<Style> MakeStyle(const char* name, const char* value)
{
    Ref<Style> style(new Style);
    Property text(value);
    style->AddSetter(UString(name), &text);
    return style;
}

} // namespace

TEST(Style, FindsSetterValuesThroughItsBasedOnChain)
{
    Ref<Style> base = MakeStyle("Width", "20");
    Property padding("3");
    base->AddSetter(UString("Padding"), &padding);
    Ref<Style> style = MakeStyle("Width", "40");
    style->SetValue(UString("BasedOn"), base.get());
    EXPECT_EQ(Property::ToString(style->FindSetterValue(UString("Width"))), "40");
    EXPECT_EQ(Property::ToString(style->FindSetterValue(UString("Padding"))), "3");
    EXPECT_EQ(style->FindSetterValue(UString("Height")), nullptr);

    // A setter whose value is the Null type object lets the search go on; one without a value
    // ends it.
    Ref<Style> passing(new Style);
    passing->AddSetter(UString("Padding"), N::GetNullType());
    passing->SetValue(UString("BasedOn"), base.get());
    EXPECT_EQ(Property::ToString(passing->FindSetterValue(UString("Padding"))), "3");
    Ref<Style> ending(new Style);
    Ref<Setter> empty(new Setter);
    Property name("Padding");
    empty->SetValue(UString("Property"), &name);
    ending->GetChildren(true)->Add(empty.get());
    ending->SetValue(UString("BasedOn"), base.get());
    EXPECT_EQ(ending->FindSetterValue(UString("Padding")), nullptr);

    // A chain that comes back to itself ends.
    base->SetValue(UString("BasedOn"), style.get());
    EXPECT_EQ(style->FindSetterValue(UString("Height")), nullptr);
    base->SetValue(UString("BasedOn"), N::GetNull());
}

TEST(Style, SettersCacheTheirNameAndValue)
{
    Ref<Setter> setter(N::TakeAs<Setter>(N::PropertyType::CreateByName(UString("Setter"))));
    ASSERT_TRUE(setter);
    Property width("Width"), twenty("20"), height("Height"), thirty("30");
    setter->SetValue(UString("Property"), &width);
    setter->SetValue(UString("Value"), &twenty);
    EXPECT_EQ(setter->GetPropertyName(), "Width");
    EXPECT_EQ(Property::ToString(setter->GetValue()), "20");
    setter->SetValue(UString("Property"), &height);
    setter->SetValue(UString("Value"), &thirty);
    EXPECT_EQ(setter->GetPropertyName(), "Width");
    EXPECT_EQ(Property::ToString(setter->GetValue()), "20");
    Ref<Property> converted(new Property(20.0));
    setter->SetCachedValue(converted.get());
    EXPECT_EQ(setter->GetValue(), converted.get());
    EXPECT_EQ(N::PropertyType::CreateByName(UString("SetterBase")), nullptr);
}

// A style for borders whose text values are converted to the properties' types.
Ref<Style> BorderStyle(const char* name, const char* value)
{
    Ref<Border> declaring(new Border); // the first framework element declares the properties
    Ref<Style> style = MakeStyle(name, value);
    style->SetValue(UString("TargetType"), GetBorderType());
    style->ResolveSetters();
    return style;
}

TEST(Style, ResolvedSettersGiveValuesOfThePropertysType)
{
    Ref<Style> style = BorderStyle("Padding", "5");
    Property unknown("1");
    style->AddSetter(UString("Unknown"), &unknown);
    style->ResolveSetters();
    auto* padding = dynamic_cast<Thickness*>(style->FindSetterValue(UString("Padding")));
    ASSERT_TRUE(padding);
    EXPECT_EQ(padding->GetLeft(), 5);
    EXPECT_EQ(Property::ToString(style->FindSetterValue(UString("Unknown"))), "1");
}

TEST(Style, ElementsReadTheExplicitThenTheDefaultStyle)
{
    Ref<Border> border(new Border);
    Ref<Style> fallback = BorderStyle("Padding", "7");
    Property margin("2");
    fallback->AddSetter(UString("Margin"), &margin);
    border->SetDefaultStyle(fallback.get());
    border->SetStyle(BorderStyle("Padding", "5").get());
    auto* padding = dynamic_cast<Thickness*>(border->GetValue(UString("Padding")));
    ASSERT_TRUE(padding);
    EXPECT_EQ(padding->GetLeft(), 5);
    EXPECT_EQ(Property::ToString(border->GetValue(UString("Margin"))), "2");
    // A local value wins over both.
    Ref<Property> local(new Property(9.0));
    border->SetValue(UString("Padding"), local.get());
    EXPECT_EQ(dynamic_cast<Thickness*>(border->GetValue(UString("Padding")))->GetLeft(), 9);

    // An explicit style that overrides the default style removes it.
    Ref<Style> overriding(new Style);
    overriding->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    border->SetStyle(overriding.get());
    EXPECT_EQ(border->GetDefaultStyle(), nullptr);
    EXPECT_EQ(border->GetValue(UString("Margin")), Thickness::GetZero());
}

TEST(Style, ACloneOfAnElementKeepsItsStyle)
{
    Ref<Border> border(new Border);
    Ref<Style> style = MakeStyle("Padding", "5");
    border->SetStyle(style.get());
    Ref<Border> copy(N::TakeAs<Border>(N::Element::Clone(border.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetStyle(), style.get());
}

TEST(Style, AStyleValueIsAppliedOnTheFirstMeasure)
{
    Ref<Border> border(new Border);
    Ref<Style> style = BorderStyle("Padding", "6");
    border->SetValue(UString("Style"), style.get());
    EXPECT_EQ(border->GetStyle(), nullptr);
    const Size desired = border->MeasureCore(nullptr, Size(100, 100), false);
    EXPECT_EQ(border->GetStyle(), style.get());
    EXPECT_EQ(desired.width, 22); // 10 x 10 without a child, plus the style's padding
}

TEST(Style, ValuesComeFromTheLocalValueThenTheStylesThenTheDefault)
{
    Ref<Border> border(new Border);
    const UString minWidth("MinWidth"), minHeight("MinHeight"), opacity("Opacity");
    Ref<Style> base = BorderStyle("MinWidth", "30");
    Property five("5"), low("0.3"), lower("0.4");
    base->AddSetter(minHeight, &five);
    base->AddSetter(opacity, &low);
    base->ResolveSetters();
    Ref<Style> derived = BorderStyle("MinWidth", "20");
    derived->SetValue(UString("BasedOn"), base.get());
    // A setter of the name without a value hides the base's setters.
    Ref<Setter> empty(new Setter);
    Property name("Opacity");
    empty->SetValue(UString("Property"), &name);
    derived->GetChildren(true)->Add(empty.get());
    Ref<Style> fallback = BorderStyle("Opacity", "0.4");
    border->SetDefaultStyle(fallback.get());
    border->SetStyle(derived.get());

    Ref<Property> local(new Property(10.0));
    border->SetValue(minWidth, local.get());
    const struct {
        const UString& name;
        double shown;
    } cases[] = {
        { minWidth, 10 }, // the local value
        { minHeight, 5 }, // only the base style sets it
        { opacity, 0.4 }, // hidden in the explicit chain, so the default style's
    };
    for (const auto& c : cases)
        EXPECT_EQ(Property::ToDouble(border->GetValue(c.name)), c.shown) << c.name.c_str();
    // Without the local value the derived style's setter wins over the base's.
    border->SetValue(minWidth, N::GetNull());
    EXPECT_EQ(Property::ToDouble(border->GetValue(minWidth)), 20);
    // An explicit style that overrides the default style hides all of its setters.
    derived->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    border->SetStyle(derived.get());
    EXPECT_EQ(Property::ToDouble(border->GetValue(opacity)), 1);
}

TEST(Style, ResolvingConvertsSettersAndTriggerValuesForARealTargetType)
{
    Ref<Border> declaring(new Border);
    Ref<Style> style(new Style);
    Property half("0.5"), quarter("0.25"), one("1"), border("Border"), bad("no colour"), unknown("x");
    style->AddSetter(UString("Opacity"), &half);
    style->AddSetter(UString("Background"), &bad);
    style->AddSetter(UString("DataContext"), &border);
    style->AddSetter(UString("Unknown"), &unknown);
    style->AddSetter(UString("Margin"), N::GetNullType());
    Ref<Trigger> trigger(new Trigger(UString("IsHitTestVisible"), Ref<Property>(new Property("False")).get()));
    trigger->AddSetter(UString("Opacity"), &quarter);
    Ref<Trigger> valueless(new Trigger(UString("Opacity"), nullptr));
    Ref<DataTrigger> data(new DataTrigger);
    data->SetValue(UString("Property"), Ref<Property>(new Property("Opacity")).get());
    data->SetValue(N::Names::Value(), &one);
    Ref<N::Collection> triggers(new N::Collection(N::GetCollectionType()));
    for (N::Element* item : std::initializer_list<N::Element*> { trigger.get(), valueless.get(), data.get() })
        triggers->Add(item);
    style->SetValue(UString("Triggers"), triggers.get());

    // Given as text, the target type converts nothing.
    style->SetValue(UString("TargetType"), GetBorderType());
    {
        std::unique_ptr<N::Element::PropertyIterator> properties(style->GetProperties());
        UString name;
        for (properties->First(name); !properties->AtEnd(); properties->Next(name))
            if (name == "TargetType") {
                properties->SetValue(new Property("Border"));
                break;
            }
    }
    style->ResolveSetters();
    EXPECT_EQ(style->FindSetterValue(UString("Opacity"))->GetType(), N::GetStringType());
    EXPECT_EQ(trigger->GetValue(N::Names::Value())->GetType(), N::GetStringType());

    style->SetValue(UString("TargetType"), GetBorderType());
    style->ResolveSetters();
    const struct {
        const char* name;
        const N::PropertyType* type;
    } setters[] = {
        { "Opacity", N::GetDoubleType() },
        { "Background", N::GetStringType() }, // a failed conversion leaves the text
        { "DataContext", N::GetTypeType() }, // declared with a type only: the named type object
        { "Unknown", N::GetStringType() },
    };
    for (const auto& c : setters) {
        N::Property* value = style->FindSetterValue(UString(c.name));
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(value->GetType(), c.type) << c.name;
    }
    EXPECT_EQ(style->FindSetterValue(UString("DataContext")), GetBorderType());
    // The setter keeps the text as written.
    auto* first = dynamic_cast<Setter*>(style->GetChildren()->Item(0));
    EXPECT_EQ(first->GetLocalValue(nullptr, N::Names::Value())->GetType(), N::GetStringType());
    // A Null-type value stays.
    auto* margin = dynamic_cast<Setter*>(style->GetChildren()->Item(4));
    EXPECT_EQ(margin->GetValue(), N::GetNullType());

    EXPECT_EQ(trigger->GetValue(N::Names::Value()), N::GetFalse());
    auto* triggerSetter = dynamic_cast<Setter*>(trigger->GetChildren()->Item(0));
    EXPECT_EQ(triggerSetter->GetValue()->GetType(), N::GetDoubleType());
    EXPECT_EQ(valueless->GetValue(N::Names::Value()), nullptr);
    // Data triggers are not converted.
    EXPECT_EQ(data->GetValue(N::Names::Value())->GetType(), N::GetStringType());
}
