// VisualStateManager: moves an element, normally a control's template root, to a named visual
// state in every group of its "VisualStateGroups" that has one: the old state's storyboard stops
// and its setters are taken back, then the new state's storyboard begins and its setters apply,
// each remembering the local value it overwrote ("BackupVal").
#pragma once

#include "ObjectModel/Elements/Element.h"

class VisualState;
class VisualStateGroup;

class VisualStateManager {
public:
    // A control applies its template first and uses its template root. True when a group holds
    // a state of that name, also when it is current already. useTransitions is ignored.
    static bool GoToState(N::Element* element, const UString& state, bool useTransitions);
    // Makes the state the group's current one; nothing when it is already.
    static void GoToStateInternal(N::Element* root, VisualStateGroup* group, VisualState* state);
    // Applies (true) or takes back (false) the state's setters.
    static void ApplyStateSetters(N::Element* root, VisualState* state, bool apply);
    // Attaches every group of the element's "VisualStateGroups" to it.
    static void AttachGroups(N::Element* element);
};

// The state names of the built-in controls, each one shared text made once.
namespace VisualStateNames {
enum Id {
    Checked, CheckedDisabled, CheckedPointerOver, CheckedPressed, Closed, Determinate, Disabled, Display,
    Editable, Focused, FocusedDropDown, FocusedPressed, Inactive, Indeterminate, InvalidFocused,
    InvalidUnfocused, PointerOver, Normal, Open, Opened, Pressed, ReadOnly, Regular, Selected,
    SelectedMouseOver, SelectedPressed, Uneditable, Unchecked, Unfocused, Unsorted, Valid, Expanded,
    Collapsed, Count
};
const UString& Get(Id id);
} // namespace VisualStateNames

N::PropertyType* GetVisualStateManagerType(); // "VisualStateManager"
