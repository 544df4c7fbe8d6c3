// TextBoxBase: the base of the markup text controls (the text box of the text library derives
// from it): their appearance properties, "IsReadOnly", the routed event "TextChanged" and the
// choice of their visual states.
#pragma once

#include "UI/Controls/Templates/Control.h"

class Style;

class TextBoxBase : public Control {
public:
    static const RoutedEvent TextChangedEvent; // "TextChanged", Bubble

    explicit TextBoxBase(const N::PropertyType* type);

    // "Disabled", "ReadOnly", "Focused" (keyboard focus), "PointerOver" or "Normal"; then
    // "ButtonVisible" or "ButtonCollapsed"; then the control's own states, whose choice stays
    // where a group holds both.
    bool ChangeVisualState(bool useTransitions) override;
};

N::PropertyType* GetTextBoxBaseType(); // "TextBoxBase", base "Control", no instance by name

// What the text library fills in for the controls here, which never link it: the shared style
// of the text box's delete button.
struct TextBoxHooks {
    Style* (*createDeleteButton)() = nullptr;
};
TextBoxHooks& GetTextBoxHooks();
