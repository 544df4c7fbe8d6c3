/*
 * Turns markup quantities such as 12pt into objects and back into text, with one static table
 * supplying the unit names and factors. Convert splits a text into number and unit, and the
 * constructor then stores the converted value in the Property base, so code that reads a plain
 * double gets base units. Units travel as table indices. The type object and the zero quantity are
 * built once, on first use or at static initialization.
 */
#include "ObjectModel/Values/QualifiedDouble.h"

#include "Foundation/Text/TimeText.h"

#include <strings.h>

using N::Property;
using N::PropertyType;

namespace {

// A negative factor stands for multiplying by the font size.
struct UnitRow {
    const char* name;
    double factor; // 0: the number is used unchanged
};

// Rows must stay in the order of the Unit enum, because its values index this table.
const UnitRow kUnits[QualifiedDouble::kUnitCount] = {
    { "", 0 }, { "%", 0.01 }, { "em", -1 /* font size */ }, { "ex", 7.0 }, { "px", 0 }, { "gd", 0 },
    { "rem", 0 }, { "vw", 0 }, { "vh", 0 }, { "vm", 0 }, { "ch", 0 }, { "mm", 3.7795275590551185 },
    { "cm", 37.79527559055118 }, { "in", 96.0 }, { "pt", 1.3333333333333333 }, { "pc", 16.0 }, { "deg", 0 },
    { "grad", 0.9 }, { "rad", 57.2957823142244 }, { "turn", 360.0 }, { "ms", 0 }, { "s", 1000.0 }, { "Hz", 0 },
    { "kHz", 1000.0 }, { "*", 0 },
};

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class QualifiedDoubleTypeImpl : public PropertyType {
public:
    QualifiedDoubleTypeImpl() : PropertyType(UString("QualifiedDouble"), N::GetDoubleType()) { }

    UString ToString(const Property* value) const override
    {
        const auto* q = static_cast<const QualifiedDouble*>(value);
        CLocaleScope scope;
        return UString::Format("%g%s", q->GetNumber(), GetUnitName(q->GetUnit()).c_str());
    }
    Property* CreateInstance() const override { return new QualifiedDouble; }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new QualifiedDouble(*static_cast<const QualifiedDouble*>(value));
    }
    // Takes over the caller's reference once a new object can be built. A value already of this
    // type comes back itself; one with empty text gives null and is not released.
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        const PropertyType* type = value->GetType();
        if (PropertyType::IsKindOf(type, this))
            return value;
        if (type == N::GetDoubleType() || type == N::GetInt32Type()) {
            double number = Property::ToDouble(value);
            value->Release();
            return new QualifiedDouble(0, number);
        }
        UString text = Property::ToString(value);
        if (text.IsEmpty())
            return nullptr;
        value->Release();
        size_t length = text.Length();
        char last = text.GetChar(length - 1);
        // These two signs are not letters, so the scan below would miss them. Alone they count as
        // 1: "*" is 1 star, "%" converts to 0.01.
        if (last == '%' || last == '*') {
            int unit = last == '%' ? QualifiedDouble::kPercent : QualifiedDouble::kStar;
            double number = length == 1 ? 1.0 : ParseDouble(text.Left(length - 1).ToWxString());
            return new QualifiedDouble(unit, number);
        }
        // For "12px" the scan stops at 2, leaving "12" as the number and "px" as the unit.
        size_t letters = length;
        while (letters > 0 && IsAsciiLetter(text.GetChar(letters - 1)))
            --letters;
        // A text made only of letters reads its first character as the number.
        if (letters == 0 && length > 0)
            letters = 1;
        double number = ParseDouble(text.Left(letters).ToWxString());
        int unit = letters == length ? 0 : FindUnit(text.Mid(letters));
        return new QualifiedDouble(unit, number);
    }
};

} // namespace

QualifiedDouble::QualifiedDouble() : Property(GetQualifiedDoubleType(), 0) { }

QualifiedDouble::QualifiedDouble(int unit, double number)
    : Property(GetQualifiedDoubleType(), 0), m_number(number), m_unit(unit)
{
    // 1.5em keeps 1.5 as its number but stores 24 here.
    SetDouble(ConvertToBaseUnit(unit, number, kEmFontSize));
}

QualifiedDouble::QualifiedDouble(const QualifiedDouble& other)
    : Property(other), m_number(other.m_number), m_unit(other.m_unit)
{
}

double QualifiedDouble::GetValue(const QualifiedDouble* quantity)
{
    return quantity ? quantity->GetConverted() : 0.01;
}

const QualifiedDouble* QualifiedDouble::GetZero()
{
    static const QualifiedDouble* zero = new QualifiedDouble;
    return zero;
}

UString GetUnitName(int unit)
{
    return unit >= 0 && unit < QualifiedDouble::kUnitCount ? UString(kUnits[unit].name) : UString();
}

int FindUnit(const UString& name)
{
    for (int i = 0; i < QualifiedDouble::kUnitCount; ++i)
        if (strcasecmp(kUnits[i].name, name.c_str()) == 0)
            return i;
    return -1;
}

double ConvertToBaseUnit(int unit, double number, double fontSize)
{
    // An unknown unit, -1, leaves the number as it is.
    if (unit < 0 || unit >= QualifiedDouble::kUnitCount)
        return number;
    double factor = kUnits[unit].factor;
    // Must come before the multiplication, or 2em would give -2 instead of 32.
    if (factor < 0)
        return number * fontSize;
    return factor == 0 ? number : number * factor;
}

N::PropertyType* GetQualifiedDoubleType()
{
    static N::PropertyType* type = new QualifiedDoubleTypeImpl;
    return type;
}

namespace {
// The comma expression is evaluated for its side effects; GetZero needs the type, which it also
// fetches itself.
const bool s_registered = (GetQualifiedDoubleType(), QualifiedDouble::GetZero(), true);
}
