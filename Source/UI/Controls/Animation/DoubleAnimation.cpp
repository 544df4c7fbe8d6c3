/*
 * Animates a number from a base to an end value, and offers Create to build such an animation in
 * code instead of markup. One shared marker object serves both as the default of "From", "To" and
 * "By" and as the result of GetUnsetValue, so a property left alone can be told from one that was
 * set. The key frame variant adds only its own type and inherits the rest from Timeline.
 */
#include "UI/Controls/Animation/DoubleAnimation.h"

#include "ObjectModel/Values/MarkupValues.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/EasingFunction.h"

namespace {

class DoubleAnimationTypeImpl : public N::ElementTypeImpl {
public:
    DoubleAnimationTypeImpl() : ElementTypeImpl(UString("DoubleAnimation"), GetTimelineType()) { }
    N::Property* CreateInstance() const override { return new DoubleAnimation; }
};

class DoubleAnimationUsingKeyFramesTypeImpl : public N::ElementTypeImpl {
public:
    DoubleAnimationUsingKeyFramesTypeImpl()
        : ElementTypeImpl(UString("DoubleAnimationUsingKeyFrames"), GetTimelineType())
    {
    }
    N::Property* CreateInstance() const override { return new DoubleAnimationUsingKeyFrames; }
};

// Made once and never deleted, so the pointer stays the same and valid for the whole run of the
// program.
const N::Property* Unset()
{
    static const N::Property* unset = new N::Property(-65432.1);
    return unset;
}

} // namespace

DoubleAnimation::DoubleAnimation() : Timeline(GetDoubleAnimationType())
{
    // Runs with the first construction only; a second run would declare the properties again.
    static const bool declared = [] {
        for (const char* name : { "From", "To", "By" })
            new N::PropertyDescriptor(GetDoubleAnimationType(), name, Unset());
        return true;
    }();
    (void)declared;
}

// The caller owns the returned animation. "From" and "By" are not set here and keep the unset
// marker as their default.
DoubleAnimation* DoubleAnimation::Create(const UString& target, const UString& path, double to, int duration)
{
    auto* animation = new DoubleAnimation;
    const N::Property name { target };
    const N::Ref<PropertyPath> property(new PropertyPath(path));
    const N::Property end(to);
    const Time length(duration);
    animation->SetValue(UString("Storyboard.TargetName"), &name);
    animation->SetValue(UString("Storyboard.TargetProperty"), property.get());
    animation->SetValue(UString("Duration"), &length);
    animation->SetValue(UString("To"), &end);
    return animation;
}

N::Property* DoubleAnimation::GetCurrentValue(const N::Property* base, const N::Property* target, double p)
{
    // Easing bends the progress before the interpolation. From 40 to 100, a progress of 0.5 gives
    // 70 without easing; if the easing returns 0.25 for it, the result is 55.
    if (EasingFunctionBase* easing = GetEasingFunction())
        p = easing->Ease(p);
    const double b = N::Property::ToDouble(base), e = N::Property::ToDouble(target);
    return new N::Property(b + (e - b) * p);
}

const N::Property* DoubleAnimation::GetUnsetValue() const { return Unset(); }

DoubleAnimationUsingKeyFrames::DoubleAnimationUsingKeyFrames() : Timeline(GetDoubleAnimationUsingKeyFramesType()) { }

N::PropertyType* GetDoubleAnimationType()
{
    static N::PropertyType* type = new DoubleAnimationTypeImpl;
    return type;
}

N::PropertyType* GetDoubleAnimationUsingKeyFramesType()
{
    static N::PropertyType* type = new DoubleAnimationUsingKeyFramesTypeImpl;
    return type;
}

namespace {
// The comma expression calls both functions for their effect, creating the types at program load;
// the stored true has no meaning of its own.
const bool s_registered = (GetDoubleAnimationType(), GetDoubleAnimationUsingKeyFramesType(), true);
}
