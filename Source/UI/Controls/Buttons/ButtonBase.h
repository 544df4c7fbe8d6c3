// ButtonBase: the clickable content control. A left press and release (or, with "ClickMode"
// Press, the press alone) or the Space key becomes the routed event "Click" followed by the
// execution of the button's routed "Command"; "IsPressed" holds from an unhandled mouse-down to
// the mouse-up, a move while the button does not hold the capture, or code clearing it. A
// routed command decides "IsEnabled": the first one found is hooked, and its CanExecuteChanged
// re-evaluates the visual state. Button, ToggleButton and RepeatButton derive from it.
#pragma once

#include "UI/Controls/Content/ContentControl.h"

class RoutedCommand;

// The values of "ClickMode", shared objects compared by identity.
namespace ClickMode {
N::EnumTypeImpl* GetType(); // "ClickMode": "Release" 0, "Press" 1, "Hover" 2
const N::Property* Release();
const N::Property* Press();
const N::Property* Hover(); // stored only: no pointer handling clicks with it
} // namespace ClickMode

class ButtonBase : public ContentControl {
public:
    static const RoutedEvent ClickEvent; // "Click", Bubble

    // The type is the requesting type object of a derived class; null means "ButtonBase". A
    // plain ButtonBase has no default style.
    explicit ButtonBase(const N::PropertyType* type = nullptr);
    ~ButtonBase() override;

    // The command state, then "Disabled", "Pressed", "PointerOver" or "Normal".
    bool ChangeVisualState(bool useTransitions) override;
    // The first state, then the command state.
    void OnApplyTemplate() override;
    // The change callback of "IsPressed": the visual state, then a click when the change ends a
    // press (Release) or begins one (Press).
    virtual void OnIsPressedChanged(const N::PropertyChangeRecord* change);
    // Raises "Click", then executes the command whether or not a handler took the click.
    virtual void OnClick();

    // Hooks the first routed "Command" found (once per button) and sets "IsEnabled" from whether
    // the command can execute here: the Null value when it can, else False. Nothing while no
    // command was ever set.
    void UpdateCommandState();
    RoutedCommand* GetHookedCommand() const { return m_command.get(); }

    // The class handlers of the input events.
    void OnClassKeyDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseUp(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseMove(N::Element* sender, RoutedEventArgs* args);

private:
    void OnCommandCanExecuteChanged(N::Element* sender, N::Property* argument);

    // Counted, so that a "Command" replaced or released after hooking cannot leave the
    // destructor unhooking from a freed command.
    N::Ref<RoutedCommand> m_command;
};

N::PropertyType* GetButtonBaseType(); // "ButtonBase", base "ContentControl"
