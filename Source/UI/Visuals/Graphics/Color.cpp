/*
 * Converts colours between ARGB words, hue-saturation-value numbers and text. Text comes in
 * through Color::FromText, which tries the hexadecimal forms, then the rgb and hsl forms, then the
 * names; it goes out through the type object, which also converts other values by way of their
 * text. Named colours are shared objects known by their address, so a colour with the same value
 * as a named one still writes as hexadecimal. The type, the shared objects and the name map are
 * each built on first use and then kept, so they can be reached from other static initialisers.
 */
#include "UI/Visuals/Graphics/Color.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/StringHashMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace {

// One table row. The row number is the index that GetNamed, GetNamedName and FindNamedIndex use,
// so moving a row changes what those indexes mean.
struct NamedRow {
    const char* name;
    uint32_t argb;
};

// The named colours in table order: the CSS extended colour keywords (only the "Gray"
// spellings), with "Transparent" first as white at alpha 0.
constexpr NamedRow kNamedRows[] = {
    { "Transparent", 0x00FFFFFF },
    { "AliceBlue", 0xFFF0F8FF },
    { "AntiqueWhite", 0xFFFAEBD7 },
    { "Aqua", 0xFF00FFFF },
    { "Aquamarine", 0xFF7FFFD4 },
    { "Azure", 0xFFF0FFFF },
    { "Beige", 0xFFF5F5DC },
    { "Bisque", 0xFFFFE4C4 },
    { "Black", 0xFF000000 },
    { "BlanchedAlmond", 0xFFFFEBCD },
    { "Blue", 0xFF0000FF },
    { "BlueViolet", 0xFF8A2BE2 },
    { "Brown", 0xFFA52A2A },
    { "BurlyWood", 0xFFDEB887 },
    { "CadetBlue", 0xFF5F9EA0 },
    { "Chartreuse", 0xFF7FFF00 },
    { "Chocolate", 0xFFD2691E },
    { "Coral", 0xFFFF7F50 },
    { "CornflowerBlue", 0xFF6495ED },
    { "Cornsilk", 0xFFFFF8DC },
    { "Crimson", 0xFFDC143C },
    { "Cyan", 0xFF00FFFF },
    { "DarkBlue", 0xFF00008B },
    { "DarkCyan", 0xFF008B8B },
    { "DarkGoldenrod", 0xFFB8860B },
    { "DarkGray", 0xFFA9A9A9 },
    { "DarkGreen", 0xFF006400 },
    { "DarkKhaki", 0xFFBDB76B },
    { "DarkMagenta", 0xFF8B008B },
    { "DarkOliveGreen", 0xFF556B2F },
    { "DarkOrange", 0xFFFF8C00 },
    { "DarkOrchid", 0xFF9932CC },
    { "DarkRed", 0xFF8B0000 },
    { "DarkSalmon", 0xFFE9967A },
    { "DarkSeaGreen", 0xFF8FBC8F },
    { "DarkSlateBlue", 0xFF483D8B },
    { "DarkSlateGray", 0xFF2F4F4F },
    { "DarkTurquoise", 0xFF00CED1 },
    { "DarkViolet", 0xFF9400D3 },
    { "DeepPink", 0xFFFF1493 },
    { "DeepSkyBlue", 0xFF00BFFF },
    { "DimGray", 0xFF696969 },
    { "DodgerBlue", 0xFF1E90FF },
    { "FireBrick", 0xFFB22222 },
    { "FloralWhite", 0xFFFFFAF0 },
    { "ForestGreen", 0xFF228B22 },
    { "Fuchsia", 0xFFFF00FF },
    { "Gainsboro", 0xFFDCDCDC },
    { "GhostWhite", 0xFFF8F8FF },
    { "Gold", 0xFFFFD700 },
    { "Goldenrod", 0xFFDAA520 },
    { "Gray", 0xFF808080 },
    { "Green", 0xFF008000 },
    { "GreenYellow", 0xFFADFF2F },
    { "Honeydew", 0xFFF0FFF0 },
    { "HotPink", 0xFFFF69B4 },
    { "IndianRed", 0xFFCD5C5C },
    { "Indigo", 0xFF4B0082 },
    { "Ivory", 0xFFFFFFF0 },
    { "Khaki", 0xFFF0E68C },
    { "Lavender", 0xFFE6E6FA },
    { "LavenderBlush", 0xFFFFF0F5 },
    { "LawnGreen", 0xFF7CFC00 },
    { "LemonChiffon", 0xFFFFFACD },
    { "LightBlue", 0xFFADD8E6 },
    { "LightCoral", 0xFFF08080 },
    { "LightCyan", 0xFFE0FFFF },
    { "LightGoldenrodYellow", 0xFFFAFAD2 },
    { "LightGreen", 0xFF90EE90 },
    { "LightGray", 0xFFD3D3D3 },
    { "LightPink", 0xFFFFB6C1 },
    { "LightSalmon", 0xFFFFA07A },
    { "LightSeaGreen", 0xFF20B2AA },
    { "LightSkyBlue", 0xFF87CEFA },
    { "LightSlateGray", 0xFF778899 },
    { "LightSteelBlue", 0xFFB0C4DE },
    { "LightYellow", 0xFFFFFFE0 },
    { "Lime", 0xFF00FF00 },
    { "LimeGreen", 0xFF32CD32 },
    { "Linen", 0xFFFAF0E6 },
    { "Magenta", 0xFFFF00FF },
    { "Maroon", 0xFF800000 },
    { "MediumAquamarine", 0xFF66CDAA },
    { "MediumBlue", 0xFF0000CD },
    { "MediumOrchid", 0xFFBA55D3 },
    { "MediumPurple", 0xFF9370DB },
    { "MediumSeaGreen", 0xFF3CB371 },
    { "MediumSlateBlue", 0xFF7B68EE },
    { "MediumSpringGreen", 0xFF00FA9A },
    { "MediumTurquoise", 0xFF48D1CC },
    { "MediumVioletRed", 0xFFC71585 },
    { "MidnightBlue", 0xFF191970 },
    { "MintCream", 0xFFF5FFFA },
    { "MistyRose", 0xFFFFE4E1 },
    { "Moccasin", 0xFFFFE4B5 },
    { "NavajoWhite", 0xFFFFDEAD },
    { "Navy", 0xFF000080 },
    { "OldLace", 0xFFFDF5E6 },
    { "Olive", 0xFF808000 },
    { "OliveDrab", 0xFF6B8E23 },
    { "Orange", 0xFFFFA500 },
    { "OrangeRed", 0xFFFF4500 },
    { "Orchid", 0xFFDA70D6 },
    { "PaleGoldenrod", 0xFFEEE8AA },
    { "PaleGreen", 0xFF98FB98 },
    { "PaleTurquoise", 0xFFAFEEEE },
    { "PaleVioletRed", 0xFFDB7093 },
    { "PapayaWhip", 0xFFFFEFD5 },
    { "PeachPuff", 0xFFFFDAB9 },
    { "Peru", 0xFFCD853F },
    { "Pink", 0xFFFFC0CB },
    { "Plum", 0xFFDDA0DD },
    { "PowderBlue", 0xFFB0E0E6 },
    { "Purple", 0xFF800080 },
    { "Red", 0xFFFF0000 },
    { "RosyBrown", 0xFFBC8F8F },
    { "RoyalBlue", 0xFF4169E1 },
    { "SaddleBrown", 0xFF8B4513 },
    { "Salmon", 0xFFFA8072 },
    { "SandyBrown", 0xFFF4A460 },
    { "SeaGreen", 0xFF2E8B57 },
    { "Seashell", 0xFFFFF5EE },
    { "Sienna", 0xFFA0522D },
    { "Silver", 0xFFC0C0C0 },
    { "SkyBlue", 0xFF87CEEB },
    { "SlateBlue", 0xFF6A5ACD },
    { "SlateGray", 0xFF708090 },
    { "Snow", 0xFFFFFAFA },
    { "SpringGreen", 0xFF00FF7F },
    { "SteelBlue", 0xFF4682B4 },
    { "Tan", 0xFFD2B48C },
    { "Teal", 0xFF008080 },
    { "Thistle", 0xFFD8BFD8 },
    { "Tomato", 0xFFFF6347 },
    { "Turquoise", 0xFF40E0D0 },
    { "Violet", 0xFFEE82EE },
    { "Wheat", 0xFFF5DEB3 },
    { "White", 0xFFFFFFFF },
    { "WhiteSmoke", 0xFFF5F5F5 },
    { "Yellow", 0xFFFFFF00 },
    { "YellowGreen", 0xFF9ACD32 },
};
// The loops below run to kNamedCount and index the table with it, so adding or removing a row has
// to change the constant in the header too.
static_assert(sizeof(kNamedRows) / sizeof(kNamedRows[0]) == Color::kNamedCount);

