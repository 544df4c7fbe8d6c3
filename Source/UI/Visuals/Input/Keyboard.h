// Keyboard: the process-wide keyboard state of the markup UI (which element has keyboard focus,
// the modifier keys the host saw last) and the dispatch of key and text events through the
// three key hook lists. The host view sets the modifier word from wx before every key and mouse
// event, builds KeyEventArgs or TextCompositionEventArgs and hands them to ProcessKeyEvent.
//
// The modifier word: 1 Alt, 2 Command (Ctrl on this platform), 4 Shift. Meta is not part of it.
#pragma once

#include "ObjectModel/Elements/EventHandler.h"
#include "ObjectModel/Events/RoutedEventArgs.h"

#include <cstdint>

class UIElement;
class wxKeyEvent;

class Keyboard {
public:
    enum : uint32_t { kAlt = 1, kCommand = 2, kShift = 4 };

    static const RoutedEvent KeyDownEvent; // "KeyDown", Bubble
    static const RoutedEvent KeyUpEvent; // "KeyUp", Bubble
    static const RoutedEvent PreviewKeyDownEvent; // registered only
    static const RoutedEvent PreviewKeyUpEvent; // "PreviewKeyUpEvent", registered only
    static const RoutedEvent GotKeyboardFocusEvent; // not raised by focus changes
    static const RoutedEvent LostKeyboardFocusEvent;
    static const RoutedEvent PreviewGotKeyboardFocusEvent;
    static const RoutedEvent PreviewLostKeyboardFocusEvent;

    static uint32_t GetModifiers();
    static void SetModifiers(uint32_t word);
    static bool IsShiftDown() { return GetModifiers() & kShift; }
    static bool IsCommandDown() { return GetModifiers() & kCommand; }
    // The modifier word of wx's GetModifiers (wxMOD_ALT 1, wxMOD_CONTROL 2, wxMOD_SHIFT 4): other
    // bits (Meta) are masked off. AltGr arrives as Alt and Ctrl together.
    static uint32_t ModifiersFromWx(int wxModifiers);
    // Whether a wx character event types text: a printable character with neither Ctrl nor
    // Alt, or with both (AltGr). Control characters and Ctrl or Alt shortcuts type nothing.
    static bool TypesText(const wxKeyEvent& event);

    // The three key hook lists; the first call also makes the process-wide KeyboardNavigation,
    // which registers itself in them.
    struct InputHooks {
        N::EventHandler preNotify, preProcess, postProcess;
    };
    static InputHooks& GetInputHooks();

    // Runs a key or text event: the pre-notify hooks, then (unless handled) the pre-process
    // hooks and the raise at the focused element, then the post-process hooks whatever
    // happened. Takes over the caller's reference; true when the event was handled.
    static bool ProcessKeyEvent(RoutedEventArgs* args);

    // The element with keyboard focus (not counted for the caller), or null.
    static UIElement* GetFocusedElement();
    // Gives keyboard focus to the element, or clears it for null.
    static void Focus(UIElement* element);
    // Focuses the element when it can take focus (null clears focus); returns the focused
    // element afterwards.
    static UIElement* TryFocus(UIElement* element);
    // When the element's focus scope is active, focuses the element or its nearest ancestor
    // that can take focus.
    static void FocusNearestFocusable(UIElement* element);
    // A UI element with the Visible state flag whose "IsEnabled" and "Focusable" are both true.
    static bool CanTakeFocus(const N::Element* element);
};

N::PropertyType* GetKeyboardType(); // "Keyboard", no base type

// The arguments of "KeyDown" and "KeyUp": the wx key code (letters as upper-case codes).
class KeyEventArgs : public RoutedEventArgs {
public:
    KeyEventArgs(const RoutedEvent* event, uint32_t keyCode, bool isRepeat = false);
    uint32_t GetKeyCode() const { return m_keyCode; }
    // A key-down that the key's auto-repeat sent (the key is still held since its first down).
    bool IsRepeat() const { return m_isRepeat; }

private:
    uint32_t m_keyCode;
    bool m_isRepeat;
};

N::PropertyType* GetKeyEventArgsType(); // "KeyEventArgs", no base type
