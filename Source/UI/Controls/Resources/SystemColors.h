// SystemColors: the 42 theme colours of the markup UI, each a Color held by a
// StaticResourceHolder under the key "System" + name + "Color" (for example
// "SystemAccentColor"). A theme switch recolours the same objects in place, so every brush and
// cache that holds one shows the new colour at its next drawing. UI thread only.
#pragma once

#include "Foundation/Text/UString.h"

class Color;
class StaticResourceHolder;

class SystemColors {
public:
    // The holder of a key (not counted), or null for an unknown key; builds the table on first
    // use in the current theme's column.
    static StaticResourceHolder* GetColor(const UString& key);
    static StaticResourceHolder* Get(const UString& key) { return GetColor(key); }
    // The colour held under "SystemColorTextColor", kept for the process.
    static Color* GetTextColor();
    // "Dark" exactly selects the dark column; every other name selects "Default".
    static void SetTheme(const UString& theme);
    static const UString& GetTheme();

    static constexpr size_t kCount = 42;
    // The name of a row ("Accent") and its light and dark ARGB words.
    static const char* GetRowName(size_t row);
    static uint32_t GetRowArgb(size_t row, bool dark);
};
