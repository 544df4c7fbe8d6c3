// Conversions between the program's UTF-8 texts and the wide strings of the text layout: one
// wchar_t (32 bits here) per code point. A lead byte and the continuation bytes after it make
// one character; a malformed sequence becomes one U+FFFD, so a wide text has as many characters
// as TextContainer::CountCharacters counts.
#pragma once

#include "Foundation/Text/UString.h"

#include <string>
#include <string_view>

namespace WideText {

std::wstring FromUtf8(const char* bytes, size_t length);
inline std::wstring FromUtf8(const UString& text) { return FromUtf8(text.c_str(), text.Length()); }
// Appends the UTF-8 form; a value that is no Unicode scalar value becomes U+FFFD.
void AppendUtf8(std::wstring_view text, std::string& out);
inline std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    AppendUtf8(text, out);
    return out;
}
inline UString ToUString(std::wstring_view text)
{
    const std::string bytes = ToUtf8(text);
    return UString(bytes.data(), bytes.size());
}

} // namespace WideText
