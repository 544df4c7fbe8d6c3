// Easing functions reshape an animation's progress p (0 to 1): each class gives a curve f(t),
// which the base applies in one of three modes ("EaseIn" f(t), "EaseOut" 1 - f(1 - t),
// "EaseInOut" both halves). A mode of -1 is read from "EasingMode" on first use and kept.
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

// f(t) = t².
class QuadraticEase : public EasingFunctionBase {
public:
    explicit QuadraticEase(int mode = -1);
    double Curve(double t) const override { return t * t; }

    // The shared instances, with a fixed mode.
    static QuadraticEase* GetEaseIn();
    static QuadraticEase* GetEaseOut();
};

N::EnumTypeImpl* GetEasingModeType(); // "EaseIn" 0, "EaseOut" 1, "EaseInOut" 2
N::PropertyType* GetEasingFunctionBaseType(); // "EasingFunctionBase", creates nothing
N::PropertyType* GetQuadraticEaseType(); // "QuadraticEase"
