#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Animation/AnimationStorage.h"
#include "UI/Controls/Animation/ColorAnimation.h"
#include "UI/Controls/Animation/DoubleAnimation.h"
#include "UI/Controls/Animation/EasingFunction.h"
#include "UI/Controls/Animation/MoveAnimation.h"
#include "UI/Controls/Animation/ObjectAnimationUsingKeyFrames.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>

using N::Property;
using N::Ref;

namespace {

void SetNumber(N::Element* element, const char* name, double value)
{
    const Property number(value);
    element->SetValue(UString(name), &number);
}

void SetText(N::Element* element, const char* name, const char* text)
{
    const Property value { UString(text) };
    element->SetValue(UString(name), &value);
}

double Number(const N::Element* element, const char* name)
{
    return Property::ToDouble(element->GetValue(UString(name)));
}

// A DoubleAnimation of the root's property (no target name) with the given values set.
Ref<DoubleAnimation> Animate(const char* path, int duration, std::initializer_list<std::pair<const char*, double>> values)
{
    Ref<DoubleAnimation> animation(DoubleAnimation::Create(UString(), UString(path), 0, duration));
    animation->SetValue(UString("To"), nullptr);
    SetNumber(animation.get(), "To", -65432.1);
    for (const auto& [name, value] : values)
        SetNumber(animation.get(), name, value);
    return animation;
}

Ref<Timeline> Child(N::Element* parent, int duration, int begin = 0)
{
    Ref<Timeline> child(new DoubleAnimation);
    const Time length(duration), start(begin);
    child->SetValue(UString("Duration"), &length);
    child->SetValue(UString("BeginTime"), &start);
    parent->GetChildren(true)->Add(child.get());
    return child;
}

// Every test starts with an empty storage, held as a clock would hold it.
class Timelines : public testing::Test {
protected:
    void SetUp() override { AnimationStorage::AddHold(); }
    void TearDown() override { AnimationStorage::ReleaseHold(); }
};

} // namespace

TEST_F(Timelines, AnimationWithOnlyToStartsFromThePresentOrTheLastWrittenValue)
{
    Ref<N::Element> root(new N::Element(UString("Root")));
    SetNumber(root.get(), "Opacity", 0.2);
    Ref<DoubleAnimation> fade = Animate("Opacity", 100, { { "To", 1.0 } });
    ASSERT_TRUE(fade->Prepare(root.get()));
    EXPECT_TRUE(fade->IsApplied());
    ASSERT_TRUE(fade->Apply(root.get(), 0.5));
    EXPECT_DOUBLE_EQ(Number(root.get(), "Opacity"), 0.6);

    // Begun again while the first still holds its value: it starts from that value.
    Ref<DoubleAnimation> back = Animate("Opacity", 100, { { "To", 0.0 } });
    SetNumber(root.get(), "Opacity", 0.9); // not what an animation wrote
    ASSERT_TRUE(back->Prepare(root.get()));
    EXPECT_DOUBLE_EQ(Property::ToDouble(AnimationStorage::Get(root.get(), UString("Opacity"))->GetBaseValue()), 0.6);
    back->Apply(root.get(), 0.5);
    EXPECT_DOUBLE_EQ(Number(root.get(), "Opacity"), 0.3);
    // Both animations share the one record of the property.
    AnimationStorage* record = AnimationStorage::Get(root.get(), UString("Opacity"));
    EXPECT_EQ(record, AnimationStorage::Get(root.get(), UString("Opacity")));
    EXPECT_DOUBLE_EQ(Property::ToDouble(record->GetCurrentValue()), 0.3);
    EXPECT_DOUBLE_EQ(Property::ToDouble(record->GetTargetValue()), 0.0);
}

TEST_F(Timelines, AnUnsetSizeStartsFromThirty)
{
    Ref<Border> border(new Border);
    for (const char* size : { "Width", "Height" }) {
        Ref<DoubleAnimation> grow = Animate(size, 100, { { "To", 50.0 } });
        ASSERT_TRUE(grow->Prepare(border.get())) << size;
        grow->Apply(border.get(), 0.5);
        EXPECT_DOUBLE_EQ(Number(border.get(), size), 40.0) << size;
    }
    Ref<N::Element> plain(new N::Element(UString("Plain")));
    SetNumber(plain.get(), "Value", -65432.1);
    Ref<DoubleAnimation> value = Animate("Value", 100, { { "To", 40.0 } });
    value->Prepare(plain.get());
    value->Apply(plain.get(), 0.5);
    EXPECT_DOUBLE_EQ(Number(plain.get(), "Value"), 35.0);
}

