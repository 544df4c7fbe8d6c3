#include "ButtonsTestSupport.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Buttons/CheckBox.h"
#include "UI/Controls/Icons/FontIcon.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/Control.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ButtonsTest;
using N::Property;
using N::Ref;

TEST(CheckBoxes, RegisterTheirDefaultsInOrderAndShareOneStyle)
{
    Ref<CheckBox> box(N::TakeAs<CheckBox>(N::PropertyType::CreateByName(UString("CheckBox"))));
    ASSERT_TRUE(box);
    EXPECT_TRUE(N::PropertyType::IsKindOf(box->GetType(), GetToggleButtonType()));
    std::vector<std::string> names;
    for (const N::PropertyDescriptor* d = GetCheckBoxType()->GetDescriptors(); d; d = d->GetNext())
        names.push_back(d->GetName().c_str());
    const std::vector<std::string> order { "Background", "BorderThickness", "KeyboardNavigation.DirectionalNavigation",
        "Padding", "Margin", "HorizontalAlignment", "VerticalAlignment", "KeyboardNavigation.TabNavigation" };
    EXPECT_EQ(names, order);
    const N::PropertyDescriptor* background = N::PropertyType::FindPropertyDescriptor(GetCheckBoxType(), UString("Background"));
    EXPECT_EQ(background->GetDefaultValue(), SolidColorBrush::GetWhite());
    for (const char* name : { "HorizontalAlignment", "VerticalAlignment" })
        EXPECT_EQ(N::PropertyMetadata::GetFlags(
                      N::PropertyType::FindPropertyDescriptor(GetCheckBoxType(), UString(name))->GetMetadata()),
            2)
            << name;

    // The default style's values, then the registered ones once a style overrides it.
    Ref<CheckBox> other(new CheckBox);
    EXPECT_EQ(box->GetDefaultStyle(), CheckBox::GetDefaultStyle());
    EXPECT_EQ(other->GetDefaultStyle(), CheckBox::GetDefaultStyle());
    const struct {
        const char* name;
        const char* styled;
        const char* registered;
    } cases[] = {
        { "Padding", "8, 5, 0, 0", "4" },
        { "MinWidth", "120", "0" },
        { "MinHeight", "32", "0" },
        { "Margin", "2", "2" },
        { "BorderThickness", "1", "1" },
        { "HorizontalAlignment", "Left", "Left" },
        { "VerticalAlignment", "Center", "Center" },
        { "HorizontalContentAlignment", "Left", "Center" },
        { "VerticalContentAlignment", "Top", "Center" },
        { "KeyboardNavigation.DirectionalNavigation", "Contained", "Contained" },
        { "KeyboardNavigation.TabNavigation", "Local", "Local" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(box.get(), c.name), c.styled) << c.name;
    Ref<Style> bare(new Style);
    bare->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    box->SetStyle(bare.get());
    for (const auto& c : cases)
        EXPECT_EQ(Text(box.get(), c.name), c.registered) << c.name;
    EXPECT_EQ(box->GetValue(UString("Background")), SolidColorBrush::GetWhite());
}

TEST(CheckBoxes, TheTemplateHoldsTheSquareTheGlyphAndTheContent)
{
    Ref<CheckBox> box(new CheckBox);
    auto* root = dynamic_cast<Grid*>(box->ApplyTemplate());
    ASSERT_TRUE(root);
    EXPECT_EQ(Text(root, "x:Name"), "RootGrid");
    auto* columns = dynamic_cast<N::Collection*>(root->GetValue(UString("ColumnDefinitions")));
    ASSERT_TRUE(columns);
    ASSERT_EQ(columns->GetCount(), 2u);
    auto* first = dynamic_cast<GridLength*>(dynamic_cast<N::Element*>(columns->Item(0))->GetValue(UString("Width")));
    auto* second = dynamic_cast<GridLength*>(dynamic_cast<N::Element*>(columns->Item(1))->GetValue(UString("Width")));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsPixel());
    EXPECT_EQ(first->GetValue(), 20.0);
    EXPECT_TRUE(second->IsAuto());

    N::Element* square = box->GetTemplateChild(UString("NormalRectangle"));
    auto* glyph = dynamic_cast<FontIcon*>(box->GetTemplateChild(UString("CheckGlyph")));
    N::Element* presenter = box->GetTemplateChild(UString("ContentPresenter"));
    ASSERT_TRUE(square && glyph && presenter);
    EXPECT_EQ(Text(square, "Width"), "20");
    EXPECT_EQ(Text(square, "StrokeThickness"), "2");
    EXPECT_EQ(Text(glyph, "FontFamily"), "Quilly-Icons-10");
    EXPECT_EQ(Text(glyph, "FontSize"), "20");
    EXPECT_EQ(glyph->GetValue(UString("Glyph"))->GetText(), UString(static_cast<wchar_t>(0xE001)));
    EXPECT_EQ(Text(presenter, "Grid.Column"), "1");
    EXPECT_EQ(Text(presenter, "TextWrapping"), "Wrap");
    EXPECT_EQ(Text(presenter, "Margin"), "8, 5, 0, 0");
    EXPECT_EQ(Text(presenter, "VerticalContentAlignment"), "Top");
}

TEST(CheckBoxes, ThePointerAndTheCheckMoveTheirGroupsIndependently)
{
    const struct {
        const N::Property* checked;
        bool enabled, over, pressed;
        const char* common;
        const char* check;
        double glyph;
    } cases[] = {
        { N::GetFalse(), true, false, false, "Normal", "Unchecked", 0.0 },
        { N::GetFalse(), true, true, false, "PointerOver", "Unchecked", 0.0 },
        { N::GetTrue(), true, true, false, "PointerOver", "Checked", 1.0 },
        { N::GetTrue(), true, true, true, "Pressed", "Checked", 1.0 },
        { N::GetTrue(), false, true, false, "Disabled", "Checked", 1.0 },
        { N::GetFalse(), false, false, false, "Disabled", "Unchecked", 0.0 },
        // A third value is never shown as indeterminate by the check box itself.
        { N::GetNull(), true, false, false, "Normal", "Unchecked", 0.0 },
    };
    for (const auto& c : cases) {
        Ref<CheckBox> box(new CheckBox);
        box->ApplyTemplate();
        box->SetValue(UString("IsChecked"), c.checked);
        box->SetValue(UString("IsEnabled"), c.enabled ? N::GetTrue() : N::GetFalse());
        box->SetValue(UString("IsMouseOver"), c.over ? N::GetTrue() : N::GetNull());
        box->SetValue(UString("IsPressed"), c.pressed ? N::GetTrue() : N::GetNull());
        const std::string label = std::string(c.common) + "/" + c.check;
        EXPECT_EQ(CurrentState(box.get(), "CommonStates"), c.common) << label;
        EXPECT_EQ(CurrentState(box.get(), "CheckStates"), c.check) << label;
        EXPECT_EQ(Property::ToDouble(box->GetTemplateChild(UString("CheckGlyph"))->GetValue(UString("Opacity"))), c.glyph)
            << label;
    }
}
