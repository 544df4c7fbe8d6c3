/*
 * Checks how panels and single-child elements place their children: insertion indices at a point,
 * animated moves, parent links, and the sizes that Border, Canvas and Viewbox desire and hand on.
 * Children are TestLeaf objects, whose call counters show whether a child was measured or arranged
 * at all. The layout tests call measure and then arrange by hand on a small tree, without a window
 * or graphics context, and read back offsets and render sizes. The animation test replaces a
 * shared hook with a recorder for as long as it runs.
 */
#include "LayoutTestElements.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"
#include "UI/Visuals/Layout/Panel.h"
#include "UI/Visuals/Layout/Viewbox.h"
#include "UI/Visuals/Tree/ControlHooks.h"

#include <gtest/gtest.h>

#include <vector>

using N::Property;
using N::Ref;

namespace {

// A child placed by hand at (x, y) with a size, as a wrapped list lays them out.
Ref<TestLeaf> Placed(Panel* panel, double x, double y, double width, double height)
{
    // Offset and render size are written directly, so a point can be tested against the child
    // without a measure or arrange pass.
    Ref<TestLeaf> child(new TestLeaf);
    child->SetOffset(x, y);
    child->SetRenderSize(width, height);
    panel->GetChildren(true)->Add(child.get());
    return child;
}

// Records the move animations a panel asks for instead of running them.
struct AnimationLog {
    struct Move {
        double fromX, toX;
    };
    // The hook's lambda captures nothing, so it cannot reach a particular log object; the moves go
    // to this one shared list instead.
    static std::vector<Move>& Moves()
    {
        static std::vector<Move> moves;
        return moves;
    }
    AnimationLog()
    {
        // The list outlives each log, so moves left by an earlier one would otherwise be counted
        // again.
        Moves().clear();
        // Only the x values are kept, and the element is not touched, so a child whose move is
        // recorded here stays at its old offset.
        GetControlHooks().AddMoveAnimation = [](N::Element*, UIElement*, const HRect& from, const HRect& to) {
            Moves().push_back({ from.x, to.x });
        };
    }
    // The hook goes back to null, not to what it held before, so two logs must not be alive at
    // once.
    ~AnimationLog() { GetControlHooks().AddMoveAnimation = nullptr; }
};

} // namespace

// The two results are neighbours in the child order, and -1 means that no child comes before the
// point. The points (2, 22) and (2, 28) both lie in the left half of the fourth child, so there
// the height alone decides between 2, 3 and 3, 4.
TEST(Panel, InsertionIndexAtAPoint)
{
    // Two rows of three 10 x 10 children, 10 apart.
    Ref<Panel> panel(new Panel);
    std::vector<Ref<TestLeaf>> children;
    // Indices run along the rows: child 3 starts the second row at (0, 20), and child 5, the last,
    // sits at (40, 20).
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            children.push_back(Placed(panel.get(), column * 20, row * 20, 10, 10));
    const struct {
        double x, y;
        int before, after;
    } cases[] = {
        { 2, 5, -1, 0 }, // the left half of the first child
        { 48, 5, 2, 3 }, // the right half of the third child of the row
        { 42, 5, 1, 2 }, // its left half
        { 15, 5, 0, 1 }, // between the first two children: before the second
        { 2, 22, 2, 3 }, // the upper half of the first child of the second row
        { 2, 28, 3, 4 }, // its lower half
        { 5, 45, 5, 6 }, // below all children
        { 55, 25, 5, 6 }, // right of the last child
    };
    for (const auto& c : cases) {
        // 99 is no expected index, so a result that is never written fails the comparison.
        int before = 99, after = 99;
        Panel::GetInsertionIndexAt(panel.get(), Point(c.x, c.y), before, after);
        EXPECT_EQ(before, c.before) << c.x << ", " << c.y;
        EXPECT_EQ(after, c.after) << c.x << ", " << c.y;
    }
    // A hidden child is passed over; an empty panel gives (-1, 0).
    Set(children[0].get(), "Visibility", "Hidden");
    // The point (22, 5) is in the left half of child 1. The answer is still 0 and 1, so a hidden
    // child keeps its place in the numbering although it is no candidate itself.
    int before, after;
    Panel::GetInsertionIndexAt(panel.get(), Point(22, 5), before, after);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
    Ref<Panel> empty(new Panel);
    Panel::GetInsertionIndexAt(empty.get(), Point(5, 5), before, after);
    EXPECT_EQ(before, -1);
    EXPECT_EQ(after, 0);
}

