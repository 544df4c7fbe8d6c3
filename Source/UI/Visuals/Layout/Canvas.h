// Canvas: a panel that places each child at "Canvas.Left", "Canvas.Top" (attached values any
// element can carry) with its desired size. It desires the bounding box of its children's far
// corners; children at negative positions do not enlarge it to the left or top.
#pragma once

#include "UI/Visuals/Layout/Panel.h"

class Canvas : public Panel {
public:
    explicit Canvas(const N::PropertyType* type = nullptr);

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
};

N::PropertyType* GetCanvasType(); // "Canvas"
