/*
 * Turns path-data text into calls on overridable drawing operations. Parse takes one command
 * letter at a time, pulls its arguments through ReadNumber with a shared cursor, and tracks the
 * current point, the subpath start and the last control points, so that relative and smooth
 * commands can be resolved. Arcs go through ArcToCurves, which reports them through CurveTo and
 * can also be called without Parse. The last command carried out is remembered, because bare
 * numbers after it repeat it.
 */
#include "UI/Visuals/Graphics/PathParser.h"

#include <cmath>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exponent's digits are counted up to a bound past which every double is 0 or infinite.
constexpr int kExponentBound = 1000;

} // namespace

PathParser::PathParser(const UString& text)
{
    if (!text.IsEmpty())
        Parse(text);
}

// The operations do nothing by default, so a subclass overrides only what it needs, as ArcToPath
// does with CurveTo alone.
void PathParser::MoveTo(double, double) { }
void PathParser::LineTo(double, double) { }
void PathParser::CurveTo(double, double, double, double, double, double) { }
void PathParser::QuadraticCurveTo(double, double, double, double) { }
void PathParser::ArcTo(double, double, double, double, double, bool) { }
void PathParser::ClosePath() { }

double PathParser::ReadNumber(const char*& cursor)
{
    const char* p = cursor;
    // The terminating zero is tested first because it would also count as a separator, and the
    // loop would run past the end of the text.
    while (*p && static_cast<signed char>(*p) <= ',')
        ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    double value = 0;
    while (IsDigit(*p))
        value = value * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        // Each further digit weighs a tenth of the one before: "2.75" is 2 + 7 * 0.1 + 5 * 0.01.
        double factor = 0.1;
        while (IsDigit(*p)) {
            value += (*p++ - '0') * factor;
            factor /= 10;
        }
    }
    if (*p == 'e') {
        ++p;
        bool negativeExponent = false;
        if (*p == '-') {
            negativeExponent = true;
            ++p;
        }
        int exponent = 0;
        while (IsDigit(*p)) {
            // Digits past the bound are consumed but not counted. The last step allowed starts
            // from at most 999, so the exponent ends at 9999 or less and the int cannot overflow.
            if (exponent < kExponentBound)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (exponent)
            value *= std::pow(10.0, negativeExponent ? -exponent : exponent);
    }
    cursor = p;
    return negative ? -value : value;
}

void PathParser::ArcToCurves(double x0, double y0, double rx, double ry, double angle, double largeArc, double sweep,
    double x, double y, double& endX, double& endY)
{
    // Set up front, so that the early return below still leaves the caller at the requested end
    // point.
    endX = x;
    endY = y;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (ry == 0)
        ry = 1;
    const double phi = angle / 180 * M_PI;
    const double s = std::sin(phi), c = std::cos(phi);
    const double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
    // Half the chord, turned by -phi into the ellipse's own axes, where the centre can be solved
    // without the rotation.
    const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double q = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    double f = 0;
    // A negative q means the radii cannot span the chord. Radii of 1 for a chord of 10 along x
    // give x1 = -5 or 5, q = 1 - 25 = -24 and grow = sqrt(25) = 5, so both become 5, half the
    // chord. f stays 0, which puts the centre at the chord's midpoint.
    if (q < 0) {
        const double grow = std::sqrt(1 - q / (rx2 * ry2));
        rx *= grow;
        ry *= grow;
    } else {
        f = std::sqrt(q / (rx2 * y1 * y1 + ry2 * x1 * x1));
        // Two ellipses pass through both points, with centres on opposite sides of the chord; the
        // sign of f picks the one that fits the flags.
        if (largeArc == sweep)
            f = -f;
    }
    const double cx1 = f * rx * y1 / ry, cy1 = -f * ry * x1 / rx;
    // Turns the centre back by phi and moves it from the chord's midpoint to path coordinates.
    const double cx = c * cx1 - s * cy1 + (x0 + x) / 2, cy = s * cx1 + c * cy1 + (y0 + y) / 2;
    const double t1 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    const double t2 = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
    // The sweep is first made non-negative, then given the sign of the direction. From t1 = pi to
    // t2 = 0 it becomes pi, and -pi when sweep is 0.
    double d = t2 - t1;
    if (t1 > t2)
        d += 2 * M_PI;
    if (sweep == 0 && d > 0)
        d -= 2 * M_PI;
    else if (sweep != 0 && d < 0)
        d += 2 * M_PI;
    // One curve covers at most a quarter turn: a sweep of 3 * pi / 2 takes three.
    const double segments = std::ceil(std::fabs(d) / (M_PI / 2));
    // NaN from radii of 0, an arc that ends where it starts, infinite input: no curve.
    if (!(segments >= 1 && segments <= 4) || !std::isfinite(cx) || !std::isfinite(cy))
        return;
    const int n = int(segments);
    const double e = d / n;
    // Handle length relative to the slope at the curve's ends. For a quarter turn k is about
    // 0.5523. For a negative sweep k is negative too, which points the handles along the direction
    // of travel.
    const double k = 8.0 / 3.0 * std::pow(std::sin(e / 4), 2) / std::sin(e / 2);
    double t = t1 < 0 ? t1 + 2 * M_PI : t1;
    auto pointAt = [&](double u, double& px, double& py) {
        px = cx + rx * c * std::cos(u) - ry * s * std::sin(u);
        py = cy + rx * s * std::cos(u) + ry * c * std::sin(u);
    };
    // The derivative of pointAt with respect to the angle, giving the tangent at u.
    auto slopeAt = [&](double u, double& sx, double& sy) {
        sx = -rx * c * std::sin(u) - ry * s * std::cos(u);
        sy = -rx * s * std::sin(u) + ry * c * std::cos(u);
    };
    double startX = x0, startY = y0;
    for (int i = 0; i < n; ++i) {
        double ex, ey, sx0, sy0, sx1, sy1;
        pointAt(t + e, ex, ey);
        slopeAt(t, sx0, sy0);
        slopeAt(t + e, sx1, sy1);
        // The handles lie on the tangents at both ends, so neighbouring curves join without a
        // kink.
        CurveTo(startX + k * sx0, startY + k * sy0, ex - k * sx1, ey - k * sy1, ex, ey);
        startX = ex;
        startY = ey;
        t += e;
    }
    endX = startX;
    endY = startY;
}

