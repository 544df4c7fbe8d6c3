#include "UI/Controls/Animation/EasingFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

namespace {

// A new easing function of the type name with the mode set as a property before its first use.
N::Ref<EasingFunctionBase> Make(const char* name, const char* mode = nullptr)
{
    N::Ref<EasingFunctionBase> ease(N::TakeAs<EasingFunctionBase>(N::PropertyType::CreateByName(UString(name))));
    if (ease && mode)
        ease->SetValue(UString("EasingMode"), GetEasingModeType()->Find(mode));
    return ease;
}

const char* const kEaseNames[]
    = { "BackEase", "BounceEase", "CircleEase", "ElasticEase", "PowerEase", "QuadraticEase", "CubicEase", "SineEase" };

} // namespace

TEST(EasingFunction, EveryCurveInEveryModeGivesItsFormulasValue)
{
    const struct {
        const char* name;
        const char* mode;
        const char* property;
        double value, t, expected;
    } cases[] = {
        { "BackEase", "EaseIn", nullptr, 0, 0.5, 0.125 - 0.5 }, // t³ - t·sin(πt)
        { "BackEase", "EaseOut", nullptr, 0, 0.5, 1.375 },
        { "BackEase", "EaseIn", "Amplitude", 0.2, 0.5, 0.125 - 0.1 },
        { "BackEase", "EaseIn", "Amplitude", -1, 0.5, 0.625 }, // amplitudes are not clamped
        { "BounceEase", "EaseIn", nullptr, 0, 0.3, 0.13875 }, // third arc of 2.0 over 3 bounces
        { "BounceEase", "EaseOut", nullptr, 0, 0.7, 1 - 0.13875 },
        { "BounceEase", "EaseIn", "Bounciness", 1.0, 0.3, 0.23128529670947617 }, // taken as 1.01
        { "BounceEase", "EaseIn", "Bounciness", 0.5, 0.3, 0.23128529670947617 },
        { "CircleEase", "EaseIn", nullptr, 0, 0.6, 0.2 },
        { "CircleEase", "EaseOut", nullptr, 0, 0.4, 0.8 },
        { "ElasticEase", "EaseIn", nullptr, 0, 0.5, -0.12899432494498259 },
        { "ElasticEase", "EaseOut", nullptr, 0, 0.5, 1.1289943249449825 },
        { "ElasticEase", "EaseIn", "Springiness", 0, 0.5, 0.5 * std::sin(3.25 * M_PI) }, // e = t
        { "ElasticEase", "EaseIn", "Springiness", NAN, 0.5, 0.5 * std::sin(3.25 * M_PI) },
        { "PowerEase", "EaseIn", nullptr, 0, 0.5, 0.25 },
        { "PowerEase", "EaseIn", "Power", 3, 0.5, 0.125 },
        { "PowerEase", "EaseOut", "Power", 3, 0.5, 0.875 },
        { "QuadraticEase", "EaseInOut", nullptr, 0, 0.25, 0.125 },
        { "CubicEase", "EaseIn", nullptr, 0, 0.5, 0.125 },
        { "CubicEase", "EaseOut", nullptr, 0, 0.5, 0.875 },
        { "CubicEase", "EaseInOut", nullptr, 0, 0.25, 0.0625 },
        { "CubicEase", "EaseInOut", nullptr, 0, 0.75, 0.9375 },
        { "SineEase", "EaseIn", nullptr, 0, 0.5, 1 - std::sqrt(0.5) },
        { "SineEase", "EaseOut", nullptr, 0, 0.5, std::sqrt(0.5) },
        { "QuadraticEase", "EaseIn", nullptr, 0, 2.0, 4.0 }, // input is not clamped
        { "QuadraticEase", "EaseIn", nullptr, 0, -1.0, 1.0 },
    };
    for (const auto& c : cases) {
        N::Ref<EasingFunctionBase> ease = Make(c.name, c.mode);
        ASSERT_TRUE(ease) << c.name;
        if (c.property) {
            N::Property value(c.value);
            ease->SetValue(UString(c.property), &value);
        }
        EXPECT_NEAR(ease->Ease(c.t), c.expected, 1e-12) << c.name << ' ' << c.mode << ' ' << c.t;
    }
}

TEST(EasingFunction, EveryModeMapsTheEndsOntoThemselvesAndTheMiddleOfInOutOntoItself)
{
    for (const char* name : kEaseNames)
        for (const char* mode : { "EaseIn", "EaseOut", "EaseInOut" }) {
            N::Ref<EasingFunctionBase> ease = Make(name, mode);
            EXPECT_NEAR(ease->Ease(0), 0, 1e-9) << name << ' ' << mode;
            EXPECT_NEAR(ease->Ease(1), 1, 1e-9) << name << ' ' << mode;
            if (std::string(mode) == "EaseInOut")
                EXPECT_NEAR(ease->Ease(0.5), 0.5, 1e-9) << name;
        }
}

TEST(EasingFunction, ACurveMadeByNameEasesOutAndKeepsTheModeOfItsFirstUse)
{
    for (const char* name : kEaseNames) {
        N::Ref<EasingFunctionBase> byName = Make(name), easeOut = Make(name, "EaseOut");
        EXPECT_DOUBLE_EQ(byName->Ease(0.3), easeOut->Ease(0.3)) << name;
        byName->SetValue(UString("EasingMode"), GetEasingModeType()->Find("EaseIn"));
        EXPECT_DOUBLE_EQ(byName->Ease(0.3), easeOut->Ease(0.3)) << name;
    }
    // A curve's own properties are read at every call.
    N::Ref<EasingFunctionBase> back = Make("BackEase", "EaseIn");
    const double before = back->Ease(0.5);
    N::Property amplitude(0.05);
    back->SetValue(UString("Amplitude"), &amplitude);
    EXPECT_NE(back->Ease(0.5), before);
    // A back ease with the default amplitude overshoots shortly before the end when easing out.
    EXPECT_GT(Make("BackEase", "EaseOut")->Ease(0.8), 1.0);
}

TEST(EasingFunction, TheSharedInstancesHaveTheirFixedModes)
{
    EXPECT_DOUBLE_EQ(CubicEase::GetEaseIn()->Ease(0.5), 0.125);
    EXPECT_DOUBLE_EQ(CubicEase::GetEaseOut()->Ease(0.5), 0.875);
    EXPECT_DOUBLE_EQ(CubicEase::GetEaseInOut()->Ease(0.25), 0.0625);
    EXPECT_FALSE(N::PropertyType::CreateByName(UString("EasingFunctionBase")));
}
