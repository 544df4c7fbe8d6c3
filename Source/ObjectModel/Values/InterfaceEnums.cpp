#include "ObjectModel/Values/InterfaceEnums.h"

using N::EnumTypeImpl;
using N::Property;
using N::PropertyType;

#define QS_ENUM_TYPE(Accessor, ...)                                                                          \
    EnumTypeImpl* Accessor()                                                                                 \
    {                                                                                                        \
        static EnumTypeImpl* type = EnumTypeImpl::Create(__VA_ARGS__);                                       \
        return type;                                                                                         \
    }

QS_ENUM_TYPE(GetElementThemeType, "ElementTheme", { { "Default", 0 }, { "Dark", 1 }, { "Light", 2 } })
QS_ENUM_TYPE(GetFontStyleType, "FontStyle", { { "Normal", 0 }, { "Italic", 1 }, { "Oblique", 2 } })
QS_ENUM_TYPE(GetFontWeightType, "FontWeight",
    { { "Thin", 100 }, { "UltraLight", 200 }, { "ExtraLight", 200 }, { "Light", 300 }, { "SemiLight", 350 },
        { "Normal", 400 }, { "Regular", 400 }, { "Medium", 500 }, { "SemiBold", 600 }, { "DemiBold", 600 },
        { "Bold", 700 }, { "ExtraBold", 800 }, { "UltraBold", 800 }, { "Black", 900 }, { "Heavy", 900 },
        { "ExtraBlack", 950 }, { "UltraBlack", 950 } })
QS_ENUM_TYPE(GetHorizontalAlignmentType, "HorizontalAlignment",
    { { "Left", 0 }, { "Center", 1 }, { "Right", 2 }, { "Stretch", 3 } })
QS_ENUM_TYPE(GetVerticalAlignmentType, "VerticalAlignment",
    { { "Bottom", 0 }, { "Center", 1 }, { "Stretch", 2 }, { "Top", 3 } })
QS_ENUM_TYPE(GetTextAlignmentType, "TextAlignment", { { "Left", 0 }, { "Right", 1 }, { "Center", 2 }, { "Justify", 3 } })
QS_ENUM_TYPE(GetOrientationType, "Orientation", { { "Horizontal", 0 }, { "Vertical", 1 } })
QS_ENUM_TYPE(GetVisibilityType, "Visibility", { { "Collapsed", 0 }, { "Hidden", 1 }, { "Visible", 2 } })
QS_ENUM_TYPE(GetTextTrimmingType, "TextTrimming",
    { { "None", 0 }, { "CharacterEllipsis", 1 }, { "WordEllipsis", 2 }, { "Clip", 3 }, { "PathEllipsis", 4 } })
QS_ENUM_TYPE(GetTextWrappingType, "TextWrapping",
    { { "WrapWithOverflow", 0 }, { "NoWrap", 1 }, { "Wrap", 2 }, { "WrapWholeWords", 3 } })
#undef QS_ENUM_TYPE

namespace {

struct SharedUINames {
    UString size { "Size" }, height { "Height" }, width { "Width" }, position { "Position" },
        fontFamily { "FontFamily" }, fontStyle { "FontStyle" }, fontWeight { "FontWeight" },
        fontSize { "FontSize" }, foreground { "Foreground" }, background { "Background" }, right { "Right" },
        bottom { "Bottom" }, zIndex { "ZIndex" }, autoKeyword { "Auto" };
};

// Made once and never destroyed: static destructors elsewhere may still use the names.
const SharedUINames& GetSharedUINames()
{
    static const SharedUINames* names = new SharedUINames();
    return *names;
}

} // namespace

namespace UINames {
const UString& Size() { return GetSharedUINames().size; }
const UString& Height() { return GetSharedUINames().height; }
const UString& Width() { return GetSharedUINames().width; }
const UString& Position() { return GetSharedUINames().position; }
const UString& FontFamily() { return GetSharedUINames().fontFamily; }
const UString& FontStyle() { return GetSharedUINames().fontStyle; }
const UString& FontWeight() { return GetSharedUINames().fontWeight; }
const UString& FontSize() { return GetSharedUINames().fontSize; }
const UString& Foreground() { return GetSharedUINames().foreground; }
const UString& Background() { return GetSharedUINames().background; }
const UString& Right() { return GetSharedUINames().right; }
const UString& Bottom() { return GetSharedUINames().bottom; }
const UString& ZIndex() { return GetSharedUINames().zIndex; }
const UString& Auto() { return GetSharedUINames().autoKeyword; }
} // namespace UINames

namespace {

class FontFamilyTypeImpl : public PropertyType {
public:
    FontFamilyTypeImpl() : PropertyType(UString("FontFamily"), N::GetStringType()) { }
    UString ToString(const Property* value) const override { return static_cast<const FontFamily*>(value)->GetName(); }
    Property* CreateInstance() const override { return new FontFamily(UString("Arial")); }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new FontFamily(static_cast<const FontFamily*>(value)->GetName());
    }
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        if (PropertyType::IsKindOf(value->GetType(), this))
            return value;
        auto* family = new FontFamily(Property::ToString(value));
        value->Release();
        return family;
    }
};

} // namespace

FontFamily::FontFamily(const UString& name) : Property(GetFontFamilyType(), 0), m_name(name) { }

N::PropertyType* GetFontFamilyType()
{
    static PropertyType* type = new FontFamilyTypeImpl;
    return type;
}

TextDecoration::TextDecoration(int kind, Property* brush, Property* pen)
    : Property(N::GetInt32Type(), 0), m_brush(brush), m_pen(pen)
{
    SetInt32(kind);
}

TextDecoration::~TextDecoration()
{
    if (m_brush)
        m_brush->Release();
    if (m_pen)
        m_pen->Release();
}

namespace {
const bool s_registered = (GetElementThemeType(), GetFontStyleType(), GetFontWeightType(), GetHorizontalAlignmentType(),
    GetVerticalAlignmentType(), GetTextAlignmentType(), GetOrientationType(), GetVisibilityType(),
    GetTextTrimmingType(), GetTextWrappingType(), GetFontFamilyType(), GetSharedUINames(), true);
}
