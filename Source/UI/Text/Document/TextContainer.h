// TextContainer: the text store of one editable text. So far it holds the text arithmetic that
// positions and edits share: character counts are UTF-8 code points, and byte indexes into a
// run's text are derived from them where a text is split.
#pragma once

#include "Foundation/Text/UString.h"

#include <cstddef>
#include <cstdint>

class TextContainer {
public:
    // The number of UTF-8 code points of a text: every byte that is not a continuation byte
    // (0x80 to 0xBF) counts.
    static size_t CountCharacters(const UString& text);
    static size_t CountCharacters(const char* bytes, size_t length);
    // The byte index at which code point `index` of the text starts. An index at or beyond the
    // text's byte length, compared unsigned so that a negative index is too, gives the byte
    // length; so does an index past the last code point.
    static size_t CodePointToByteIndex(const UString& text, int64_t index);
};
