/*
 * Checks how StackPanel lines up its children, lets some step out of the line through attached
 * Canvas values, and limits repeated passes to what changed. Stack builds a panel from a list of
 * content sizes and holds its TestLeaf children for inspection. Tests measure before they arrange,
 * because arranging relies on the sizes found by measuring, and then compare offsets, sizes and
 * call counts. The long test takes one stack through a chain of changes, so its counts and
 * positions build on the steps before.
 */
#include "LayoutTestElements.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Visuals/Layout/Canvas.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <gtest/gtest.h>

#include <vector>

using N::Property;
using N::Ref;

namespace {

// The children vector follows the panel's order only while children are appended to both.
// Inserting into the panel alone shifts its indices against the vector, as the long test does.
struct Stack {
    Ref<StackPanel> panel { new StackPanel };
    std::vector<Ref<TestLeaf>> children;

    explicit Stack(std::initializer_list<std::pair<double, double>> sizes, bool horizontal = false)
    {
        if (horizontal)
            Set(panel.get(), "Orientation", "Horizontal");
        for (const auto& size : sizes) {
            children.emplace_back(new TestLeaf(size.first, size.second));
            panel->GetChildren(true)->Add(children.back().get());
        }
    }
    // Goes straight to the override, so the result is the bare stacked size without the margins,
    // padding or layout scale that MeasureCore deals with. With incremental set, clean children
    // answer from their stored size.
    Size Measure(double width, double height, bool incremental = false)
    {
        return panel->MeasureOverride(nullptr, Size(width, height), incremental);
    }
};

} // namespace

TEST(StackPanel, StacksVerticallyByDefault)
{
    Stack stack({ { 40, 10 }, { 50, 20 }, { 5, 30 } });
    EXPECT_TRUE(stack.panel->IsVertical());
    // Across the stack the widest child counts, 50; along it the heights add up to 10 + 20 + 30 =
    // 60.
    const Size desired = stack.Measure(200, 200);
    EXPECT_EQ(desired.width, 50);
    EXPECT_EQ(desired.height, 60);
    stack.panel->ArrangeOverride(HRect(0, 0, 120, 60));
    const double tops[] = { 0, 10, 30 };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stack.children[i]->GetOffsetY(), tops[i]) << i;
        EXPECT_EQ(stack.children[i]->GetRenderSize().width, 120) << i; // as wide as the panel
        EXPECT_EQ(stack.children[i]->measuredWidth, 200) << i; // offered the whole space
        EXPECT_EQ(stack.children[i]->GetVisualParent(), stack.panel.get());
    }
}

TEST(StackPanel, HorizontalClipToBoundsStopsAtTheFirstChildThatDoesNotFit)
{
    const struct {
        bool clip;
        double width;
        int fourthMeasures;
    } cases[] = {
        { true, 80, 0 }, // the third is measured but not counted, the fourth not looked at
        { false, 160, 1 }, // more than it was offered
    };
    for (const auto& c : cases) {
        Stack stack({ { 40, 10 }, { 40, 12 }, { 40, 30 }, { 40, 5 } }, true);
        if (c.clip)
            Set(stack.panel.get(), "ClipToBounds", "true");
        // Of the 100 offered, two children take 80 and the third would reach 120. When clipping,
        // the stack therefore ends at 80, and the third child's height of 30 is ignored too,
        // leaving 12. Without clipping all four count: 4 * 40 = 160.
        const Size desired = stack.Measure(100, 50);
        EXPECT_EQ(desired.width, c.width) << c.clip;
        EXPECT_EQ(desired.height, c.clip ? 12 : 30) << c.clip;
        EXPECT_EQ(stack.children[2]->measures, 1) << c.clip;
        EXPECT_EQ(stack.children[3]->measures, c.fourthMeasures) << c.clip;
    }
    // Arranged side by side over the full height; the size is the final one.
    Stack stack({ { 40, 10 }, { 30, 12 } }, true);
    stack.Measure(100, 50);
    const Size arranged = stack.panel->ArrangeOverride(HRect(0, 0, 50, 20));
    // The children need 40 + 30 = 70, but a horizontal stack answers the 50 it was given.
    EXPECT_EQ(arranged.width, 50);
    EXPECT_EQ(stack.children[1]->GetOffsetX(), 40);
    EXPECT_EQ(stack.children[1]->GetRenderSize().height, 20);
}

