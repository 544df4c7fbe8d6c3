// Color: one ARGB colour (alpha in bits 24-31, red 16-23, green 8-15, blue 0-7 of the value
// word). Two colours are equal only when they are the same object. Colour text converts
// through the "Color" type, in this order: the hexadecimal forms #RGB, #ARGB, #RRGGBB and
// #AARRGGBB (chosen by the text's length), the functional forms rgb(), rgba(), hsl() and
// hsla() (at least 11 bytes), the 141 named colours (without regard to case, giving the shared
// objects) and "{x:Null}" (a new transparent black); other texts give no colour. The text form
// writes a named colour object as its name and other colours in lower-case hexadecimal, short
// when it fits.
#pragma once

#include "ObjectModel/Values/PropertyType.h"

#include <cstdint>

#include <wx/colour.h>

class Color : public N::Property {
public:
    explicit Color(uint32_t argb = 0);
    // From red, green, blue and alpha bytes.
    Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

    uint32_t GetArgb() const { return uint32_t(GetWord()); }
    void SetArgb(uint32_t argb) { SetWord(argb); }
    void SetArgb(const Color& other) { SetWord(other.GetArgb()); }
    uint8_t GetAlpha() const { return uint8_t(GetArgb() >> 24); }
    uint8_t GetRed() const { return uint8_t(GetArgb() >> 16); }
    uint8_t GetGreen() const { return uint8_t(GetArgb() >> 8); }
    uint8_t GetBlue() const { return uint8_t(GetArgb()); }
    wxColour ToWxColour() const { return wxColour(GetRed(), GetGreen(), GetBlue(), GetAlpha()); }

    // The ARGB word of a hue in degrees and saturation, value and alpha in 0..1 (hue below 0 or
    // from 360 on gives black at that alpha).
    static uint32_t HsvToArgb(double hue, double saturation, double value, double alpha);
    // A new colour of HsvToArgb (one reference for the caller).
    static Color* FromHsv(double hue, double saturation, double value, double alpha);
    // The shared named colour (not counted), compared without regard to case, or null.
    static Color* FromName(const UString& name);
    // The shared named colour of a table row (0 is "Transparent"), and its name.
    static constexpr size_t kNamedCount = 141;
    static Color* GetNamed(size_t index);
    static const char* GetNamedName(size_t index);
    // The row of a shared named colour object, or -1 for any other colour.
    static int FindNamedIndex(const Color* color);

    // A new colour read from text (one reference for the caller), or null.
    static Color* FromText(const UString& text);
};

N::PropertyType* GetColorType(); // "Color"
