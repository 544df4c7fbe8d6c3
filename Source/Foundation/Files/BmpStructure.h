// The structure check of a BMP picture from outside data (tags, covers, dropped files) before the
// toolkit's decoder sees it: that decoder asserts on a picture of no width or height and trusts
// the header's sizes, so only a BMP whose headers, palette and pixel rows all lie inside the
// bytes is handed to it.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the bytes begin with "BM", all that the toolkit looks for before it decodes them as a
// BMP.
bool IsBmpSignature(const uint8_t* bytes, size_t length);

// True for a whole, sound BMP: a file header, an info header of a known size (12, 40, 52, 56,
// 64, 108 or 124 bytes), a width and height of 1 to 32767, one plane, 1, 4, 8, 16, 24 or 32 bits
// a pixel with a compression that fits them (none; RLE8 with 8 bits; RLE4 with 4 bits; bit
// fields with 16 or 32 bits), a palette of at most 2^bits entries inside the bytes, and pixel
// data that lies wholly inside them: every row of an uncompressed picture, and for RLE a code
// stream that stays inside the picture and ends with its end-of-bitmap code.
bool IsSoundBmp(const uint8_t* bytes, size_t length);
