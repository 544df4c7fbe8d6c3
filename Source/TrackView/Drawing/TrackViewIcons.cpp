/*
 * Composites many small pictures onto a Cairo image surface through Pixman, with one setup shared
 * by all of them. Open turns the context's translation into a whole-pixel offset and its clip into
 * a region set on the target's Pixman image; each Draw then adds the offset and leaves the
 * clipping to Pixman. The Pixman images lie over the Cairo surfaces' own memory and hold no
 * reference to them, so the target and the pictures drawn must stay alive until the next Open or
 * the destructor releases the images.
 */
#include "TrackView/Drawing/TrackViewIcons.h"

#include "TrackView/Drawing/TrackViewPixels.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

namespace {

// The bound keeps later casts to int in range; NaN and the infinities fail here too.
bool IsWhole(double v) { return v == std::floor(v) && std::fabs(v) < 1e8; }

// The Pixman format of a Cairo image format that pictures and targets use here.
pixman_format_code_t FormatOf(cairo_format_t format, bool& known)
{
    known = format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24;
    // With x8r8g8b8 Pixman ignores the top byte and takes the pixel as opaque, since RGB24 leaves
    // that byte unused.
    return format == CAIRO_FORMAT_RGB24 ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
}

pixman_image_t* ImageOf(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    bool known = false;
    const pixman_format_code_t format = FormatOf(cairo_image_surface_get_format(surface), known);
    if (!known)
        return nullptr;
    cairo_surface_flush(surface);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    if (!data)
        return nullptr;
    return pixman_image_create_bits(format, cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), data, cairo_image_surface_get_stride(surface));
}

} // namespace

IconWriter::~IconWriter() { Release(); }

void IconWriter::Release()
{
    for (auto& picture : m_pictures)
        pixman_image_unref(picture.second);
    m_pictures.clear();
    if (m_target)
        pixman_image_unref(m_target);
    m_target = nullptr;
    m_surface = nullptr;
}

bool IconWriter::Open(cairo_t* cr)
{
    Release();
    if (!cr)
        return false;
    // The targets the pixel writes take, by their own rules.
    PixelTarget check;
    const bool writable = check.Open(cr);
    check.Close();
    if (!writable)
        return false;
    cairo_surface_t* surface = cairo_get_group_target(cr);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(surface, &ox, &oy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    if (!list)
        return false;
    // The casts lose nothing: the check above has refused a fractional translation.
    m_dx = int(m.x0 + ox);
    m_dy = int(m.y0 + oy);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    bool ok = list->status == CAIRO_STATUS_SUCCESS;
    std::vector<pixman_box32_t> boxes;
    for (int i = 0; ok && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        // The rectangles are in user space; a fractional one is not a pixel clip.
        ok = IsWhole(r.x) && IsWhole(r.y) && IsWhole(r.width) && IsWhole(r.height);
        // Moved to pixels and cut to the surface, the ends exclusive: with m_dx = 5 and a surface
        // 100 wide, a rectangle at x = -8 of width 20 gives x1 = 0 and x2 = 17.
        const pixman_box32_t box { std::max(0, int(r.x) + m_dx), std::max(0, int(r.y) + m_dy),
            std::min(width, int(r.x + r.width) + m_dx), std::min(height, int(r.y + r.height) + m_dy) };
        if (ok && box.x2 > box.x1 && box.y2 > box.y1)
            boxes.push_back(box);
    }
    cairo_rectangle_list_destroy(list);
    if (!ok)
        return false;
    m_target = ImageOf(surface);
    if (!m_target)
        return false;
    pixman_region32_t clip;
    // Without boxes the region is empty, which is not the same as no clip: Open succeeds and Draw
    // then changes no pixel.
    pixman_region32_init_rects(&clip, boxes.data(), int(boxes.size()));
    const bool clipped = pixman_image_set_clip_region32(m_target, &clip);
    pixman_region32_fini(&clip);
    if (!clipped) {
        Release();
        return false;
    }
    m_surface = surface;
    return true;
}

bool IconWriter::Draw(cairo_surface_t* picture, int x, int y)
{
    if (!m_target)
        return false;
    // Keyed by the surface's address, so an icon drawn again reuses its image.
    auto kept = std::find_if(m_pictures.begin(), m_pictures.end(), [picture](const auto& p) { return p.first == picture; });
    if (kept == m_pictures.end()) {
        pixman_image_t* image = ImageOf(picture);
        if (!image)
            return false;
        m_pictures.emplace_back(picture, image);
        kept = m_pictures.end() - 1;
    }
    // Cairo may hold drawing of its own for the pixels: it is finished first, and told of the
    // pixels written after.
    cairo_surface_flush(m_surface);
    const int width = pixman_image_get_width(kept->second), height = pixman_image_get_height(kept->second);
    pixman_image_composite32(PIXMAN_OP_OVER, kept->second, nullptr, m_target, 0, 0, 0, 0, x + m_dx, y + m_dy,
        width, height);
    cairo_surface_mark_dirty(m_surface);
    return true;
}
