/*
 * Converts text between the forms the program stores, sends and shows: UTF-8, URL and XML escapes,
 * Base64, SHA-1 hex, scrambled values, status phrases, file names and sizes. The functions keep no
 * state between calls and share only constant tables and small helpers such as HexDigitValue and
 * AppendUtf8. Escaping and unescaping are separate passes over the bytes, while the scrambling
 * pair must step its running key identically in both directions. EncodeStoredValue adds the
 * brackets by which DecodeStoredValue recognises a scrambled value. The decoders report no errors:
 * malformed input is copied through, read in part or skipped.
 */
#include "TextUtils.h"

#include "Foundation/Network/CurlExchange.h"
#include "Foundation/Text/TimeText.h"

#include <wx/intl.h>
#include <wx/xml/xml.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

// Letters, digits and these four marks go into a URL as they are; both UrlEncode overloads
// percent-encode the rest, so a space becomes %20 and never '+'.
bool IsUrlSafe(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ',' || c == '-'
        || c == '.' || c == '_';
}

bool IsContinuation(unsigned char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits alone tell them from
    // ASCII and lead bytes.
    return (c & 0xC0) == 0x80;
}

// A character reference's code point ("#N" or "#xN"); 0 when it is not one or names no
// character that UTF-8 can carry.
uint32_t ParseCharacterReference(const std::string& name)
{
    if (name.size() < 2 || name[0] != '#')
        return 0;
    // Only a lower-case x marks hex; in "#X41" the X is read as a decimal digit, fails, and the
    // result is 0.
    bool hex = name[1] == 'x';
    size_t start = hex ? 2 : 1;
    if (start >= name.size())
        return 0;
    uint32_t cp = 0;
    for (size_t i = start; i < name.size(); ++i) {
        int digit = hex ? HexDigitValue(name[i]) : (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : -1);
        if (digit < 0)
            return 0;
        // XmlUnescape passes names of at most six characters, so the value stays within 99999 in
        // decimal or FFFF in hex and cannot overflow here. A caller with longer names would need
        // its own limit.
        cp = cp * (hex ? 16 : 10) + uint32_t(digit);
    }
    // Surrogates and values past 10FFFF have no UTF-8 form. AppendUtf8 does not check for them, so
    // they have to be stopped here.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return cp;
}

// SIP response phrases, searched from the top by GetStatusPhrase. GetHttpErrorText also falls back
// on them for codes it has no text of its own for.
const struct {
    int code;
    const char* phrase;
} kStatusPhrases[] = {
    { 100, "Trying" },
    { 101, "Switching Protocols" },
    { 180, "Ringing" },
    { 200, "OK" },
    { 400, "Bad Request" },
    { 401, "Unauthorized " },
    { 402, "Payment Required" },
    { 403, "Forbidden" },
    { 404, "Not Found" },
    { 405, "Method Not Allowed" },
    { 406, "Not Acceptable" },
    { 407, "Proxy Authentication Required" },
    { 408, "Request Timeout" },
    { 409, "Conflict" },
    { 410, "Gone" },
    { 412, "Conditional Request Failed" },
    { 413, "Request Entity Too Large" },
    { 414, "Request-URI Too Long" },
    { 415, "Unsupported Media Type" },
    { 416, "Unsupported URI Scheme" },
    { 417, "Unknown Resource-Priority" },
    { 420, "Bad Extension" },
    { 421, "Extension Required" },
    { 422, "Session Interval Too Small" },
    { 423, "Interval Too Brief" },
    { 424, "Bad Location Information" },
    { 428, "Use Identity Header" },
    { 429, "Provide Referrer Identity" },
    { 433, "Anonymity Disallowed" },
    { 436, "Bad Identity-Info" },
    { 437, "Unsupported Certificate" },
    { 438, "Invalid Identity Header" },
    { 479, "Regretfully, we were not able to process the URI (479/SL)" },
    { 480, "Temporarily Unavailable" },
    { 481, "Call/Transaction Does Not Exist" },
    { 482, "Loop Detected" },
    { 483, "Too Many Hops" },
    { 484, "Address Incomplete" },
    { 485, "Ambiguous" },
    { 486, "Busy Here" },
    { 487, "Request Terminated" },
    { 488, "Not Acceptable Here" },
    { 489, "Bad Event" },
    { 491, "Request Pending" },
    { 493, "Undecipherable (Could not decrypt S/MIME body part)" },
    { 494, "Security Agreement Required" },
    { 500, "Server Internal Error" },
    { 501, "Not Implemented: The SIP request method is not implemented here" },
    { 502, "Bad Gateway" },
    { 503, "Service Unavailable" },
    { 504, "Server Time-out" },
    { 505, "Version Not Supported" },
    { 507, "Insufficient Storage" },
    { 513, "Message Too Large" },
    { 580, "Precondition Failure" },
    { 600, "Busy Everywhere" },
    { 603, "Decline" },
    { 604, "Does Not Exist Anywhere" },
    { 606, "Not Acceptable" },
};

