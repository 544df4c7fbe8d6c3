#include "UI/Visuals/Graphics/Color.h"

#include <cctype>

namespace {

class ColorTypeImpl : public N::PropertyType {
public:
    ColorTypeImpl() : PropertyType(UString("Color"), nullptr) { }

    UString ToString(const N::Property* value) const override
    {
        const uint32_t argb = static_cast<const Color*>(value)->GetArgb();
        const unsigned a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        auto doubled = [](unsigned byte) { return (byte >> 4) == (byte & 0xF); };
        if (a == 255 && doubled(r) && doubled(g) && doubled(b))
            return UString::Format("#%x%x%x", r & 0xF, g & 0xF, b & 0xF);
        if (a == 255)
            return UString::Format("#%02x%02x%02x", r, g, b);
        return UString::Format("#%02x%02x%02x%02x", a, r, g, b);
    }
    N::Property* CreateInstance() const override { return new Color(0u); }
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        return new Color(static_cast<const Color*>(value)->GetArgb());
    }
    N::Property* Convert(N::Property* value) const override
    {
        if (!value)
            return nullptr;
        if (value->GetType() == this)
            return value;
        if (value->GetType() == N::GetNullType())
            return nullptr;
        Color* color = Color::FromText(N::Property::ToString(value));
        if (color)
            value->Release();
        return color;
    }
};

} // namespace

Color::Color(uint32_t argb) : Property(GetColorType(), argb) { }

Color::Color(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
    : Color(uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue)
{
}

Color* Color::FromText(const UString& text)
{
    const char* bytes = text.c_str();
    const size_t length = text.Length();
    if (length > 0 && bytes[0] == '#') {
        // The digits are read up to the first byte that is not one; the text's length decides
        // the form.
        uint32_t number = 0;
        for (size_t i = 1; i < length && isxdigit(static_cast<unsigned char>(bytes[i])); ++i) {
            const char c = char(tolower(static_cast<unsigned char>(bytes[i])));
            number = number << 4 | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        auto nibble = [&](int shift) { return (number >> shift) & 0xF; };
        switch (length) {
        case 4:
            return new Color(0xFF, uint8_t(nibble(8) * 17), uint8_t(nibble(4) * 17), uint8_t(nibble(0) * 17));
        case 5:
            return new Color(uint8_t(nibble(12) * 17), uint8_t(nibble(8) * 17), uint8_t(nibble(4) * 17),
                uint8_t(nibble(0) * 17));
        case 7:
            return new Color(0xFF000000u | number);
        case 9:
            return new Color(number);
        default:
            return nullptr;
        }
    }
    if (text == "{x:Null}")
        return new Color(0u);
    return nullptr;
}

N::PropertyType* GetColorType()
{
    static N::PropertyType* type = new ColorTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetColorType(), true);
}