// The shared named colour objects, made once and never released.
Color* const* NamedColors()
{
    // Built once, in table order, so that colors[i] belongs to kNamedRows[i]. FindNamedIndex
    // compares addresses in this array, so the objects must stay the same ones for the whole run.
    static Color** colors = [] {
        auto** made = new Color*[Color::kNamedCount];
        for (size_t i = 0; i < Color::kNamedCount; ++i)
            made[i] = new Color(kNamedRows[i].argb);
        return made;
    }();
    return colors;
}

// Lower-cased name to table row; filled on the first lookup.
const N::StringHashMap<size_t>& NameMap()
{
    // Rows with equal values, such as Aqua and Cyan, keep separate entries because the key is the
    // name. The keys are stored in lower case, so a lookup must lower its text first, as FromName
    // does.
    static N::StringHashMap<size_t>* map = [] {
        auto* made = new N::StringHashMap<size_t>(Color::kNamedCount * 2);
        for (size_t i = 0; i < Color::kNamedCount; ++i)
            (*made)[UString(kNamedRows[i].name).Lower()] = i;
        return made;
    }();
    return *map;
}


// The type object behind GetColorType: text output, default instance, copy and conversion for
// colours. ToString and Clone cast without a check, so they must be given a colour that is not
// null.
class ColorTypeImpl : public N::PropertyType {
public:
    ColorTypeImpl() : PropertyType(UString("Color"), nullptr) { }