// The scrambling alphabet and running key. Values scrambled by this build are read back only by
// a build with the same three choices.
const char kScrambleAlphabet[] = "kR7vQz2LmN0pXa9cW4yTbE6hJ1sGd8UfV3oHiK5nZ_qPr-jBtYeCuSlAxMwIgOFD";
const unsigned kScrambleStart = 13;
// The key runs 13, 18, 23 and so on modulo 64. As 5 and 64 share no factor, it takes all 64 values
// before it repeats.
const unsigned kScrambleStep = 5;

int ScrambleIndex(char c)
{
    // strchr also finds the terminating zero, so without the test for c a zero byte would count as
    // a character of the alphabet.
    const char* at = c ? strchr(kScrambleAlphabet, c) : nullptr;
    return at ? int(at - kScrambleAlphabet) : -1;
}

} // namespace

// Takes both cases and returns -1 for anything else. Callers must test for that before using the
// value, since 0 is a valid digit.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends one code point in one to four bytes, with the lead byte carrying the top bits and each
// following byte six more. U+00E9 gives C3 A9: E9 >> 6 is 3, and E9 & 3F is 29 hex. The caller
// must pass a valid code point, as the range is not checked.
void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Checks the shape of the sequences: a lead byte followed by as many continuation bytes as it
// announces. It does not decode the values. Empty input counts as UTF-8.
bool IsUtf8(const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length;) {
        const uint8_t c = bytes[i];
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as a
        // stray continuation byte.
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // The length test comes before the continuation loop, so a sequence cut off at the end
        // fails without a read past the buffer.
        if (n == 0 || i + n > length)
            return false;
        for (size_t k = 1; k < n; ++k)
            if (!IsContinuation(bytes[i + k]))
                return false;
        i += n;
    }
    return true;
}

UString Latin1ToUtf8(const uint8_t* bytes, size_t length)
{
    std::string text;
    // Latin-1 byte values equal their code points, and those from 80 hex up take two bytes in
    // UTF-8, so twice the length is the upper limit.
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i)
        AppendUtf8(text, bytes[i]);
    return UString(text.data(), text.size());
}

// Returns the longest length up to max that does not split a UTF-8 character. For the bytes 61 C3
// A9 and max 2, text[2] is a continuation byte, so the cut moves back to 1 and the whole two-byte
// character is dropped.
size_t Utf8CutLength(const char* text, size_t length, size_t max)
{
    if (length <= max)
        return length;
    size_t n = max;
    // text[n] is the first byte left out, and reading it is valid because length is greater than
    // max here. If it starts a character, the cut already lies on a boundary.
    while (n > 0 && IsContinuation(static_cast<unsigned char>(text[n])))
        --n;
    return n;
}

UString QuoteString(const UString& text)
{
    return UString('"') + text + '"';
}

