// Color: one ARGB colour (alpha in bits 24-31, red 16-23, green 8-15, blue 0-7 of the value
// word). Two colours are equal only when they are the same object. Colour text converts
// through the "Color" type: the hexadecimal forms #RGB, #ARGB, #RRGGBB and #AARRGGBB, and
// "{x:Null}" (transparent black); other texts give no colour.
#pragma once

#include "ObjectModel/Values/PropertyType.h"

#include <cstdint>

#include <wx/colour.h>

class Color : public N::Property {
public:
    explicit Color(uint32_t argb = 0);
    Color(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);

    uint32_t GetArgb() const { return uint32_t(GetWord()); }
    void SetArgb(uint32_t argb) { SetWord(argb); }
    uint8_t GetAlpha() const { return uint8_t(GetArgb() >> 24); }
    uint8_t GetRed() const { return uint8_t(GetArgb() >> 16); }
    uint8_t GetGreen() const { return uint8_t(GetArgb() >> 8); }
    uint8_t GetBlue() const { return uint8_t(GetArgb()); }
    wxColour ToWxColour() const { return wxColour(GetRed(), GetGreen(), GetBlue(), GetAlpha()); }

    // A new colour read from text (one reference for the caller), or null.
    static Color* FromText(const UString& text);
};

N::PropertyType* GetColorType(); // "Color"
