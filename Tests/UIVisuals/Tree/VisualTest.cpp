/*
 * Checks the geometry and structure of a tree of visuals with small numbers that can be followed
 * by hand. Points are mapped from the root down to a visual, rectangles from a visual up to an
 * ancestor or the root, and each level adds its offset and transforms on the way. Other tests
 * cover the search for ancestors, the clip handed to rendering, type registration and the time
 * limit of background formatting. A test builds its own visuals, so offsets and transforms don't
 * carry over from one test to the next.
 */
#include "Foundation/Text/TimeText.h"
#include "TestVisuals.h"

#include <gtest/gtest.h>

namespace {

// root > parent > child, and root > other.
struct Tree {
    N::Ref<TestVisual> root { new TestVisual };
    N::Ref<TestVisual> parent { new TestVisual };
    N::Ref<TestVisual> child { new TestVisual };
    N::Ref<TestVisual> other { new TestVisual };
    Tree()
    {
        Visual::SetVisualParent(parent.get(), root.get());
        Visual::SetVisualParent(child.get(), parent.get());
        Visual::SetVisualParent(other.get(), root.get());
    }
};

// The checks are not fatal, so one wrong rectangle reports each field that differs. A failure is
// reported at the lines in here, not at the caller's.
void ExpectRect(const HRect& r, double x, double y, double width, double height)
{
    EXPECT_DOUBLE_EQ(r.x, x);
    EXPECT_DOUBLE_EQ(r.y, y);
    EXPECT_DOUBLE_EQ(r.width, width);
    EXPECT_DOUBLE_EQ(r.height, height);
}

// A type of its own, derived from the visual type, lets a search by type tell one visual from the
// plain ones around it.
N::PropertyType* PanelType()
{
    static N::PropertyType* type = new N::PropertyType(UString("VisualTestPanel"), GetVisualType());
    return type;
}

} // namespace

TEST(Visual, PointFromRootTakesOffEveryOffset)
{
    Tree tree;
    tree.parent->SetOffset(10, 20);
    tree.child->SetOffset(5, 5);
    // Both offsets come off: x is 100 - 10 - 5 = 85 and y is 100 - 20 - 5 = 75.
    N::Ref<Point> p = Visual::PointFromRoot(Point(100, 100), tree.child.get());
    EXPECT_DOUBLE_EQ(p->x, 85);
    EXPECT_DOUBLE_EQ(p->y, 75);
    // Without a target visual the point comes back as it was given.
    N::Ref<Point> same = Visual::PointFromRoot(Point(3, 4), nullptr);
    EXPECT_DOUBLE_EQ(same->x, 3);
}

TEST(Visual, OffsetThenLayoutThenVisualTransform)
{
    Tree tree;
    tree.parent->SetOffset(10, 10);
    N::Ref<Transform> layout(new ScaleTransform(2, 2));
    tree.parent->SetValue(UString("LayoutTransform"), layout.get());
    // (30, 30) less the parent's offset is (20, 20); the inverse scale gives (10, 10).
    N::Ref<Point> inParent = Visual::PointFromRoot(Point(30, 30), tree.parent.get());
    EXPECT_DOUBLE_EQ(inParent->x, 10);
    EXPECT_DOUBLE_EQ(inParent->y, 10);
    tree.child->SetOffset(4, 2);
    // The child starts from the parent's result: (10, 10) less its offset (4, 2) is (6, 8).
    N::Ref<Point> inChild = Visual::PointFromRoot(Point(30, 30), tree.child.get());
    EXPECT_DOUBLE_EQ(inChild->x, 6);
    EXPECT_DOUBLE_EQ(inChild->y, 8);

    // Within one level the offset comes off before the transform is undone.
    N::Ref<Transform> visual(new TranslateTransform(100, 0));
    tree.child->SetVisualTransform(visual.get());
    N::Ref<Point> shifted = Visual::PointFromRoot(Point(30, 30), tree.child.get());
    // Undoing the translation takes another 100 off x: 10 - 4 - 100 = -94.
    EXPECT_DOUBLE_EQ(shifted->x, -94);
    EXPECT_DOUBLE_EQ(shifted->y, 8);

    // A layout scale of 0 cannot be undone: the point passes through it unchanged.
    N::Ref<Transform> flat(new ScaleTransform(0, 2));
    tree.parent->SetValue(UString("LayoutTransform"), flat.get());
    // Only the parent's offset comes off. The y scale of 2 is skipped along with the 0, or y would
    // be 10.
    N::Ref<Point> kept = Visual::PointFromRoot(Point(30, 30), tree.parent.get());
    EXPECT_DOUBLE_EQ(kept->x, 20);
    EXPECT_DOUBLE_EQ(kept->y, 20);
}