TEST_F(Timelines, FromWithByKeepsItsSpanAndByAloneIsRecomputedAtEveryBegin)
{
    Ref<N::Element> root(new N::Element(UString("Root")));
    SetNumber(root.get(), "Value", 3);
    Ref<DoubleAnimation> span = Animate("Value", 100, { { "From", 10 }, { "By", 5 } });
    for (int begin = 0; begin < 2; ++begin) {
        ASSERT_TRUE(span->Prepare(root.get()));
        span->Apply(root.get(), 0);
        EXPECT_DOUBLE_EQ(Number(root.get(), "Value"), 10) << begin;
        span->Apply(root.get(), 1);
        EXPECT_DOUBLE_EQ(Number(root.get(), "Value"), 15) << begin;
    }

    Ref<N::Element> other(new N::Element(UString("Other")));
    SetNumber(other.get(), "Value", 3);
    Ref<DoubleAnimation> step = Animate("Value", 100, { { "By", 5 } });
    ASSERT_TRUE(step->Prepare(other.get()));
    step->Apply(other.get(), 1);
    EXPECT_DOUBLE_EQ(Number(other.get(), "Value"), 8);
    ASSERT_TRUE(step->Prepare(other.get())); // from the value it wrote last
    step->Apply(other.get(), 1);
    EXPECT_DOUBLE_EQ(Number(other.get(), "Value"), 13);

    Ref<DoubleAnimation> none = Animate("Value", 100, { { "By", 0 } });
    EXPECT_FALSE(none->Prepare(other.get()));
    EXPECT_FALSE(none->IsApplied());
    Ref<DoubleAnimation> nothing = Animate("Value", 100, {});
    EXPECT_FALSE(nothing->Prepare(other.get()));
    EXPECT_DOUBLE_EQ(Number(other.get(), "Value"), 13);
}

TEST_F(Timelines, TheTargetNameIsFoundUnderTheRootAndAMissingOneAnimatesNothing)
{
    Ref<Border> root(new Border), inner(new Border);
    SetText(inner.get(), "x:Name", "inner");
    root->SetChild(inner.get());
    Ref<DoubleAnimation> grow(DoubleAnimation::Create(UString("inner"), UString("Width"), 100, 200));
    ASSERT_TRUE(grow->Prepare(root.get()));
    EXPECT_EQ(grow->GetTargetName(), UString("inner"));
    grow->Apply(root.get(), 1);
    EXPECT_DOUBLE_EQ(Number(inner.get(), "Width"), 100);
    EXPECT_EQ(root->GetLocalValue(UString("Width")), nullptr);

    Ref<DoubleAnimation> lost(DoubleAnimation::Create(UString("missing"), UString("Width"), 100, 200));
    EXPECT_FALSE(lost->Prepare(root.get()));
    EXPECT_FALSE(lost->Apply(root.get(), 1));
    Ref<DoubleAnimation> noPath(DoubleAnimation::Create(UString(), UString(), 100, 200));
    EXPECT_FALSE(noPath->Prepare(root.get()));
}

TEST_F(Timelines, APathOfTwoStepsWritesTheSubObjectAndMarksTheTargetForRendering)
{
    Ref<Border> root(new Border);
    Ref<SolidColorBrush> brush(new SolidColorBrush(255, 0, 0, 255));
    SetNumber(brush.get(), "Opacity", 0);
    root->SetValue(UString("Background"), brush.get());
    UIElement::SetFlag(root.get(), UIElement::kFlagRenderInvalid, false);
    Ref<DoubleAnimation> fade = Animate("Background.Opacity", 100, { { "To", 1 } });
    ASSERT_TRUE(fade->Prepare(root.get()));
    fade->Apply(root.get(), 0.25);
    EXPECT_DOUBLE_EQ(Number(brush.get(), "Opacity"), 0.25);
    EXPECT_TRUE(root->GetStateFlags() & UIElement::kFlagRenderInvalid);
}

