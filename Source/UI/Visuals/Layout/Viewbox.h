// Viewbox: a decorator that scales its single child to its own size, following "Stretch" and
// "StretchDirection", by setting the child's layout scale ("LayoutTransform"). The child is
// measured at 1000 x 1000 and arranged at its unscaled content size, centred; the viewbox has
// no background or border of its own.
#pragma once

#include "ObjectModel/Values/Enum.h"
#include "UI/Visuals/Layout/Decorator.h"

class Viewbox : public Decorator {
public:
    explicit Viewbox(const N::PropertyType* type = nullptr);

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    // The scale factors (x, y) that fit the content into the available size. Content with a
    // zero width or height is not scaled.
    static Size ComputeScale(const Size& available, const Size& content, const N::Property* stretch,
        const N::Property* direction);
};

N::PropertyType* GetViewboxType(); // "Viewbox"
N::EnumTypeImpl* GetStretchType(); // "Fill" 0, "None" 1, "Uniform" 2, "UniformToFill" 3
N::EnumTypeImpl* GetStretchDirectionType(); // "Both" 0, "DownOnly" 1, "UpOnly" 2
