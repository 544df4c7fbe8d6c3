// Border: a decorator that draws its background and border around its child. The child is
// measured in the border's content size (padding and border thickness are added around it by
// the framework measure) and arranged in the content rectangle inside the padding. At Opacity
// 0 the border draws nothing, child included; any other opacity draws at full strength.
#pragma once

#include "UI/Visuals/Layout/Decorator.h"

class Border : public Decorator {
public:
    explicit Border(const N::PropertyType* type = nullptr);

    // The child's desired size, or 10 x 10 without a child.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

private:
    // The child the last measure found, while it is still the "Child" value; not counted. A
    // child replaced since is never arranged or drawn through this pointer.
    FrameworkElement* GetMeasuredChild() const;

    FrameworkElement* m_child = nullptr;
};

N::PropertyType* GetBorderType(); // "Border"