bool PathParser::Parse(const UString& text)
{
    const char* cursor = text.c_str();
    char previous = 0;
    double currentX = 0, currentY = 0, startX = 0, startY = 0;
    double cubicX = 0, cubicY = 0, quadX = 0, quadY = 0;
    auto read = [&cursor]() { return ReadNumber(cursor); };

    while (*cursor) {
        const char c = *cursor++;
        if (c == ' ' || c == '\n')
            continue;
        char command = c;
        bool repeated = false;
        if (c == ',') {
            command = previous;
            repeated = true;
        } else if (c == '-' || c == '.' || IsDigit(c)) {
            // Steps back so that the read sees the digit, sign or point just taken. A comma needs
            // no such step, since ReadNumber skips it anyway.
            --cursor;
            command = previous;
            repeated = true;
        }
        if (repeated) {
            // Further pairs after a move are lines: "M0 0 10 10" moves to (0, 0) and draws to (10,
            // 10). Since the command becomes "L", later pairs repeat that.
            if (previous == 'M')
                command = 'L';
            else if (previous == 'm')
                command = 'l';
            else if (previous == 0 || previous == 'Z' || previous == 'z') {
                // No command in force that reads numbers: the number is dropped.
                read();
                continue;
            }
        }
        const bool relative = command >= 'a' && command <= 'z';
        // Taken once per command, so all the points of a relative curve are offsets from where the
        // curve starts, not from each other.
        const double baseX = relative ? currentX : 0, baseY = relative ? currentY : 0;
        switch (command) {
        case 'M':
        case 'm': {
            // Separate declarators are evaluated left to right, which keeps x before y. Reads
            // placed directly in one call's arguments would have no guaranteed order.
            const double x = read() + baseX, y = read() + baseY;
            MoveTo(x, y);
            currentX = startX = x;
            currentY = startY = y;
            break;
        }
        case 'L':
        case 'l': {
            const double x = read() + baseX, y = read() + baseY;
            LineTo(x, y);
            currentX = x;
            currentY = y;
            break;
        }
        case 'H':
        case 'h':
            currentX = read() + baseX;
            LineTo(currentX, currentY);
            break;
        case 'V':
        case 'v':
            currentY = read() + baseY;
            LineTo(currentX, currentY);
            break;
        case 'C':
        case 'c': {
            const double x1 = read() + baseX, y1 = read() + baseY;
            const double x2 = read() + baseX, y2 = read() + baseY;
            const double x = read() + baseX, y = read() + baseY;
            CurveTo(x1, y1, x2, y2, x, y);
            cubicX = x2, cubicY = y2, currentX = x, currentY = y;
            break;
        }
        case 'S':
        case 's': {
            const bool smooth = previous == 'C' || previous == 'c' || previous == 'S' || previous == 's';
            // The first control point mirrors the previous one through the current point: at (10,
            // 0) after a control point of (8, 4) it is (12, -4). After anything but a cubic
            // command it is the current point itself.
            const double rx = smooth ? 2 * currentX - cubicX : currentX;
            const double ry = smooth ? 2 * currentY - cubicY : currentY;
            const double x2 = read() + baseX, y2 = read() + baseY;
            const double x = read() + baseX, y = read() + baseY;
            CurveTo(rx, ry, x2, y2, x, y);
            cubicX = x2, cubicY = y2, currentX = x, currentY = y;
            break;
        }
        case 'Q':
        case 'q': {
            const double x1 = read() + baseX, y1 = read() + baseY;
            const double x = read() + baseX, y = read() + baseY;
            QuadraticCurveTo(x1, y1, x, y);
            quadX = x1, quadY = y1, currentX = x, currentY = y;
            break;
        }
        case 'T':
        case 't': {
            const bool smooth = previous == 'Q' || previous == 'q' || previous == 'T' || previous == 't';
            const double rx = smooth ? 2 * currentX - quadX : currentX;
            const double ry = smooth ? 2 * currentY - quadY : currentY;
            const double x = read() + baseX, y = read() + baseY;
            QuadraticCurveTo(rx, ry, x, y);
            // The mirrored control point is stored, so a run of "T" commands keeps reflecting from
            // it.
            quadX = rx, quadY = ry, currentX = x, currentY = y;
            break;
        }
        case 'A':
        case 'a': {
            // Radii, angle and flags are never offset; only the end point of a relative arc is.
            const double rx = read(), ry = read(), angle = read(), largeArc = read(), sweep = read();
            const double x = read() + baseX, y = read() + baseY;
            // The current point serves as both start and result. That works because the start is
            // passed by value, so writing the end does not change it.
            ArcToCurves(currentX, currentY, rx, ry, angle, largeArc, sweep, x, y, currentX, currentY);
            break;
        }
        case 'Z':
        case 'z':
            ClosePath();
            // Drawing resumes at the subpath's start, so a relative command after a close is
            // measured from there.
            currentX = startX;
            currentY = startY;
            break;
        default:
            continue; // not a command: the previous one stays in force
        }
        previous = command;
    }
    return true;
}
