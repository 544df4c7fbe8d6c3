#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Presenters/ScrollContentPresenter.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/time.h>
#include <wx/utils.h>

using N::Property;
using N::Ref;

namespace {

double Value(const N::Element* element, const char* name) { return Property::ToDouble(element->GetValue(UString(name))); }

// A presenter 100 x 400 over content 100 x 500 (100 points to scroll), and a leaf inside.
struct Scroller {
    Scroller()
    {
        content->SetValue(UString("Width"), Ref<Property>(new Property(100.0)).get());
        content->SetValue(UString("Height"), Ref<Property>(new Property(500.0)).get());
        presenter->SetValue(UString("Content"), content.get());
        presenter->MeasureCore(nullptr, Size(100, 400), false);
        presenter->ArrangeCore(HRect(0, 0, 100, 400));
    }
    Ref<ScrollContentPresenter> presenter { new ScrollContentPresenter };
    Ref<Border> content { new Border };
};

} // namespace

TEST(Gestures, APanInsideTheRangeScrollsAndOneBeyondItSpringsBack)
{
    AnimationTimerImpl::Shutdown();
    Scroller s;
    EXPECT_TRUE(UIElement::HandlePanGesture(s.content.get(), Point(0, 30)));
    EXPECT_DOUBLE_EQ(Value(s.presenter.get(), "VerticalOffset"), 30);
    EXPECT_EQ(UIElement::GetGestureTarget(), nullptr);
    EXPECT_FALSE(UIElement::EndGesture());

    // Already at 0: a pan of -100 moves by one percent and makes the presenter the target.
    s.presenter->SetValue(UString("VerticalOffset"), Ref<Property>(new Property(0.0)).get());
    EXPECT_FALSE(UIElement::HandlePanGesture(s.content.get(), Point(0, -100)));
    EXPECT_DOUBLE_EQ(Value(s.presenter.get(), "VerticalOffset"), -1);
    EXPECT_EQ(UIElement::GetGestureTarget(), s.presenter.get());

    ASSERT_TRUE(UIElement::EndGesture());
    EXPECT_EQ(UIElement::GetGestureTarget(), nullptr);
    ASSERT_EQ(AnimationClock::GetRunning()->GetCount(), 1u);
    const long long deadline = wxGetLocalTimeMillis().GetValue() + 3000;
    while (AnimationTimerImpl::IsRunning() && wxGetLocalTimeMillis().GetValue() < deadline) {
        wxMilliSleep(5);
        wxTheApp->Yield(true);
    }
    EXPECT_FALSE(AnimationTimerImpl::IsRunning());
    EXPECT_DOUBLE_EQ(Value(s.presenter.get(), "VerticalOffset"), 0);
}

TEST(Gestures, AScrolledPresenterHitsItsContentWhereItIsDrawn)
{
    Scroller s;
    Ref<Border> root(new Border);
    root->SetChild(s.presenter.get());
    Visual::SetVisualParent(s.presenter.get(), root.get());
    root->SetRenderSize(100, 400);
    s.presenter->SetValue(UString("VerticalOffset"), Ref<Property>(new Property(50.0)).get());
    EXPECT_EQ(UIElement::HitTestPoint(root.get(), 10, 10), s.content.get());
    EXPECT_DOUBLE_EQ(UIElement::GetLastHitPoint().y, 60);
    // Drawn once, the presenter's visual transform follows the offset; the mapping stays the same.
    s.presenter->OnRender(nullptr, HRect(0, 0, 100, 400));
    EXPECT_NE(s.presenter->GetVisualTransform(), nullptr);
    UIElement::HitTestPoint(root.get(), 10, 10);
    EXPECT_DOUBLE_EQ(UIElement::GetLastHitPoint().y, 60);
}

TEST(Gestures, ADestroyedGestureTargetIsForgotten)
{
    {
        Scroller s;
        UIElement::HandlePanGesture(s.content.get(), Point(0, -50));
        EXPECT_EQ(UIElement::GetGestureTarget(), s.presenter.get());
    }
    EXPECT_EQ(UIElement::GetGestureTarget(), nullptr);
    EXPECT_FALSE(UIElement::EndGesture());
}
