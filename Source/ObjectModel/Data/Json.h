// JSON text to and from object-model trees. The program keeps no JSON document type: an object
// becomes an N::Element whose properties are its members, an array an N::Collection. The reader
// is a forgiving single-pass scanner: it reports no errors and keeps what it can read, numbers
// that look like numbers as Int32 or Double values, everything else as text. Only nesting
// deeper than kMaxJsonDepth is refused as a whole.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstddef>

namespace N {
class Property;
}

constexpr int kMaxJsonDepth = 256;

// An N::Element or N::Collection with the count 1 for the caller, or null for an empty text, a
// text with nothing in it or nesting deeper than kMaxJsonDepth.
N::Property* ParseJson(const UString& text);
// Reads one value from the cursor and moves the cursor and the remaining length past what it
// read. Null when nothing is left, or when nesting is too deep.
N::Property* ParseJsonValue(const char*& cursor, size_t& length);

// Elements as objects (plain members before collections), collections as arrays, numbers and
// booleans bare, every other value as a quoted text. A null value is written as null.
UString WriteJson(const N::Property* value);
// The text with quote, backslash and every control character below 0x20 escaped; other bytes,
// UTF-8 sequences included, are copied unchanged.
UString EscapeJsonString(const UString& text);
