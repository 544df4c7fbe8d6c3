#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/DockPanel.h"
#include "UI/Visuals/Layout/WrapPanel.h"

#include <gtest/gtest.h>

#include <vector>

using N::Property;
using N::Ref;

namespace {

// Fixed-size borders in the panel, measured once.
std::vector<Ref<Border>> Fill(Panel* panel, int count, double width)
{
    std::vector<Ref<Border>> children;
    for (int i = 0; i < count; ++i) {
        children.emplace_back(new Border);
        children.back()->SetValue(UString("Width"), Ref<Property>(new Property(width)).get());
        children.back()->SetValue(UString("Height"), Ref<Property>(new Property(10.0)).get());
        panel->GetChildren(true)->Add(children.back().get());
    }
    panel->MeasureCore(nullptr, Size(500, 500), false);
    return children;
}

size_t Running() { return AnimationClock::GetRunning()->GetCount(); }

} // namespace

TEST(PanelStoryboard, AWrapPanelAnimatesOnlyOnceItHasBeenLaidOut)
{
    AnimationTimerImpl::Shutdown();
    Ref<WrapPanel> panel(new WrapPanel);
    auto children = Fill(panel.get(), 3, 40);
    panel->ArrangeCore(HRect(0, 0, 100, 100)); // render width 0: placed at once
    EXPECT_EQ(Running(), 0u);
    EXPECT_EQ(children[2]->GetOffsetX(), 0);
    EXPECT_EQ(children[2]->GetOffsetY(), 10);

    panel->ArrangeCore(HRect(0, 0, 200, 100)); // the third child moves up into the first line
    EXPECT_EQ(Running(), 1u);
    EXPECT_EQ(children[2]->GetOffsetY(), 10); // the animation moves it
    AnimationTimerImpl::Shutdown();
}

TEST(PanelStoryboard, ADockPanelAnimatesWhenAsked)
{
    for (bool animate : { false, true }) {
        AnimationTimerImpl::Shutdown();
        Ref<DockPanel> panel(new DockPanel);
        if (animate)
            panel->SetValue(UString("Animate"), N::GetTrue());
        auto children = Fill(panel.get(), 2, 40);
        children[0]->SetValue(UString("DockPanel.Dock"), Ref<Property>(new Property("Right")).get());
        panel->MeasureCore(nullptr, Size(500, 500), false);
        panel->ArrangeCore(HRect(0, 0, 200, 100));
        EXPECT_EQ(Running(), animate ? 1u : 0u) << animate;
        EXPECT_EQ(children[0]->GetOffsetX(), animate ? 0 : 160) << animate;
    }
    AnimationTimerImpl::Shutdown();
}

TEST(PanelStoryboard, AUniformGridAnimatesAChangeOfItsColumnCount)
{
    AnimationTimerImpl::Shutdown();
    Ref<UniformGrid> grid(new UniformGrid);
    auto children = Fill(grid.get(), 3, 40);
    grid->ArrangeCore(HRect(0, 0, 100, 100)); // laid out for the first time: 0 to 2 columns
    EXPECT_EQ(grid->GetColumnCount(), 2u);
    EXPECT_EQ(Running(), 1u);
    AnimationTimerImpl::Shutdown();
}

namespace {
uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }
} // namespace

TEST(PanelStoryboard, ADockPanelsMoveIsPastTheLinearMidpointAtHalfTime)
{
    AnimationTimerImpl::Shutdown();
    AnimationClock::SetTimeSource(FakeNow);
    g_now = 1000;
    Ref<DockPanel> panel(new DockPanel);
    panel->SetValue(UString("Animate"), N::GetTrue());
    auto children = Fill(panel.get(), 2, 40);
    children[0]->SetValue(UString("DockPanel.Dock"), Ref<Property>(new Property("Right")).get());
    panel->MeasureCore(nullptr, Size(500, 500), false);
    panel->ArrangeCore(HRect(0, 0, 200, 100));
    ASSERT_EQ(Running(), 1u);
    for (uint32_t ms : { 15u, 250u }) {
        g_now = 1000 + ms;
        AnimationClock::TickAll();
    }
    // The storyboard's deceleration 0.3 shapes each move: past the linear midpoint at half time.
    EXPECT_GT(children[0]->GetOffsetX(), 160 * 0.5 + 4);
    g_now = 1500;
    AnimationClock::TickAll();
    EXPECT_DOUBLE_EQ(children[0]->GetOffsetX(), 160);
    AnimationTimerImpl::Shutdown();
    AnimationClock::SetTimeSource(nullptr);
}
