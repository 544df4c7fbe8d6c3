/*
 * Converts between UTF-8 bytes and wide strings holding one code point per element. Decoding
 * groups each lead byte with all continuation bytes behind it and emits exactly one character per
 * group, replacing a bad group as a whole, so character positions stay in step with the lead
 * bytes. Encoding applies the same limits on valid values in the other direction.
 */
#include "UI/Text/Layout/WideText.h"

namespace WideText {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::wstring FromUtf8(const char* bytes, size_t length)
{
    std::wstring out;
    // Each character uses up at least one byte, so the byte count is an upper bound.
    out.reserve(length);
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    // Continuation bytes before the first lead byte belong to no character.
    while (i < length && IsContinuation(text[i]))
        ++i;
    while (i < length) {
        const unsigned char lead = text[i++];
        size_t end = i;
        // Takes every continuation byte, even surplus ones, so the next round starts on a lead
        // byte again. An ASCII letter followed by a stray 0x80 thus becomes a single replacement
        // character.
        while (end < length && IsContinuation(text[end]))
            ++end;
        const size_t extra = end - i;
        uint32_t value = 0;
        size_t expected = 0;
        uint32_t least = 0;
        if (lead < 0x80) {
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            value = lead & 0x1F, expected = 1, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            value = lead & 0x0F, expected = 2, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            value = lead & 0x07, expected = 3, least = 0x10000;
        } else {
            // No group can be this long, so an invalid lead byte always ends in the replacement.
            expected = ~size_t(0);
        }
        if (extra != expected && !(lead < 0x80 && extra == 0)) {
            out.push_back(kReplacement);
        } else {
            // Each continuation byte adds six bits: E2 82 AC starts with 2, then gives 0x82 and
            // 0x20AC.
            for (size_t k = i; k < end; ++k)
                value = (value << 6) | (text[k] & 0x3F);
            // The least value rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates
            // and values above 0x10FFFF are rejected too.
            const bool valid = value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
            out.push_back(valid ? wchar_t(value) : kReplacement);
        }
        i = end;
    }
    return out;
}

void AppendUtf8(std::wstring_view text, std::string& out)
{
    // Adds to what out already holds. For example, 0x20AC falls in the three-byte range and is
    // written as E2 82 AC.
    for (wchar_t c : text) {
        uint32_t value = uint32_t(c);
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        if (value < 0x80) {
            out.push_back(char(value));
        } else if (value < 0x800) {
            out.push_back(char(0xC0 | (value >> 6)));
            out.push_back(char(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            out.push_back(char(0xE0 | (value >> 12)));
            out.push_back(char(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(char(0x80 | (value & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (value >> 18)));
            out.push_back(char(0x80 | ((value >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(char(0x80 | (value & 0x3F)));
        }
    }
}

} // namespace WideText
