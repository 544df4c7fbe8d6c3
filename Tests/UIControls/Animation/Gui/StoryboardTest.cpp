#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyType.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Animation/DoubleAnimation.h"
#include "UI/Controls/Animation/EasingFunction.h"
#include "UI/Controls/Animation/ObjectAnimationUsingKeyFrames.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Panel.h"

#include <wx/evtloop.h>

#include <gtest/gtest.h>

#include <vector>

using N::Property;
using N::Ref;

namespace {

// The fake time source starts just below the 32-bit wrap, so every run crosses it.
uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }

// Clocks on the fake time source, driven by the timer's own notification.
class ClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationTimerImpl::Shutdown();
        g_now = 0xFFFFFF00u;
        AnimationClock::SetTimeSource(FakeNow);
        m_target = Ref<N::Element>(new N::Element(UString("Target")));
        m_target->SetValue(UString("Opacity"), Ref<Property>(new Property(0.0)).get());
        m_storyboard = Ref<Storyboard>(new Storyboard);
    }
    void TearDown() override
    {
        AnimationTimerImpl::Shutdown();
        AnimationClock::SetTimeSource(nullptr);
    }

    // A DoubleAnimation of the target's "Opacity" to `to`, added to the storyboard.
    DoubleAnimation* Fade(double to, int duration)
    {
        Ref<DoubleAnimation> fade(DoubleAnimation::Create(UString(), UString("Opacity"), to, duration));
        Timeline::SetTarget(fade.get(), m_target.get(), UString("Opacity"));
        m_storyboard->GetChildren(true)->Add(fade.get());
        return fade.get();
    }
    void Begin()
    {
        m_begun = g_now;
        Storyboard::Begin(m_storyboard.get(), nullptr);
    }
    // One timer notification at `ms` after the begin; whether the timer still runs.
    bool At(uint32_t ms)
    {
        g_now = m_begun + ms;
        if (AnimationTimerImpl* timer = AnimationTimerImpl::Get())
            timer->Notify();
        return AnimationTimerImpl::IsRunning();
    }
    double Opacity() const { return Property::ToDouble(m_target->GetValue(UString("Opacity"))); }
    size_t Running() const { return AnimationClock::GetRunning()->GetCount(); }

    Ref<N::Element> m_target;
    Ref<Storyboard> m_storyboard;
    uint32_t m_begun = 0;
};

void Set(N::Element* element, const char* name, Property* value)
{
    Ref<Property> owned(value);
    element->SetValue(UString(name), owned.get());
}

} // namespace

TEST_F(ClockTest, A300MsStoryboardTakesTwentyTicksEndsOnItsValueAndStopsTheTimer)
{
    Fade(1.0, 300);
    Begin();
    ASSERT_EQ(Running(), 1u);
    EXPECT_TRUE(AnimationTimerImpl::IsRunning());
    int ticks = 0;
    double last = -1;
    for (uint32_t ms = 15; Opacity() != 1.0 && ms <= 600; ms += 15) {
        EXPECT_TRUE(At(ms));
        EXPECT_GE(Opacity(), last);
        last = Opacity();
        ++ticks;
    }
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(Opacity(), 1.0);
    EXPECT_TRUE(Storyboard::IsRunning(m_storyboard.get()));
    EXPECT_FALSE(At(315)); // the next tick stops the storyboard and empties the list
    EXPECT_FALSE(Storyboard::IsRunning(m_storyboard.get()));
    EXPECT_EQ(Running(), 0u);
    EXPECT_EQ(Opacity(), 1.0);
}

TEST_F(ClockTest, AutoReversePlaysForwardThenBackEachHalfOneDuration)
{
    DoubleAnimation* fade = Fade(1.0, 300);
    fade->SetValue(UString("AutoReverse"), N::GetTrue());
    EXPECT_EQ(m_storyboard->GetDuration(), 600);
    Begin();
    At(15);
    At(150);
    EXPECT_NEAR(Opacity(), 0.5, 1e-9);
    At(300);
    EXPECT_EQ(Opacity(), 1.0);
    At(450);
    EXPECT_NEAR(Opacity(), 0.5, 1e-9);
    EXPECT_TRUE(At(600));
    EXPECT_EQ(Opacity(), 0.0);
    EXPECT_FALSE(At(615));
    EXPECT_EQ(Running(), 0u);
}