TEST(Panel, ArrangeChildAnimatesOnlyMovesOfMoreThanTwoPoints)
{
    AnimationLog log;
    Ref<Panel> panel(new Panel);
    Ref<N::Element> storyboard(new N::Element(UString("Storyboard")));
    Ref<TestLeaf> child = Placed(panel.get(), 0, 0, 20, 20);
    // No measure pass runs in this test, so the parent link is set by hand.
    Visual::SetVisualParent(child.get(), panel.get());

    // A move from 0 to 1.5 is under the limit of 2 and is carried out directly; the next one, from
    // 1.5 to 4.5, covers 3 and goes to the hook.
    Panel::ArrangeChild(panel.get(), child.get(), HRect(1.5, 0, 20, 20), storyboard.get());
    EXPECT_TRUE(AnimationLog::Moves().empty());
    EXPECT_EQ(child->GetOffsetX(), 1.5); // arranged at once

    Panel::ArrangeChild(panel.get(), child.get(), HRect(4.5, 0, 20, 20), storyboard.get());
    ASSERT_EQ(AnimationLog::Moves().size(), 1u);
    EXPECT_EQ(AnimationLog::Moves()[0].fromX, 1.5);
    EXPECT_EQ(AnimationLog::Moves()[0].toX, 4.5);
    EXPECT_EQ(child->GetOffsetX(), 1.5); // the animation moves it

    // The child still stands at 1.5, 3 away from the target, yet no second move is asked for. A
    // repeated layout pass must not start the same animation again.
    Panel::ArrangeChild(panel.get(), child.get(), HRect(4.5, 0, 20, 20), storyboard.get());
    EXPECT_EQ(AnimationLog::Moves().size(), 1u);

    // Without a storyboard the child goes straight there.
    Panel::ArrangeChild(panel.get(), child.get(), HRect(30, 0, 20, 20), nullptr);
    EXPECT_EQ(child->GetOffsetX(), 30);
}

TEST(Panel, ClearsItsChildrensParentLinksWhenDestroyed)
{
    // This reference outlives the panel, so a parent pointer that was not cleared would be left
    // pointing at a destroyed object.
    Ref<TestLeaf> child(new TestLeaf);
    {
        Ref<Panel> panel(new Panel);
        panel->GetChildren(true)->Add(child.get());
        Visual::SetVisualParent(child.get(), panel.get());
        // A plain Panel answers the offered width of 30, although its child wants 0 x 0.
        EXPECT_EQ(panel->MeasureOverride(nullptr, Size(30, 40), false).width, 30);
    }
    EXPECT_EQ(child->GetVisualParent(), nullptr);
    Ref<Property> made(N::PropertyType::CreateByName(UString("Panel")));
    EXPECT_TRUE(dynamic_cast<Panel*>(made.get()));
}