// Encodes byte by byte, so a character of several bytes becomes several escapes: the bytes C3 A9
// give %C3%A9.
UString UrlEncode(const UString& text)
{
    std::string out;
    out.reserve(text.Length() * 3);
    const char* bytes = text.c_str();
    for (size_t i = 0; i < text.Length(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (IsUrlSafe(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHexUpper[c >> 4];
            out += kHexUpper[c & 15];
        }
    }
    return UString(out.data(), out.size());
}

// Encodes by code point, unlike the UString overload. Values up to FF hex go out as one byte and
// higher ones as UTF-8: U+00E9 gives %E9, U+0142 gives %C5%82. The two overloads therefore differ
// for accented Latin letters, and one cannot simply replace the other.
wxString UrlEncode(const wxString& text)
{
    wxString out;
    out.reserve(text.length() * 3);
    for (wxUniChar ch : text) {
        uint32_t cp = ch.GetValue();
        if (cp < 0x80 && IsUrlSafe(cp)) {
            out += wxUniChar(cp);
            continue;
        }
        std::string bytes;
        if (cp <= 0xFF)
            bytes += char(cp);
        else
            AppendUtf8(bytes, cp);
        for (unsigned char c : bytes) {
            out += '%';
            out += kHexUpper[c >> 4];
            out += kHexUpper[c & 15];
        }
    }
    return out;
}

// Turns %XX back into bytes and leaves '+' alone, matching UrlEncode. The resulting bytes are not
// checked for being UTF-8.
UString UrlDecode(const UString& text)
{
    if (!text.Contains('%'))
        return text;
    std::string out;
    const char* bytes = text.c_str();
    size_t n = text.Length();
    for (size_t i = 0; i < n; ++i) {
        // A '%' as the very last character has nothing to decode and is kept literally.
        if (bytes[i] != '%' || i + 1 == n) {
            out += bytes[i];
            continue;
        }
        // Two characters follow; their hex value stops at the first that is not a hex digit.
        unsigned value = 0;
        // Once a character is not a hex digit, later ones no longer count, though they are still
        // consumed: "%4G" gives the byte 4, and "%G4" gives 0 rather than 4.
        bool reading = true;
        size_t k = 1;
        for (; k <= 2 && i + k < n; ++k) {
            int digit = HexDigitValue(bytes[i + k]);
            if (digit < 0)
                reading = false;
            if (reading)
                value = value * 16 + unsigned(digit);
        }
        out += char(value);
        // k is one more than the number of characters read after '%', and the loop's own ++i takes
        // the last step. A full escape moves on by three, "%4" at the end of the text by two.
        i += k - 1;
    }
    return UString(out.data(), out.size());
}

// Escapes text for XML content or attribute values. With numericCharacters, two- and three-byte
// characters from U+0100 up become decimal references; lower ones and four-byte sequences stay as
// UTF-8. Text that needs no change is returned as it came.
UString XmlEscape(const UString& text, bool numericCharacters, bool escapeLineBreaks)
{
    if (text.IsEmpty())
        return text;
    const char* bytes = text.c_str();
    size_t n = text.Length();
    std::string out;
    size_t run = 0; // start of the bytes not yet appended
    bool changed = false;
    // Copies the untouched bytes since the last replacement, then the new text, and moves run past
    // the replaced bytes. For "a<b" it appends "a" and "&lt;" and sets run to 2; the final append
    // adds "b". Calls must come in ascending order of position.
    auto replace = [&](size_t at, size_t count, const char* with) {
        if (!changed) {
            out.reserve(n + 16);
            changed = true;
        }
        out.append(bytes + run, at - run);
        out += with;
        run = at + count;
    };
    char reference[16];
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            if (!numericCharacters)
                continue;
            uint32_t cp = 0;
            size_t length = 0;
            // Bounds are tested before the continuation bytes are read. A malformed or cut-off
            // sequence leaves cp at 0 and so passes through unchanged.
            if ((c & 0xE0) == 0xC0 && i + 1 < n && IsContinuation(bytes[i + 1])) {
                cp = ((c & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu);
                length = 2;
            } else if ((c & 0xF0) == 0xE0 && i + 2 < n && IsContinuation(bytes[i + 1])
                && IsContinuation(bytes[i + 2])) {
                cp = ((c & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu);
                length = 3;
            }
            // The bytes C5 82 give (5 << 6) | 2 = 322 and are written as "&#322;". The longest
            // reference, "&#65535;", fits the buffer easily.
            if (cp >= 256) {
                snprintf(reference, sizeof(reference), "&#%u;", cp);
                replace(i, length, reference);
                i += length - 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            replace(i, 1, "&quot;");
            break;
        case '&':
            replace(i, 1, "&amp;");
            break;
        case '\'':
            replace(i, 1, "&apos;");
            break;
        case '<':
            replace(i, 1, "&lt;");
            break;
        case '>':
            replace(i, 1, "&gt;");
            break;
        // XML parsers turn a literal tab or line break in an attribute value into a space, while a
        // character reference survives. Tabs are always written that way, line breaks only on
        // request.
        case '\t':
            replace(i, 1, "&#9;");
            break;
        case '\n':
            if (escapeLineBreaks)
                replace(i, 1, "&#10;");
            break;
        case '\r':
            if (escapeLineBreaks)
                replace(i, 1, "&#13;");
            break;
        default:
            if (c < 32)
                replace(i, 1, ""); // XML 1.0 has no way to write the other control characters
            break;
        }
    }
    if (!changed)
        return text;
    out.append(bytes + run, n - run);
    return UString(out.data(), out.size());
}

// Decodes in a single pass and never looks at its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<". Unknown names are copied unchanged, with their '&' and ';'.
UString XmlUnescape(const UString& text)
{
    if (!text.Contains('&'))
        return text;
    const char* bytes = text.c_str();
    size_t n = text.Length();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] != '&') {
            out += bytes[i];
            continue;
        }
        // 0 can stand for "none found", since a semicolon after the '&' is at index 1 or later.
        // The search allows six characters between the two, enough for the references XmlEscape
        // writes; with anything longer the '&' is taken literally.
        size_t semicolon = 0;
        for (size_t k = i + 1; k <= i + 7 && k < n; ++k) {
            if (bytes[k] == ';') {
                semicolon = k;
                break;
            }
        }
        if (!semicolon) {
            out += '&';
            continue;
        }
        std::string name(bytes + i + 1, semicolon - i - 1);
        // A result of 0 means no usable reference, so "&#0;" falls through the names below and is
        // copied as it stands.
        if (uint32_t cp = ParseCharacterReference(name))
            AppendUtf8(out, cp);
        else if (name == "quot")
            out += '"';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "apos")
            out += '\'';
        else if (name == "copy")
            out += "\xC2\xA9";
        else
            out.append(bytes + i, semicolon - i + 1);
        i = semicolon;
    }
    return UString(out.data(), out.size());
}