TEST(Visual, AncestorsAndCommonAncestors)
{
    Tree tree;
    N::Ref<TestVisual> grandchild(new TestVisual);
    Visual::SetVisualParent(grandchild.get(), tree.child.get());

    EXPECT_FALSE(tree.parent->IsAncestorOf(tree.parent.get()));
    EXPECT_TRUE(tree.parent->IsAncestorOf(tree.child.get()));
    EXPECT_TRUE(tree.root->IsAncestorOf(grandchild.get()));
    EXPECT_FALSE(tree.child->IsAncestorOf(tree.parent.get()));
    EXPECT_FALSE(tree.parent->IsAncestorOf(nullptr));

    // The parent moves under the panel for a while, which makes the chain root > panel > parent >
    // child > grandchild.
    N::Ref<TestVisual> panel(new TestVisual(PanelType()));
    Visual::SetVisualParent(panel.get(), tree.root.get());
    Visual::SetVisualParent(tree.parent.get(), panel.get());
    EXPECT_EQ(grandchild->FindAncestor(PanelType()), panel.get());
    // The nearest match wins, and the search starts at the visual's parent.
    EXPECT_EQ(grandchild->FindAncestor(GetVisualType()), tree.child.get());
    EXPECT_EQ(panel->FindAncestor(PanelType()), nullptr); // not itself
    // The parent goes back directly under the root, because the "siblings" case below needs it at
    // the same depth as the other visual.
    Visual::SetVisualParent(tree.parent.get(), tree.root.get());

    // A visual counts as its own common ancestor, and one that lies above the other is found at
    // any distance tried here. Two separate branches meet only at equal depth: child is two levels
    // below the root and other is one, so that pair gives null.
    const struct {
        Visual* a;
        Visual* b;
        Visual* expected;
        const char* what;
    } cases[] = {
        { tree.child.get(), tree.root.get(), tree.root.get(), "b the grandparent of a" },
        { tree.root.get(), tree.child.get(), tree.root.get(), "a the grandparent of b" },
        { tree.child.get(), tree.child.get(), tree.child.get(), "the same visual" },
        { grandchild.get(), tree.child.get(), tree.child.get(), "b the parent of a" },
        { tree.parent.get(), tree.other.get(), tree.root.get(), "siblings" },
        { tree.child.get(), tree.other.get(), nullptr, "the shared root at different distances" },
        { tree.child.get(), nullptr, nullptr, "no b" },
        { nullptr, tree.child.get(), nullptr, "no a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Visual::FindCommonAncestor(c.a, c.b), c.expected) << c.what;

    N::Ref<TestVisual> stranger(new TestVisual);
    EXPECT_EQ(Visual::FindCommonAncestor(stranger.get(), tree.root.get()), nullptr);
}

TEST(Visual, MapsRectanglesIntoAncestorsAndTheWindow)
{
    Tree tree;
    tree.child->SetOffset(5, 5);
    tree.child->SetRenderSize(10, 10);
    tree.parent->SetOffset(100, 0);
    N::Ref<Transform> scale(new ScaleTransform(2, 3));
    tree.parent->SetValue(UString("LayoutTransform"), scale.get());
    ExpectRect(tree.child->GetLayoutBounds(), 5, 5, 10, 10);

    // The parent's ScaleX scales both axes; its ScaleY is not read.
    ExpectRect(tree.child->TransformToAncestor(HRect(0, 0, 10, 10), tree.root.get()), 110, 10, 20, 20);
    // The ancestor's own scale and offset are not applied.
    ExpectRect(tree.child->TransformToAncestor(HRect(0, 0, 10, 10), tree.parent.get()), 5, 5, 10, 10);

    // The root scales too, and a visual transform on the way maps the rectangle's corners.
    tree.root->SetOffset(1, 2);
    N::Ref<Transform> zoom(new ScaleTransform(0.5, 0.5));
    tree.root->SetValue(UString("LayoutTransform"), zoom.get());
    // From (110, 10, 20, 20), the root's scale of 0.5 gives (55, 5, 10, 10) and its offset (1, 2)
    // gives (56, 7, 10, 10).
    ExpectRect(tree.child->TransformToRoot(HRect(0, 0, 10, 10)), 56, 7, 10, 10);
    N::Ref<Transform> flip(new ScaleTransform(-1, 1));
    tree.root->SetVisualTransform(flip.get());
    // The visual transform comes after the offset: x is -(55 + 1) = -56, where the other order
    // would give -54. The mapped corners keep their roles, so the width turns negative instead of
    // the rectangle being put in order.
    ExpectRect(tree.child->TransformToRoot(HRect(0, 0, 10, 10)), -56, 7, -10, 10);
    // The root goes back to neutral so that the last check depends on the parent's layout value
    // alone.
    tree.root->SetVisualTransform(nullptr);
    tree.root->SetValue(UString("LayoutTransform"), N::GetNull());
    tree.root->SetOffset(0, 0);

    // Any other layout value leaves the rectangle as it is on the way up.
    N::Property number(4.0);
    tree.parent->SetValue(UString("LayoutTransform"), &number);
    ExpectRect(tree.child->TransformToRoot(HRect(0, 0, 10, 10)), 105, 5, 10, 10);
}

TEST(Visual, OwnExtentFollowsItsLayoutScale)
{
    Tree tree;
    tree.parent->SetOffset(100, 0);
    tree.child->SetOffset(5, 5);
    tree.child->SetRenderSize(10, 10);
    const UString layout("LayoutTransform");

    N::Ref<Transform> scale(new ScaleTransform(2, 3));
    tree.child->SetValue(layout, scale.get());
    // A visual's own scale uses both factors, 10 * 2 by 10 * 3, unlike the scale of a parent on
    // the way up. Its position is not scaled: x is 100 + 5.
    ExpectRect(tree.child->GetRootBounds(), 105, 5, 20, 30);
    ExpectRect(tree.child->GetBoundsInAncestor(tree.parent.get()), 5, 5, 20, 30);

    // A plain number scales both axes of the visual's own extent, although the same kind of value
    // on a parent is ignored.
    N::Property number(2.0);
    tree.child->SetValue(layout, &number);
    ExpectRect(tree.child->GetRootBounds(), 105, 5, 20, 20);
    ExpectRect(tree.child->GetBoundsInAncestor(tree.root.get()), 105, 5, 20, 20);

    // A layout transform of another kind does not scale the extent (nor shrink it to nothing).
    N::Ref<Transform> rotation(new RotateTransform(90, 0, 0));
    tree.child->SetValue(layout, rotation.get());
    ExpectRect(tree.child->GetRootBounds(), 105, 5, 10, 10);
    ExpectRect(tree.child->GetBoundsInAncestor(tree.root.get()), 105, 5, 10, 10);

    tree.child->SetValue(layout, N::GetNull());
    ExpectRect(tree.child->GetRootBounds(), 105, 5, 10, 10);
}

TEST(Visual, RendersWhenItHasASizeAndMeetsTheClip)
{
    N::Ref<TestVisual> visual(new TestVisual);
    visual->SetOffset(10, 20);

    // No size has been set yet. This call and the next two must not reach the drawing step, since
    // a width or height of zero or less is enough to skip it.
    visual->RenderWithDefaultClip(nullptr);
    visual->SetRenderSize(0, 5);
    visual->RenderWithDefaultClip(nullptr);
    visual->SetRenderSize(5, -1);
    visual->RenderWithDefaultClip(nullptr);
    EXPECT_TRUE(visual->calls.empty());

    // The visual now covers x from 10 to 40 and y from 20 to 60, so clips starting at 41 or 61
    // miss it by one.
    visual->SetRenderSize(30, 40);
    visual->Render(nullptr, HRect(41, 0, 10, 10)); // right of it
    visual->Render(nullptr, HRect(0, 61, 100, 10)); // below it
    EXPECT_TRUE(visual->calls.empty());

    // Edges are inclusive, so meeting at a single corner is enough to draw.
    visual->Render(nullptr, HRect(40, 60, 5, 5)); // touches the bottom-right corner
    visual->Render(nullptr, HRect(0, 0, 10, 20)); // touches the top-left corner
    visual->RenderWithDefaultClip(nullptr);
    // This one is fatal because the lines below index the recorded calls.
    ASSERT_EQ(visual->calls.size(), 3u);
    // The recorded clip is in the visual's own coordinates: (40, 60) less the offset (10, 20) is
    // (30, 40).
    EXPECT_DOUBLE_EQ(visual->calls[0].x, 30);
    EXPECT_DOUBLE_EQ(visual->calls[0].y, 40);
    EXPECT_DOUBLE_EQ(visual->calls[0].width, 5);
    EXPECT_DOUBLE_EQ(visual->calls[1].x, -10);
    EXPECT_DOUBLE_EQ(visual->calls[2].x, -10);
    // The default clip is 2000 by 2000 from the origin, moved here by the visual's offset.
    EXPECT_DOUBLE_EQ(visual->calls[2].y, -20);
    EXPECT_DOUBLE_EQ(visual->calls[2].width, 2000);
    EXPECT_DOUBLE_EQ(visual->calls[2].height, 2000);
}

TEST(Visual, TheTypesMakeNoInstanceByName)
{
    // These names give null, not an instance.
    for (const char* name : { "Visual", "UIElement", "BackgroundFormatInfo" })
        EXPECT_EQ(N::PropertyType::CreateByName(UString(name)), nullptr) << name;
    EXPECT_TRUE(N::PropertyType::IsKindOf(GetUIElementType(), GetVisualType()));
}

TEST(BackgroundFormatInfo, ContinuesUntilTheDeadlineOrCompletion)
{
    // The deadline is an absolute time in milliseconds. A full minute ahead keeps a slow run from
    // reaching it, and 1 ms back has already passed.
    N::Ref<BackgroundFormatInfo> future(new BackgroundFormatInfo(GetTimeMs() + 60000));
    EXPECT_TRUE(future->CanContinue());
    N::Ref<BackgroundFormatInfo> past(new BackgroundFormatInfo(GetTimeMs() - 1));
    EXPECT_FALSE(past->CanContinue());
    // Completion outweighs the deadline: the same expired object may continue once it is marked
    // complete.
    past->SetComplete();
    EXPECT_TRUE(past->CanContinue());
    EXPECT_TRUE(N::PropertyType::IsKindOf(GetBackgroundFormatInfoType(), GetVisualType()));
}
