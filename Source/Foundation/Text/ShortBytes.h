// Byte equality for texts of a known equal length, made for the short names of markup and the
// name tables: a few word loads cost less than the call to the library's memcmp, which longer
// texts still take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline bool SameShortBytes(const char* a, const char* b, size_t length)
{
    const auto word8 = [](const char* p) {
        uint64_t word;
        memcpy(&word, p, 8);
        return word;
    };
    const auto word4 = [](const char* p) {
        uint32_t word;
        memcpy(&word, p, 4);
        return word;
    };
    if (length > 64)
        return memcmp(a, b, length) == 0;
    if (length >= 8) {
        for (size_t at = 0; at + 8 < length; at += 8)
            if (word8(a + at) != word8(b + at))
                return false;
        return word8(a + length - 8) == word8(b + length - 8);
    }
    if (length >= 4)
        return word4(a) == word4(b) && word4(a + length - 4) == word4(b + length - 4);
    // One to three bytes: the first, middle and last are all of them.
    return length == 0 || (a[0] == b[0] && a[length / 2] == b[length / 2] && a[length - 1] == b[length - 1]);
}
