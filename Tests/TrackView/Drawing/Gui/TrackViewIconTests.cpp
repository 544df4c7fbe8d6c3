// Icons written straight into an image surface against the graphics context's DrawBitmap of the
// same pictures: the same pixels on both target formats, through a translation and a clip of two
// boxes, for overlapping icons and icons cut by the clip and the surface's edges; and the
// contexts that cannot be written so.
#include "TrackView/Drawing/TrackViewIcons.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cairo.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 90, kHeight = 40;

// A 15 x 14 picture with every alpha from clear to opaque and colours across it.
wxBitmap Picture(int shade)
{
    wxImage image(15, 14);
    image.InitAlpha();
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 15; ++x) {
            image.SetRGB(x, y, (uint8_t)(x * 17), (uint8_t)(y * 18 + shade), (uint8_t)(200 - x * 9));
            image.SetAlpha(x, y, (uint8_t)(x == 0 ? 0 : x == 14 ? 255 : (x * 37 + y * 11) % 256));
        }
    return wxBitmap(image, 32);
}

struct Drawing {
    cairo_surface_t* surface;
    cairo_t* cr;
    std::unique_ptr<wxGraphicsContext> gc;

    explicit Drawing(cairo_format_t format)
        : surface(cairo_image_surface_create(format, kWidth, kHeight)), cr(cairo_create(surface))
    {
        // A ramp beneath, so that "over" shows in every pixel.
        for (int x = 0; x < kWidth; ++x) {
            cairo_set_source_rgb(cr, x / double(kWidth), 0.3, 1 - x / double(kWidth));
            cairo_rectangle(cr, x, 0, 1, kHeight);
            cairo_fill(cr);
        }
        cairo_translate(cr, 3, 2);
        cairo_rectangle(cr, 0, 0, 40, 30);
        cairo_rectangle(cr, 50, 4, 30, 30);
        cairo_clip(cr);
        gc.reset(wxGraphicsRenderer::GetDefaultRenderer()->CreateContextFromNativeContext(cr));
    }
    ~Drawing()
    {
        gc.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<uint8_t> Pixels()
    {
        cairo_surface_flush(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        return std::vector<uint8_t>(data, data + size_t(cairo_image_surface_get_stride(surface)) * kHeight);
    }
};

} // namespace

TEST(TrackViewIcons, WrittenIconsHaveThePixelsOfDrawBitmap)
{
    const wxBitmap pictures[2] = { Picture(0), Picture(9) };
    // Overlapping, across a clip edge, across the surface's left edge, outside the clip.
    const std::pair<int, int> places[] = { { 2, 1 }, { 4, 3 }, { 30, 10 }, { -8, 5 }, { 41, 20 }, { 47, 0 },
        { 70, 30 }, { 76, 12 }, { 2, 1 } };
    for (const cairo_format_t format : { CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24 }) {
        Drawing drawn(format), written(format);
        std::vector<wxGraphicsBitmap> images;
        for (const wxBitmap& picture : pictures)
            images.push_back(written.gc->CreateBitmap(picture));
        IconWriter writer;
        ASSERT_TRUE(writer.Open(written.cr));
        int k = 0;
        for (const auto& [x, y] : places) {
            const wxGraphicsBitmap& image = images[size_t(k++ % 2)];
            drawn.gc->DrawBitmap(image, x, y, 15, 14);
            EXPECT_TRUE(writer.Draw(static_cast<cairo_surface_t*>(image.GetNativeBitmap()), x, y));
        }
        EXPECT_EQ(drawn.Pixels(), written.Pixels()) << format;
    }
}

TEST(TrackViewIcons, ContextsThatCannotBeWrittenDirectly)
{
    IconWriter writer;
    EXPECT_FALSE(writer.Open(nullptr));
    {
        // Scaled.
        Drawing drawing(CAIRO_FORMAT_ARGB32);
        cairo_scale(drawing.cr, 2, 2);
        EXPECT_FALSE(writer.Open(drawing.cr));
        // A half-pixel translation.
        cairo_identity_matrix(drawing.cr);
        cairo_translate(drawing.cr, 0.5, 0);
        EXPECT_FALSE(writer.Open(drawing.cr));
    }
    {
        // A clip that is no list of whole rectangles.
        Drawing drawing(CAIRO_FORMAT_ARGB32);
        cairo_arc(drawing.cr, 20, 20, 10, 0, 6.3);
        cairo_clip(drawing.cr);
        EXPECT_FALSE(writer.Open(drawing.cr));
    }
    {
        // Not an image surface.
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_t* cr = cairo_create(recording);
        EXPECT_FALSE(writer.Open(cr));
        cairo_destroy(cr);
        cairo_surface_destroy(recording);
    }
    // A picture of another format is not written.
    Drawing drawing(CAIRO_FORMAT_ARGB32);
    ASSERT_TRUE(writer.Open(drawing.cr));
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    EXPECT_FALSE(writer.Draw(mask, 0, 0));
    cairo_surface_destroy(mask);
}
