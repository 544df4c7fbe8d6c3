// A number with a unit as markup writes it (12px, 50%, 1.5em, 2*), keeping the number and unit
// as written and the value converted to the unit's base (pixels, degrees, milliseconds, hertz,
// a fraction for percentages).
#pragma once

#include "ObjectModel/Values/PropertyType.h"

class QualifiedDouble : public N::Property {
public:
    // Unit indices of the table; -1 stands for an unknown unit name.
    enum Unit {
        kNone = 0, kPercent, kEm, kEx, kPx, kGd, kRem, kVw, kVh, kVm, kCh, kMm, kCm, kIn, kPt, kPc,
        kDeg, kGrad, kRad, kTurn, kMs, kS, kHz, kKHz, kStar, kUnitCount, kUnknown = -1
    };

    QualifiedDouble();
    QualifiedDouble(int unit, double number);
    QualifiedDouble(const QualifiedDouble& other);

    double GetNumber() const { return m_number; }
    int GetUnit() const { return m_unit; }
    // The converted value.
    double GetConverted() const { return GetDouble(); }
    // The converted value of a quantity, 0.01 for a null pointer.
    static double GetValue(const QualifiedDouble* quantity);
    // The process-wide zero quantity, the declared default of length properties.
    static const QualifiedDouble* GetZero();

private:
    double m_number = 0;
    int m_unit = 0;
};

// The font size that "em" multiplies by.
constexpr double kEmFontSize = 16.0;

// The table row's name, or "" outside 0 to 24.
UString GetUnitName(int unit);
// The first unit whose name equals the text ignoring case (0 for ""), -1 when none does.
int FindUnit(const UString& name);
double ConvertToBaseUnit(int unit, double number, double fontSize);

N::PropertyType* GetQualifiedDoubleType(); // "QualifiedDouble", base Double
