// ColorAnimation and ColorAnimationUsingKeyFrames: names that markup may use. Both interpolate
// numbers between the base and end values, the first along the eased progress, the second
// linearly; neither has an unset value, so their "From", "To" and "By" are never taken up.
#pragma once

#include "UI/Controls/Animation/Timeline.h"

class ColorAnimation : public Timeline {
public:
    ColorAnimation();
    N::Property* GetCurrentValue(const N::Property* base, const N::Property* target, double progress) override;
};

class ColorAnimationUsingKeyFrames : public Timeline {
public:
    ColorAnimationUsingKeyFrames();
    N::Property* GetCurrentValue(const N::Property* base, const N::Property* target, double progress) override;
};

N::PropertyType* GetColorAnimationType(); // "ColorAnimation"
N::PropertyType* GetColorAnimationUsingKeyFramesType(); // "ColorAnimationUsingKeyFrames"
