// The location and name of an item that the desktop's music app put on the clipboard as
// property-list text. A plain text search, bounded by the text given: the location is the
// string after the "Location" key, the name the string after the "Name" key when that key lies
// at most 750 bytes before the location's value or anywhere after that point.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/dataobj.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace MusicItemText {

// The two clipboard formats of such items: the four-character "itun" (0) and the type
// identifier made from it (1). Never offered on this desktop, but a program that offers them is
// taken up.
const wxDataFormat& Format(int n);

// True when the text names a location. location receives it as a path (a "file://localhost" or
// "file://" prefix removed, XML entities and then percent escapes decoded); name receives the
// item's name, decoded the same way, when it is longer than 3 bytes, else stays as it was.
bool Find(std::string_view text, UString& location, UString& name);

// The same search as a drop of such an item reads it: percent escapes are decoded before the
// XML entities, and the name is taken only when longer than 4 bytes.
bool FindDropped(std::string_view text, UString& location, UString& name);

// Entities, then percent escapes: "%" and two hex digits give that byte; any other "%" stays.
std::string Decode(std::string_view text);
// Percent escapes, then entities.
std::string DecodeEscapesFirst(std::string_view text);

} // namespace MusicItemText
