// Framework elements for layout tests: a leaf that records what measure and arrange hand to
// its overrides and answers a chosen content size.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

#include "ObjectModel/Values/Geometry.h"

#include <vector>

class TestLeaf : public FrameworkElement {
public:
    explicit TestLeaf(double width = 0, double height = 0) : FrameworkElement(nullptr), contentWidth(width), contentHeight(height) { }

    Size MeasureOverride(wxGraphicsContext*, const Size& available, bool) override
    {
        ++measures;
        measuredWidth = available.width;
        measuredHeight = available.height;
        return Size(contentWidth, contentHeight);
    }
    Size ArrangeOverride(const HRect& rect) override
    {
        ++arranges;
        arranged = { rect.x, rect.y, rect.width, rect.height };
        return Size(rect.width, rect.height);
    }

    double contentWidth, contentHeight;
    int measures = 0, arranges = 0;
    double measuredWidth = -1, measuredHeight = -1;
    std::vector<double> arranged;
};

// Sets a property from a number or a text, through the property's declared type.
inline void Set(N::Element* element, const char* name, double number)
{
    N::Ref<N::Property> value(new N::Property(number));
    element->SetValue(UString(name), value.get());
}

inline void Set(N::Element* element, const char* name, const char* text)
{
    N::Ref<N::Property> value(new N::Property(text));
    element->SetValue(UString(name), value.get());
}
