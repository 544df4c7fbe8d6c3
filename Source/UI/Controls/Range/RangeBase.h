// RangeBase: the base of the value-in-a-range controls (the scroll bar, the progress bar). It only
// declares "Value", "Minimum" and "Maximum", each affecting arrange; nothing clamps "Value" to the
// range, so derived controls clamp where they draw.
#pragma once

#include "UI/Controls/Templates/Control.h"

class RangeBase : public Control {
public:
    // The type is the requesting type object of a derived control; null means "RangeBase".
    explicit RangeBase(const N::PropertyType* type = nullptr);

    // "Value", "Minimum" and "Maximum" as numbers.
    double GetRangeValue() const;
    double GetMinimum() const;
    double GetMaximum() const;
};

N::PropertyType* GetRangeBaseType(); // "RangeBase", base "Control"
