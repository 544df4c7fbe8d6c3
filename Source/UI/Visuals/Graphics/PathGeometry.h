// Path geometries: an outline given as path-data text or as figures of segments.
//
// PathGeometry made from text keeps the text (a leading "F0"/"F1" prefix sets the fill rule and
// is cut off) and parses it on its first build; one made by type name reads "Data" at its first
// build, and without path data adds its "Figures": each PathFigure moves to "StartPoint",
// appends its "Segments" (LineSegment, BezierSegment, QuadraticBezierSegment, ArcSegment) and
// closes when "IsClosed". Its text form is the figures' path data, or the stored text.
#pragma once

#include "ObjectModel/Values/Enum.h"
#include "UI/Visuals/Graphics/Geometry.h"

class wxGraphicsPath;

class PathGeometry : public Geometry {
public:
    // The markup form: "Data" is read at the first build.
    PathGeometry();
    // A geometry of path-data text; a text shorter than 4 bytes gives one without data.
    static PathGeometry* FromText(const UString& text);

    Size BuildPath(wxGraphicsContext* gc) override;
    // Builds the path when needed and draws it with the geometry's fill rule.
    void Draw(wxGraphicsContext* gc) override;

    // The wxPolygonFillMode code: 1 even-odd, 2 non-zero winding.
    int GetFillRule() const { return m_fillRule; }
    const UString& GetPathData() const { return m_data; }
    // The figures' path data when "Figures" holds any, else the stored text.
    UString GetText() const;

private:
    bool m_readData = false;
    int m_fillRule = 1;
    UString m_data;
};

class PathFigure : public Freezable {
public:
    PathFigure();
    // Moves to "StartPoint", appends the segments, closes when "IsClosed".
    void AddToPath(wxGraphicsPath& path) const;
    // "M", the start point, a blank, the segments' texts, and "Z" when closed.
    void AppendText(UString& text) const;
};

class PathSegment : public Freezable {
public:
    // Appends the segment from the path's current point.
    virtual void AddToPath(wxGraphicsPath& path) const = 0;
    virtual void AppendText(UString& text) const = 0;

protected:
    explicit PathSegment(const N::PropertyType* type);
    // A declared point value, (0, 0) when it is missing.
    Point GetPoint(const UString& name) const;
};

class LineSegment : public PathSegment {
public:
    LineSegment();
    void AddToPath(wxGraphicsPath& path) const override;
    void AppendText(UString& text) const override;
};

class BezierSegment : public PathSegment {
public:
    BezierSegment();
    void AddToPath(wxGraphicsPath& path) const override;
    void AppendText(UString& text) const override;
};

class QuadraticBezierSegment : public PathSegment {
public:
    QuadraticBezierSegment();
    void AddToPath(wxGraphicsPath& path) const override;
    void AppendText(UString& text) const override;
};

// An elliptical arc to "Point" with radii "Size", the x axis rotated by "RotationAngle" degrees,
// "IsLargeArc" and "SweepDirection" ("Clockwise" is the path data's sweep flag 1), appended as
// the path data parser's cubic curves.
class ArcSegment : public PathSegment {
public:
    ArcSegment();
    void AddToPath(wxGraphicsPath& path) const override;
    void AppendText(UString& text) const override;
};

// The text form of a point: "%g, %g".
UString PointText(const Point& point);

N::PropertyType* GetPathGeometryType(); // "PathGeometry"
N::PropertyType* GetPathFigureType(); // "PathFigure"
N::PropertyType* GetPathFigureCollectionType(); // "PathFigureCollection"
N::PropertyType* GetPathSegmentType(); // "PathSegment", no instance by name
N::PropertyType* GetPathSegmentCollectionType(); // "PathSegmentCollection"
N::PropertyType* GetLineSegmentType(); // "LineSegment"
N::PropertyType* GetBezierSegmentType(); // "BezierSegment"
N::PropertyType* GetQuadraticBezierSegmentType(); // "QuadraticBezierSegment"
N::PropertyType* GetArcSegmentType(); // "ArcSegment"
N::EnumTypeImpl* GetSweepDirectionType(); // "SweepDirection": Clockwise 0, Counterclockwise 1
