// PathParser: reads path data (the text form of path geometries, the "d" of SVG paths) once,
// left to right, and reports every drawing command to the operations a subclass overrides.
// Relative coordinates, implicit repetition, horizontal and vertical lines, smooth curves and
// elliptical arcs are resolved here, so a subclass only ever sees absolute moves, lines, cubic
// and quadratic curves and closes (arcs arrive as at most four cubic curves).
//
// Parsers live on the stack of the code that runs them; the class has no virtual destructor.
#pragma once

#include "Foundation/Text/UString.h"

class PathParser {
public:
    // A non-empty text is parsed at once, which reaches only the empty operations of this
    // class: subclasses pass the empty text and call Parse once their own fields are set.
    explicit PathParser(const UString& text);

    virtual void MoveTo(double x, double y);
    virtual void LineTo(double x, double y);
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x, double y);
    virtual void QuadraticCurveTo(double x1, double y1, double x, double y);
    // Declared for subclasses; the parser itself never calls it.
    virtual void ArcTo(double x, double y, double radius, double startAngle, double endAngle, bool clockwise);
    virtual void ClosePath();

    // Runs the command loop over the whole text; it never fails. Bytes that are no command are
    // skipped, a missing number reads as 0, and a number where no command is in force (a
    // leading number, one after a close, a fill-rule prefix) is read and dropped, so every
    // text ends.
    bool Parse(const UString& text);

    // Reads one number at the cursor and moves the cursor past what it consumed. Bytes up to
    // 44 (",") and from 128 are separators, so "+" is never a sign; only a lower-case "e"
    // starts an exponent (whose "-" is the only sign it takes); a second "." ends the number.
    // Where no number stands the result is 0 and the cursor stays (past a consumed "-", ".").
    static double ReadNumber(const char*& cursor);

    // Reports an elliptical arc from (x0, y0) to (x, y) as at most four cubic curves and
    // returns where the last one ends ((x, y) when none is reported: a zero x radius, an arc
    // that ends where it starts). Radii too small for the end point grow until they reach it.
    void ArcToCurves(double x0, double y0, double rx, double ry, double angle, double largeArc, double sweep, double x,
        double y, double& endX, double& endY);
};
