#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Animation/DoubleAnimation.h"
#include "UI/Controls/Animation/EasingFunction.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Panel.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

namespace {

// Ticks the running clocks as if the time were `ms` after the begin.
void TickAt(AnimationClock* clock, uint32_t begun, uint32_t ms) { clock->Tick(begun + ms); }

} // namespace

TEST(Storyboard, ADoubleAnimationRunsToItsEndValueAndLeavesTheList)
{
    AnimationTimerImpl::Shutdown();
    Ref<N::Element> target(new N::Element(UString("Target")));
    Property zero(0.0);
    target->SetValue(UString("Opacity"), &zero);
    Ref<Storyboard> storyboard(new Storyboard);
    Ref<DoubleAnimation> fade(DoubleAnimation::Create(UString(), UString("Opacity"), 1.0, 300));
    Timeline::SetTarget(fade.get(), target.get(), UString("Opacity"));
    storyboard->GetChildren(true)->Add(fade.get());

    const uint32_t begun = GetTimeMs();
    Storyboard::Begin(storyboard.get(), nullptr);
    N::Collection* running = AnimationClock::GetRunning();
    ASSERT_EQ(running->GetCount(), 1u);
    EXPECT_TRUE(AnimationTimerImpl::IsRunning());
    auto* clock = static_cast<AnimationClock*>(running->Item(0));

    TickAt(clock, begun, 0); // the children begin
    TickAt(clock, begun, 150);
    EXPECT_NEAR(Property::ToDouble(target->GetValue(UString("Opacity"))), 0.5, 0.02);
    TickAt(clock, begun, 400); // the last pass ends exactly on the end value
    EXPECT_DOUBLE_EQ(Property::ToDouble(target->GetValue(UString("Opacity"))), 1.0);
    EXPECT_FALSE(clock->Tick(begun + 415)); // the next tick stops the storyboard and its child
    EXPECT_DOUBLE_EQ(Property::ToDouble(target->GetValue(UString("Opacity"))), 1.0);

    AnimationTimerImpl::Shutdown();
    EXPECT_EQ(running->GetCount(), 0u);
    EXPECT_FALSE(AnimationTimerImpl::IsRunning());
}

TEST(Storyboard, APanelMovesAChildAlongTheWayWithAMoveAnimation)
{
    AnimationTimerImpl::Shutdown();
    Ref<Panel> panel(new Panel);
    Ref<Border> child(new Border);
    panel->GetChildren(true)->Add(child.get());
    Visual::SetVisualParent(child.get(), panel.get());
    child->MeasureCore(nullptr, Size(20, 20), false);
    child->ArrangeCore(HRect(0, 0, 20, 20));

    Ref<Storyboard> storyboard(new Storyboard);
    Property duration(500);
    storyboard->SetValue(UString("Duration"), &duration);
    Panel::ArrangeChild(panel.get(), child.get(), HRect(100, 0, 20, 20), storyboard.get());
    ASSERT_EQ(storyboard->GetChildren()->GetCount(), 1u);
    auto* move = dynamic_cast<Timeline*>(storyboard->GetChildren()->Item(0));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->GetDuration(), 500);
    EXPECT_EQ(move->GetExplicitTarget(), child.get());

    const uint32_t begun = GetTimeMs();
    Storyboard::Begin(storyboard.get(), nullptr);
    auto* clock = static_cast<AnimationClock*>(AnimationClock::GetRunning()->Item(0));
    TickAt(clock, begun, 0);
    TickAt(clock, begun, 250);
    EXPECT_NEAR(child->GetOffsetX(), 50, 2);
    TickAt(clock, begun, 600);
    EXPECT_DOUBLE_EQ(child->GetOffsetX(), 100);
    AnimationTimerImpl::Shutdown();
}

TEST(Storyboard, TheTimerTicksRunningClocksAndStopsWhenNoneRuns)
{
    AnimationTimerImpl::Shutdown();
    Ref<N::Element> target(new N::Element(UString("Target")));
    Ref<Storyboard> storyboard(new Storyboard);
    Ref<DoubleAnimation> grow(DoubleAnimation::Create(UString(), UString("Width"), 10.0, 45));
    Timeline::SetTarget(grow.get(), target.get(), UString("Width"));
    grow->SetEasingFunction(QuadraticEase::GetEaseIn());
    storyboard->GetChildren(true)->Add(grow.get());
    Storyboard::Begin(storyboard.get(), nullptr);
    const long long deadline = wxGetLocalTimeMillis().GetValue() + 3000;
    while (AnimationTimerImpl::IsRunning() && wxGetLocalTimeMillis().GetValue() < deadline) {
        wxMilliSleep(5);
        wxTheApp->Yield(true);
    }
    EXPECT_FALSE(AnimationTimerImpl::IsRunning());
    EXPECT_DOUBLE_EQ(Property::ToDouble(target->GetValue(UString("Width"))), 10.0);
    EXPECT_EQ(AnimationClock::GetRunning()->GetCount(), 0u);
}
