// DoubleAnimation: moves a number from its base value ("From", else the value the property
// shows or an earlier animation last wrote) to its end value ("To", else the base plus "By")
// along the eased progress. -65432.1 marks "From", "To" and "By" as not set.
// DoubleAnimationUsingKeyFrames is a name that markup may use; it writes nothing.
#pragma once

#include "UI/Controls/Animation/Timeline.h"

class DoubleAnimation : public Timeline {
public:
    DoubleAnimation();
    // An animation (one reference) of the property at the path of the element named `target`
    // under the root it is begun on, to the value over the milliseconds.
    static DoubleAnimation* Create(const UString& target, const UString& path, double to, int duration);

    N::Property* GetCurrentValue(const N::Property* base, const N::Property* target, double progress) override;
    const N::Property* GetUnsetValue() const override;
};

class DoubleAnimationUsingKeyFrames : public Timeline {
public:
    DoubleAnimationUsingKeyFrames();
};

N::PropertyType* GetDoubleAnimationType(); // "DoubleAnimation"
N::PropertyType* GetDoubleAnimationUsingKeyFramesType(); // "DoubleAnimationUsingKeyFrames"