TEST_F(Timelines, StopKeepsRestoresOrRemovesTheValueByFillBehavior)
{
    Ref<N::Element> root(new N::Element(UString("Root")));
    SetNumber(root.get(), "Value", 2);
    Ref<DoubleAnimation> hold = Animate("Value", 100, { { "To", 10 } });
    EXPECT_EQ(hold->GetValue(UString("FillBehavior")), GetFillBehaviorType()->Find("HoldEnd"));
    hold->Prepare(root.get());
    hold->GetDuration();
    hold->Apply(root.get(), 1);
    hold->Stop(root.get());
    EXPECT_DOUBLE_EQ(Number(root.get(), "Value"), 10);
    EXPECT_TRUE(hold->IsApplied());

    Ref<Border> border(new Border);
    Ref<DoubleAnimation> stop = Animate("Opacity", 100, { { "To", 0.5 } });
    SetText(stop.get(), "FillBehavior", "Stop");
    EXPECT_EQ(stop->GetValue(UString("FillBehavior")), GetFillBehaviorType()->Find("Stop"));
    SetNumber(border.get(), "Opacity", 0.8); // the local value is removed, not restored
    stop->Prepare(border.get());
    stop->Apply(border.get(), 1);
    stop->Stop(border.get());
    EXPECT_EQ(border->GetLocalValue(UString("Opacity")), nullptr);
    EXPECT_DOUBLE_EQ(Number(border.get(), "Opacity"), 1.0); // the registered default
    EXPECT_FALSE(stop->IsApplied());

    // A zero-length animation puts back the base value.
    Ref<N::Element> other(new N::Element(UString("Other")));
    SetNumber(other.get(), "Value", 4);
    Ref<DoubleAnimation> instant = Animate("Value", 0, { { "To", 9 } });
    EXPECT_EQ(instant->GetDuration(), 0); // as its clock reads it when it begins
    instant->Prepare(other.get());
    instant->Apply(other.get(), 1);
    EXPECT_DOUBLE_EQ(Number(other.get(), "Value"), 9);
    instant->Stop(other.get());
    EXPECT_DOUBLE_EQ(Number(other.get(), "Value"), 4);
    EXPECT_EQ(AnimationStorage::Get(other.get(), UString("Value"))->GetCurrentValue(), nullptr);
}

TEST_F(Timelines, ADiscreteZeroLengthAnimationShowsItsValueAtOnceAndStopRestoresTheBase)
{
    Ref<N::Element> root(new N::Element(UString("Root")));
    SetText(root.get(), "Tag", "before");
    const Property after { UString("after") };
    Ref<ObjectAnimationUsingKeyFrames> set(ObjectAnimationUsingKeyFrames::Create(UString(), UString("Tag"), &after));
    EXPECT_TRUE(set->IsDiscrete());
    EXPECT_EQ(set->GetDuration(), 0);
    ASSERT_TRUE(set->Prepare(root.get()));
    set->Apply(root.get(), 0);
    EXPECT_EQ(Property::ToString(root->GetValue(UString("Tag"))), UString("after"));
    set->Stop(root.get());
    EXPECT_EQ(Property::ToString(root->GetValue(UString("Tag"))), UString("before"));

    // Without a base value the local value is removed.
    Ref<N::Element> bare(new N::Element(UString("Bare")));
    Ref<ObjectAnimationUsingKeyFrames> other(ObjectAnimationUsingKeyFrames::Create(UString(), UString("Missing"), &after));
    other->Prepare(bare.get());
    other->Apply(bare.get(), 0);
    EXPECT_EQ(Property::ToString(bare->GetValue(UString("Missing"))), UString("after"));
    other->Stop(bare.get());
    EXPECT_EQ(bare->GetLocalValue(UString("Missing")), nullptr);
}

TEST_F(Timelines, AnObjectAnimationShowsItsFirstKeyFrameForItsWholeDuration)
{
    Ref<N::Element> root(new N::Element(UString("Root")));
    Ref<ObjectAnimationUsingKeyFrames> frames(new ObjectAnimationUsingKeyFrames);
    SetText(frames.get(), "Storyboard.TargetProperty", "Tag");
    for (const auto& [time, text] : { std::pair { 300, "first" }, std::pair { 100, "second" } }) {
        Ref<N::Element> frame(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("DiscreteObjectKeyFrame"))));
        ASSERT_TRUE(frame);
        const Time keyTime(time);
        frame->SetValue(UString("KeyTime"), &keyTime);
        SetText(frame.get(), "Value", text);
        frames->GetChildren(true)->Add(frame.get());
    }
    EXPECT_EQ(frames->GetDuration(), 300);
    ASSERT_TRUE(frames->Prepare(root.get()));
    for (double p : { 0.0, 0.2, 0.7, 1.0 }) {
        frames->Apply(root.get(), p);
        EXPECT_EQ(Property::ToString(root->GetValue(UString("Tag"))), UString("first")) << p;
    }

    Ref<ObjectAnimationUsingKeyFrames> empty(new ObjectAnimationUsingKeyFrames);
    SetText(empty.get(), "Storyboard.TargetProperty", "Value");
    EXPECT_EQ(empty->GetDuration(), 0);
    Ref<N::Element> untouched(new N::Element(UString("Untouched")));
    empty->Prepare(untouched.get());
    EXPECT_TRUE(empty->Apply(untouched.get(), 0));
    EXPECT_EQ(untouched->GetLocalValue(UString("Value")), nullptr);
}

