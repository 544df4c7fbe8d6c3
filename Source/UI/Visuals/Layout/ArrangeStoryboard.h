// The storyboard that animated panels move their children with: made by name from the
// controls library ("Storyboard") with a duration in milliseconds and a deceleration ratio,
// and begun through ControlHooks once every child was placed. Without the controls library
// none is made and panels place their children at once.
#pragma once

#include "ObjectModel/Elements/Element.h"

// A new storyboard (one reference for the caller), or null when no storyboard class exists.
N::Element* NewArrangeStoryboard(int duration, double decelerationRatio);
// Begins the storyboard on the panel and releases it; nothing for null.
void BeginArrangeStoryboard(N::Element* storyboard, N::Element* panel);
