#include "UI/Controls/Animation/EasingFunction.h"

#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

class EasingFunctionBaseTypeImpl : public N::ElementTypeImpl {
public:
    EasingFunctionBaseTypeImpl() : ElementTypeImpl(UString("EasingFunctionBase"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class QuadraticEaseTypeImpl : public N::ElementTypeImpl {
public:
    QuadraticEaseTypeImpl() : ElementTypeImpl(UString("QuadraticEase"), GetEasingFunctionBaseType()) { }
    N::Property* CreateInstance() const override { return new QuadraticEase; }
};

} // namespace

EasingFunctionBase::EasingFunctionBase(int mode, const N::PropertyType* type) : Element(type), m_mode(mode)
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetEasingFunctionBaseType(), "EasingMode", GetEasingModeType()->Find("EaseOut"));
        return true;
    }();
    (void)declared;
}

double EasingFunctionBase::Ease(double t)
{
    if (m_mode == -1)
        m_mode = N::Property::ToInt(GetValue(UString("EasingMode")));
    if (m_mode == 0)
        return Curve(t);
    if (m_mode == 1)
        return 1 - Curve(1 - t);
    return t < 0.5 ? Curve(2 * t) * 0.5 : (1 - Curve(2 * (1 - t))) * 0.5 + 0.5;
}

QuadraticEase::QuadraticEase(int mode) : EasingFunctionBase(mode, GetQuadraticEaseType()) { }

QuadraticEase* QuadraticEase::GetEaseIn()
{
    static QuadraticEase* ease = new QuadraticEase(0);
    return ease;
}

QuadraticEase* QuadraticEase::GetEaseOut()
{
    static QuadraticEase* ease = new QuadraticEase(1);
    return ease;
}

N::EnumTypeImpl* GetEasingModeType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("EasingMode", { { "EaseIn", 0 }, { "EaseOut", 1 }, { "EaseInOut", 2 } });
    return type;
}

N::PropertyType* GetEasingFunctionBaseType()
{
    static N::PropertyType* type = new EasingFunctionBaseTypeImpl;
    return type;
}

N::PropertyType* GetQuadraticEaseType()
{
    static N::PropertyType* type = new QuadraticEaseTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetEasingModeType(), GetEasingFunctionBaseType(), GetQuadraticEaseType(),
    QuadraticEase::GetEaseIn(), QuadraticEase::GetEaseOut(), true);
}
