// The structure check of a GIF picture from outside data (tags, covers, downloads) before the
// toolkit's decoder sees it: that decoder leaks and asserts on some damaged files, so only a
// GIF whose every block and every frame's LZW code stream checks out is handed to it.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the bytes begin with "GIF", all that the toolkit looks for before it decodes them as
// a GIF.
bool IsGifSignature(const uint8_t* bytes, size_t length);

// True for a whole, sound GIF: the "GIF87a" or "GIF89a" signature, a logical screen and every frame of non-zero size, colour
// tables and extension blocks inside the bytes (a graphic control block of its fixed size), at
// least one frame, LZW data whose codes are all defined and that ends with its end code (or
// exactly at the frame's last pixel) without running past it, and the trailer byte at the end.
// The extent gets the size the decoder gives the picture (the logical screen, grown to the
// first frame) and the pixels of all frames together, which it holds at once.
struct GifExtent {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t framePixels = 0;
};
bool IsSoundGif(const uint8_t* bytes, size_t length, GifExtent* extent = nullptr);
