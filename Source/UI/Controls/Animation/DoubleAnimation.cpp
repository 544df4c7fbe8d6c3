#include "UI/Controls/Animation/DoubleAnimation.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/EasingFunction.h"

namespace {

class DoubleAnimationTypeImpl : public N::ElementTypeImpl {
public:
    DoubleAnimationTypeImpl() : ElementTypeImpl(UString("DoubleAnimation"), GetTimelineType()) { }
    N::Property* CreateInstance() const override { return new DoubleAnimation; }
};

const N::Property* Unset()
{
    static const N::Property* unset = new N::Property(-65432.1);
    return unset;
}

} // namespace

DoubleAnimation::DoubleAnimation() : Timeline(GetDoubleAnimationType())
{
    static const bool declared = [] {
        for (const char* name : { "From", "To", "By" })
            new N::PropertyDescriptor(GetDoubleAnimationType(), name, Unset());
        return true;
    }();
    (void)declared;
}

DoubleAnimation* DoubleAnimation::Create(N::Element* target, const UString& path, double to, int duration)
{
    auto* animation = new DoubleAnimation;
    SetTarget(animation, target, path);
    N::Property end(to), length(duration);
    animation->SetValue(UString("To"), &end);
    animation->SetValue(UString("Duration"), &length);
    return animation;
}

N::Property* DoubleAnimation::GetCurrentValue(const N::Property* base, const N::Property* target, double p)
{
    if (EasingFunctionBase* easing = GetEasingFunction())
        p = easing->Ease(p);
    const double b = N::Property::ToDouble(base), e = N::Property::ToDouble(target);
    return new N::Property(b + (e - b) * p);
}

const N::Property* DoubleAnimation::GetUnsetValue() const { return Unset(); }

N::PropertyType* GetDoubleAnimationType()
{
    static N::PropertyType* type = new DoubleAnimationTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDoubleAnimationType(), true);
}
