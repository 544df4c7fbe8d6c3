#include "InputTestTree.h"

#include "ObjectModel/Values/InterfaceEnums.h"
#include "UI/Visuals/Graphics/RectangleGeometry.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

using N::Ref;

namespace {

struct HitFixture : testing::Test {
    void SetUp() override
    {
        root.Reset(new Panel);
        Place(root.get(), 0, 0, 200, 200);
        child.Reset(new InputLeaf("child"));
        AddChild(root.get(), child.get());
        Place(child.get(), 10, 10, 50, 50);
    }
    Ref<Panel> root;
    Ref<InputLeaf> child;
};

} // namespace

TEST_F(HitFixture, PointsFindTheDeepestElementEdgesIncluded)
{
    const struct {
        double x, y;
        bool onChild;
    } cases[] = {
        { 30, 30, true }, { 10, 10, true }, { 60, 60, true }, { 61, 30, false }, { 5, 5, false }, { 150, 150, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIElement::HitTestPoint(root.get(), c.x, c.y), c.onChild ? static_cast<UIElement*>(child.get()) : root.get())
            << c.x << "," << c.y;
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 250, 10), nullptr);
    UIElement::HitTestPoint(root.get(), 30, 40);
    EXPECT_DOUBLE_EQ(UIElement::GetLastHitPoint().x, 20);
    EXPECT_DOUBLE_EQ(UIElement::GetLastHitPoint().y, 30);
}

TEST_F(HitFixture, DisabledHiddenAndUntestableElementsAreNotHit)
{
    Ref<InputLeaf> inner(new InputLeaf("inner"));
    Visual::SetVisualParent(inner.get(), child.get());
    Place(inner.get(), 0, 0, 10, 10);

    child->SetValue(UString("IsEnabled"), N::GetFalse());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 30, 30), root.get());
    // An element whose parent is disabled is not hit either, not even as its parent.
    EXPECT_EQ(UIElement::HitTestPoint(inner.get(), 5, 5), nullptr);
    child->SetValue(UString("IsEnabled"), N::GetTrue());

    child->SetValue(UString("IsHitTestVisible"), N::GetFalse());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 30, 30), root.get());
    child->SetValue(UString("IsHitTestVisible"), N::GetTrue());

    child->SetValue(UString("Visibility"), GetVisibilityType()->Find("Hidden"));
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 30, 30), root.get());
}

TEST_F(HitFixture, ALayoutScaleMapsThePointIntoTheChild)
{
    Ref<ScaleTransform> scale(new ScaleTransform(2, 2));
    child->SetValue(UString("LayoutTransform"), scale.get());
    Place(child.get(), 10, 10, 20, 20); // 40 x 40 on screen
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 30, 30), child.get());
    EXPECT_DOUBLE_EQ(UIElement::GetLastHitPoint().x, 10);
    EXPECT_DOUBLE_EQ(UIElement::GetLastHitPoint().y, 10);
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 49, 49), child.get());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 51, 30), root.get());
}

TEST_F(HitFixture, AClipRectangleAndTheVisualTransformApply)
{
    Ref<RectangleGeometry> clip(N::TakeAs<RectangleGeometry>(N::PropertyType::CreateByName(UString("RectangleGeometry"))));
    ASSERT_TRUE(clip);
    Ref<HRect> area(new HRect(0, 0, 20, 20));
    clip->SetValue(UString("Rect"), area.get());
    child->SetValue(UString("Clip"), clip.get());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 25, 25), child.get());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 40, 40), root.get());
    child->SetValue(UString("Clip"), N::GetNull());

    Ref<TranslateTransform> shift(new TranslateTransform(-5, -5));
    child->SetVisualTransform(shift.get());
    UIElement::HitTestPoint(root.get(), 20, 20);
    EXPECT_DOUBLE_EQ(UIElement::GetLastHitPoint().x, 15);
}

TEST_F(HitFixture, AdornersComeBeforeTheirElementAndDecoratorsReachTheirChild)
{
    Ref<InputLeaf> adorner(new InputLeaf("adorner"));
    Visual::SetVisualParent(adorner.get(), child.get());
    Place(adorner.get(), 0, 0, 5, 5);
    child->SetValue(UString("Deco"), adorner.get());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 12, 12), adorner.get());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 30, 30), child.get());

    Ref<Border> border(new Border);
    Place(border.get(), 100, 100, 50, 50);
    AddChild(root.get(), border.get());
    Ref<InputLeaf> content(new InputLeaf("content"));
    border->SetChild(content.get());
    Visual::SetVisualParent(content.get(), border.get());
    Place(content.get(), 10, 10, 10, 10);
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 115, 115), content.get());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 105, 105), border.get());
}
