// Drawings: vector pictures outside the visual tree, which images and drawing brushes size,
// prepare against a graphics context (GetBounds) and then draw at the context's transform.
// Here the abstract Drawing, DrawingGroup (child drawings under one "Transform") and
// NativeDrawing (one graphics path with its own fill and stroke, filled even-odd before it is
// stroked, the leaf of SVG documents); GeometryDrawing, ImageDrawing and BitmapDrawing have
// headers of their own. "Effect" and "ClipGeometry" are recorded on drawings but not rendered.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Values/Geometry.h"

#include <cstdint>
#include <memory>

#include <wx/colour.h>

class Color;
class wxGraphicsBrush;
class wxGraphicsContext;
class wxGraphicsPath;
class wxGraphicsPen;

class Drawing : public Freezable {
public:
    // The size the drawing has by itself, without a graphics context.
    virtual Size GetNaturalSize() = 0;
    // Builds what drawing in this context needs and returns the drawing's size.
    virtual Size GetBounds(wxGraphicsContext* gc) = 0;
    virtual void Draw(wxGraphicsContext* gc) = 0;

    // Maps one colour to another while a view paints (alpha in bits 24-31, blue 16-23, green
    // 8-15, red 0-7, both ways); none by default. UI thread only.
    using ColorFilterFunction = uint32_t (*)(uint32_t);
    static ColorFilterFunction ColorFilter;
    // The colour through the filter (whose alpha is then kept), else with its alpha times the
    // factor, cut to an integer.
    static wxColour ToWxColour(const Color& color, double alphaFactor);

protected:
    explicit Drawing(const N::PropertyType* type);
    // Adds (apply) or removes the drawing's "Transform", when it has one.
    void ApplyTransform(wxGraphicsContext* gc, bool apply) const;
};

// Child drawings (its child elements) drawn in order under its "Transform"; its sizes are the
// component-wise maxima of the children's.
class DrawingGroup : public Drawing {
public:
    DrawingGroup();
    Size GetNaturalSize() override;
    Size GetBounds(wxGraphicsContext* gc) override;
    void Draw(wxGraphicsContext* gc) override;
};

class NativeDrawing : public Drawing {
public:
    // The path of path data; none for an empty text.
    static NativeDrawing* FromPathData(wxGraphicsContext* gc, const UString& data);
    // A polyline through the coordinate pairs of a points list (blanks and "," separate them),
    // closed when asked, read with the path data parser's number syntax. A byte that neither
    // starts a number nor separates (a letter) is stepped over, so the walk always ends.
    static NativeDrawing* FromPoints(wxGraphicsContext* gc, const UString& points, bool closed);
    static NativeDrawing* FromLine(wxGraphicsContext* gc, double x1, double y1, double x2, double y2);
    static NativeDrawing* FromRoundedRectangle(
        wxGraphicsContext* gc, double x, double y, double width, double height, double radius);
    static NativeDrawing* FromEllipse(wxGraphicsContext* gc, double cx, double cy, double rx, double ry);
    ~NativeDrawing() override;

    // The right and bottom edges of the path's box; 0 x 0 without a path.
    Size GetNaturalSize() override;
    Size GetBounds(wxGraphicsContext* gc) override;
    void Draw(wxGraphicsContext* gc) override;

    // The fill: a gradient brush's graphics brush for the path's box, else a solid brush of
    // the paint as a colour (colour objects and colour texts); no fill when neither reads.
    void SetFill(double opacity, wxGraphicsContext* gc, N::Property* paint);
    // The stroke: a solid pen of the paint as a colour, width the given number rounded (1
    // without one); a brush as paint gives no stroke.
    void SetStroke(double opacity, wxGraphicsContext* gc, N::Property* paint, const N::Property* width);

    // Appends the commands of path data to the path (which is not cleared first).
    static void ParsePath(const UString& data, wxGraphicsPath* path);

    bool HasPath() const { return m_path != nullptr; }
    bool HasFill() const { return m_fill != nullptr; }
    bool HasStroke() const { return m_stroke != nullptr; }

private:
    NativeDrawing();

    std::unique_ptr<wxGraphicsPath> m_path;
    std::unique_ptr<wxGraphicsBrush> m_fill;
    std::unique_ptr<wxGraphicsPen> m_stroke;
};

N::PropertyType* GetDrawingType(); // "Drawing", base "Freezable", no instance by name
N::PropertyType* GetDrawingGroupType(); // "DrawingGroup"
N::PropertyType* GetNativeDrawingType(); // "NativeDrawing", made only in code
