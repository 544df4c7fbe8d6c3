// Geometry value types of markup and layout: Point, Size, HRect ("Rect") and MutableRect,
// Thickness, CornerRadius and BorderStyle, each with its text form.
#pragma once

#include "ObjectModel/Values/QualifiedDouble.h"

// Stands for "Auto" in the fields of a rectangle or thickness read from text.
constexpr double kAutoLength = -65432.1;

class Point : public N::Property {
public:
    Point();
    Point(double x, double y);
    Point(const Point& other);
    double x = 0, y = 0;
};

class Size : public N::Property {
public:
    Size();
    Size(double width, double height);
    Size(const Size& other);
    // The sizes differ when the widths or the heights differ (a NaN differs from everything).
    bool operator!=(const Size& other) const { return !(width == other.width) || !(height == other.height); }
    bool operator==(const Size& other) const { return !(*this != other); }
    double width = 0, height = 0;
};

class Thickness;

class HRect : public N::Property {
public:
    HRect();
    HRect(double width, double height);
    HRect(double x, double y, double width, double height);
    HRect(const HRect& other);

    Point GetTopLeft() const { return Point(x, y); }
    Point GetTopRight() const { return Point(x + width, y); }
    Point GetBottomLeft() const { return Point(x, y + height); }
    // Edges included.
    bool Contains(const Point& point) const { return Contains(point.x, point.y); }
    bool Contains(double px, double py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
    // True when the rectangles overlap or touch.
    bool IntersectsWith(double ox, double oy, double owidth, double oheight) const
    {
        return ox <= x + width && ox + owidth >= x && oy <= y + height && oy + oheight >= y;
    }
    // The process-wide empty rectangle.
    static const HRect* GetEmpty();

    double x = 0, y = 0, width = 0, height = 0;
};

class MutableRect : public HRect {
public:
    MutableRect();
    MutableRect(double x, double y, double width, double height);
    explicit MutableRect(const Size& size);
    explicit MutableRect(const HRect& rect);

    void Deflate(const Thickness& thickness);
    // The smallest rectangle holding both; an empty side (width and height 0) takes the other.
    void Union(const HRect& other);
};

class Thickness : public N::Property {
public:
    Thickness();
    explicit Thickness(double all);
    Thickness(double horizontal, double vertical);
    Thickness(double left, double top, double right, double bottom);
    Thickness(const Thickness& other);

    double GetLeft() const { return left.GetConverted(); }
    double GetTop() const { return top.GetConverted(); }
    double GetRight() const { return right.GetConverted(); }
    double GetBottom() const { return bottom.GetConverted(); }
    bool IsUniform() const;
    static const Thickness* GetZero();

    QualifiedDouble left, top, right, bottom;
};

class CornerRadius : public N::Property {
public:
    explicit CornerRadius(double all = 0);
    CornerRadius(double topLeft, double topRight, double bottomRight, double bottomLeft);
    CornerRadius(const CornerRadius& other);
    static const CornerRadius* GetZero();

    double radii[4] = { 0, 0, 0, 0 };
};

class BorderStyle : public N::Property {
public:
    BorderStyle(int left = 3, int top = 3, int right = 3, int bottom = 3);
    BorderStyle(const BorderStyle& other);

    int sides[4]; // left, top, right, bottom
};

N::PropertyType* GetPointType(); // "Point"
N::PropertyType* GetSizeType(); // "Size"
N::PropertyType* GetRectType(); // "Rect"
N::PropertyType* GetThicknessType(); // "Thickness"
N::PropertyType* GetCornerRadiusType(); // "CornerRadius"
N::PropertyType* GetBorderStyleType(); // "BorderStyle"
