// FontCache: turns a font request of the markup UI (a family text as written in markup, flags,
// a colour and a size in pixels) into a graphics font, and keeps every font it made until it
// is cleared. A family text is a comma-separated list tried in order: names of fonts the
// program registered (written with their quotes or without), the generic names ("sans-serif", "serif", "monospace", "courier",
// "times" and "XamlAutoFontFamily") mapped to Arial, Times New Roman and Courier New, and the
// installed faces (compared without regard to case). A family that resolves to nothing falls
// back to Times New Roman (names containing "times") or Arial. UI thread only.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstdint>

#include <wx/colour.h>

class wxGraphicsContext;
class wxGraphicsFont;
class wxFont;
class wxInputStream;

class FontCache {
public:
    // Flags: 1 italic, 4 light, 8 bold, 0x40 underlined, 256 medium, 512 semi-bold (one weight
    // at most).
    enum : uint32_t { kItalic = 1, kLight = 4, kBold = 8, kUnderline = 0x40, kMedium = 256, kSemiBold = 512 };

    // The font, owned by the cache and valid until Clear; callers never delete it.
    static wxGraphicsFont* GetFont(wxGraphicsContext* gc, const UString& family, uint32_t flags,
        const wxColour& colour, double pixels);
    // Registers a font file of the resources folder (or a plain path) under a family name
    // written with its double quotes; weight and style texts ("normal", "bold", "light",
    // "italic") give the flags. Nothing happens when the file cannot be opened or is refused.
    static void RegisterResourceFont(
        const UString& family, const UString& fileName, const UString& weight, const UString& style);
    // Hands font-file data to the graphics layer under the family and flags and records the
    // face it reports; false when the data was refused (the stream then stays the caller's).
    static bool RegisterFont(const UString& family, uint32_t flags, wxInputStream* stream);
    // Empties the cache and the registrations and releases every registered face.
    static void Clear();

    // The toolkit font a cached graphics font (or a copy of one) was made from, or null for a
    // font the cache did not make (valid until Clear).
    static const wxFont* GetNativeFont(const wxGraphicsFont* font);
    // Grows at every Clear: fonts handed out before are gone.
    static uint64_t GetGeneration();

    // The face name the last GetFont that went past the memo and the cache resolved (tests).
    static UString GetLastFaceName();
    // The number of cached fonts (tests).
    static size_t GetCount();
};
