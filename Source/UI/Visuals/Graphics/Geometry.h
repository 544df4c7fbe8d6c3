// Geometry: the outlines of the markup UI. A geometry builds one wxGraphicsPath on first use,
// through the context it is given, and keeps it for its whole life: later changes of its
// properties do not rebuild it. Measuring (BuildPath) reports the size the outline needs;
// drawing hands the path to the context, which fills it with its current brush and strokes it
// with its current pen. "Transform" is stored, not applied (an element's clip maps its
// rectangle through it).
//
// GeometryGroup (child geometries), EllipseGeometry ("Center", "RadiusX", "RadiusY") and the
// shared empty group Geometry::Empty live here; RectangleGeometry and the path geometries have
// headers of their own. Any value converted to the "Geometry" type that is no geometry is taken
// as path-data text and becomes a PathGeometry.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Values/Geometry.h"

#include <memory>

class wxGraphicsContext;
class wxGraphicsPath;

class Geometry : public Freezable {
public:
    ~Geometry() override;

    // Builds the path if it is not built yet and returns the size the outline needs.
    virtual Size BuildPath(wxGraphicsContext* gc) = 0;
    // Draws the built path (filled even-odd and stroked); nothing before the first build.
    virtual void Draw(wxGraphicsContext* gc);

    // The path, an empty one made through the context's renderer on the first call.
    wxGraphicsPath* GetPath(wxGraphicsContext* gc);
    bool IsBuilt() const { return m_path != nullptr; }
    // The right and bottom edges of the path's box when a path exists, else 4 x 4.
    Size GetSize() const;

    // The shared empty GeometryGroup: a geometry drawing's "no geometry".
    static Geometry* GetEmpty();

protected:
    explicit Geometry(const N::PropertyType* type);
    std::unique_ptr<wxGraphicsPath> m_path;
};

// Child geometries (its child elements), built and drawn in order; it measures the maximum of
// their sizes and 2 x 2.
class GeometryGroup : public Geometry {
public:
    GeometryGroup();
    Size BuildPath(wxGraphicsContext* gc) override;
    void Draw(wxGraphicsContext* gc) override;
};

class EllipseGeometry : public Geometry {
public:
    EllipseGeometry();
    Size BuildPath(wxGraphicsContext* gc) override;
};

// Whether a circle, ellipse or corner of this radius is drawn. The toolkit turns a round outline
// into more segments the larger its radius, without end (a crafted 1e40 took gigabytes), and
// keeps path coordinates in 24.8 fixed point, so nothing beyond about 8.4 million units would
// draw as written anyway. Such outlines, and those whose radius is no number, are left out.
inline bool IsDrawableRadius(double radius) { return radius >= -1e9 && radius <= 1e9; }

N::PropertyType* GetGeometryType(); // "Geometry", base "Freezable", no instance by name
N::PropertyType* GetGeometryGroupType(); // "GeometryGroup"
N::PropertyType* GetEllipseGeometryType(); // "EllipseGeometry"
