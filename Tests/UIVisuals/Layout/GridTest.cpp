#include "LayoutTestElements.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Layout/Grid.h"
#include "UI/Visuals/Layout/GridLength.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

namespace {

Ref<Property> Convert(const char* text)
{
    return Ref<Property>(GetGridLengthType()->Convert(new Property(text)));
}

Ref<GridLength> Length(double value, uint32_t unit) { return Ref<GridLength>(new GridLength(value, unit)); }

// A leaf of the size placed in the grid's cell.
Ref<TestLeaf> Child(Grid* grid, double width, double height, uint32_t column = 0, uint32_t row = 0)
{
    Ref<TestLeaf> child(new TestLeaf(width, height));
    grid->AddChild(child.get(), column, row);
    return child;
}

DefinitionBase* Column(Grid* grid, size_t i)
{
    auto* columns = dynamic_cast<N::Collection*>(grid->GetLocalValue(UString("ColumnDefinitions")));
    return columns ? dynamic_cast<DefinitionBase*>(columns->Item(i)) : nullptr;
}

void Layout(Grid* grid, double width, double height)
{
    grid->MeasureCore(nullptr, Size(width, height), false);
    grid->ArrangeCore(HRect(0, 0, width, height));
}

} // namespace

TEST(GridLength, ConvertsTheTextForms)
{
    const struct {
        const char* text;
        double value;
        uint32_t unit;
    } cases[] = {
        { "AUTO", 1, GridLength::kPixel }, // only "Auto" and "auto" are the keyword
        { "0", 1, GridLength::kPixel }, // 0 is taken as 1
        { "0*", 1, GridLength::kStar },
        { " 2.5*\t", 2.5, GridLength::kStar },
        { "1,5", 1.5, GridLength::kPixel },
        { "50%", 50, GridLength::kPixel }, // no percent input
        { "120", 120, GridLength::kPixel },
        { "abc", 1, GridLength::kPixel },
    };
    for (const auto& c : cases) {
        Ref<Property> converted = Convert(c.text);
        auto* length = dynamic_cast<GridLength*>(converted.get());
        ASSERT_TRUE(length) << c.text;
        EXPECT_EQ(length->GetValue(), c.value) << c.text;
        EXPECT_EQ(length->GetUnit(), c.unit) << c.text;
        EXPECT_NE(length, GridLength::GetStar()) << c.text;
    }
    EXPECT_EQ(Convert("Auto").get(), GridLength::GetAuto());
    EXPECT_EQ(Convert("auto").get(), GridLength::GetAuto());
    EXPECT_EQ(Convert(" * ").get(), GridLength::GetStar());
    EXPECT_FALSE(GetGridLengthType()->Convert(Ref<Property>(new Property("  ")).get()));
    // A length converts to itself.
    Ref<GridLength> own = Length(3, GridLength::kStar);
    own->AddRef();
    EXPECT_EQ(Ref<Property>(GetGridLengthType()->Convert(own.get())).get(), own.get());
}