TEST_F(Timelines, AContainerLastsAsLongAsItsLongestChild)
{
    Ref<Storyboard> storyboard(new Storyboard);
    Ref<Timeline> reversed = Child(storyboard.get(), 100, 50);
    reversed->SetValue(UString("AutoReverse"), N::GetTrue()); // 50 + 2 × 100
    Ref<Timeline> repeated = Child(storyboard.get(), 60, 20);
    SetText(repeated.get(), "RepeatBehavior", "4"); // 20 + 4 × 60
    Child(storyboard.get(), 200); // a count of 0 counts as 1
    EXPECT_EQ(storyboard->GetDuration(), 260);
    // Cached: a later child changes nothing.
    Child(storyboard.get(), 1000);
    EXPECT_EQ(storyboard->GetDuration(), 260);

    Ref<Storyboard> empty(new Storyboard);
    EXPECT_EQ(empty->GetDuration(), 0);

    Ref<Storyboard> forever(new Storyboard);
    Ref<Timeline> endless = Child(forever.get(), 500, 10);
    SetText(endless.get(), "RepeatBehavior", "Forever");
    EXPECT_EQ(Property::ToInt(endless->GetValue(UString("RepeatBehavior"))), RepeatBehavior::kForever);
    EXPECT_EQ(Property::ToString(endless->GetValue(UString("RepeatBehavior"))), UString("Forever"));
    EXPECT_EQ(forever->GetDuration(), INT_MAX);
}

TEST_F(Timelines, TypesAndPropertiesAreRegisteredByName)
{
    for (const char* name : { "DoubleAnimation", "DoubleAnimationUsingKeyFrames", "ColorAnimation",
             "ColorAnimationUsingKeyFrames", "ObjectAnimationUsingKeyFrames", "DiscreteObjectKeyFrame",
             "DiscreteDoubleKeyFrame", "LinearDoubleKeyFrame", "EasingDoubleKeyFrame", "SplineDoubleKeyFrame",
             "LinearColorKeyFrame", "Storyboard" }) {
        Ref<Property> made(N::PropertyType::CreateByName(UString(name)));
        EXPECT_TRUE(made) << name;
    }
    for (const char* name : { "Timeline", "TimelineGroup", "MoveAnimation", "AnimationStorage" }) {
        EXPECT_TRUE(N::PropertyType::FindType(UString(name))) << name;
        EXPECT_FALSE(Ref<Property>(N::PropertyType::CreateByName(UString(name)))) << name;
    }
    Ref<DoubleAnimation> animation(new DoubleAnimation);
    const char* const order[] = { "FillBehavior", "BeginTime", "Duration", "EasingFunction", "RepeatBehavior",
        "SpeedRatio", "Storyboard.TargetName", "Storyboard.TargetProperty" };
    for (const char* name : order)
        EXPECT_TRUE(N::PropertyType::FindPropertyDescriptor(GetTimelineType(), UString(name))) << name;
    EXPECT_DOUBLE_EQ(Number(animation.get(), "From"), -65432.1);
    EXPECT_EQ(animation->GetValue(UString("EasingFunction")), GetEasingFunctionBaseType());
    Ref<MoveAnimation> move(new MoveAnimation(HRect(0, 0, 1, 1), HRect(1, 1, 2, 2)));
    EXPECT_EQ(Property::ToString(move->GetValue(UString("From"))), Property::ToString(HRect::GetEmpty()));
}

TEST_F(Timelines, ColourAnimationsInterpolateNumbersAndOnlyTheFirstEases)
{
    Ref<ColorAnimation> eased(new ColorAnimation);
    Ref<ColorAnimationUsingKeyFrames> linear(new ColorAnimationUsingKeyFrames);
    const Property zero(0.0), ten(10.0);
    eased->SetEasingFunction(QuadraticEase::GetEaseIn());
    linear->SetEasingFunction(QuadraticEase::GetEaseIn());
    EXPECT_DOUBLE_EQ(Property::ToDouble(Ref<Property>(eased->GetCurrentValue(&zero, &ten, 0.5)).get()), 2.5);
    EXPECT_DOUBLE_EQ(Property::ToDouble(Ref<Property>(linear->GetCurrentValue(&zero, &ten, 0.5)).get()), 5.0);
    EXPECT_EQ(eased->GetUnsetValue(), nullptr);
}

