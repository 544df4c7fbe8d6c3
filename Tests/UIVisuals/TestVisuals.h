// Concrete visuals for tests: Visual and UIElement leave their drawing to derived classes.
#pragma once

#include "UI/Visuals/Tree/UIElement.h"

#include <wx/graphics.h>

#include <vector>

// Records every OnRender call: its clip and the context's translation at that moment.
class TestVisual : public Visual {
public:
    explicit TestVisual(const N::PropertyType* type = nullptr) : Visual(type) { }
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override
    {
        double dx = 0, dy = 0;
        if (gc)
            gc->GetTransform().TransformPoint(&dx, &dy);
        calls.push_back({ clip.x, clip.y, clip.width, clip.height, dx, dy });
    }

    struct Call {
        double x, y, width, height; // the clip
        double dx, dy; // the context's translation (0 without a context)
    };
    std::vector<Call> calls;
};

class TestElement : public UIElement {
public:
    explicit TestElement(const N::PropertyType* type = nullptr) : UIElement(type) { }
    void OnRender(wxGraphicsContext*, const HRect&) override { }
};
