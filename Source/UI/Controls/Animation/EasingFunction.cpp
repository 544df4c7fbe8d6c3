#include "UI/Controls/Animation/EasingFunction.h"

#include "ObjectModel/Values/PropertyDescriptor.h"

#include <cmath>
#include <numbers>

namespace {

class EasingFunctionBaseTypeImpl : public N::ElementTypeImpl {
public:
    EasingFunctionBaseTypeImpl() : ElementTypeImpl(UString("EasingFunctionBase"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

// The type of an easing class: created by name with the mode -1.
template <class Ease>
class EaseTypeImpl : public N::ElementTypeImpl {
public:
    explicit EaseTypeImpl(const char* name) : ElementTypeImpl(UString(name), GetEasingFunctionBaseType()) { }
    N::Property* CreateInstance() const override { return new Ease; }
};

QS_NAME(EasingModeName, "EasingMode")
QS_NAME(AmplitudeName, "Amplitude")
QS_NAME(BouncesName, "Bounces")
QS_NAME(BouncinessName, "Bounciness")
QS_NAME(OscillationsName, "Oscillations")
QS_NAME(SpringinessName, "Springiness")
QS_NAME(PowerName, "Power")

constexpr double kPi = std::numbers::pi;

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
        m_mode = N::Property::ToInt(GetValue(EasingModeName()));
    if (m_mode == 0)
        return Curve(t);
    if (m_mode == 1)
        return 1 - Curve(1 - t);
    return t < 0.5 ? Curve(2 * t) * 0.5 : (1 - Curve(2 * (1 - t))) * 0.5 + 0.5;
}

BackEase::BackEase(int mode) : EasingFunctionBase(mode, GetBackEaseType())
{
    static const bool declared = [] {
        N::Property one(1.0);
        new N::PropertyDescriptor(GetBackEaseType(), "Amplitude", &one);
        return true;
    }();
    (void)declared;
}

double BackEase::Curve(double t) const
{
    const double a = N::Property::ToDouble(GetValue(AmplitudeName()));
    return t * t * t - a * t * std::sin(kPi * t);
}

BounceEase::BounceEase(int mode) : EasingFunctionBase(mode, GetBounceEaseType())
{
    static const bool declared = [] {
        N::Property three(3), two(2.0);
        new N::PropertyDescriptor(GetBounceEaseType(), "Bounces", &three);
        new N::PropertyDescriptor(GetBounceEaseType(), "Bounciness", &two);
        return true;
    }();
    (void)declared;
}

double BounceEase::Curve(double t) const
{
    const double n = N::Property::ToDouble(GetValue(BouncesName()));
    double b = N::Property::ToDouble(GetValue(BouncinessName()));
    if (!(b > 1.0))
        b = 1.01;
    const double q = std::pow(b, n);
    const double sum = (1 - q) / (1 - b) + q * 0.5;
    const double k = std::floor(std::log(1 - t * sum * (1 - b)) / std::log(b));
    const double start = (1 - std::pow(b, k)) / ((1 - b) * sum);
    const double end = (1 - std::pow(b, k + 1)) / ((1 - b) * sum);
    const double mid = (start + end) * 0.5, r = mid - start, u = t - mid;
    const double amplitude = std::pow(1 / b, n - k);
    return (-amplitude / (r * r)) * (u - r) * (u + r);
}

CircleEase::CircleEase(int mode) : EasingFunctionBase(mode, GetCircleEaseType()) { }

double CircleEase::Curve(double t) const { return 1 - std::sqrt(1 - t * t); }

ElasticEase::ElasticEase(int mode) : EasingFunctionBase(mode, GetElasticEaseType())
{
    static const bool declared = [] {
        N::Property three(3), springiness(3.0);
        new N::PropertyDescriptor(GetElasticEaseType(), "Oscillations", &three);
        new N::PropertyDescriptor(GetElasticEaseType(), "Springiness", &springiness);
        return true;
    }();
    (void)declared;
}

double ElasticEase::Curve(double t) const
{
    const double s = N::Property::ToDouble(GetValue(SpringinessName()));
    const double m = N::Property::ToDouble(GetValue(OscillationsName()));
    // A springiness that is not a number gives the plain swing, not a curve of NaN.
    const double e = !(s > 0) ? t : (std::exp(s * t) - 1) / (std::exp(s) - 1);
    return e * std::sin((2 * kPi * m + kPi / 2) * t);
}

PowerEase::PowerEase(int mode) : EasingFunctionBase(mode, GetPowerEaseType())
{
    static const bool declared = [] {
        N::Property two(2.0);
        new N::PropertyDescriptor(GetPowerEaseType(), "Power", &two);
        return true;
    }();
    (void)declared;
}

double PowerEase::Curve(double t) const { return std::pow(t, N::Property::ToDouble(GetValue(PowerName()))); }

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

CubicEase::CubicEase(int mode) : EasingFunctionBase(mode, GetCubicEaseType()) { }

CubicEase* CubicEase::GetEaseIn()
{
    static CubicEase* ease = new CubicEase(0);
    return ease;
}

CubicEase* CubicEase::GetEaseOut()
{
    static CubicEase* ease = new CubicEase(1);
    return ease;
}

CubicEase* CubicEase::GetEaseInOut()
{
    static CubicEase* ease = new CubicEase(2);
    return ease;
}

SineEase::SineEase(int mode) : EasingFunctionBase(mode, GetSineEaseType()) { }

double SineEase::Curve(double t) const { return 1 - std::sin(kPi / 2 * (1 - t)); }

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

#define QS_EASE_TYPE(Class)                                                                                 \
    N::PropertyType* Get##Class##Type()                                                                     \
    {                                                                                                       \
        static N::PropertyType* type = new EaseTypeImpl<Class>(#Class);                                     \
        return type;                                                                                        \
    }
QS_EASE_TYPE(BackEase)
QS_EASE_TYPE(BounceEase)
QS_EASE_TYPE(CircleEase)
QS_EASE_TYPE(ElasticEase)
QS_EASE_TYPE(PowerEase)
QS_EASE_TYPE(QuadraticEase)
QS_EASE_TYPE(CubicEase)
QS_EASE_TYPE(SineEase)
#undef QS_EASE_TYPE

namespace {
const bool s_registered = (GetEasingModeType(), GetEasingFunctionBaseType(), GetBackEaseType(), GetBounceEaseType(),
    GetCircleEaseType(), GetElasticEaseType(), GetPowerEaseType(), GetQuadraticEaseType(), GetCubicEaseType(),
    GetSineEaseType(), QuadraticEase::GetEaseIn(), QuadraticEase::GetEaseOut(), CubicEase::GetEaseIn(),
    CubicEase::GetEaseOut(), CubicEase::GetEaseInOut(), true);
}
