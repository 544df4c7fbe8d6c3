// CheckBox: a toggle button with a square check mark to the left of its content. It clicks and
// toggles as every toggle button does, and brings its own registered defaults, its own default
// style and template (the square "NormalRectangle", the check glyph "CheckGlyph" of the icon
// font and the "ContentPresenter"), and a state choice in which the pointer-over look and the
// checked look move independently. Before its template is applied it draws its background and
// border and, when checked, a bold check mark.
#pragma once

#include "UI/Controls/Buttons/ToggleButton.h"

class CheckBox : public ToggleButton {
public:
    explicit CheckBox(const N::PropertyType* type = nullptr);

    // ButtonBase's states, then "Checked" or "Unchecked".
    bool ChangeVisualState(bool useTransitions) override;
    // The template root when there is one; else the background, the border and, when checked,
    // the check mark.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    // The one style of all check boxes, built on the first call and kept for the process.
    static Style* GetDefaultStyle();
};

N::PropertyType* GetCheckBoxType(); // "CheckBox", base "ToggleButton"
