// Geometry: the outlines of the markup UI. So far the base type and RectangleGeometry, whose
// "Rect" (and optional "Transform") an element's "Clip" reads.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Values/Geometry.h"

class Geometry : public Freezable {
protected:
    explicit Geometry(const N::PropertyType* type);
};

class RectangleGeometry : public Geometry {
public:
    RectangleGeometry();
    // The "Rect" value, or null.
    const HRect* GetRect() const;
};

N::PropertyType* GetGeometryType(); // "Geometry", base "Freezable", no instance by name
N::PropertyType* GetRectangleGeometryType(); // "RectangleGeometry"
