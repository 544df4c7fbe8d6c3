/*
 * Registers the two colour animation types and computes their values as plain numbers. Each
 * GetCurrentValue ends in the shared Interpolate, which returns a new property that the caller
 * owns; only ColorAnimation passes the progress through an easing function first.
 */
#include "UI/Controls/Animation/ColorAnimation.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/EasingFunction.h"

namespace {

class ColorAnimationTypeImpl : public N::ElementTypeImpl {
public:
    ColorAnimationTypeImpl() : ElementTypeImpl(UString("ColorAnimation"), GetTimelineType()) { }
    N::Property* CreateInstance() const override { return new ColorAnimation; }
};

class ColorAnimationUsingKeyFramesTypeImpl : public N::ElementTypeImpl {
public:
    ColorAnimationUsingKeyFramesTypeImpl() : ElementTypeImpl(UString("ColorAnimationUsingKeyFrames"), GetTimelineType())
    {
    }
    N::Property* CreateInstance() const override { return new ColorAnimationUsingKeyFrames; }
};

// Works on one double, not on separate colour channels: from 10 to 20, a progress of 0.25 gives
// 12.5. The progress is not clamped, so 1.1 gives 21, beyond the end value.
N::Property* Interpolate(const N::Property* base, const N::Property* target, double p)
{
    const double b = N::Property::ToDouble(base), e = N::Property::ToDouble(target);
    return new N::Property(b + (e - b) * p);
}

} // namespace

ColorAnimation::ColorAnimation() : Timeline(GetColorAnimationType())
{
    // A function-local static, so the three properties are declared once, by the first animation
    // constructed, and not again for later ones.
    static const bool declared = [] {
        const N::Property unset(-65432.1);
        for (const char* name : { "From", "To", "By" })
            new N::PropertyDescriptor(GetColorAnimationType(), name, &unset);
        return true;
    }();
    (void)declared;
}

N::Property* ColorAnimation::GetCurrentValue(const N::Property* base, const N::Property* target, double p)
{
    // Without an easing function the progress stays as the clock gave it.
    if (EasingFunctionBase* easing = GetEasingFunction())
        p = easing->Ease(p);
    return Interpolate(base, target, p);
}

ColorAnimationUsingKeyFrames::ColorAnimationUsingKeyFrames() : Timeline(GetColorAnimationUsingKeyFramesType()) { }

N::Property* ColorAnimationUsingKeyFrames::GetCurrentValue(const N::Property* base, const N::Property* target, double p)
{
    return Interpolate(base, target, p);
}

N::PropertyType* GetColorAnimationType()
{
    static N::PropertyType* type = new ColorAnimationTypeImpl;
    return type;
}

N::PropertyType* GetColorAnimationUsingKeyFramesType()
{
    static N::PropertyType* type = new ColorAnimationUsingKeyFramesTypeImpl;
    return type;
}

namespace {
// Creates both types at program load instead of at their first use.
const bool s_registered = (GetColorAnimationType(), GetColorAnimationUsingKeyFramesType(), true);
}
