// ObjectAnimationUsingKeyFrames: sets a value of any type. It is discrete: it never takes
// "From", "To" or "By", it shows the "Value" of its first key frame for its whole duration (the
// largest "KeyTime" of its key frames), and at a zero duration it shows that value as soon as
// its clock begins. Without key frames its duration is 0 and it writes nothing.
//
// The key-frame types are elements: DiscreteObjectKeyFrame with "KeyTime" and "Value"; the
// double and colour key frames are names that markup may use, read by nothing.
#pragma once

#include "UI/Controls/Animation/Timeline.h"

class ObjectAnimationUsingKeyFrames : public Timeline {
public:
    ObjectAnimationUsingKeyFrames();
    // An animation (one reference) of the property at the path of the element named `target`,
    // with one key frame at 0 holding the value.
    static ObjectAnimationUsingKeyFrames* Create(const UString& target, const UString& path, const N::Property* value);

    int GetDuration() override;
    N::Property* GetCurrentValue(const N::Property* base, const N::Property* target, double progress) override;
};

N::PropertyType* GetObjectAnimationUsingKeyFramesType(); // "ObjectAnimationUsingKeyFrames"
N::PropertyType* GetDiscreteObjectKeyFrameType(); // "DiscreteObjectKeyFrame"
