// Decorator: the base of elements with a single "Child" (markup content goes there). A plain
// decorator neither measures, arranges nor draws its child; Border and Viewbox do.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class Decorator : public FrameworkElement {
public:
    explicit Decorator(const N::PropertyType* type = nullptr);

    // The "Child" value when it is a UI element, else null.
    UIElement* GetChild() const;
    void SetChild(N::Property* child);
};

N::PropertyType* GetDecoratorType(); // "Decorator"