    UString ToString(const N::Property* value) const override
    {
        const auto* color = static_cast<const Color*>(value);
        // The lookup goes by object, not by value: the shared Red writes "Red", while a new
        // Color(0xFFFF0000) writes "#f00".
        const int named = Color::FindNamedIndex(color);
        if (named >= 0)
            return UString(kNamedRows[named].name);
        const uint32_t argb = color->GetArgb();
        const unsigned a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        // A byte fits one digit when its two halves are equal: 0xCC becomes "c", but 0xC8 needs
        // both digits. All three channels must pass for the short form.
        auto doubled = [](unsigned byte) { return (byte >> 4) == (byte & 0xF); };
        if (a == 255 && doubled(r) && doubled(g) && doubled(b))
            return UString::Format("#%x%x%x", r & 0xF, g & 0xF, b & 0xF);
        if (a == 255)
            return UString::Format("#%02x%02x%02x", r, g, b);
        // Alpha is written first and always with two digits, the order that FromText reads for
        // nine-byte texts: 0x80FF0000 gives "#80ff0000".
        return UString::Format("#%02x%02x%02x%02x", a, r, g, b);
    }
    // Transparent black, which differs from the named "Transparent" (white at alpha 0) and writes
    // as "#00000000".
    N::Property* CreateInstance() const override { return new Color(0u); }
    N::Property* Clone(const N::Property* value, const N::PropertyType*) const override
    {
        // The copy is a separate object, so changing it leaves a shared named colour alone. It
        // also loses the name: a clone of the shared Red writes "#f00".
        return new Color(static_cast<const Color*>(value)->GetArgb());
    }
    // On success the caller's reference to the value is used up and the result carries one in its
    // place; for a value that is already a colour it is the same reference. When the result is
    // null the value has not been released, and the caller still holds it. PaintColor in
    // Drawing.cpp depends on this split.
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

// A channel in 0..1 as a byte: rounded, at most 255, never below 0.
uint32_t ChannelByte(double x)
{
    // Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives 128. For 1.0 the sum is
    // 255.5, which the minimum brings back to 255. A NaN fails the comparison below and gives 0.
    const double scaled = std::min(x * 255.0 + 0.5, 255.0);
    return scaled > 0 ? uint32_t(scaled) : 0;
}

// The integer at the start of a piece after blanks, with an optional sign; 0 when none.
long ReadInteger(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    // Reading stops at the first byte that is not a digit, so "50%" gives 50 and "12.7" gives 12.
    // Once the number has nine digits further ones are skipped, which keeps it at 999999999 or
    // less, within a 32-bit long.
    long number = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (number < 100000000)
            number = number * 10 + (*p - '0');
    return negative ? -number : number;
}

// The pieces between the first "(" and the last ")", split at ","; false when fewer than
// `count` pieces or one of the first `count` is empty.
bool SplitArguments(const UString& text, size_t count, const char** starts, const char** ends)
{
    const long open = text.Find('(');
    const long close = text.Find(')', true);
    if (open < 0 || close < 0 || close <= open)
        return false;
    const char* p = text.c_str() + open + 1;
    const char* end = text.c_str() + close;
    for (size_t i = 0; i < count; ++i) {
        // After the last piece p stands one past the end, because it steps over a comma that is
        // not there. This test stops the loop when more pieces are wanted: "(1,2)" with a count of
        // 3 fails here.
        if (p > end)
            return false;
        const char* comma = p;
        while (comma < end && *comma != ',')
            ++comma;
        if (comma == p)
            return false;
        starts[i] = p;
        ends[i] = comma;
        p = comma + 1;
    }
    return true;
}

// Copies the piece into a string of its own, since it is followed by a comma or bracket and not by
// a terminator.
double ReadDouble(const char* start, const char* end)
{
    return ParseDouble(wxString::FromUTF8(start, size_t(end - start)));
}

// rgb(r, g, b) and rgba(r, g, b, a); null when the form does not read.
Color* ReadRgb(const UString& text)
{
    // The fourth byte tells "rgba" from "rgb". FromText calls this for texts of at least 11 bytes,
    // so the byte exists.
    const size_t count = text.c_str()[3] == 'a' ? 4 : 3;
    const char* starts[4];
    const char* ends[4];
    if (!SplitArguments(text, count, starts, ends))
        return nullptr;
    uint32_t channels[3];
    for (size_t i = 0; i < 3; ++i) {
        bool percent = false;
        // Each channel decides by itself whether it is a percentage. The scan may start at the
        // second byte because SplitArguments returns no empty piece.
        for (const char* p = starts[i] + 1; p < ends[i]; ++p)
            percent = percent || *p == '%';
        long number = ReadInteger(starts[i], ends[i]);
        // Integer arithmetic cuts the fraction: 50% gives 50 * 255 / 100 = 127. Values out of
        // range are then clamped, so 300 reads as 255 and -5 as 0.
        if (percent)
            number = number * 255 / 100;
        channels[i] = uint32_t(std::clamp(number, 0L, 255L));
    }
    uint32_t alpha = 255;
    if (count == 4) {
        // Alpha is cut, not rounded: 0.5 gives 127 here, while the same alpha in hsla() goes
        // through ChannelByte and gives 128.
        const double scaled = std::min(ReadDouble(starts[3], ends[3]) * 255.0, 255.0);
        alpha = scaled > 0 ? uint32_t(scaled) : 0;
    }
    return new Color(alpha << 24 | channels[0] << 16 | channels[1] << 8 | channels[2]);
}

// hsl(h, s%, v%) and hsla(h, s%, v%, a), read through the hue-saturation-value model.
Color* ReadHsl(const UString& text)
{
    const size_t count = text.c_str()[3] == 'a' ? 4 : 3;
    const char* starts[4];
    const char* ends[4];
    if (!SplitArguments(text, count, starts, ends))
        return nullptr;
    // Negative numbers become 0, and percent signs need no handling because ReadInteger stops at
    // them. Large values are not limited here: a hue of 360 or more gives black, and ChannelByte
    // limits the channels.
    const long hue = std::max(ReadInteger(starts[0], ends[0]), 0L);
    const long saturation = std::max(ReadInteger(starts[1], ends[1]), 0L);
    const long value = std::max(ReadInteger(starts[2], ends[2]), 0L);
    const double alpha = count == 4 ? ReadDouble(starts[3], ends[3]) : 1.0;
    // For "hsl(120, 100%, 50%)" the value is 0.5 in sector 2, so green becomes 128 and the result
    // is 0xFF008000.
    return Color::FromHsv(double(hue), saturation / 100.0, value / 100.0, alpha);
}

} // namespace