TEST(Border, MeasuresAndArrangesItsChildInsideItsChrome)
{
    Ref<Border> empty(new Border);
    Set(empty.get(), "Padding", 2);
    Set(empty.get(), "BorderThickness", 1);
    Set(empty.get(), "Margin", 3);
    const Size desired = empty->MeasureCore(nullptr, Size(100, 100), false);
    // An empty border starts from 10 and adds both sides of each frame: padding 2 gives 4,
    // thickness 1 gives 2 and margin 3 gives 6, 22 in all.
    EXPECT_EQ(desired.width, 10 + 4 + 2 + 6);
    EXPECT_EQ(desired.height, 22);

    Ref<Border> border(new Border);
    Set(border.get(), "Padding", 4);
    Ref<TestLeaf> child(new TestLeaf(20, 10));
    border->SetChild(child.get());
    // The child's 20 plus padding 4 on both sides. Arranged 50 wide, the same padding leaves the
    // child 50 - 8 = 42, starting at 4.
    EXPECT_EQ(border->MeasureCore(nullptr, Size(100, 100), false).width, 28);
    EXPECT_EQ(child->GetVisualParent(), border.get());
    border->ArrangeCore(HRect(0, 0, 50, 40));
    EXPECT_EQ(child->GetOffsetX(), 4);
    EXPECT_EQ(child->GetRenderSize().width, 42);

    // A replaced child is not arranged through the remembered pointer.
    Ref<TestLeaf> other(new TestLeaf(5, 5));
    // There is no measure between this and the next arrange, so the new child has no desired size
    // yet and must not be arranged.
    border->SetChild(other.get());
    // Gives up the test's own reference, so the test no longer keeps the old child alive while the
    // border arranges.
    child.Reset();
    border->ArrangeCore(HRect(0, 0, 60, 40));
    EXPECT_EQ(other->arranges, 0);
}

TEST(Decorator, NeverMeasuresOrArrangesItsChild)
{
    Ref<Decorator> decorator(new Decorator);
    Ref<TestLeaf> child(new TestLeaf(20, 10));
    decorator->SetChild(child.get());
    decorator->MeasureCore(nullptr, Size(100, 100), false);
    decorator->ArrangeCore(HRect(0, 0, 100, 100));
    EXPECT_EQ(child->measures, 0);
    EXPECT_EQ(child->arranges, 0);
    EXPECT_EQ(Property::ToString(decorator->GetValue(UString("DefaultProperty"))), "Child");
}

// The desired size is the largest right and bottom edge: 10 + 30 = 40 and 20 + 40 = 60 from the
// first child, against 5 and 10 from the second. The offered 500 plays no part.
TEST(Canvas, DesiresTheFarCornersOfItsChildren)
{
    Ref<Canvas> canvas(new Canvas);
    Ref<TestLeaf> a(new TestLeaf(30, 40)), b(new TestLeaf(10, 10));
    Set(a.get(), "Canvas.Left", 10);
    Set(a.get(), "Canvas.Top", 20);
    Set(b.get(), "Canvas.Left", -5);
    canvas->GetChildren(true)->Add(a.get());
    canvas->GetChildren(true)->Add(b.get());
    const Size desired = canvas->MeasureCore(nullptr, Size(500, 500), false);
    EXPECT_EQ(desired.width, 40);
    EXPECT_EQ(desired.height, 60);
    EXPECT_EQ(a->GetVisualParent(), canvas.get());

    // Changed after the measure, and no new measure follows: arrange must read the attached value
    // afresh instead of using a position remembered from measuring.
    Set(a.get(), "Canvas.Left", 15);
    canvas->ArrangeCore(HRect(0, 0, 300, 200));
    EXPECT_EQ(a->GetOffsetX(), 15);
    EXPECT_EQ(a->GetOffsetY(), 20);
    // A child gets its own desired width, not the 300 of the canvas, and a negative position is
    // kept as it is.
    EXPECT_EQ(a->GetRenderSize().width, 30);
    EXPECT_EQ(b->GetOffsetX(), -5);
    // Any element carries the attached values, with 0 as default.
    Ref<TestLeaf> loose(new TestLeaf);
    EXPECT_EQ(Property::ToDouble(loose->GetValue(UString("Canvas.Top"))), 0);
}

