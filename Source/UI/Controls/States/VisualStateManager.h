// VisualStateManager: moves a control's template to a named visual state. So far it records the
// state asked for on the control (read by the markup probe and the state tests) and finds no
// state groups yet; the groups, their setters and storyboards come with the state classes.
#pragma once

#include "ObjectModel/Elements/Element.h"

class VisualStateManager {
public:
    // Asks the element for the state: a control applies its template first and records the
    // request. True when a state group of the element holds a state of that name.
    static bool GoToState(N::Element* element, const UString& state, bool useTransitions);
};
