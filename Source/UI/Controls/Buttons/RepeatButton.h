// RepeatButton: the button of a track's line and page areas. It keeps a Boolean "IsChecked"
// that flips each time a press ends with the pointer over the button: the button listens to its
// own "IsPressed", after the change callback has clicked. There is no repeat timer: a press gives
// one "Click" as for any ButtonBase, and a click by the Space key flips nothing. It has no
// default style of its own; the controls that use it give it one.
#pragma once

#include "UI/Controls/Buttons/ButtonBase.h"

class RepeatButton : public ButtonBase, public N::PropertyListener {
public:
    explicit RepeatButton(const N::PropertyType* type = nullptr);
    ~RepeatButton() override;

    // For "IsPressed": a press ending over the button flips "IsChecked".
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;
};

N::PropertyType* GetRepeatButtonType(); // "RepeatButton", base "ButtonBase"
