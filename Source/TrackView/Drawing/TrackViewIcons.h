// Pictures written over the pixels of a Cairo image surface by Pixman, as Cairo's fill of a
// picture placed at a whole pixel composites it, without Cairo's state, path and pattern work for
// each one: the ruler draws hundreds of marker icons at a wide zoom. Only for the contexts that
// PixelTarget writes (an image surface, a whole-pixel translation, a clip of rectangles);
// otherwise Open fails and the caller draws through Cairo.
#pragma once

#include <cairo.h>

#include <utility>
#include <vector>

union pixman_image;

class IconWriter {
public:
    IconWriter() = default;
    IconWriter(const IconWriter&) = delete;
    IconWriter& operator=(const IconWriter&) = delete;
    ~IconWriter();

    // Takes the context's current target and clip; false when they cannot be written directly.
    bool Open(cairo_t* cr);
    // Composites the picture (an ARGB32 or RGB24 image surface) with its top left corner at
    // (x, y) in user space, as Cairo's "over"; false, drawing nothing, for another kind.
    bool Draw(cairo_surface_t* picture, int x, int y);

private:
    void Release();

    cairo_surface_t* m_surface = nullptr;
    pixman_image* m_target = nullptr;
    int m_dx = 0, m_dy = 0; // user to pixel
    std::vector<std::pair<cairo_surface_t*, pixman_image*>> m_pictures;
};
