// ToggleButton: the two-state button. A click flips "IsChecked" between True and False before
// "Click" is raised, so the click's handlers and command see the new value. Its visual state is
// "Checked" (then the first of "CheckedDisabled", "CheckedPressed", "CheckedPointerOver" that
// applies) or only "Unchecked"; the command decides "IsEnabled" only when the template is
// applied. Every toggle button shares one default style with "CommonStates" and "CheckStates".
// "IsThreeState" is stored only: the toggle never makes a third state.
#pragma once

#include "UI/Controls/Buttons/ButtonBase.h"

class ToggleButton : public ButtonBase {
public:
    explicit ToggleButton(const N::PropertyType* type = nullptr);

    bool ChangeVisualState(bool useTransitions) override;
    // Toggles, then the click of ButtonBase.
    void OnClick() override;
    // Empty hooks for derived classes, called when "IsChecked" becomes True or False.
    virtual void OnChecked(const N::PropertyChangeRecord* change);
    virtual void OnUnchecked(const N::PropertyChangeRecord* change);
    // Flips "IsChecked".
    virtual void OnToggle();

    // The change callback of "IsChecked".
    void OnIsCheckedChanged(const N::PropertyChangeRecord* change);

    // The one style of all toggle buttons, built on the first call and kept for the process.
    static Style* GetDefaultStyle();
};

N::PropertyType* GetToggleButtonType(); // "ToggleButton", base "ButtonBase"
