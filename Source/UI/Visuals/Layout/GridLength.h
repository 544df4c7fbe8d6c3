// GridLength: the size of a grid column or row: automatic, a fixed number of points, a share
// of the space the other definitions leave ("star"), or a percentage (carried and written, but
// laid out like Auto and never read from text). Markup gives it as "Auto", a number, a number
// followed by "*", or "*".
#pragma once

#include "ObjectModel/Values/PropertyType.h"

#include <cstdint>

class GridLength : public N::Property {
public:
    enum Unit : uint32_t { kAuto = 0, kPixel = 1, kStar = 2, kPercent = 3 };

    GridLength(double value, uint32_t unit);
    GridLength(const GridLength& other);

    double GetValue() const { return m_value; }
    uint32_t GetUnit() const { return m_unit; }
    bool IsAuto() const { return m_unit == kAuto; }
    bool IsPixel() const { return m_unit == kPixel; }
    bool IsStar() const { return m_unit == kStar; }

    // The shared lengths of the process (not counted): Auto (value 1) and 1*.
    static const GridLength* GetAuto();
    static const GridLength* GetStar();

private:
    double m_value;
    uint32_t m_unit;
};

// "GridLength", no base; text: "Auto", "%g", "*", "%g*", "%g%%". Converting text: "Auto" or
// "auto" give the shared Auto, "*" the shared 1*; otherwise the leading number (a decimal
// comma accepted, 0 taken as 1) as a star length when the text ends in "*", else as pixels.
N::PropertyType* GetGridLengthType();