TEST_F(Timelines, TheDurationCachesTheEasingFunctionOnlyWhenItIsNotZero)
{
    Ref<N::Element> root(new N::Element(UString("Root")));
    SetNumber(root.get(), "Value", 0);
    Ref<CubicEase> ease(new CubicEase(0));
    Ref<DoubleAnimation> eased = Animate("Value", 100, { { "To", 8 } });
    eased->SetValue(UString("EasingFunction"), ease.get());
    EXPECT_EQ(eased->GetDuration(), 100);
    EXPECT_EQ(eased->GetEasingFunction(), ease.get());
    eased->Prepare(root.get());
    eased->Apply(root.get(), 0.5);
    EXPECT_DOUBLE_EQ(Number(root.get(), "Value"), 1.0);
    Ref<DoubleAnimation> instant = Animate("Value", 0, { { "To", 8 } });
    instant->SetValue(UString("EasingFunction"), ease.get());
    EXPECT_EQ(instant->GetDuration(), 0);
    EXPECT_EQ(instant->GetEasingFunction(), nullptr);
}

TEST(AnimationStorage, RecordsLiveWhileAClockHoldsThemAndNeverPassToANewElement)
{
    Ref<N::Element> keep(new N::Element(UString("Keep")));
    {
        Ref<AnimationClock> clock(new AnimationClock(nullptr, nullptr, nullptr));
        const Property seven(7.0);
        AnimationStorage::SetBaseValue(AnimationStorage::Get(keep.get(), UString("Value")), &seven);
        EXPECT_EQ(AnimationStorage::GetElementCount(), 1u);
        for (int i = 0; i < 2000; ++i) {
            Ref<N::Element> element(new N::Element(UString("Short")));
            AnimationStorage* record = AnimationStorage::Get(element.get(), UString("Value"));
            EXPECT_EQ(record->GetBaseValue(), nullptr) << i;
            AnimationStorage::SetBaseValue(record, &seven);
            AnimationStorage::SetCurrentValue(record, new Property(1.0));
        }
        EXPECT_LE(AnimationStorage::GetElementCount(), 1u);
        EXPECT_DOUBLE_EQ(Property::ToDouble(AnimationStorage::Get(keep.get(), UString("Value"))->GetBaseValue()), 7);
    }
    // The last clock went, and the map with it.
    EXPECT_EQ(AnimationStorage::GetElementCount(), 0u);
    AnimationStorage::AddHold();
    EXPECT_EQ(AnimationStorage::Get(keep.get(), UString("Value"))->GetBaseValue(), nullptr);
    AnimationStorage::ReleaseHold();
}

TEST_F(Timelines, AKeyFrameHoldingAResourceReferenceWritesWhatTheReferenceGives)
{
    Ref<N::Element> root(new N::Element(UString("Root")));
    Ref<Property> text(new Property(UString("resolved")));
    Ref<StaticResourceHolder> holder(new StaticResourceHolder(UString("Key"), text.get()));
    Ref<ObjectAnimationUsingKeyFrames> set(ObjectAnimationUsingKeyFrames::Create(UString(), UString("Label"), holder.get()));
    ASSERT_TRUE(set->Prepare(root.get()));
    ASSERT_TRUE(set->Apply(root.get(), 0));
    EXPECT_EQ(Property::ToString(root->GetLocalValue(UString("Label"))), UString("resolved"));
    EXPECT_EQ(Property::ToString(AnimationStorage::Get(root.get(), UString("Label"))->GetCurrentValue()),
        UString("resolved"));
}

TEST_F(Timelines, AnElementBornWhereAnAnimatedOneDiedStartsWithoutItsRecords)
{
    // Both elements live in one buffer, so the second one surely has the first one's address.
    // (The global placement form: values have an operator new of their own.)
    alignas(N::Element) unsigned char place[sizeof(N::Element)];
    auto* first = ::new (place) N::Element(UString("First"));
    const Property seven(7.0);
    AnimationStorage* record = AnimationStorage::Get(first, UString("Value"));
    AnimationStorage::SetBaseValue(record, &seven);
    AnimationStorage::SetCurrentValue(record, new Property(8.0));
    first->~Element();

    auto* second = ::new (place) N::Element(UString("Second"));
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    AnimationStorage* fresh = AnimationStorage::Get(second, UString("Value"));
    EXPECT_EQ(fresh->GetBaseValue(), nullptr);
    EXPECT_EQ(fresh->GetCurrentValue(), nullptr);
    second->~Element();
}
