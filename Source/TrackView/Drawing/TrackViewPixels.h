// Solid boxes and coverage masks written straight into the pixels of a Cairo image surface, for
// the thousands of small shapes of a full redraw: a box on whole pixels gives the pixels Cairo's
// fill gives, and a mask that Cairo rendered once for a shape gives, stamped at a whole-pixel
// offset, the pixels of Cairo's fill of the shape there. Only for a context whose target is an
// image surface, whose transformation is a whole-pixel translation and whose clip is a list of
// rectangles; otherwise Open fails and the caller draws through Cairo.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class PixelTarget {
public:
    // Takes the context's current target (a group's, inside a layer) and clip; false when they
    // cannot be written directly. The clip is the one at the call.
    bool Open(cairo_t* cr);
    // Tells Cairo the pixels changed, before Cairo draws again; the target and its clip stay.
    void Close();
    // Writes again after Cairo drew, to the target and clip of the last Open.
    void Reopen();
    bool IsOpen() const { return m_data != nullptr; }
    // A Cairo context of its own over the open target's pixels, in the same user space, clipped
    // to the clip and to the rows top..bottom (user space, bottom exclusive): for a helper thread
    // that draws through Cairo into rows no other thread writes meanwhile. Null when the target
    // is not open or its clip is more than one box. The caller destroys it before Close.
    cairo_t* CreateContext(int top, int bottom) const;

    // Fills x..x + width, y..y + height (user space, whole pixels) with the colour (0..255 each).
    void FillBox(int x, int y, int width, int height, uint32_t rgba);
    // Draws the colour through the coverage mask (one byte a pixel, rows of stride bytes) with
    // its top left corner at (x, y), as Cairo's "over" through a mask.
    void Stamp(int x, int y, int width, int height, const uint8_t* mask, int stride, uint32_t rgba);

    // Draws the colour over the pixel at (x, y) with the coverage (0..255).
    void Cover(int x, int y, int coverage, uint32_t rgba);

    // A path of one figure whose points run left to right, starting and ending on one row (its
    // bottom), read once into its points, for a caller that fills it again and again.
    struct GraphOutline {
        // False, keeping no points, when the path is of another kind.
        bool Read(const cairo_path_t* path);
        bool ok = false;
        std::vector<std::pair<double, double>> points;
        std::vector<double> slopes; // of the segment from each point
    };
    // The area under a graph: its path (or the outline read from it, which then stands for
    // it), moved by (dx, dy), and the colour it is filled with.
    struct Graph {
        const cairo_path_t* path;
        double dx, dy;
        uint32_t rgba;
        const GraphOutline* outline = nullptr;
    };
    // Fills the graphs in order, each over the ones before, with the coverage of four samples
    // across each pixel and the exact part of its height; the columns left..right (user space,
    // right exclusive) only. False, drawing nothing, when a path is of another kind or the
    // clip is more than one box.
    bool FillGraphs(const Graph* graphs, int count, int left, int right);

    // Maps each channel of the opaque pixels of x..x + width, y..y + height through its table
    // (red, green, blue); false, changing nothing, when a pixel there is not opaque.
    bool MapOpaque(int x, int y, int width, int height, const uint8_t (&tables)[3][256]);
    // MapOpaque of one-pixel columns of rows y..y + height at once, row by row, each row's
    // columns in the order given; false, changing nothing, when the target has alpha or its
    // clip is more than eight boxes.
    bool MapOpaqueColumns(const int* columns, size_t count, int y, int height, const uint8_t (&tables)[3][256]);

    // The clip in user space (right and bottom exclusive) when it is one box; false otherwise.
    bool ClipBox(int& x1, int& y1, int& x2, int& y2) const
    {
        if (!m_data || m_clip.size() != 1)
            return false;
        x1 = m_clip[0].x1 - m_dx;
        y1 = m_clip[0].y1 - m_dy;
        x2 = m_clip[0].x2 - m_dx;
        y2 = m_clip[0].y2 - m_dy;
        return true;
    }
    // The pixel at (x, y) of user space, which must lie inside the clip.
    uint32_t* PixelAt(int x, int y) const
    {
        return reinterpret_cast<uint32_t*>(m_data + size_t(y + m_dy) * size_t(m_stride)) + (x + m_dx);
    }

    // A colour as FillBox and Stamp take it.
    static uint32_t Rgba(int r, int g, int b, int a = 255)
    {
        return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | uint32_t(a);
    }

private:
    struct Box {
        int x1, y1, x2, y2; // pixels, right and bottom exclusive
    };
    // The user-space box x..x + width, y..y + height within the clip box, in pixels.
    bool Cut(const Box& clip, int x, int y, int width, int height, Box& out) const;
    // Calls row(pixels of the row, row, first column, end column) for each row of the box
    // within the clip, in pixels.
    template <class Row> void ForEachRow(int x, int y, int width, int height, Row&& row);

    cairo_surface_t* m_surface = nullptr;
    uint8_t* m_data = nullptr;
    bool m_opaque = false; // a format without alpha
    int m_stride = 0;
    int m_dx = 0, m_dy = 0; // user to pixel
    std::vector<Box> m_clip; // pixels
};

// A shape's coverage as Cairo fills it with the antialiasing of the batch, rendered once per
// shape and kept: make adds the shape to the context's path with its box's top left corner at
// (0, 0).
struct CoverageMask {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bytes;
};

template <class Make>
void RenderCoverage(CoverageMask& mask, int width, int height, cairo_antialias_t antialias, cairo_fill_rule_t rule,
    Make&& make)
{
    mask.width = width;
    mask.height = height;
    mask.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    mask.bytes.assign(size_t(mask.stride) * size_t(height), 0);
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(mask.bytes.data(), CAIRO_FORMAT_A8, width, height, mask.stride);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, antialias);
    cairo_set_fill_rule(cr, rule);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    make(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}
