#include "UI/Controls/Animation/EasingFunction.h"

#include <gtest/gtest.h>

TEST(EasingFunction, QuadraticEaseInItsThreeModes)
{
    N::Ref<QuadraticEase> inOut(new QuadraticEase(2));
    N::Ref<QuadraticEase> byName(N::TakeAs<QuadraticEase>(N::PropertyType::CreateByName(UString("QuadraticEase"))));
    ASSERT_TRUE(byName);
    const struct {
        EasingFunctionBase* ease;
        double t, expected;
    } cases[] = {
        { QuadraticEase::GetEaseIn(), 0, 0 },
        { QuadraticEase::GetEaseIn(), 0.5, 0.25 },
        { QuadraticEase::GetEaseIn(), 1, 1 },
        { QuadraticEase::GetEaseOut(), 0.5, 0.75 },
        { QuadraticEase::GetEaseOut(), 1, 1 },
        { inOut.get(), 0.25, 0.125 },
        { inOut.get(), 0.5, 0.5 },
        { inOut.get(), 0.75, 0.875 },
        { byName.get(), 0.5, 0.75 }, // an ease made by name without a mode eases out
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.ease->Ease(c.t), c.expected) << c.t;
    // The mode is read once.
    N::Property easeIn(0);
    byName->SetValue(UString("EasingMode"), GetEasingModeType()->Find("EaseIn"));
    EXPECT_DOUBLE_EQ(byName->Ease(0.5), 0.75);
}
