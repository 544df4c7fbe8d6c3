#include "InputTestTree.h"

#include "UI/Visuals/Input/FocusManager.h"
#include "UI/Visuals/Input/FocusVisualAdorner.h"
#include "UI/Visuals/Input/KeyboardNavigation.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include <gtest/gtest.h>

#include <map>

using N::Ref;

namespace {

// A host-like root (a focus scope whose Tab navigation cycles) with named focusable leaves.
struct NavigationFixture : testing::Test {
    void SetUp() override
    {
        ResetInput();
        root.Reset(new Panel);
        root->SetValue(UString("IsFocusScope"), N::GetTrue());
        root->SetValue(UString("KeyboardNavigation.TabNavigation"), KeyboardNavigationMode::Get(KeyboardNavigationMode::kCycle));
        Place(root.get(), 0, 0, 400, 400);
    }
    void TearDown() override { ResetInput(); }

    InputLeaf* Leaf(Panel* parent, const char* name, int tabIndex = -1)
    {
        Ref<InputLeaf> leaf(new InputLeaf(name));
        SetFocusable(leaf.get());
        if (tabIndex >= 0) {
            N::Property index(tabIndex);
            leaf->SetValue(UString("TabIndex"), &index);
        }
        AddChild(parent, leaf.get());
        leaves[name] = leaf;
        return leaf.get();
    }
    Panel* Group(Panel* parent, int mode)
    {
        Ref<Panel> panel(new Panel);
        panel->SetValue(UString("KeyboardNavigation.TabNavigation"), KeyboardNavigationMode::Get(mode));
        AddChild(parent, panel.get());
        groups.push_back(panel);
        return panel.get();
    }
    // Presses the key at the focused element; the name of the element focused afterwards.
    std::string Press(uint32_t key, uint32_t modifiers = 0)
    {
        Keyboard::SetModifiers(modifiers);
        auto* args = new KeyEventArgs(&Keyboard::KeyDownEvent, key);
        args->SetSource(root.get());
        lastHandled = Keyboard::ProcessKeyEvent(args);
        Keyboard::SetModifiers(0);
        auto* focused = dynamic_cast<InputLeaf*>(Keyboard::GetFocusedElement());
        return focused ? focused->name : "";
    }

    Ref<Panel> root;
    std::map<std::string, Ref<InputLeaf>> leaves;
    std::vector<Ref<Panel>> groups;
    bool lastHandled = false;
};

} // namespace

TEST_F(NavigationFixture, TabCyclesThroughTheRootAndShiftTabGoesBack)
{
    Leaf(root.get(), "a");
    Leaf(root.get(), "b");
    Leaf(root.get(), "c")->Focus();
    EXPECT_EQ(Press(9), "a");
    EXPECT_TRUE(lastHandled);
    EXPECT_EQ(Press(9), "b");
    EXPECT_EQ(Press(9, Keyboard::kShift), "a");
    EXPECT_EQ(Press(9, Keyboard::kShift), "c");
    // Tab with Command is not navigation.
    EXPECT_EQ(Press(9, Keyboard::kCommand), "c");
    EXPECT_FALSE(lastHandled);
}

TEST_F(NavigationFixture, TabIndexOrdersStopsAndEqualIndexesKeepTreeOrder)
{
    Leaf(root.get(), "one", 1);
    Leaf(root.get(), "zero", 0);
    Leaf(root.get(), "one-b", 1);
    EXPECT_TRUE(KeyboardNavigation::MoveFocus(root.get(), FocusNavigationDirection::kFirst, 0));
    EXPECT_EQ(dynamic_cast<InputLeaf*>(Keyboard::GetFocusedElement())->name, "zero");
    EXPECT_EQ(Press(9), "one");
    EXPECT_EQ(Press(9), "one-b");
    EXPECT_EQ(Press(9), "zero");
}

TEST_F(NavigationFixture, AOnceGroupIsEnteredAtOneStopAndANoneGroupIsSkipped)
{
    Leaf(root.get(), "before")->Focus();
    Panel* list = Group(root.get(), KeyboardNavigationMode::kOnce);
    Leaf(list, "item1");
    Leaf(list, "item2");
    Panel* hidden = Group(root.get(), KeyboardNavigationMode::kNone);
    Leaf(hidden, "skipped");
    Leaf(root.get(), "after");
    EXPECT_EQ(Press(9), "item1");
    EXPECT_EQ(Press(9), "after");
    EXPECT_EQ(Press(9), "before");
}

TEST_F(NavigationFixture, AContainedGroupStopsAtItsEnds)
{
    Panel* box = Group(root.get(), KeyboardNavigationMode::kContained);
    Leaf(box, "first");
    Leaf(box, "last")->Focus();
    Leaf(root.get(), "outside");
    Press(9);
    EXPECT_FALSE(lastHandled);
    EXPECT_EQ(dynamic_cast<InputLeaf*>(Keyboard::GetFocusedElement())->name, "last");
}

