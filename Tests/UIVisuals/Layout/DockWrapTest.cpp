#include "LayoutTestElements.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Layout/DockPanel.h"
#include "UI/Visuals/Layout/WrapPanel.h"

#include <gtest/gtest.h>

#include <vector>

using N::Property;
using N::Ref;

namespace {

std::vector<Ref<TestLeaf>> Fill(Panel* panel, std::initializer_list<std::pair<double, double>> sizes)
{
    std::vector<Ref<TestLeaf>> children;
    for (const auto& size : sizes) {
        children.emplace_back(new TestLeaf(size.first, size.second));
        panel->GetChildren(true)->Add(children.back().get());
    }
    return children;
}

void ExpectBounds(const Visual* child, double x, double y, double width, double height, const char* what)
{
    const HRect b = child->GetLayoutBounds();
    EXPECT_EQ(b.x, x) << what;
    EXPECT_EQ(b.y, y) << what;
    EXPECT_EQ(b.width, width) << what;
    EXPECT_EQ(b.height, height) << what;
}

} // namespace

TEST(DockPanel, DocksChildrenToTheEdgesOfTheFreeRectangle)
{
    Ref<DockPanel> panel(new DockPanel);
    auto children = Fill(panel.get(), { { 50, 20 }, { 30, 10 }, { 100, 100 } });
    Set(children[0].get(), "DockPanel.Dock", "Left");
    Set(children[1].get(), "DockPanel.Dock", "Top");
    const Size desired = panel->MeasureOverride(nullptr, Size(300, 200), false);
    EXPECT_EQ(desired.width, 150);
    EXPECT_EQ(desired.height, 110);
    panel->ArrangeOverride(HRect(0, 0, 300, 200));
    ExpectBounds(children[0].get(), 0, 0, 50, 200, "left");
    ExpectBounds(children[1].get(), 50, 0, 250, 10, "top");
    ExpectBounds(children[2].get(), 50, 10, 250, 190, "last");
}

TEST(DockPanel, RightBottomFillAndTheLastChild)
{
    Ref<DockPanel> panel(new DockPanel);
    auto children = Fill(panel.get(), { { 40, 20 }, { 30, 25 }, { 10, 10 }, { 5, 5 } });
    Set(children[0].get(), "DockPanel.Dock", "Right");
    Set(children[1].get(), "DockPanel.Dock", "Bottom");
    // children[2] keeps the default Fill; the last child docked Left still takes all that is left.
    Set(children[3].get(), "DockPanel.Dock", "Left");
    EXPECT_EQ(Property::ToString(children[2]->GetValue(UString("DockPanel.Dock"))), "Fill");
    const Size desired = panel->MeasureOverride(nullptr, Size(300, 200), false);
    EXPECT_EQ(desired.width, 70); // 40 + max(5, 30), the fill child adds nothing
    EXPECT_EQ(desired.height, 30); // 5 + 25
    panel->ArrangeOverride(HRect(0, 0, 300, 200));
    ExpectBounds(children[0].get(), 260, 0, 40, 200, "right");
    ExpectBounds(children[1].get(), 0, 175, 260, 25, "bottom");
    ExpectBounds(children[2].get(), 0, 0, 260, 175, "fill");
    ExpectBounds(children[3].get(), 0, 0, 260, 175, "last");
}