TEST_F(ClockTest, RepeatBehaviorThreeGivesThreePasses)
{
    DoubleAnimation* fade = Fade(1.0, 100);
    Set(fade, "RepeatBehavior", new RepeatBehavior(3));
    EXPECT_EQ(m_storyboard->GetDuration(), 300);
    Begin();
    int passes = 0;
    std::vector<double> middles;
    for (uint32_t ms = 10; At(ms); ms += 10) {
        if (Opacity() == 1.0)
            ++passes;
        if (ms % 100 == 50)
            middles.push_back(Opacity());
        ASSERT_LT(ms, 1000u);
    }
    EXPECT_EQ(passes, 3);
    ASSERT_EQ(middles.size(), 3u);
    for (double middle : middles)
        EXPECT_NEAR(middle, 0.5, 1e-9);
}

TEST_F(ClockTest, SpeedRatioTwoHalvesThePassAndTheBeginTimeDelay)
{
    DoubleAnimation* fade = Fade(1.0, 300);
    Set(fade, "SpeedRatio", new Property(2.0));
    Set(fade, "BeginTime", new Property(100));
    Begin();
    At(15);
    At(45); // 90 ms of the animation's own time: still waiting
    EXPECT_EQ(Opacity(), 0.0);
    At(50); // the delay has passed after half of it
    EXPECT_EQ(Opacity(), 0.0);
    At(125); // 250 of its time, 150 into the pass
    EXPECT_NEAR(Opacity(), 0.5, 1e-9);
    At(200);
    EXPECT_EQ(Opacity(), 1.0);
}

TEST_F(ClockTest, AccelerationRatioHalfFollowsTheCurve)
{
    DoubleAnimation* fade = Fade(1.0, 300);
    Set(fade, "AccelerationRatio", new Property(0.5));
    Begin();
    const struct {
        uint32_t ms;
        double progress;
    } cases[] = { { 75, 4.0 / 3 * 0.25 * 0.25 }, { 150, 1.0 / 3 }, { 225, 4.0 / 3 * (0.75 - 0.25) } };
    At(15);
    for (const auto& c : cases) {
        At(c.ms);
        EXPECT_NEAR(Opacity(), c.progress, 1e-9) << c.ms;
    }
    At(300);
    EXPECT_DOUBLE_EQ(Opacity(), 1.0);
}

TEST_F(ClockTest, ZeroDurationChildrenApplyInsideBeginWithoutATimer)
{
    Ref<ObjectAnimationUsingKeyFrames> set(
        ObjectAnimationUsingKeyFrames::Create(UString(), UString("Opacity"), Ref<Property>(new Property(0.75)).get()));
    Timeline::SetTarget(set.get(), m_target.get(), UString("Opacity"));
    m_storyboard->GetChildren(true)->Add(set.get());
    Begin();
    EXPECT_EQ(Opacity(), 0.75);
    EXPECT_EQ(Running(), 0u);
    EXPECT_FALSE(AnimationTimerImpl::IsRunning());
    EXPECT_FALSE(Storyboard::IsRunning(m_storyboard.get()));
}

TEST_F(ClockTest, AStoryboardWithoutChildrenDoesNothing)
{
    Set(m_storyboard.get(), "Duration", new Property(300));
    Begin();
    EXPECT_EQ(Running(), 0u);
    EXPECT_FALSE(AnimationTimerImpl::IsRunning());
    Storyboard::Begin(nullptr, nullptr);
    EXPECT_EQ(Running(), 0u);
}

TEST_F(ClockTest, ShutdownEmptiesTheListAndALaterBeginRuns)
{
    Fade(1.0, 300);
    Begin();
    At(15);
    At(150);
    AnimationTimerImpl::Shutdown();
    EXPECT_EQ(Running(), 0u);
    EXPECT_FALSE(AnimationTimerImpl::IsRunning());
    EXPECT_FALSE(Storyboard::IsRunning(m_storyboard.get()));
    Begin();
    EXPECT_EQ(Running(), 1u);
    EXPECT_TRUE(AnimationTimerImpl::IsRunning());
    uint32_t ms = 15;
    while (At(ms) && ms < 1000)
        ms += 15;
    EXPECT_EQ(Opacity(), 1.0);
    EXPECT_EQ(Running(), 0u);
}

TEST_F(ClockTest, BeginningTwiceRunsTwoClockTreesAndStopKeepsThemRunning)
{
    Fade(1.0, 300);
    Begin();
    Storyboard::Begin(m_storyboard.get(), nullptr);
    EXPECT_EQ(Running(), 2u);
    At(15);
    At(150);
    Storyboard::Stop(m_storyboard.get(), nullptr); // a HoldEnd animation keeps its value
    EXPECT_NEAR(Opacity(), 0.5, 1e-9);
    EXPECT_EQ(Running(), 2u);
    At(300);
    EXPECT_EQ(Opacity(), 1.0);
}

