// RectangleGeometry: the rectangle "Rect" with rounded corners of radius "RadiusX" ("RadiusY"
// has no effect); an element's "Clip" reads its "Rect" (and "Transform").
#pragma once

#include "UI/Visuals/Graphics/Geometry.h"

class RectangleGeometry : public Geometry {
public:
    RectangleGeometry();
    // The "Rect" value, or null.
    const HRect* GetRect() const;
    Size BuildPath(wxGraphicsContext* gc) override;
};

N::PropertyType* GetRectangleGeometryType(); // "RectangleGeometry"