TEST(GridLength, TextFormAndInstanceFromTheType)
{
    const struct {
        double value;
        uint32_t unit;
        const char* text;
    } cases[] = {
        { 1, GridLength::kAuto, "Auto" },
        { 100, GridLength::kPixel, "100" },
        { 1, GridLength::kStar, "*" },
        { 2.5, GridLength::kStar, "2.5*" },
        { 50, GridLength::kPercent, "50%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Property::ToString(Length(c.value, c.unit).get()), c.text) << c.text;
    Ref<Property> made(GetGridLengthType()->CreateInstance());
    EXPECT_EQ(Property::ToString(made.get()), "*");
    Ref<Property> copy(GetGridLengthType()->Clone(Length(7, GridLength::kPixel).get(), GetGridLengthType()));
    EXPECT_EQ(static_cast<GridLength*>(copy.get())->GetValue(), 7);
}

TEST(Grid, CreatesItsDefinitionsOnlyWhenItHasSomethingToLayOut)
{
    Ref<Grid> empty(new Grid);
    const Size none = empty->MeasureOverride(nullptr, Size(100, 100), false);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    EXPECT_FALSE(empty->GetLocalValue(UString("ColumnDefinitions")));
    EXPECT_FALSE(empty->GetLocalValue(UString("RowDefinitions")));

    Ref<Grid> grid(new Grid);
    Ref<TestLeaf> child = Child(grid.get(), 30, 20);
    const Size desired = grid->MeasureOverride(nullptr, Size(100, 100), false);
    EXPECT_EQ(desired.width, 30);
    EXPECT_EQ(desired.height, 20);
    ASSERT_TRUE(Column(grid.get(), 0));
    EXPECT_EQ(Property::ToString(Column(grid.get(), 0)->GetValue(UString("Width"))), "*");
    EXPECT_EQ(child->GetVisualParent(), grid.get());
    // The definitions come from the type by name, the base makes none.
    EXPECT_TRUE(dynamic_cast<ColumnDefinition*>(
        Ref<Property>(N::PropertyType::CreateByName(UString("ColumnDefinition"))).get()));
    EXPECT_FALSE(N::PropertyType::CreateByName(UString("DefinitionBase")));
    EXPECT_TRUE(dynamic_cast<Grid*>(Ref<Property>(N::PropertyType::CreateByName(UString("Grid"))).get()));
}

TEST(Grid, AStarColumnBesideAPixelColumnGetsWhatTheFixedWidthLeaves)
{
    const struct {
        double available, measured;
    } cases[] = {
        { 300, 200 }, { 80, 80 }, // not wider than the fixed 100: nothing is taken off
    };
    for (const auto& c : cases) {
        Ref<Grid> grid(new Grid);
        grid->AddColumnDefinition(Length(100, GridLength::kPixel).get());
        grid->AddColumnDefinition(GridLength::GetStar());
        Ref<TestLeaf> child = Child(grid.get(), 10, 10, 1);
        grid->MeasureOverride(nullptr, Size(c.available, 50), false);
        EXPECT_EQ(child->measuredWidth, c.measured) << c.available;
    }
}

TEST(Grid, StarColumnsShareTheArrangedWidthUpToTheirMaximum)
{
    const struct {
        const char* maxWidth; // on the first column, null for none
        double first, second, secondOffset;
    } cases[] = {
        { nullptr, 100, 200, 100 }, { "50", 50, 200, 50 }, // the 50 points the first cannot take stay empty
    };
    for (const auto& c : cases) {
        Ref<Grid> grid(new Grid);
        ColumnDefinition* first = grid->AddColumnDefinition(GridLength::GetStar());
        grid->AddColumnDefinition(Length(2, GridLength::kStar).get());
        if (c.maxWidth)
            Set(first, "MaxWidth", c.maxWidth);
        Ref<TestLeaf> a = Child(grid.get(), 10, 10, 0);
        Ref<TestLeaf> b = Child(grid.get(), 10, 10, 1);
        Layout(grid.get(), 300, 40);
        EXPECT_EQ(Column(grid.get(), 0)->arranged, c.first);
        EXPECT_EQ(Column(grid.get(), 1)->arranged, c.second);
        EXPECT_EQ(Column(grid.get(), 1)->offset, c.secondOffset);
        EXPECT_EQ(b->GetOffsetX(), c.secondOffset);
        EXPECT_EQ(b->GetRenderSize().width, c.second);
    }
}

TEST(Grid, StarColumnsKeepTheirMeasuredWidthsWithoutRoomOrAboveTheirMinimum)
{
    // MinWidth starts the measured width but does not raise the arranged share.
    Ref<Grid> grid(new Grid);
    ColumnDefinition* star = grid->AddColumnDefinition(GridLength::GetStar());
    Set(star, "MinWidth", 150);
    grid->AddColumnDefinition(GridLength::GetStar());
    Layout(grid.get(), 200, 40);
    EXPECT_EQ(Column(grid.get(), 0)->measured, 150);
    EXPECT_EQ(Column(grid.get(), 0)->arranged, 100);

    // A pixel column wider than the grid leaves the star column its measured width.
    Ref<Grid> narrow(new Grid);
    narrow->AddColumnDefinition(Length(100, GridLength::kPixel).get());
    narrow->AddColumnDefinition(GridLength::GetStar());
    Ref<TestLeaf> child = Child(narrow.get(), 30, 10, 1);
    Layout(narrow.get(), 80, 40);
    EXPECT_EQ(Column(narrow.get(), 1)->arranged, 30);
    EXPECT_EQ(Column(narrow.get(), 1)->offset, 100);
}

TEST(Grid, ClampsColumnIndexesAndSpansToTheDefinitions)
{
    Ref<Grid> grid(new Grid);
    for (int i = 0; i < 3; ++i)
        grid->AddColumnDefinition(Length(10 * (i + 1), GridLength::kPixel).get());
    Ref<TestLeaf> far = Child(grid.get(), 5, 5, 7);
    Ref<TestLeaf> wide = Child(grid.get(), 5, 5, 1);
    Set(wide.get(), "Grid.ColumnSpan", 5);
    Ref<TestLeaf> negative = Child(grid.get(), 5, 5);
    Set(negative.get(), "Grid.Column", -1);
    Layout(grid.get(), 100, 20);
    EXPECT_EQ(far->GetOffsetX(), 30); // the third column
    EXPECT_EQ(far->GetRenderSize().width, 30);
    EXPECT_EQ(wide->GetOffsetX(), 10);
    EXPECT_EQ(wide->GetRenderSize().width, 50); // the second and third columns
    EXPECT_EQ(negative->measures, 0);
    EXPECT_EQ(negative->arranges, 0);
}

TEST(Grid, ASpanReachingAStarColumnSizesThatColumn)
{
    Ref<Grid> grid(new Grid);
    grid->AddColumnDefinition(GridLength::GetAuto());
    grid->AddColumnDefinition(GridLength::GetStar());
    Ref<TestLeaf> child = Child(grid.get(), 70, 10);
    Set(child.get(), "Grid.ColumnSpan", 2);
    const Size desired = grid->MeasureOverride(nullptr, Size(300, 50), false);
    EXPECT_EQ(Column(grid.get(), 0)->measured, 0);
    EXPECT_EQ(Column(grid.get(), 1)->measured, 70);
    EXPECT_EQ(desired.width, 70);
}

TEST(Grid, AutoColumnsAndRowsGrowToTheirChildren)
{
    Ref<Grid> grid(new Grid);
    grid->AddColumnDefinition(GridLength::GetAuto());
    grid->AddColumnDefinition(GridLength::GetStar());
    grid->AddRowDefinition(GridLength::GetAuto());
    grid->AddRowDefinition(GridLength::GetStar());
    Ref<TestLeaf> label = Child(grid.get(), 40, 15);
    Ref<TestLeaf> body = Child(grid.get(), 10, 10, 1, 1);
    const Size desired = grid->MeasureOverride(nullptr, Size(200, 100), false);
    EXPECT_EQ(desired.width, 50);
    EXPECT_EQ(desired.height, 25);
    // The star child, measured in the second pass, sees what the auto column and row left.
    EXPECT_EQ(body->measuredWidth, 160);
    EXPECT_EQ(body->measuredHeight, 85);
    grid->ArrangeCore(HRect(0, 0, 200, 100));
    EXPECT_EQ(body->GetOffsetX(), 40);
    EXPECT_EQ(body->GetOffsetY(), 15);
    EXPECT_EQ(body->GetRenderSize().width, 160);
    EXPECT_EQ(body->GetRenderSize().height, 85);
}

TEST(Grid, OnlyDirtyMeasureUsesTheStoredSizeOfAnUnchangedChild)
{
    Ref<Grid> grid(new Grid);
    grid->AddColumnDefinition(GridLength::GetAuto());
    Ref<TestLeaf> child = Child(grid.get(), 40, 15);
    Layout(grid.get(), 200, 100);
    ASSERT_EQ(child->measures, 1);
    child->contentWidth = 90; // not marked: the stored 40 drives the column
    const Size desired = grid->MeasureOverride(nullptr, Size(200, 100), true);
    EXPECT_EQ(child->measures, 1);
    EXPECT_EQ(desired.width, 40);
    EXPECT_EQ(desired.height, 15);
    // Changing an attached cell value marks the child again.
    Set(child.get(), "Grid.Row", 0.0);
    Set(child.get(), "Grid.ColumnSpan", 2);
    EXPECT_TRUE(child->GetStateFlags() & UIElement::kFlagMeasureInvalid);
}

TEST(Grid, StarValuesThatCancelOutGiveNoShareRatherThanADivisionByZero)
{
    Ref<Grid> grid(new Grid);
    grid->AddColumnDefinition(Length(2, GridLength::kStar).get());
    grid->AddColumnDefinition(Length(-2, GridLength::kStar).get());
    grid->AddRowDefinition(Length(1, GridLength::kStar).get());
    grid->AddRowDefinition(Length(-1, GridLength::kStar).get());
    Ref<TestLeaf> child = Child(grid.get(), 10, 10);
    const Size desired = grid->MeasureOverride(nullptr, Size(300, 100), false);
    EXPECT_EQ(child->measuredWidth, 0);
    EXPECT_EQ(child->measuredHeight, 0);
    EXPECT_EQ(desired.width, 10);
    EXPECT_EQ(desired.height, 10);
}
