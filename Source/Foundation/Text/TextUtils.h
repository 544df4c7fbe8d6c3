// Stateless text and data helpers: hex digits and UTF-8 bytes, URL and XML escapes, Base64, SHA-1, status phrases and the
// user messages built from them, multipart form fields, file-name and menu-label clean-up, ISRC
// and byte sizes, a named XML child, a diagnostic hex dump and the stored-value scrambling.
#pragma once

#include "Foundation/Text/UString.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

class wxXmlNode;

// The value of one hex digit of either case; -1 for any other character.
int HexDigitValue(char c);
// Appends the UTF-8 bytes of a code point (one to four bytes; the caller keeps it below 0x110000).
void AppendUtf8(std::string& out, uint32_t codePoint);
// True when the bytes are whole UTF-8 sequences (a lead byte and its continuation bytes).
bool IsUtf8(const uint8_t* bytes, size_t length);
// Latin-1 bytes as UTF-8 text.
UString Latin1ToUtf8(const uint8_t* bytes, size_t length);
// How many of the first max bytes of UTF-8 text of the given length can be kept without
// splitting a character.
size_t Utf8CutLength(const char* text, size_t length, size_t max);

// The text between two double quotes.
UString QuoteString(const UString& text);

// Percent-encoding: letters, digits and "," "-" "." "_" stay, every other byte (UString) or
// character (wxString; beyond U+00FF its UTF-8 bytes) becomes "%" and two upper-case hex digits.
UString UrlEncode(const UString& text);
wxString UrlEncode(const wxString& text);
// Replaces each "%" and the two characters after it by the byte they give in hex; "+" stays.
UString UrlDecode(const UString& text);

// Escapes quotes, "&", "<" and ">" for XML, writes tab (and, with the flag, line feed and carriage
// return) as character references and drops the other control characters, which XML cannot
// hold. With the numeric flag, characters from U+0100 in two- or three-byte UTF-8 become
// "&#N;". Returns the same text when nothing needed escaping.
UString XmlEscape(const UString& text, bool numericCharacters = false, bool escapeLineBreaks = false);
// Resolves character references and the names quot, lt, gt, amp, apos and copy; anything else
// (including references longer than six characters) stays as written.
UString XmlUnescape(const UString& text);

// Standard Base64 with "=" padding and no line breaks. The buffer form returns a malloc'ed,
// NUL-terminated text of 4 * ceil(length / 3) characters (stored in outLength when given).
char* Base64Encode(const void* bytes, size_t length, size_t* outLength);
UString Base64Encode(const UString& text);

// The SHA-1 digest of the text's bytes as 40 lower-case hex digits.
UString Sha1Hex(const UString& text);

// The reason phrase of a status code; empty when unknown.
UString GetStatusPhrase(int code);
// The user message for a failed request, such as "Not Found (Code: 404)".
wxString GetHttpErrorText(int code);

// Appends one multipart/form-data field to a request body; an empty value appends nothing.
void AppendFormDataPart(UString& body, const UString& boundary, const UString& name, const UString& value);

// A menu label without its accelerator, "&" marks and "..." ("&Export...\tCtrl+E" gives "Export").
wxString StripMenuLabel(const wxString& label);

// A name usable as one file name: characters no file name may hold ("*", "?", "/", "\\", NUL and
// other control characters) become blanks, double blanks become one, trailing dots and blanks
// go. A name that would be only dots and blanks ("", ".", "..") gives the empty text.
UString MakeValidFileName(const UString& name);

// Upper-cases with the character rules of the user's locale.
wxString ToUpperLocale(const wxString& text);

// "CCXXXYYNNNNN" as "CC-XXX-YY-NNNNN"; an already hyphenated code stays; anything else gives "".
UString FormatISRC(const UString& code);

// A byte count as "799 B", "0.8 KB", "146 KB", "1.5 MB" ...
wxString FormatByteSize(int64_t bytes);

// The first child of the node with exactly that name; null for a null node or no match.
wxXmlNode* FindXmlChild(const wxXmlNode* node, const wxString& name);

// The lines of a debugging hex dump: offset, 16 bytes in hex, their printable characters.
wxString FormatHexDump(size_t length, const void* bytes);
// Formats the dump for a debugger's eyes; no log receives it.
void HexDump(size_t length, const void* bytes);

// The reversible scrambling under which older settings hold passwords and tokens, and its
// bracketed stored form. Plain values (without brackets) are read as they are.
UString ScrambleString(const UString& text);
UString UnscrambleString(const UString& text);
UString EncodeStoredValue(const UString& text);
UString DecodeStoredValue(const UString& text);