TEST_F(NavigationFixture, ArrowsPickTheNearestStopWhollyInTheirDirection)
{
    Place(Leaf(root.get(), "centre"), 100, 100, 50, 50);
    Place(Leaf(root.get(), "overlapping"), 140, 100, 50, 50); // starts left of centre's right edge
    Place(Leaf(root.get(), "far"), 300, 100, 50, 50);
    Place(Leaf(root.get(), "near"), 160, 120, 50, 50);
    Place(Leaf(root.get(), "left"), 20, 100, 50, 50);
    Place(Leaf(root.get(), "below"), 100, 200, 50, 50);
    Place(Leaf(root.get(), "above"), 100, 10, 50, 50);
    const struct {
        uint32_t key;
        const char* focused;
    } cases[] = { { 316, "near" }, { 314, "left" }, { 317, "below" }, { 315, "above" } };
    for (const auto& c : cases) {
        leaves["centre"]->Focus();
        EXPECT_EQ(Press(c.key), c.focused) << c.key;
        EXPECT_TRUE(lastHandled);
    }
    EXPECT_EQ(KeyboardNavigation::DirectionForKey(9), FocusNavigationDirection::kFirst);
}

TEST_F(NavigationFixture, ArrowsInALongStackStepToTheNeighbouringStop)
{
    Ref<StackPanel> stack(new StackPanel);
    AddChild(root.get(), stack.get());
    constexpr int kRows = 3000;
    for (int i = 0; i < kRows; ++i) {
        Ref<InputLeaf> row(new InputLeaf(std::to_string(i)));
        row->contentWidth = 100;
        row->contentHeight = 20;
        SetFocusable(row.get());
        stack->GetChildren(true)->Add(row.get());
        leaves[row->name] = row;
    }
    leaves["1501"]->SetValue(UString("IsTabStop"), N::GetFalse());
    // A stop beside the stack, level with row 2400.
    Ref<InputLeaf> beside(new InputLeaf("beside"));
    SetFocusable(beside.get());
    AddChild(root.get(), beside.get());
    leaves["beside"] = beside;
    Place(beside.get(), 200, 2400 * 20, 50, 20);
    FrameworkElement::UpdateLayout(stack.get(), nullptr, wxRect(0, 0, 100, 400), false);
    const struct {
        const char* from;
        uint32_t key;
        const char* focused;
        bool handled;
    } cases[] = {
        { "0", 317, "1", true },
        { "1", 315, "0", true },
        { "0", 315, "0", false },
        { "1500", 317, "1502", true }, // row 1501 is no stop
        { "1502", 315, "1500", true },
        { "2398", 317, "2399", true },
        { "2400", 315, "2399", true },
        { "2999", 317, "2999", false },
        { "2999", 315, "2998", true },
        { "beside", 315, "2399", true }, // the row whose top-left is nearest
        { "beside", 317, "2401", true },
    };
    for (const auto& c : cases) {
        leaves[c.from]->Focus();
        EXPECT_EQ(Press(c.key), c.focused) << c.from << " " << c.key;
        EXPECT_EQ(lastHandled, c.handled) << c.from << " " << c.key;
    }
}

TEST_F(NavigationFixture, KeyboardNavigationShowsTheFocusVisualUntilTheNextFocusChange)
{
    InputLeaf* a = Leaf(root.get(), "a");
    Place(a, 0, 0, 40, 20);
    InputLeaf* b = Leaf(root.get(), "b");
    Place(b, 0, 30, 40, 20);
    N::Ref<Thickness> margin(new Thickness(2));
    b->SetValue(UString("FocusVisualMargin"), margin.get());
    a->Focus();
    EXPECT_EQ(Press(9), "b");
    FocusVisualAdorner* visual = KeyboardNavigation::GetFocusVisual();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetAdornedElement(), b);
    EXPECT_EQ(b->GetValue(UString("Deco")), visual);
    const HRect r = visual->GetFocusRect();
    EXPECT_DOUBLE_EQ(r.x, 2);
    EXPECT_DOUBLE_EQ(r.width, 36);
    EXPECT_DOUBLE_EQ(r.height, 16);
    a->Focus();
    EXPECT_EQ(KeyboardNavigation::GetFocusVisual(), nullptr);
    EXPECT_EQ(b->GetLocalValue(nullptr, UString("Deco")), nullptr);
}

TEST(KeyboardNavigationModes, TheEnumerationsHaveTheirNumbers)
{
    EXPECT_EQ(N::Property::ToInt(KeyboardNavigationMode::GetType()->Find("Local")), 5);
    EXPECT_EQ(N::Property::ToInt(FocusNavigationDirection::GetType()->Find("Down")), 7);
    EXPECT_EQ(N::PropertyType::FindType(UString("KeyboardNavigationMode")), KeyboardNavigationMode::GetType());
}

TEST_F(NavigationFixture, AnElementThatGoesTakesItsFocusVisualWithIt)
{
    {
        Ref<InputLeaf> passing(new InputLeaf("passing"));
        KeyboardNavigation::ShowFocusVisual(passing.get());
        ASSERT_NE(KeyboardNavigation::GetFocusVisual(), nullptr);
    }
    EXPECT_EQ(KeyboardNavigation::GetFocusVisual(), nullptr);
    KeyboardNavigation::HideFocusVisual();
}
