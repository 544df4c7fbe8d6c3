// Shapes: framework elements that fill and stroke a figure of their own after their background
// and border. The graphics brush of "Fill" (made for the drawing rectangle of its time) and the
// graphics pen of the stroke properties are cached on the shape until the property they came
// from changes. A shape whose own "Opacity" is exactly 0 draws nothing, background included.
// Shapes are centred in their slot by default. A shape measures to the size of its defining
// geometry (a Path's "Data"), or 0 x 0 without one.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class Geometry;
class wxGraphicsBrush;
class wxGraphicsPen;

class Shape : public FrameworkElement {
public:
    explicit Shape(const N::PropertyType* type = nullptr);
    ~Shape() override;

    // The size the defining geometry's build returns; rectangles and ellipses have none,
    // measure 0 x 0 and take their size from "Width" and "Height".
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // Keeps the rectangle as the drawing rectangle and uses all of it.
    Size ArrangeOverride(const HRect& rect) override;
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    const HRect& GetDrawingRect() const { return m_rect; }
    // The cached graphics brush of "Fill", made when missing; null when there is no fill.
    wxGraphicsBrush* GetFillBrush(wxGraphicsContext* gc);
    // The cached graphics pen of the stroke, made when missing; null when there is no stroke.
    wxGraphicsPen* GetStrokePen(wxGraphicsContext* gc);

    void OnFillChanged(const N::PropertyChangeRecord* change);
    void OnStrokeChanged(const N::PropertyChangeRecord* change);

    // The figure as a geometry, or null (a plain shape, a rectangle, an ellipse).
    virtual Geometry* GetDefiningGeometry();

protected:
    // Draws the figure with the brush and pen set on the context (a plain shape has none).
    virtual void DrawFigure(wxGraphicsContext* gc);
    // Deletes the cached stroke pen.
    void DropStrokePen();

    N::Ref<Geometry> m_geometry; // a Path's figure, cached until "Data" changes

private:
    wxGraphicsBrush* m_fill = nullptr;
    wxGraphicsPen* m_pen = nullptr;
    HRect m_rect;
};

// "Rectangle": a rounded rectangle of radius "RadiusX" ("RadiusY" is not used).
class UIRectangle : public Shape {
public:
    UIRectangle();

protected:
    void DrawFigure(wxGraphicsContext* gc) override;
};

// "Ellipse": the ellipse inside the drawing rectangle.
class UIEllipse : public Shape {
public:
    UIEllipse();

protected:
    void DrawFigure(wxGraphicsContext* gc) override;
};

// "Path": the geometry of "Data" (path-data text converts to a PathGeometry), built on the
// context; its stroke pen is made anew at every render.
class Path : public Shape {
public:
    Path();
    Geometry* GetDefiningGeometry() override;
    void OnDataChanged(const N::PropertyChangeRecord* change);

protected:
    void DrawFigure(wxGraphicsContext* gc) override;
};

N::PropertyType* GetShapeType(); // "Shape"
N::PropertyType* GetRectangleType(); // "Rectangle"
N::PropertyType* GetEllipseType(); // "Ellipse"
N::PropertyType* GetPathType(); // "Path"
