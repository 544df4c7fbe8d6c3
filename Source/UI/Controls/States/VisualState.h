// VisualState: one of a group's mutually exclusive states, found by its "x:Name". While it is
// current its "Setters" hold their properties and its "Storyboard" has been begun; its
// "StateTriggers" enter it when one of them is active. VisualTransition is a name for markup
// only: state changes take effect at once.
#pragma once

#include "ObjectModel/Elements/Element.h"

class Storyboard;

class VisualState : public N::Element {
public:
    // A non-empty name becomes the state's "x:Name".
    explicit VisualState(const UString& name = UString());

    // The state's storyboard, else one shared empty storyboard: never null.
    Storyboard* GetStoryboard();
    // Appends a setter of the named template part's property (the root for an empty name).
    void AddSetter(const UString& targetName, const UString& property, const N::Property* value);
    // Appends an animation of the path to the value: a DoubleAnimation over the duration, or a
    // key-frame animation that sets the value at once for a duration of 0.
    void AddAnimation(const UString& targetName, const UString& path, const N::Property* value, int duration);
};

N::PropertyType* GetVisualStateType(); // "VisualState"
N::PropertyType* GetVisualTransitionType(); // "VisualTransition", no behaviour
