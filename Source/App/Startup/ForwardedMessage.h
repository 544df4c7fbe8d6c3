// The message a second launch of the program sends to the first: the documents and URLs it was
// given. The bytes: "QSFW1" and a zero byte, then per item a 32-bit little-endian length and
// that many bytes of UTF-8. The reader takes the bytes from another process and checks them all:
// a bounded count and size, valid UTF-8, no control characters, and only absolute paths and
// "scheme://" URLs; an empty list asks the first instance only to show its window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ForwardedMessage {

constexpr size_t kMaxItems = 16;
// Any argument the system hands a program (at most 128 KiB, MAX_ARG_STRLEN): whatever the first
// program would take on its own command line, a later launch can hand over.
constexpr size_t kMaxItemBytes = 131072;
constexpr size_t kMaxBytes = 6 + kMaxItems * (4 + kMaxItemBytes);

// Whether an item is a URL ("scheme://...", the scheme of letters, digits, "+", "-", ".").
bool IsUrl(const std::string& item);
// The message for the items; empty when an item cannot be sent (see Read).
std::string Write(const std::vector<std::string>& items);
// The items of a message; false, with nothing in items, for anything malformed.
bool Read(const char* data, size_t size, std::vector<std::string>& items);

} // namespace ForwardedMessage
