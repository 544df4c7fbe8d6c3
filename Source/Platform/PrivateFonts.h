// PrivateFonts: the graphics layer's font operations that a stock wxWidgets lacks, backed by
// fontconfig and FreeType. A font registered from a stream is written once to a unique file
// under $XDG_CACHE_HOME/Quillstone/fonts, queried for its full name, weight and slant, and
// handed to wxFont::AddPrivateFont; its face is then made by that full name. wx cannot
// unregister a font: releasing forgets the faces, and their files are deleted at exit.
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/graphics.h>
#include <wx/string.h>

class wxInputStream;

namespace PrivateFonts {

// The font flags of the font cache: 1 italic, 4 light, 8 bold, 0x40 underlined, 256 medium,
// 512 semi-bold.
enum : uint32_t { kItalic = 1, kLight = 4, kBold = 8, kUnderline = 0x40, kMedium = 256, kSemiBold = 512 };
// The style value that reports an italic face (wxFONTSTYLE_ITALIC).
constexpr uint32_t kItalicStyle = 93;

// True when fontconfig has the face itself or a metric-compatible alias of it (Arial: Liberation
// Sans), not only a generic fallback.
bool HasFace(const wxString& face);

// A font of an installed face; the null font when fontconfig has neither it nor an alias.
// `native`, when given, receives the toolkit font the graphics font was made from.
wxGraphicsFont CreateFont(wxGraphicsContext* gc, const wxString& face, double pixels, uint32_t flags,
    const wxColour& colour, wxFont* native = nullptr);

// Registers font-file data. On success the stream has been read and deleted, the face becomes
// the font's full name, the weight its OpenType weight (100-900) and the style 93 for an italic
// face (else left as it came). On failure the stream stays the caller's.
bool RegisterFont(wxString& face, wxInputStream* stream, uint32_t& weight, uint32_t& style);

// A font of a registered face by its full name; the null font when none was registered.
wxGraphicsFont CreateRegisteredFont(wxGraphicsContext* gc, const wxString& fullName, double pixels, uint32_t flags,
    const wxColour& colour, wxFont* native = nullptr);

// Forgets every registered face.
void ReleaseFonts();

// The folder the font files go to (tests).
wxString GetFontFolder();

} // namespace PrivateFonts
