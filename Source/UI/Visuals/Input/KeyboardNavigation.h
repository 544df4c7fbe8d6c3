// KeyboardNavigation: moving keyboard focus with Tab, Shift+Tab and the arrow keys. Tab order
// follows "TabIndex" inside navigation groups (containers whose mode for the kind of move is
// not "Continue"); arrows pick the nearest tab stop lying wholly in the arrow's direction. The
// process-wide object listens to unhandled key-downs as the last key hook and shows the focus
// visual on the element that keyboard use focused.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Enum.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <cstdint>

class FocusVisualAdorner;

namespace KeyboardNavigationMode {
// "KeyboardNavigationMode": "Continue" 0, "Once" 1, "Cycle" 2, "None" 3, "Contained" 4, "Local" 5
N::EnumTypeImpl* GetType();
enum { kContinue, kOnce, kCycle, kNone, kContained, kLocal };
const N::Property* Get(int mode);
} // namespace KeyboardNavigationMode

namespace FocusNavigationDirection {
// "FocusNavigationDirection": "Next" 0, "Previous" 1, "First" 2, "Last" 3, "Left" 4, "Right" 5,
// "Up" 6, "Down" 7
N::EnumTypeImpl* GetType();
enum Direction { kNext, kPrevious, kFirst, kLast, kLeft, kRight, kUp, kDown };
} // namespace FocusNavigationDirection

class KeyboardNavigation : public N::Element {
public:
    // The process-wide object (made with the key hook lists).
    static KeyboardNavigation* Current();
    // Makes the object and registers its hooks; Keyboard::GetInputHooks calls it once.
    static void Attach(Keyboard::InputHooks& hooks);

    // Moves keyboard focus from the element in the direction; the Command bit of the modifiers
    // makes Tab moves follow "KeyboardNavigation.ControlTabNavigation". True when a target was
    // found.
    static bool MoveFocus(N::Element* element, int direction, uint32_t modifiers);
    // The arrow search alone: the target, or null.
    static N::Element* MoveFocusDirectional(N::Element* element, int direction);
    // 314 Left, 315 Up, 316 Right, 317 Down, any other key First.
    static int DirectionForKey(uint32_t key);

    // The tab-order searches, exposed for the focus code and tests: the next (previous) tab
    // stop after (before) the element inside the container, or entering the container from
    // its start (end) for a null element.
    static N::Element* GetNextTabStop(N::Element* element, N::Element* container, bool downOnly);
    static N::Element* GetPreviousTabStop(N::Element* element, N::Element* container, bool downOnly);
    // The navigation group of the element for the current kind of move.
    static N::Element* GetGroup(N::Element* element, bool excludeSelf);

    static void ShowFocusVisual(N::Element* element);
    static void ShowFocusVisualForFocused();
    static void HideFocusVisual();
    static FocusVisualAdorner* GetFocusVisual();
    // Drops the focus visual of an element that is being destroyed.
    static void Forget(const N::Element* element);

    // The key hooks.
    void OnPreProcess(N::Element* sender, N::Property* argument);
    void OnPostProcess(N::Element* sender, N::Property* argument);

private:
    KeyboardNavigation();
};