// Calling GetColorType here creates the type on demand, so a colour can be made before this file's
// own statics have run.
Color::Color(uint32_t argb) : Property(GetColorType(), argb) { }

// Each byte is widened before its shift, because a plain uint8_t would be promoted to int and a
// high alpha would reach the sign bit. Bytes 255, 128, 0 and alpha 255 pack to 0xFFFF8000.
Color::Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    : Color(uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue)
{
}

uint32_t Color::HsvToArgb(double hue, double saturation, double value, double alpha)
{
    // The hue circle is cut into six sectors of 60 degrees, and f is the position within one.
    // Within a sector one channel stays at v, one at p, and the third moves along q (falling) or t
    // (rising). Hue 90 with full saturation and value is sector 1 with f = 0.5, so red is 0.5,
    // green 1 and blue 0: 0xFF80FF00.
    const double sector = std::floor(hue / 60.0);
    const double f = hue / 60.0 - sector;
    const double s = saturation, v = value;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = 0, g = 0, b = 0;
    // The range is tested on the double before the cast, since converting a NaN or a huge number
    // to int is undefined. Such hues take the default branch and leave the channels at 0.
    switch (sector >= 0 && sector < 6 ? int(sector) : -1) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
    }
    return ChannelByte(alpha) << 24 | ChannelByte(r) << 16 | ChannelByte(g) << 8 | ChannelByte(b);
}