// Measure and arrange treat such a child differently: measuring lets its bottom edge push the
// total down, while arranging stacks the other children as if it were not there.
TEST(StackPanel, AChildWithCanvasTopStepsOutOfTheStack)
{
    Stack stack({ { 40, 10 }, { 30, 20 }, { 20, 10 } });
    Set(stack.children[1].get(), "Canvas.Top", 100);
    Set(stack.children[1].get(), "Canvas.Left", 15);
    const Size desired = stack.Measure(200, 200);
    EXPECT_EQ(desired.height, 130); // 100 + 20, then the last child stacked on top of that
    const Size arranged = stack.panel->ArrangeOverride(HRect(0, 0, 100, 50));
    EXPECT_EQ(stack.children[1]->GetOffsetX(), 15);
    EXPECT_EQ(stack.children[1]->GetOffsetY(), 100);
    // A positioned child keeps its own desired width; one in the stack would get the panel's 100.
    EXPECT_EQ(stack.children[1]->GetRenderSize().width, 30);
    EXPECT_EQ(stack.children[2]->GetOffsetY(), 10); // not pushed down
    EXPECT_EQ(arranged.width, 100);
    // The bottom edge of the positioned child, 100 + 20, exceeds both the stacked height of 20 and
    // the 50 given.
    EXPECT_EQ(arranged.height, 120);
}

// A child steps out of the stack through a value set on it, not through a declared default. If the
// default of 0 counted, both children would land at the top, on each other.
TEST(StackPanel, CanvasDefaultsDoNotPositionChildren)
{
    Ref<Canvas> canvas(new Canvas); // declares "Canvas.Left" and "Canvas.Top" with 0
    Stack stack({ { 40, 10 }, { 30, 20 } });
    EXPECT_EQ(stack.Measure(200, 200).height, 30);
    stack.panel->ArrangeOverride(HRect(0, 0, 100, 30));
    EXPECT_EQ(stack.children[1]->GetOffsetY(), 10);
}

