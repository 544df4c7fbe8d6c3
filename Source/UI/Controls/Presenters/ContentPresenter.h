// ContentPresenter: presents one element made from its "Content". So far the content itself is
// presented when it is a UI element; building elements for other content (text, data through
// templates) arrives with the content controls. The presented element is kept as "Child", the
// single visual child that rendering and hit testing descend into.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class ContentPresenter : public FrameworkElement {
public:
    explicit ContentPresenter(const N::PropertyType* type = nullptr);
    ~ContentPresenter() override;

    // Brings the presented element up to date with the content, makes the presenter its visual
    // parent and measures it with the same available size; 4 x 4 without content.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // Arranges the presented element in the rectangle.
    Size ArrangeOverride(const HRect& rect) override;
    // The background and border, then the presented element.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    // The presented element ("Child") when the presenter parents it, else null.
    UIElement* GetPresentedElement() const;
};

N::PropertyType* GetContentPresenterType(); // "ContentPresenter"
