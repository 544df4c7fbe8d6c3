// Easing functions reshape an animation's progress p (0 to 1): each class gives a curve f(t),
// which the base applies in one of three modes ("EaseIn" f(t), "EaseOut" 1 - f(1 - t),
// "EaseInOut" both halves). A mode of -1 is read from "EasingMode" on first use and kept, so a
// later change of the property is not seen. The curves read their own properties at every call
// and clamp neither their input nor their properties.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Enum.h"

class EasingFunctionBase : public N::Element {
public:
    double Ease(double t);
    virtual double Curve(double t) const = 0;

protected:
    EasingFunctionBase(int mode, const N::PropertyType* type);

private:
    int m_mode;
};

// f(t) = t³ - A·t·sin(π·t), A = "Amplitude" (1.0).
class BackEase : public EasingFunctionBase {
public:
    explicit BackEase(int mode = -1);
    double Curve(double t) const override;
};

// n + 1 parabolic arcs of shrinking height; n = "Bounces" (3), ratio 1 / "Bounciness" (2.0).
class BounceEase : public EasingFunctionBase {
public:
    explicit BounceEase(int mode = -1);
    double Curve(double t) const override;
};

// f(t) = 1 - √(1 - t²).
class CircleEase : public EasingFunctionBase {
public:
    explicit CircleEase(int mode = -1);
    double Curve(double t) const override;
};

// A spring: "Oscillations" (3) swings growing by "Springiness" (3.0).
class ElasticEase : public EasingFunctionBase {
public:
    explicit ElasticEase(int mode = -1);
    double Curve(double t) const override;
};

// f(t) = t raised to "Power" (2.0).
class PowerEase : public EasingFunctionBase {
public:
    explicit PowerEase(int mode = -1);
    double Curve(double t) const override;
};

// f(t) = t².
class QuadraticEase : public EasingFunctionBase {
public:
    explicit QuadraticEase(int mode = -1);
    double Curve(double t) const override { return t * t; }

    // The shared instances, with a fixed mode.
    static QuadraticEase* GetEaseIn();
    static QuadraticEase* GetEaseOut();
};

// f(t) = t³.
class CubicEase : public EasingFunctionBase {
public:
    explicit CubicEase(int mode = -1);
    double Curve(double t) const override { return t * t * t; }

    // The shared instances, with a fixed mode.
    static CubicEase* GetEaseIn();
    static CubicEase* GetEaseOut();
    static CubicEase* GetEaseInOut();
};

// f(t) = 1 - sin(π/2 · (1 - t)).
class SineEase : public EasingFunctionBase {
public:
    explicit SineEase(int mode = -1);
    double Curve(double t) const override;
};

N::EnumTypeImpl* GetEasingModeType(); // "EaseIn" 0, "EaseOut" 1, "EaseInOut" 2
N::PropertyType* GetEasingFunctionBaseType(); // "EasingFunctionBase", creates nothing
N::PropertyType* GetBackEaseType(); // "BackEase"
N::PropertyType* GetBounceEaseType(); // "BounceEase"
N::PropertyType* GetCircleEaseType(); // "CircleEase"
N::PropertyType* GetElasticEaseType(); // "ElasticEase"
N::PropertyType* GetPowerEaseType(); // "PowerEase"
N::PropertyType* GetQuadraticEaseType(); // "QuadraticEase"
N::PropertyType* GetCubicEaseType(); // "CubicEase"
N::PropertyType* GetSineEaseType(); // "SineEase"