Color* Color::FromHsv(double hue, double saturation, double value, double alpha)
{
    return new Color(HsvToArgb(hue, saturation, value, alpha));
}

Color* Color::GetNamed(size_t index)
{
    return index < kNamedCount ? NamedColors()[index] : nullptr;
}

const char* Color::GetNamedName(size_t index)
{
    return index < kNamedCount ? kNamedRows[index].name : nullptr;
}

// Compares addresses in a linear walk over the table, so an equal value in another object, or
// null, gives -1.
int Color::FindNamedIndex(const Color* color)
{
    Color* const* named = NamedColors();
    for (size_t i = 0; i < kNamedCount; ++i)
        if (named[i] == color)
            return int(i);
    return -1;
}

Color* Color::FromName(const UString& name)
{
    const size_t* row = NameMap().Find(name.Lower());
    // The reference count is not touched here; a caller that keeps the colour must add its own
    // reference, as FromText does.
    return row ? NamedColors()[*row] : nullptr;
}

Color* Color::FromText(const UString& text)
{
    const char* bytes = text.c_str();
    const size_t length = text.Length();
    if (length > 0 && bytes[0] == '#') {
        // The digits are read up to the first byte that is not one; the text's length decides
        // the form.
        uint32_t number = 0;
        // The casts to unsigned char are needed because the character functions are undefined for
        // negative values other than EOF.
        for (size_t i = 1; i < length && isxdigit(static_cast<unsigned char>(bytes[i])); ++i) {
            const char c = char(tolower(static_cast<unsigned char>(bytes[i])));
            number = number << 4 | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        // Multiplying a four-bit digit by 17 repeats it in both halves of the byte: 0xA becomes
        // 0xAA.
        auto digit = [&](int shift) { return uint8_t(((number >> shift) & 0xF) * 17); };
        switch (length) {
        case 4:
            return new Color(digit(8), digit(4), digit(0), 0xFF);
        case 5:
            // With four digits the first one is alpha, though the constructor takes it last:
            // "#8F00" gives 0x88FF0000.
            return new Color(digit(8), digit(4), digit(0), digit(12));
        case 7:
            return new Color(0xFF000000u | number);
        case 9:
            return new Color(number);
        default:
            return nullptr;
        }
    }
    // The smallest length also makes the fourth byte readable in ReadRgb and ReadHsl.
    // "rgb(10,0,0)" has just enough bytes. A form that does not read falls through to the name
    // lookup.
    if (length >= 11) {
        Color* color = nullptr;
        if (text.StartsWith("rgb"))
            color = ReadRgb(text);
        else if (text.StartsWith("hsl"))
            color = ReadHsl(text);
        if (color)
            return color;
    }
    if (Color* named = FromName(text)) {
        // The added reference makes this result count like the new colours from the other
        // branches, so callers release them all alike. The object is still the shared one: SetArgb
        // on it would change that named colour everywhere, so clone it before changing it.
        named->AddRef();
        return named;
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
// The comma expression exists for its calls: it builds the type and the shared colours during
// static initialisation instead of at the first use.
const bool s_registered = (GetColorType(), NamedColors(), true);
}
