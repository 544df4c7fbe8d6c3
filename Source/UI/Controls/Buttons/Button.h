// Button: the plain push button, a ButtonBase that opens its "Flyout" after the click when that
// holds a flyout. Every button shares one default style, built in code on first use: theme
// brushes, padding 8,4, a border of 1, and a template of a "RootGrid" with one
// "ContentPresenter" whose "CommonStates" recolour them. "IsCancel" and
// "KeyboardAccelerators" are stored only.
#pragma once

#include "UI/Controls/Buttons/ButtonBase.h"

class Button : public ButtonBase {
public:
    explicit Button(const N::PropertyType* type = nullptr);

    // The click of ButtonBase, then the flyout shown at the button.
    void OnClick() override;

    // The one style of all buttons, built on the first call and kept for the process.
    static Style* GetDefaultStyle();
};

N::PropertyType* GetButtonType(); // "Button", base "ButtonBase"
