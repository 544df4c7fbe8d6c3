// What an element binds: a command binding says what a command does at the element (a
// can-execute handler and an executed handler); an input binding says which gesture triggers
// a command there. An element keeps its command bindings as its "CommandBindings" value and
// its input bindings in a collection of its own (UIElement).
#pragma once

#include "ObjectModel/Elements/Collection.h"

#include <cstdint>

class CanExecuteRoutedEventArgs;
class Command;
class ExecutedRoutedEventArgs;
class RoutedEventArgs;

using CanExecuteHandler = void (*)(N::Element* element, CanExecuteRoutedEventArgs* args);
using ExecutedHandler = void (*)(N::Element* element, ExecutedRoutedEventArgs* args);

class CommandBinding : public N::Element {
public:
    CommandBinding(Command* command = nullptr, ExecutedHandler executed = nullptr, CanExecuteHandler canExecute = nullptr);

    Command* GetCommand() const { return m_command; }
    ExecutedHandler GetExecuted() const { return m_executed; }
    CanExecuteHandler GetCanExecute() const { return m_canExecute; }

private:
    Command* m_command; // commands live to the end of the process
    ExecutedHandler m_executed;
    CanExecuteHandler m_canExecute;
};

class CommandBindingCollection : public N::TCollection<CommandBinding> {
public:
    CommandBindingCollection();
};

// The trigger of an input binding.
class InputGesture : public N::Property {
public:
    explicit InputGesture(const N::PropertyType* type);
    virtual bool Matches(N::Element* target, RoutedEventArgs* args) const = 0;
};

// A key with a modifier word; it matches a key event of that key while the keyboard's modifier
// word is exactly the gesture's (so a gesture without Shift does not match with Shift held).
class KeyGesture : public InputGesture {
public:
    KeyGesture(uint32_t key = 0, uint32_t modifiers = 0);
    bool Matches(N::Element* target, RoutedEventArgs* args) const override;
    uint32_t GetKey() const { return m_key; }
    uint32_t GetModifiers() const { return m_modifiers; }

private:
    uint32_t m_key;
    uint32_t m_modifiers;
};

class InputBinding : public N::Element {
public:
    // Takes over the caller's reference to the gesture.
    InputBinding(Command* command = nullptr, InputGesture* gesture = nullptr, const N::PropertyType* type = nullptr);
    ~InputBinding() override;

    Command* GetCommand() const { return m_command; }
    InputGesture* GetGesture() const { return m_gesture; }

private:
    Command* m_command; // not counted: the command list keeps commands alive
    InputGesture* m_gesture;
};

// The markup form of an input binding, made empty.
class KeyBinding : public InputBinding {
public:
    KeyBinding();
};

class InputBindingCollection : public N::TCollection<InputBinding> {
public:
    InputBindingCollection();
};

// A markup element that may carry "IsEnabled", "Key" and "Modifiers"; nothing reads them.
class KeyboardAccelerator : public N::Element {
public:
    KeyboardAccelerator();
};

N::PropertyType* GetCommandBindingType(); // "CommandBinding"
N::PropertyType* GetInputGestureType(); // "InputGesture"
N::PropertyType* GetKeyGestureType(); // "KeyGesture"
N::PropertyType* GetInputBindingType(); // "InputBinding"
N::PropertyType* GetKeyBindingType(); // "KeyBinding"
N::PropertyType* GetKeyboardAcceleratorType(); // "KeyboardAccelerator"
