// The structure check of a BMP picture from outside data (tags, covers, dropped files) before the
// toolkit's decoder sees it: that decoder asserts on a picture of no width or height and trusts
// the header's sizes, so only a BMP whose headers, palette and pixel rows all lie inside the
// bytes is handed to it. Pictures of a palette (1, 4 and 8 bits, plain or RLE) are decoded here:
// the toolkit's decoder writes an RLE absolute block past the row and reads past a short palette.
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

// True when the headers describe a BMP of 1, 4 or 8 bits a pixel (plain rows, RLE8 or RLE4),
// which `DecodeIndexedBmp` decodes when it is sound; its pixel data is not walked here.
bool IsIndexedBmp(const uint8_t* bytes, size_t length);

// Writes a sound such picture's pixels into rgb (width * height * 3 bytes), top row first, red,
// green, blue. An index outside the palette is black; pixels an RLE stream skips take the
// palette's first colour. False, writing nothing, for any other picture.
bool DecodeIndexedBmp(const uint8_t* bytes, size_t length, uint8_t* rgb);