// Returns a zero-terminated buffer from malloc that the caller must release with free, or null
// when memory runs out. outLength may be null; the length it receives leaves out the terminator.
char* Base64Encode(const void* bytes, size_t length, size_t* outLength)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each started group of three bytes gives four characters: 3 bytes need 4, and 4 bytes need 8.
    size_t size = 4 * ((length + 2) / 3);
    char* out = static_cast<char*>(malloc(size + 1));
    if (!out)
        return nullptr;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    char* at = out;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *at++ = alphabet[v >> 18];
        *at++ = alphabet[(v >> 12) & 63];
        *at++ = alphabet[(v >> 6) & 63];
        *at++ = alphabet[v & 63];
    }
    // One or two bytes are left over. The missing ones count as zero bits and '=' fills the group:
    // "M" gives "TQ==", "Ma" gives "TWE=".
    if (i < length) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (i + 1 < length)
            v |= uint32_t(in[i + 1]) << 8;
        *at++ = alphabet[v >> 18];
        *at++ = alphabet[(v >> 12) & 63];
        *at++ = i + 1 < length ? alphabet[(v >> 6) & 63] : '=';
        *at++ = '=';
    }
    *at = '\0';
    if (outLength)
        *outLength = size;
    return out;
}

UString Base64Encode(const UString& text)
{
    if (text.IsEmpty())
        return UString();
    size_t length = 0;
    char* encoded = Base64Encode(text.c_str(), text.Length(), &length);
    // An empty result can thus mean empty input or failed allocation.
    if (!encoded)
        return UString();
    UString result(encoded, length);
    free(encoded);
    return result;
}

