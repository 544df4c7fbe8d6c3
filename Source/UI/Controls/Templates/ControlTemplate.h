// ControlTemplate: the visual tree of a Control ("VisualTreeRootNode", the content of the
// template in markup), copied once per control with the control as templated parent of every
// copied framework element. Its "Triggers" become the triggers of the control's style.
#pragma once

#include "UI/Controls/Templates/FrameworkTemplate.h"

class Control;

class ControlTemplate : public FrameworkTemplate {
public:
    explicit ControlTemplate(const N::PropertyType* type = nullptr);

    // The copy of the root for the control, or null when the root is missing or not a
    // framework element. The copy's one reference goes to the control's SetTemplateRoot: with
    // "Triggers" the copy is already installed as the root here (before the style that takes the
    // triggers is applied), and the caller's install of the same root then does nothing.
    virtual N::Element* Instantiate(Control* control);
};

N::PropertyType* GetControlTemplateType(); // "ControlTemplate", base "FrameworkTemplate"
