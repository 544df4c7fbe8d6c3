// DoubleAnimation: moves a number from its base value ("From", else the property's present
// value) to "To" along the eased progress. -65432.1 marks "From" and "To" as not set.
#pragma once

#include "UI/Controls/Animation/Timeline.h"

class DoubleAnimation : public Timeline {
public:
    DoubleAnimation();
    // An animation of the target's property to the value over the milliseconds.
    static DoubleAnimation* Create(N::Element* target, const UString& path, double to, int duration);

protected:
    N::Property* GetCurrentValue(const N::Property* base, const N::Property* target, double progress) override;
    const N::Property* GetUnsetValue() const override;
};

N::PropertyType* GetDoubleAnimationType(); // "DoubleAnimation"