UString Sha1Hex(const UString& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Empty text is hashed like any other, so an empty result means that the digest call failed.
    if (!EVP_Digest(text.c_str(), text.Length(), digest, &size, EVP_sha1(), nullptr))
        return UString();
    char hex[2 * EVP_MAX_MD_SIZE + 1];
    // The size 3 covers two digits and a terminator. Each pair overwrites the terminator of the
    // one before, and the last one fits in the extra byte of hex.
    for (unsigned i = 0; i < size; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return UString(hex, 2 * size);
}

UString GetStatusPhrase(int code)
{
    for (const auto& row : kStatusPhrases)
        if (row.code == code)
            return UString(row.phrase);
    return UString();
}

// Gives a message for the user that ends with the code, as in "Not Found (Code: 404)". The texts
// listed here go through translation, while those from GetStatusPhrase are used as they are. A
// code known to neither gives just "(Code: 999)".
wxString GetHttpErrorText(int code)
{
    wxString text;
    switch (code) {
    case 400:
        text = _("Bad Request");
        break;
    case 401:
        text = _("Unauthorized");
        break;
    case 403:
        text = _("Forbidden");
        break;
    case 404:
        text = _("Not Found");
        break;
    case 422:
        text = _("Unprocessable Entity");
        break;
    case 500:
        text = _("Internal Server Error");
        break;
    case 501:
        text = _("Not implemented");
        break;
    case 502:
        text = _("Bad Gateway");
        break;
    case 503:
        text = _("Service Unavailable");
        break;
    case 504:
        text = _("Gateway Timeout");
        break;
    case 507:
        text = _("Insufficient Storage");
        break;
    case 10061:
    case CurlExchange::ErrorCannotConnect:
        text = _("Connection Refused");
        break;
    case 12008:
    case 12029:
    // The HTTP layer's own codes for a request that got no answer.
    case CurlExchange::ErrorTimedOut:
    case CurlExchange::ErrorCannotFindHost:
    case CurlExchange::ErrorConnectionLost:
    case CurlExchange::ErrorSecureConnectionFailed:
    case CurlExchange::ErrorServerCertificateUntrusted:
    case 2007: // HttpRequest::StatusNoAnswer
        text = _("Could not connect to server");
        break;
    default:
        text = GetStatusPhrase(code).ToWxString();
        break;
    }
    if (!text.empty())
        text += ' ';
    text += wxString::Format(_("(Code: %d)"), code);
    return text;
}

// Appends one text field of a multipart/form-data body; an empty value adds no part at all. The
// closing delimiter, the boundary with "--" on both sides, is not written here, so the caller has
// to add it after the last part.
void AppendFormDataPart(UString& body, const UString& boundary, const UString& name, const UString& value)
{
    if (value.IsEmpty())
        return;
    body += "--";
    body += boundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += name;
    body += "\"\r\n\r\n";
    body += value;
    body += "\r\n";
}

// Reduces a menu label to its plain words: "&Open...\tCtrl+O" becomes "Open". The tab separates
// the shortcut and '&' marks the mnemonic letter.
wxString StripMenuLabel(const wxString& label)
{
    wxString text = label.BeforeFirst('\t');
    text.Replace("&", "");
    text.Replace("...", "");
    return text;
}

UString MakeValidFileName(const UString& name)
{
    std::string out(name.c_str(), name.Length());
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '*' || c == '?' || c == '/' || c == '\\')
            c = ' ';
    }
    UString result(out.data(), out.size());
    result.Replace("  ", " ");
    while (result.Length() >= 2 && (result.GetChar(result.Length() - 1) == '.' || result.GetChar(result.Length() - 1) == ' '))
        result = result.Left(result.Length() - 1);
    // Only dots and blanks left ("." or ".." among them): no name of its own.
    for (size_t i = 0; i < result.Length(); ++i)
        if (result.GetChar(i) != '.' && result.GetChar(i) != ' ')
            return result;
    return UString();
}

wxString ToUpperLocale(const wxString& text)
{
    // The string class upper-cases through the C library, whose character rules are the user's
    // locale (the process keeps the user's LC_CTYPE).
    return text.Upper();
}

// Writes a 12-character code with dashes, so "USABC2312345" becomes "US-ABC-23-12345", and accepts
// a 15-character one that already has them at positions 2, 6 and 9. Only length and dashes are
// checked; anything else gives an empty text.
UString FormatISRC(const UString& code)
{
    if (code.Length() == 12)
        return code.Left(2) + "-" + code.Mid(2, 3) + "-" + code.Mid(5, 2) + "-" + code.Mid(7, 5);
    if (code.Length() == 15 && code.GetChar(2) == '-' && code.GetChar(6) == '-' && code.GetChar(9) == '-')
        return code;
    return UString();
}

