#include "UI/Visuals/Layout/GridLength.h"

#include "Foundation/Text/TimeText.h"
#include "Foundation/Text/UString.h"

using N::Property;
using N::PropertyType;

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

UString TrimBlanks(const UString& text)
{
    size_t begin = 0, end = text.Length();
    while (begin < end && IsBlank(text.GetChar(begin)))
        ++begin;
    while (end > begin && IsBlank(text.GetChar(end - 1)))
        --end;
    return text.Mid(begin, end - begin);
}

class GridLengthTypeImpl : public PropertyType {
public:
    GridLengthTypeImpl()
        : PropertyType(UString("GridLength"), nullptr)
    {
        SetFlags(kCloneThroughType);
    }

    UString ToString(const Property* value) const override
    {
        const auto* length = static_cast<const GridLength*>(value);
        CLocaleScope scope;
        switch (length->GetUnit()) {
        case GridLength::kAuto:
            return UString("Auto");
        case GridLength::kPixel:
            return UString::Format("%g", length->GetValue());
        case GridLength::kStar:
            return length->GetValue() == 1 ? UString("*") : UString::Format("%g*", length->GetValue());
        default:
            return UString::Format("%g%%", length->GetValue());
        }
    }
    Property* CreateInstance() const override { return Property::Acquire(GridLength::GetStar()); }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new GridLength(*static_cast<const GridLength*>(value));
    }
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        if (dynamic_cast<GridLength*>(value))
            return value;
        const UString text = TrimBlanks(Property::ToString(value));
        if (text.IsEmpty())
            return nullptr;
        value->Release();
        if (text == "Auto" || text == "auto")
            return Property::Acquire(GridLength::GetAuto());
        if (text == "*")
            return Property::Acquire(GridLength::GetStar());
        double number = ParseDouble(text.ToWxString());
        if (number == 0)
            number = 1;
        const bool star = text.GetChar(text.Length() - 1) == '*';
        return new GridLength(number, star ? GridLength::kStar : GridLength::kPixel);
    }
};

} // namespace

GridLength::GridLength(double value, uint32_t unit)
    : Property(GetGridLengthType(), 0)
    , m_value(value)
    , m_unit(unit)
{
}

GridLength::GridLength(const GridLength& other)
    : Property(other)
    , m_value(other.m_value)
    , m_unit(other.m_unit)
{
}

const GridLength* GridLength::GetAuto()
{
    static const GridLength* length = new GridLength(1, kAuto);
    return length;
}

const GridLength* GridLength::GetStar()
{
    static const GridLength* length = new GridLength(1, kStar);
    return length;
}

PropertyType* GetGridLengthType()
{
    static PropertyType* type = new GridLengthTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetGridLengthType(), true);
}
