// FocusVisualAdorner: the thin rectangle that marks the focused element after keyboard use. It
// is the "Deco" adorner of the element it marks (its visual parent) and strokes that element's
// layout size, or a control's focus-target part, deflated by "FocusVisualMargin".
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class wxGraphicsPen;

class FocusVisualAdorner : public FrameworkElement {
public:
    FocusVisualAdorner();
    ~FocusVisualAdorner() override;

    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // At (0, 0) with the whole arranged size.
    void ArrangeCore(const HRect& rect) override;

    UIElement* GetAdornedElement() const;
    // The rectangle the stroke follows, in the adorned element's coordinates.
    HRect GetFocusRect() const;

private:
    wxGraphicsPen* m_pen = nullptr;
};

N::PropertyType* GetFocusVisualAdornerType(); // "FocusVisualAdorner", base "FrameworkElement"