wxString FormatByteSize(int64_t bytes)
{
    CLocaleScope numbers;
    double value = double(bytes);
    if (value < 800)
        return wxString::Format("%.0f %s", value, _("B"));
    const wxString units[] = { _("KB"), _("MB"), _("GB"), _("TB") };
    size_t unit = 0;
    value /= 1024;
    // The next unit starts at 800 rather than 1024, which keeps the number to three digits below
    // TB: 800 bytes show as "0.8 KB". TB is the last unit, so larger values just keep growing
    // there.
    while (value >= 800 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    // One decimal up to 99 and none above: 1536 bytes give "1.5 KB", 153600 give "150 KB".
    return wxString::Format(value > 99 ? "%.0f %s" : "%.1f %s", value, units[unit]);
}

// Looks at direct children only and returns the first match, which still belongs to its document.
// A null node gives null, so calls can be nested to walk down a path without a test at each level.
wxXmlNode* FindXmlChild(const wxXmlNode* node, const wxString& name)
{
    if (!node)
        return nullptr;
    for (wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetName() == name)
            return child;
    return nullptr;
}

wxString FormatHexDump(size_t length, const void* bytes)
{
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    wxString dump;
    for (size_t offset = 0; offset < length; offset += 16) {
        wxString line = wxString::Format("%4.4zx  ", offset);
        wxString chars;
        for (size_t j = 0; j < 16; ++j) {
            if (offset + j < length) {
                unsigned char c = in[offset + j];
                line += wxString::Format("%02x%c", c, j == 7 ? ':' : ' ');
                // Besides unprintable bytes, '%' also shows as a dot, so the dump contains no
                // percent sign that a printf-style call could take for a format.
                chars += (c < 32 || c >= 127 || c == '%') ? '.' : char(c);
            } else {
                // Missing bytes of the last row are filled with blanks as wide as a byte, which
                // keeps the text column aligned.
                line += "   ";
            }
        }
        dump += line + " " + chars + "\n";
    }
    return dump;
}

void HexDump(size_t length, const void* bytes)
{
    wxString dump = FormatHexDump(length, bytes);
    (void)dump;
}

// Cuts the bytes into groups of six bits, highest first, and writes each as an alphabet character
// chosen by the group XOR the running key. "A" (41 hex) gives the groups 16 and 16; with the keys
// 13 and 18 they become the indices 29 and 2. Three bytes turn into four characters.
UString ScrambleString(const UString& text)
{
    if (text.IsEmpty())
        return UString();
    std::string out;
    out.reserve(text.Length() * 4 / 3 + 2);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.c_str());
    unsigned key = kScrambleStart;
    uint32_t bits = 0;
    int count = 0;
    auto emit = [&](uint32_t group) {
        out += kScrambleAlphabet[(group ^ key) & 63];
        key = (key + kScrambleStep) & 63;
    };
    for (size_t i = 0; i < text.Length(); ++i) {
        bits = (bits << 8) | in[i];
        count += 8;
        while (count >= 6) {
            count -= 6;
            emit((bits >> count) & 63);
        }
        bits &= (1u << count) - 1;
    }
    // One or two leftover bytes leave 2 or 4 bits, which are filled up with zeros on the right.
    // UnscrambleString relies on that filling being zero.
    if (count > 0)
        emit((bits << (6 - count)) & 63);
    return UString(out.data(), out.size());
}

// Reverses ScrambleString: the indices 29 and 2 XOR the keys 13 and 18 give 16 and 16 again, whose
// first eight bits are 41 hex, "A".
UString UnscrambleString(const UString& text)
{
    if (text.IsEmpty())
        return UString();
    std::string out;
    unsigned key = kScrambleStart;
    uint32_t bits = 0;
    int count = 0;
    const char* in = text.c_str();
    for (size_t i = 0; i < text.Length(); ++i) {
        int value = ScrambleIndex(in[i]);
        if (value < 0)
            continue; // not of the alphabet: no part of a scrambled value
        bits = (bits << 6) | ((unsigned(value) ^ key) & 63);
        // The key must advance exactly as in ScrambleString. Skipped characters leave it alone, so
        // a line break inside a value does not disturb what follows.
        key = (key + kScrambleStep) & 63;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
        // Bits already written must be cleared, or the test after the loop would take them for
        // leftovers.
        bits &= (1u << count) - 1;
    }
    // After a value from ScrambleString only zero filling remains and nothing is added. Other
    // input can leave set bits, which become one last byte.
    if (count > 0 && bits != 0)
        out += char(bits);
    return UString(out.data(), out.size());
}

// Wraps the scrambled text in brackets as the mark DecodeStoredValue looks for. Empty text stays
// empty, without brackets.
UString EncodeStoredValue(const UString& text)
{
    if (text.IsEmpty())
        return UString();
    return UString('[') + ScrambleString(text) + ']';
}

// Text without both brackets is returned as it is, so plain stored values can still be read. A
// plain value that itself starts with '[' and ends with ']' would be unscrambled, so it has to be
// stored through EncodeStoredValue.
UString DecodeStoredValue(const UString& text)
{
    size_t n = text.Length();
    if (n >= 2 && text.GetChar(0) == '[' && text.GetChar(n - 1) == ']')
        return UnscrambleString(text.Mid(1, n - 2));
    return text;
}