TEST(WrapPanel, WrapsHorizontalLines)
{
    Ref<WrapPanel> panel(new WrapPanel);
    auto children = Fill(panel.get(), { { 40, 10 }, { 40, 20 }, { 40, 30 }, { 150, 5 }, { 10, 5 } });
    const Size desired = panel->MeasureOverride(nullptr, Size(100, 200), false);
    EXPECT_EQ(desired.width, 150); // the child wider than the panel sits alone on its line
    EXPECT_EQ(desired.height, 20 + 30 + 5 + 5);
    panel->ArrangeOverride(HRect(0, 0, 100, 200));
    ExpectBounds(children[0].get(), 0, 0, 40, 20, "first");
    ExpectBounds(children[1].get(), 40, 0, 40, 20, "second");
    ExpectBounds(children[2].get(), 0, 20, 40, 30, "third starts a line");
    ExpectBounds(children[3].get(), 0, 50, 150, 5, "wide");
    ExpectBounds(children[4].get(), 0, 55, 10, 5, "after the wide one");

    Ref<WrapPanel> three(new WrapPanel);
    Fill(three.get(), { { 40, 10 }, { 40, 20 }, { 40, 30 } });
    const Size small = three->MeasureOverride(nullptr, Size(100, 200), false);
    EXPECT_EQ(small.width, 80);
    EXPECT_EQ(small.height, 50);
}

TEST(WrapPanel, WrapsVerticalColumns)
{
    Ref<WrapPanel> panel(new WrapPanel);
    Set(panel.get(), "Orientation", "Vertical");
    auto children = Fill(panel.get(), { { 10, 40 }, { 20, 40 }, { 30, 40 } });
    const Size desired = panel->MeasureOverride(nullptr, Size(200, 100), false);
    EXPECT_EQ(desired.width, 50);
    EXPECT_EQ(desired.height, 80);
    panel->ArrangeOverride(HRect(5, 5, 200, 100));
    ExpectBounds(children[0].get(), 5, 5, 20, 40, "first");
    ExpectBounds(children[1].get(), 5, 45, 20, 40, "second");
    ExpectBounds(children[2].get(), 25, 5, 30, 40, "third starts a column");
}

TEST(UniformGrid, SpreadsEachLineInCellsOfEqualWidth)
{
    const struct {
        int count;
        double width, cell;
        uint32_t columns;
    } cases[] = {
        { 5, 100, 50, 2 }, // lines of two; the fifth alone keeps the cell of the line before
        { 2, 300, 300.0 / 7, 7 }, // one line: as many columns as the widest child fits
    };
    for (const auto& c : cases) {
        Ref<UniformGrid> grid(new UniformGrid);
        std::vector<Ref<TestLeaf>> children;
        for (int i = 0; i < c.count; ++i)
            children.push_back(Fill(grid.get(), { { 40, 10 } })[0]);
        grid->MeasureOverride(nullptr, Size(c.width, 100), false);
        grid->ArrangeOverride(HRect(0, 0, c.width, 100));
        EXPECT_EQ(grid->GetColumnCount(), c.columns) << c.count;
        for (int i = 0; i < c.count; ++i) {
            const int column = i % int(c.columns), line = i / int(c.columns);
            ExpectBounds(children[size_t(i)].get(), column * c.cell, line * 10, c.cell, 10, "cell");
        }
    }
}

TEST(UniformGrid, CellsNeverShrinkBelowTheWidestChildAndZeroWidthsGiveOneColumn)
{
    Ref<UniformGrid> grid(new UniformGrid);
    auto children = Fill(grid.get(), { { 30, 10 }, { 30, 10 }, { 60, 10 }, { 10, 10 } });
    grid->MeasureOverride(nullptr, Size(100, 100), false);
    grid->ArrangeOverride(HRect(0, 0, 100, 100));
    // The 60 wide child widens the cells before it closes the first line; the last line keeps
    // them.
    ExpectBounds(children[1].get(), 60, 0, 60, 10, "second");
    ExpectBounds(children[2].get(), 0, 10, 60, 10, "wide");
    ExpectBounds(children[3].get(), 60, 10, 60, 10, "last");

    Ref<UniformGrid> empty(new UniformGrid);
    auto zero = Fill(empty.get(), { { 0, 10 }, { 0, 10 } });
    empty->MeasureOverride(nullptr, Size(100, 100), false);
    empty->ArrangeOverride(HRect(0, 0, 100, 100));
    EXPECT_EQ(empty->GetColumnCount(), 1u);
    ExpectBounds(zero[1].get(), 100, 0, 100, 10, "zero wide");
}