TEST(StackPanel, LeftAndRightStretchAChildBetweenTheEdges)
{
    Stack stack({ { 40, 10 } });
    Set(stack.children[0].get(), "Canvas.Left", 10);
    Set(stack.children[0].get(), "Right", 20);
    Set(stack.children[0].get(), "Canvas.Top", 5);
    Set(stack.children[0].get(), "Bottom", 15);
    stack.Measure(200, 100);
    // 200 less 10 on the left and 20 on the right. The height follows the same way: 100 - 5 - 15 =
    // 80.
    EXPECT_EQ(stack.children[0]->measuredWidth, 170);
    // The stretched size takes the place of the leaf's own 40 x 10 as its stored desired size.
    auto* stored = dynamic_cast<Size*>(stack.children[0]->GetLocalValue(UString("DesiredSize")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, 170);
    EXPECT_EQ(stored->height, 80);
    stack.panel->ArrangeOverride(HRect(0, 0, 200, 100));
    EXPECT_EQ(stack.children[0]->GetOffsetX(), 10);
    EXPECT_EQ(stack.children[0]->GetOffsetY(), 5);
}

TEST(StackPanel, ArrangeReturnsTheStackedExtentWhenLarger)
{
    Stack stack({ { 40, 50 }, { 40, 30 } });
    stack.Measure(200, 50);
    const Size arranged = stack.panel->ArrangeOverride(HRect(0, 0, 200, 50));
    EXPECT_EQ(arranged.width, 200);
    // 50 + 30 = 80 is more than the 50 given, so the overflow is reported; the width stays 200
    // because the children are narrower.
    EXPECT_EQ(arranged.height, 80);
}

TEST(StackPanel, OnlyDirtyMeasureReadsStoredSizes)
{
    Stack stack({ { 40, 10 }, { 50, 20 } });
    // The children are measured and arranged here without the panel, which leaves them clean. The
    // panel has no sums of its own yet and must build them from the sizes stored on the children,
    // without calling their overrides.
    for (auto& child : stack.children)
        child->MeasureCore(nullptr, Size(200, 200), false);
    for (auto& child : stack.children)
        child->ArrangeCore(HRect(0, 0, 50, 20));
    const Size desired = stack.Measure(200, 200, true);
    EXPECT_EQ(desired.width, 50);
    EXPECT_EQ(desired.height, 30);
    EXPECT_EQ(stack.children[0]->measures, 1);
    EXPECT_EQ(stack.children[1]->measures, 1);
}

TEST(StackPanel, ASingleChildsZIndexGoesToThePanel)
{
    Stack single({ { 40, 10 } });
    Set(single.children[0].get(), "Canvas.ZIndex", 3);
    single.Measure(100, 100);
    // An only child passes its value up to the panel. With two children, nothing is set on the
    // panel, even though the first child has a value.
    EXPECT_EQ(Property::ToInt(single.panel->GetLocalValue(UString("Canvas.ZIndex"))), 3);
    Stack pair({ { 40, 10 }, { 40, 10 } });
    Set(pair.children[0].get(), "Canvas.ZIndex", 3);
    pair.Measure(100, 100);
    EXPECT_FALSE(pair.panel->GetLocalValue(UString("Canvas.ZIndex")));
}

TEST(StackPanel, ADecorationIsArrangedWithItsChild)
{
    Stack stack({ { 40, 10 }, { 30, 20 } });
    Ref<TestLeaf> deco(new TestLeaf);
    // The decoration is not among the panel's children; it is reached through this value and gets
    // the slot of its owner: top 10, full width 100, height 20.
    stack.children[1]->SetValue(UString("Deco"), deco.get());
    stack.Measure(100, 100);
    stack.panel->ArrangeOverride(HRect(0, 0, 100, 30));
    EXPECT_EQ(deco->GetOffsetY(), 10);
    EXPECT_EQ(deco->GetRenderSize().width, 100);
    EXPECT_EQ(deco->GetRenderSize().height, 20);
}

TEST(StackPanel, ALaidOutStackRevisitsOnlyTheChildrenThatChanged)
{
    // More children than one block of kept sums, all 10 high.
    Stack stack({});
    constexpr size_t kCount = 700;
    for (size_t i = 0; i < kCount; ++i) {
        stack.children.emplace_back(new TestLeaf(40, 10));
        stack.panel->GetChildren(true)->Add(stack.children.back().get());
    }
    auto& rows = stack.children;
    EXPECT_EQ(stack.Measure(200, 200).height, 7000);
    stack.panel->ArrangeOverride(HRect(0, 0, 120, 7000));
    EXPECT_TRUE(stack.panel->IsStackedDown());

    // One row grows: only it is measured again, it and the rows below it are placed again.
    rows[300]->contentHeight = 25;
    rows[300]->contentWidth = 90;
    // Writing the leaf's content fields tells the layout nothing. Without this flag the
    // incremental pass would go on using the stored 40 x 10.
    UIElement::SetFlag(rows[300].get(), UIElement::kFlagMeasureInvalid, true);
    const Size grown = stack.Measure(200, 200, true);
    // 7000 - 10 + 25: the total changes by the difference of one row.
    EXPECT_EQ(grown.height, 7015);
    EXPECT_EQ(grown.width, 90);
    EXPECT_EQ(rows[300]->measures, 2);
    // Both rows together, so one measure each, from the first pass.
    EXPECT_EQ(rows[0]->measures + rows[699]->measures, 2);
    EXPECT_EQ(stack.panel->ArrangeOverride(HRect(0, 0, 120, 7000)).height, 7015);
    // Rows above the changed one keep their place and are not arranged again.
    EXPECT_EQ(rows[299]->arranges, 1);
    EXPECT_EQ(rows[300]->GetRenderSize().height, 25);
    // 300 rows of 10 plus the grown row of 25; the last row likewise moves from 6990 to 7005.
    EXPECT_EQ(rows[301]->GetOffsetY(), 3025);
    EXPECT_EQ(rows[699]->GetOffsetY(), 7005);
    // Nothing changed: nothing is visited.
    stack.Measure(200, 200, true);
    stack.panel->ArrangeOverride(HRect(0, 0, 120, 7000));
    EXPECT_EQ(rows[300]->measures, 2);
    // One arrange from the first pass and one from the growth, none from the pass without changes.
    EXPECT_EQ(rows[699]->arranges, 2);

    // It shrinks back: the width falls to the widest of the others.
    rows[300]->contentHeight = 10;
    rows[300]->contentWidth = 40;
    UIElement::SetFlag(rows[300].get(), UIElement::kFlagMeasureInvalid, true);
    // The row that set the width of 90 is the one that shrinks, so the widest must be looked up
    // again among the others; a maximum that only grows would stay at 90.
    EXPECT_EQ(stack.Measure(200, 200, true).width, 40);
    EXPECT_EQ(stack.panel->ArrangeOverride(HRect(0, 0, 120, 7000)).height, 7000);
    EXPECT_EQ(rows[699]->GetOffsetY(), 6990);

    // A collapsed row keeps the stack from being drawn as one.
    rows[5]->SetValue(UString("Visibility"), GetVisibilityType()->Find("Collapsed"));
    // The collapsed row gives up its height of 10, and row 6 then starts below five rows, at 50.
    EXPECT_EQ(stack.Measure(200, 200, true).height, 6990);
    stack.panel->ArrangeOverride(HRect(0, 0, 120, 7000));
    EXPECT_FALSE(stack.panel->IsStackedDown());
    EXPECT_EQ(rows[6]->GetOffsetY(), 50);
    rows[5]->SetValue(UString("Visibility"), GetVisibilityType()->Find("Visible"));
    stack.Measure(200, 200, true);
    stack.panel->ArrangeOverride(HRect(0, 0, 120, 7000));
    EXPECT_TRUE(stack.panel->IsStackedDown());
    EXPECT_EQ(rows[6]->GetOffsetY(), 60);

    // A child put in front: every row moves down, the new one alone is measured.
    Ref<TestLeaf> first(new TestLeaf(40, 30));
    // Only the panel learns of this child: rows[0] is now the panel's second child, and the
    // offsets below are 30 more than the row number times 10.
    stack.panel->GetChildren()->Insert(first.get(), 0);
    EXPECT_EQ(stack.Measure(200, 200, true).height, 7030);
    stack.panel->ArrangeOverride(HRect(0, 0, 120, 7030));
    EXPECT_EQ(first->measures, 1);
    EXPECT_EQ(rows[0]->GetOffsetY(), 30);
    EXPECT_EQ(rows[699]->GetOffsetY(), 7020);
    // A new width places every row again at that width.
    stack.panel->ArrangeOverride(HRect(0, 0, 80, 7030));
    EXPECT_EQ(rows[400]->GetRenderSize().width, 80);

    // A child that now steps out of the stack is placed by its "Canvas.Top".
    Set(rows[10].get(), "Canvas.Top", 5);
    UIElement::SetFlag(rows[10].get(), UIElement::kFlagMeasureInvalid, true);
    // The row's height leaves the stack, 7030 - 10. Its own bottom edge at 5 + 10 = 15 lies well
    // inside the stack and adds nothing.
    EXPECT_EQ(stack.Measure(200, 200, true).height, 7020);
    stack.panel->ArrangeOverride(HRect(0, 0, 120, 7020));
    EXPECT_EQ(rows[10]->GetOffsetY(), 5);
    // Below the inserted 30 and the ten rows 0 to 9; row 10 takes no room any more.
    EXPECT_EQ(rows[11]->GetOffsetY(), 130);
}