TEST_F(ClockTest, BeginStoryboardBeginsItsStoryboardOnTheElement)
{
    Ref<Property> action(N::PropertyType::CreateByName(UString("BeginStoryboard")));
    auto* begin = dynamic_cast<BeginStoryboard*>(action.get());
    ASSERT_TRUE(begin);
    EXPECT_EQ(Property::ToString(begin->GetValue(UString("DefaultProperty"))), UString("Storyboard"));
    begin->Invoke(m_target.get()); // no storyboard: nothing
    EXPECT_EQ(Running(), 0u);
    Ref<DoubleAnimation> fade(DoubleAnimation::Create(UString(), UString("Opacity"), 1.0, 300));
    m_storyboard->GetChildren(true)->Add(fade.get());
    begin->SetValue(UString("Storyboard"), m_storyboard.get());
    m_begun = g_now;
    begin->Invoke(m_target.get());
    EXPECT_EQ(Running(), 1u);
    At(15);
    At(150);
    EXPECT_NEAR(Opacity(), 0.5, 1e-9); // the element itself is the root and the target
}

TEST_F(ClockTest, APanelMovesAChildAlongTheWayWithAMoveAnimation)
{
    Ref<Panel> panel(new Panel);
    Ref<Border> child(new Border);
    panel->GetChildren(true)->Add(child.get());
    Visual::SetVisualParent(child.get(), panel.get());
    child->MeasureCore(nullptr, Size(20, 20), false);
    child->ArrangeCore(HRect(0, 0, 20, 20));

    Set(m_storyboard.get(), "Duration", new Property(500));
    Panel::ArrangeChild(panel.get(), child.get(), HRect(100, 0, 20, 20), m_storyboard.get());
    ASSERT_EQ(m_storyboard->GetChildren()->GetCount(), 1u);
    auto* move = dynamic_cast<Timeline*>(m_storyboard->GetChildren()->Item(0));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->GetDuration(), 500);
    EXPECT_EQ(move->GetExplicitTarget(), child.get());

    Begin();
    At(15);
    At(250);
    EXPECT_NEAR(child->GetOffsetX(), 50, 2);
    At(500);
    EXPECT_DOUBLE_EQ(child->GetOffsetX(), 100);
}

namespace {

// Ends the event loop once the animation timer has stopped or the deadline has passed.
class StopWatcher : public wxTimer {
public:
    StopWatcher(wxEventLoopBase* loop, long long deadline) : m_loop(loop), m_deadline(deadline) { }
    void Notify() override
    {
        if (!AnimationTimerImpl::IsRunning() || wxGetLocalTimeMillis().GetValue() > m_deadline)
            m_loop->Exit();
    }

private:
    wxEventLoopBase* m_loop;
    long long m_deadline;
};

} // namespace

TEST(StoryboardTimer, TheRealTimerRunsAStoryboardToItsEndInTheEventLoop)
{
    AnimationTimerImpl::Shutdown();
    AnimationClock::SetTimeSource(nullptr);
    Ref<N::Element> target(new N::Element(UString("Target")));
    Ref<Storyboard> storyboard(new Storyboard);
    Ref<DoubleAnimation> grow(DoubleAnimation::Create(UString(), UString("Width"), 10.0, 45));
    Timeline::SetTarget(grow.get(), target.get(), UString("Width"));
    grow->SetEasingFunction(QuadraticEase::GetEaseIn());
    storyboard->GetChildren(true)->Add(grow.get());
    Storyboard::Begin(storyboard.get(), nullptr);
    ASSERT_TRUE(AnimationTimerImpl::IsRunning());

    wxGUIEventLoop loop;
    StopWatcher watcher(&loop, wxGetLocalTimeMillis().GetValue() + 5000);
    watcher.Start(10);
    loop.Run();
    watcher.Stop();

    EXPECT_FALSE(AnimationTimerImpl::IsRunning());
    EXPECT_FALSE(Storyboard::IsRunning(storyboard.get()));
    EXPECT_DOUBLE_EQ(Property::ToDouble(target->GetValue(UString("Width"))), 10.0);
    EXPECT_EQ(AnimationClock::GetRunning()->GetCount(), 0u);
}
