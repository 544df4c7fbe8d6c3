#include "Foundation/Text/TimeText.h"
#include "UI/Visuals/Tree/UIElement.h"
#include "UI/Visuals/Tree/Visual.h"

#include <gtest/gtest.h>

namespace {
struct Tree {
    N::Ref<Visual> root { new Visual(nullptr) };
    N::Ref<Visual> parent { new Visual(nullptr) };
    N::Ref<Visual> child { new Visual(nullptr) };
    Tree()
    {
        Visual::SetVisualParent(parent.get(), root.get());
        Visual::SetVisualParent(child.get(), parent.get());
    }
};
} // namespace

TEST(Visual, PointFromRootTakesOffEveryOffset)
{
    Tree tree;
    tree.parent->SetOffset(10, 20);
    tree.child->SetOffset(5, 5);
    N::Ref<Point> p = Visual::PointFromRoot(Point(100, 100), tree.child.get());
    EXPECT_DOUBLE_EQ(p->x, 85);
    EXPECT_DOUBLE_EQ(p->y, 75);
    N::Ref<Point> same = Visual::PointFromRoot(Point(3, 4), nullptr);
    EXPECT_DOUBLE_EQ(same->x, 3);
}

TEST(Visual, OffsetThenLayoutThenVisualTransform)
{
    Tree tree;
    tree.parent->SetOffset(10, 10);
    Matrix scale;
    scale.m11 = scale.m22 = 2;
    N::Ref<Transform> layout(new Transform(scale));
    tree.parent->SetValue(UString("LayoutTransform"), layout.get());
    // (30, 30) less the parent's offset is (20, 20); the inverse scale gives (10, 10).
    N::Ref<Point> inParent = Visual::PointFromRoot(Point(30, 30), tree.parent.get());
    EXPECT_DOUBLE_EQ(inParent->x, 10);
    EXPECT_DOUBLE_EQ(inParent->y, 10);
    tree.child->SetOffset(4, 2);
    N::Ref<Point> inChild = Visual::PointFromRoot(Point(30, 30), tree.child.get());
    EXPECT_DOUBLE_EQ(inChild->x, 6);
    EXPECT_DOUBLE_EQ(inChild->y, 8);

    // Within one level the offset comes off before the transform is undone.
    Matrix shift;
    shift.dx = 100;
    N::Ref<Transform> visual(new Transform(shift));
    tree.child->SetVisualTransform(visual.get());
    N::Ref<Point> shifted = Visual::PointFromRoot(Point(30, 30), tree.child.get());
    EXPECT_DOUBLE_EQ(shifted->x, -94);
    EXPECT_DOUBLE_EQ(shifted->y, 8);
}

TEST(BackgroundFormatInfo, ContinuesUntilTheDeadlineOrCompletion)
{
    N::Ref<BackgroundFormatInfo> future(new BackgroundFormatInfo(GetTimeMs() + 60000));
    EXPECT_TRUE(future->CanContinue());
    N::Ref<BackgroundFormatInfo> past(new BackgroundFormatInfo(GetTimeMs() - 1));
    EXPECT_FALSE(past->CanContinue());
    past->SetComplete();
    EXPECT_TRUE(past->CanContinue());
    EXPECT_EQ(N::PropertyType::CreateByName(UString("BackgroundFormatInfo")), nullptr);
    EXPECT_TRUE(N::PropertyType::IsKindOf(GetBackgroundFormatInfoType(), GetVisualType()));
}
