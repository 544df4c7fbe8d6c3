// The enumerations markup uses for themes, fonts, alignment, orientation, visibility, trimming
// and wrapping; the FontFamily value; and the TextDecoration of text highlights.
#pragma once

#include "ObjectModel/Values/Enum.h"

N::EnumTypeImpl* GetElementThemeType();
N::EnumTypeImpl* GetFontStyleType();
N::EnumTypeImpl* GetFontWeightType();
N::EnumTypeImpl* GetHorizontalAlignmentType();
N::EnumTypeImpl* GetVerticalAlignmentType();
N::EnumTypeImpl* GetTextAlignmentType();
N::EnumTypeImpl* GetOrientationType();
N::EnumTypeImpl* GetVisibilityType();
N::EnumTypeImpl* GetTextTrimmingType();
N::EnumTypeImpl* GetTextWrappingType();

// Property names of the markup classes, each one shared text made at start-up, and the keyword
// that rectangle and thickness texts read as the auto length.
namespace UINames {
const UString& Size();
const UString& Height();
const UString& Width();
const UString& Position();
const UString& FontFamily();
const UString& FontStyle();
const UString& FontWeight();
const UString& FontSize();
const UString& Foreground();
const UString& Background();
const UString& Right();
const UString& Bottom();
const UString& ZIndex();
const UString& Auto();
} // namespace UINames

// A font family by name.
class FontFamily : public N::Property {
public:
    explicit FontFamily(const UString& name);
    const UString& GetName() const { return m_name; }

private:
    UString m_name;
};

N::PropertyType* GetFontFamilyType(); // "FontFamily", base String

// A text highlight's decoration: its kind, and a brush and a pen that it owns (either may be
// null; both are released with the decoration).
class TextDecoration : public N::Property {
public:
    TextDecoration(int kind, N::Property* brush, N::Property* pen = nullptr);
    ~TextDecoration() override;
    int GetKind() const { return GetInt32(); }
    N::Property* GetBrush() const { return m_brush; }
    N::Property* GetPen() const { return m_pen; }

private:
    N::Property* m_brush;
    N::Property* m_pen;
};
