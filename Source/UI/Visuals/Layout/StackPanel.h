// StackPanel: lines its children up from top to bottom ("Orientation" "Vertical", the default)
// or from left to right. Single children can step out of a vertical stack: one with
// "Canvas.Top" is placed at that distance from the top without moving the others, and one with
// "Canvas.Left" is indented by it; with "Right" (and "Bottom") as well it is stretched between
// the edges. Only values set on the child itself count. A horizontal panel with "ClipToBounds"
// stops measuring at the first child that does not fit.
#pragma once

#include "UI/Visuals/Layout/Panel.h"

class StackPanel : public Panel {
public:
    explicit StackPanel(const N::PropertyType* type = nullptr);

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The final size, grown to cover children placed beyond it (vertical panels only).
    Size ArrangeOverride(const HRect& rect) override;

    bool IsVertical() const;
};

N::PropertyType* GetStackPanelType(); // "StackPanel"
