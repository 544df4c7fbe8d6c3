/*
 * Turns a list of documents and URLs into one byte string and back. Write and Read put each item
 * through the same IsAcceptable test and the same limits, so Read takes back whatever non-empty
 * message Write makes. Both are all or nothing: one bad item empties the whole result. No state is
 * kept between calls.
 */
#include "App/Startup/ForwardedMessage.h"

#include <cstdint>
#include <cstring>

namespace ForwardedMessage {

namespace {

// Six bytes with the zero, which is sent too; the 6 in kMaxBytes counts them.
constexpr char kMagic[6] = { 'Q', 'S', 'F', 'W', '1', '\0' };

bool IsValidUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = bytes[i];
        size_t length;
        uint32_t value;
        if (c < 0x80) {
            length = 1;
            value = c;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            value = c & 0x07;
        } else {
            return false;
        }
        // Tested before the following bytes are read, so a sequence cut off at the end is refused,
        // not read past the buffer.
        if (i + length > size)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (bytes[i + k] & 0x3F);
        }
        // The smallest value each length may carry, indexed by length. It refuses overlong forms:
        // C0 AF decodes to 0x2F, below the 0x80 that two bytes need.
        static constexpr uint32_t kLeast[5] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool IsAcceptable(const std::string& item)
{
    if (item.empty() || item.size() > kMaxItemBytes || !IsValidUtf8(item))
        return false;
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and fail
    // as control characters.
    for (const char c : item)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return item[0] == '/' || IsUrl(item);
}

} // namespace

bool IsUrl(const std::string& item)
{
    const size_t colon = item.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = item[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

std::string Write(const std::vector<std::string>& items)
{
    // Empty means failure only: a message for no items still holds the six leading bytes.
    if (items.size() > kMaxItems)
        return std::string();
    std::string message(kMagic, sizeof kMagic);
    for (const std::string& item : items) {
        if (!IsAcceptable(item))
            return std::string();
        // Lowest byte first: a length of 300 goes out as 2C 01 00 00.
        const uint32_t length = uint32_t(item.size());
        for (int shift = 0; shift < 32; shift += 8)
            message += char((length >> shift) & 0xFF);
        message += item;
    }
    return message;
}

bool Read(const char* data, size_t size, std::vector<std::string>& items)
{
    items.clear();
    if (!data || size < sizeof kMagic || size > kMaxBytes || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return false;
    size_t at = sizeof kMagic;
    while (at < size) {
        if (items.size() == kMaxItems || size - at < 4) {
            items.clear();
            return false;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(data + at);
        const uint32_t length = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
            | uint32_t(bytes[3]) << 24;
        at += 4;
        // Compared with what is left, not as at + length, so a huge length cannot wrap; it is
        // refused before the item is allocated.
        if (length > size - at || length > kMaxItemBytes) {
            items.clear();
            return false;
        }
        std::string item(data + at, length);
        at += length;
        if (!IsAcceptable(item)) {
            items.clear();
            return false;
        }
        items.push_back(std::move(item));
    }
    return true;
}

} // namespace ForwardedMessage