TEST(Viewbox, ComputeScale)
{
    // The ratios of the first rows are 200 / 100 = 2 and 100 / 100 = 1. Uniform takes the smaller
    // for both axes, UniformToFill the larger, Fill each for itself. DownOnly never goes above 1
    // and UpOnly never below it. A content side of 0 leaves both axes at 1, even where the other
    // ratio would be 0.5.
    const struct {
        double aw, ah, cw, ch;
        const char* stretch;
        const char* direction;
        double x, y;
    } cases[] = {
        { 200, 100, 100, 100, "Uniform", "Both", 1, 1 },
        { 200, 100, 100, 100, "UniformToFill", "Both", 2, 2 },
        { 200, 100, 100, 100, "Fill", "Both", 2, 1 },
        { 200, 100, 100, 100, "Fill", "DownOnly", 1, 1 },
        { 200, 100, 100, 100, "None", "Both", 1, 1 },
        { 50, 50, 100, 100, "Uniform", "UpOnly", 1, 1 },
        { 50, 50, 100, 100, "Uniform", "DownOnly", 0.5, 0.5 },
        { 50, 50, 0, 100, "Fill", "Both", 1, 1 }, // no width: not scaled
        { 50, 50, 100, 0, "Uniform", "Both", 1, 1 },
    };
    for (const auto& c : cases) {
        const Size scale = Viewbox::ComputeScale(Size(c.aw, c.ah), Size(c.cw, c.ch), GetStretchType()->Find(c.stretch),
            GetStretchDirectionType()->Find(c.direction));
        EXPECT_DOUBLE_EQ(scale.width, c.x) << c.stretch << " " << c.direction << " " << c.cw;
        EXPECT_DOUBLE_EQ(scale.height, c.y) << c.stretch << " " << c.direction << " " << c.cw;
    }
    // Pins the numbers behind the names, so reordering the entries of these types shows up here.
    EXPECT_EQ(Property::ToInt(GetStretchType()->Find("UniformToFill")), 3);
    EXPECT_EQ(Property::ToInt(GetStretchDirectionType()->Find("UpOnly")), 2);
}

TEST(Viewbox, ScalesItsChildThroughItsLayoutScale)
{
    Ref<Viewbox> empty(new Viewbox);
    EXPECT_EQ(empty->MeasureCore(nullptr, Size(100, 100), false).width, 11);

    Ref<Viewbox> viewbox(new Viewbox);
    Ref<TestLeaf> child(new TestLeaf(50, 25));
    // A stretched child would fill the rectangle it is given; these alignments let it keep its own
    // 50 x 25.
    Set(child.get(), "HorizontalAlignment", "Left");
    Set(child.get(), "VerticalAlignment", "Top");
    viewbox->SetChild(child.get());
    viewbox->MeasureCore(nullptr, Size(200, 100), false);
    // The child is offered 1000 x 1000 instead of the viewbox's 200 x 100, so that it can answer
    // its natural size before any scale is chosen.
    EXPECT_EQ(child->measuredWidth, 1000);
    EXPECT_EQ(child->measuredHeight, 1000);
    viewbox->ArrangeCore(HRect(0, 0, 200, 100));
    auto* scale = dynamic_cast<ScaleTransform*>(child->GetValue(UString("LayoutTransform")));
    ASSERT_TRUE(scale);
    // 200 / 50 and 100 / 25 both give 4. The offset of 75 below is (200 - 50) / 2, which leaves
    // the scale out.
    EXPECT_EQ(scale->GetScaleX(), 4);
    EXPECT_EQ(child->GetOffsetX(), 75); // centred at its unscaled size
    EXPECT_EQ(child->GetRenderSize().width, 50);

    // The next pass takes the scale off the child's desired size again; fitting at 1 clears it.
    child->MeasureCore(nullptr, Size(1000, 1000), false);
    // The desired size now contains the scale, 50 * 4 = 200. Taken as it is, it would give 200 /
    // 200 = 1 in the next arrange and the child would lose its scale on every second pass.
    EXPECT_EQ(child->GetDesiredSize().width, 200);
    viewbox->ArrangeCore(HRect(0, 0, 200, 100));
    EXPECT_EQ(dynamic_cast<ScaleTransform*>(child->GetValue(UString("LayoutTransform")))->GetScaleX(), 4);
    Set(viewbox.get(), "Stretch", "None");
    viewbox->ArrangeCore(HRect(0, 0, 200, 101));
    // At a scale of 1 the property is emptied, not set to a transform of 1.
    EXPECT_EQ(child->GetValue(UString("LayoutTransform")), nullptr);

    // Arranged in an empty rectangle it leaves its child alone.
    const int arranges = child->arranges;
    viewbox->ArrangeCore(HRect(0, 0, 0, 0));
    EXPECT_EQ(child->arranges, arranges);
}
