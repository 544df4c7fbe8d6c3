// DockPanel: docks its children, in order, to the left, top, right or bottom edge of the space
// still free ("DockPanel.Dock"); the last child fills what remains. With "Animate" set the
// children move to their places through a storyboard.
#pragma once

#include "ObjectModel/Values/Enum.h"
#include "UI/Visuals/Layout/Panel.h"

class DockPanel : public Panel {
public:
    explicit DockPanel(const N::PropertyType* type = nullptr);

    // The space the docked children need: each sees the whole available size.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
};

// "Dock": Left 0, Top 1, Right 2, Bottom 3, Fill 4; sides are compared with its shared values,
// so any other value docks as Fill.
N::EnumTypeImpl* GetDockType();
N::PropertyType* GetDockPanelType(); // "DockPanel"
