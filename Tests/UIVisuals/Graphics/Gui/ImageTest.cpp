/*
 * Loads pictures from raw bytes, files, drawings and layout elements, and checks decoded pixels,
 * measured sizes, placement and the rendered result. Draw puts an image into a white root and
 * takes it through a layout pass and then a render pass, after which the image's measured values
 * can be read as well. Resources supplies a temporary folder of files and names it in an
 * environment variable for as long as it lives. The bitmap cache, the display scale and the
 * remembered failed source outlive a single test, so changes to them carry over unless they are
 * undone.
 */
#include "LayoutTestElements.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Support/TempDir.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/Image.h"
#include "UI/Visuals/Graphics/ImageDrawing.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Tree/Transform.h"

#include "TestCanvas.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cstdlib>
#include <fstream>

using N::Property;
using N::Ref;

namespace {

wxString PixelOf(const wxImage& image, int x, int y)
{
    return wxString::Format("%02x%02x%02x", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Lays out an image inside a 64 x 64 white border root, draws it and returns the picture.
wxImage Draw(Image* image)
{
    wxBitmap bitmap(64, 64, 24);
    {
        wxMemoryDC dc(bitmap);
        // Blue differs from the root's white, so a spot that the root fails to paint cannot pass
        // for "ffffff".
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        Ref<Border> root(new Border);
        Set(root.get(), "Background", "White");
        root->SetValue(UString("Child"), image);
        // Layout has to come first, because it gives the elements the sizes and positions that
        // rendering uses.
        FrameworkElement::UpdateLayout(root.get(), gc.get(), wxRect(0, 0, 64, 64), false);
        FrameworkElement::RenderRoot(root.get(), gc.get(), wxRect(0, 0, 64, 64));
    }
    return bitmap.ConvertToImage();
}

// The resources folder of a test, holding a 16 x 8 red PNG "red.png".
struct Resources {
    // As a member, the folder exists before the constructor body runs and is destroyed after the
    // destructor body, so the variable is unset before the folder object goes.
    TempDir dir;
    Resources()
    {
        // The last argument makes this replace a value already set outside the test.
        setenv("QUILLSTONE_RESOURCES", dir.Path().c_str(), 1);
        // Saving the PNG below needs its image handler to be registered.
        EnsureImageHandlers();
        wxImage red(16, 8);
        red.SetRGB(wxRect(0, 0, 16, 8), 255, 0, 0);
        red.SaveFile(dir.File("red.png"), wxBITMAP_TYPE_PNG);
        // The temporary stream closes at the end of the statement, so the content is written out
        // before any image loads it.
        std::ofstream(dir.File("broken.png")) << "not a picture";
        std::ofstream(dir.File("icon.svg")) << "<svg width='10' height='10'><rect width='10' height='10' fill='lime'/></svg>";
        std::ofstream(dir.File("binary.xaml")) << "1binary markup";
        // A source that failed in an earlier test may have the same name as one here, and must be
        // tried afresh.
        Image::ForgetFailedSource();
    }
    ~Resources() { unsetenv("QUILLSTONE_RESOURCES"); }
};

TEST(ImageTest, RawPixelsDecodeTwoBitChannels)
{
    // A byte packs four channels of two bits, with red at the top and alpha at the bottom, and one
    // step is worth 85. So 0x56, or 01 01 01 10, gives 85, 85, 85 and alpha 170, and 0xC3 gives
    // opaque red.
    const struct {
        uint8_t byte;
        int red, green, blue, alpha;
    } cases[] = {
        { 0xFF, 255, 255, 255, 255 }, { 0x03, 0, 0, 0, 255 }, { 0x00, 0, 0, 0, 0 }, { 0xC3, 255, 0, 0, 255 },
        { 0x56, 85, 85, 85, 170 },
    };
    for (const auto& c : cases) {
        Ref<Image> image(new Image);
        // Raw bytes carry no size of their own, so Width and Height must be set before LoadSource.
        Set(image.get(), "Width", 2.0);
        Set(image.get(), "Height", 1.0);
        const uint8_t bytes[2] = { c.byte, c.byte };
        Ref<N::ByteArray> data(new N::ByteArray(bytes, 2));
        ASSERT_TRUE(image->LoadSource(data.get())) << int(c.byte);
        const wxImage decoded = image->GetBitmap()->ConvertToImage();
        EXPECT_EQ(decoded.GetRed(1, 0), c.red) << int(c.byte);
        EXPECT_EQ(decoded.GetGreen(1, 0), c.green) << int(c.byte);
        EXPECT_EQ(decoded.GetBlue(1, 0), c.blue) << int(c.byte);
        // Asserted rather than expected, since GetAlpha needs an image that has an alpha channel.
        ASSERT_TRUE(decoded.HasAlpha());
        EXPECT_EQ(decoded.GetAlpha(1, 0), c.alpha) << int(c.byte);
    }
    // Triples without alpha; too short, zero, negative and oversized sizes load nothing.
    const uint8_t rgb[6] = { 1, 2, 3, 4, 5, 6 };
    // The byte count selects the format: for 2 x 1 pixels, 2 bytes are packed pixels and 6 bytes
    // are triples, while 5 fit neither. The product of -2 and -1 is also 2, so the sign needs its
    // own check. 65536 * 65536 is 2 to the power 32, which would wrap to 0 in 32 bits.
    const struct {
        double width, height;
        size_t count;
        bool loads;
    } sizes[] = { { 2, 1, 6, true }, { 2, 1, 5, false }, { 3, 1, 2, false }, { 0, 1, 6, false }, { -2, -1, 2, false },
        { 1e9, 1e9, 6, false }, { 65536, 65536, 6, false } };
    for (const auto& s : sizes) {
        Ref<Image> image(new Image);
        Set(image.get(), "Width", s.width);
        Set(image.get(), "Height", s.height);
        Ref<N::ByteArray> data(new N::ByteArray(rgb, s.count));
        EXPECT_EQ(image->LoadSource(data.get()), s.loads) << s.width << " x " << s.height << ", " << s.count;
    }
    Ref<Image> image(new Image);
    Set(image.get(), "Width", 2.0);
    Set(image.get(), "Height", 1.0);
    Ref<N::ByteArray> data(new N::ByteArray(rgb, 6));
    ASSERT_TRUE(image->LoadSource(data.get()));
    const wxImage decoded = image->GetBitmap()->ConvertToImage();
    EXPECT_EQ(PixelOf(decoded, 1, 0), "040506");
    // A number "Source" is never taken for a stream.
    Property address(uint64_t(0x1234));
    EXPECT_FALSE(image->LoadSource(&address));
}

TEST(ImageTest, FilesLoadFromTheResourcesFolderOnly)
{
    Resources resources;
    Ref<Image> image(new Image);
    Set(image.get(), "Source", "red.png");
    Set(image.get(), "Stretch", "None");
    const wxImage picture = Draw(image.get());
    EXPECT_EQ(image->GetDesiredSize(), Size(16, 8));
    // Narrower than its box: centred horizontally, drawn at the top edge.
    EXPECT_EQ(PixelOf(picture, 24, 0), "ff0000");
    EXPECT_EQ(PixelOf(picture, 39, 7), "ff0000");
    EXPECT_EQ(PixelOf(picture, 23, 4), "ffffff");
    EXPECT_EQ(PixelOf(picture, 32, 8), "ffffff");
    // The cache key is the Source text as it was written, not the full path of the file.
    EXPECT_NE(BitmapCache::Get(UString("red.png")), nullptr);

    const std::string outside = resources.dir.File("../red.png");
    // Besides a missing and an undecodable file, these are paths that leave the folder. The fourth
    // begins with the folder's own path and climbs out with "..", so comparing the start of the
    // text would not be enough to refuse it.
    for (const std::string& text : { std::string("missing.png"), std::string("broken.png"),
             std::string("../") + resources.dir.Path() + "/red.png", resources.dir.Path() + "/../x/red.png",
             std::string("/etc/hostname"), std::string("r://red.png") }) {
        Ref<Image> other(new Image);
        Set(other.get(), "Source", text.c_str());
        const wxImage placeholder = Draw(other.get());
        // A source that fails to load still takes part in layout and is painted in a plain
        // placeholder colour.
        EXPECT_EQ(PixelOf(placeholder, 32, 32), "87ceeb") << text;
    }
    // Markup text: an SVG document becomes a drawing; binary markup waits for its reader.
    Ref<Image> icon(new Image);
    Set(icon.get(), "Source", "icon.svg");
    Set(icon.get(), "Stretch", "None");
    const wxImage svg = Draw(icon.get());
    EXPECT_NE(dynamic_cast<ImageDrawing*>(icon->GetDrawing()), nullptr);
    // The 10 x 10 drawing is centred both ways and covers 27 to 36, unlike the bitmap above, which
    // stays at the top edge.
    EXPECT_EQ(PixelOf(svg, 32, 32), "00ff00");
    EXPECT_EQ(PixelOf(svg, 20, 32), "ffffff");
    Ref<Image> binary(new Image);
    Set(binary.get(), "Source", "binary.xaml");
    EXPECT_EQ(PixelOf(Draw(binary.get()), 32, 32), "87ceeb");

    // An absolute path inside the resources folder is fine.
    Ref<Image> absolute(new Image);
    Set(absolute.get(), "Source", resources.dir.File("red.png").c_str());
    Draw(absolute.get());
    EXPECT_EQ(absolute->GetDesiredSize(), Size(16, 8));
}

TEST(ImageTest, BitmapDrawingsShowTheirSourceAtItsSize)
{
    Resources resources;
    TestCanvas canvas;
    Ref<BitmapDrawing> drawing(new BitmapDrawing(UString("red.png")));
    EXPECT_EQ(drawing->GetBounds(canvas.gc.get()), Size(16, 8));
    drawing->Draw(canvas.gc.get());
    canvas.Finish();
    // The bitmap is drawn at the origin, so (15,7) is its last pixel and (16,4) and (4,8) lie just
    // beyond it.
    EXPECT_EQ(canvas.Pixel(15, 7), "ff0000");
    EXPECT_EQ(canvas.Pixel(16, 4), "ffffff");
    EXPECT_EQ(canvas.Pixel(4, 8), "ffffff");
    Ref<BitmapDrawing> none(new BitmapDrawing(UString()));
    EXPECT_EQ(none->GetNaturalSize(), Size(0, 0));
}

TEST(ImageTest, DrawingsScaleAndCentre)
{
    Ref<ImageDrawing> drawing;
    Ref<Image> image(new Image);
    Ref<NativeDrawing> square;
    {
        TestCanvas canvas;
        // The drawing outlives the canvas whose context made it, and is painted later through
        // other contexts.
        square = Ref<NativeDrawing>(NativeDrawing::FromRoundedRectangle(canvas.gc.get(), 0, 0, 10, 5, 0));
        Property red("Red");
        square->SetFill(1.0, canvas.gc.get(), &red);
    }
    image->SetValue(UString("Source"), square.get());
    Set(image.get(), "Width", 40.0);
    Set(image.get(), "Height", 40.0);
    const wxImage picture = Draw(image.get());
    // Uniform: 40 x 20, centred both ways in the 40 x 40 box at (12, 12).
    EXPECT_EQ(image->GetScaleX(), 4);
    // The scale is the smaller of 40 / 10 and 40 / 5. The picture starts at y = 12 + (40 - 20) / 2
    // = 22 and ends at 42, so rows 21 and 43 are white.
    EXPECT_EQ(PixelOf(picture, 13, 23), "ff0000");
    EXPECT_EQ(PixelOf(picture, 50, 40), "ff0000");
    EXPECT_EQ(PixelOf(picture, 20, 21), "ffffff");
    EXPECT_EQ(PixelOf(picture, 20, 43), "ffffff");

    // Rendered into a bitmap at the display scale.
    SetDisplayScale(1.0);
    Ref<Image> icon(new Image);
    // No layout pass is needed here: RenderBitmap works from the loaded source and the size it is
    // given.
    icon->LoadSource(square.get());
    std::unique_ptr<wxBitmap> bitmap(icon->RenderBitmap(20, 20));
    ASSERT_TRUE(bitmap);
    const wxImage rendered = bitmap->ConvertToImage();
    EXPECT_EQ(rendered.GetWidth(), 20);
    EXPECT_EQ(PixelOf(rendered, 10, 10), "ff0000");
    // The 10 x 5 drawing is scaled by 2 to 20 x 10 and centred in rows 5 to 14, so row 2 stays
    // transparent.
    EXPECT_EQ(rendered.GetAlpha(10, 2), 0);
    // At a display scale of 2 the bitmap still has the asked pixels, drawn in pixel units.
    SetDisplayScale(2.0);
    std::unique_ptr<wxBitmap> sharp(icon->RenderBitmap(20, 20));
    // Set back before the assertion, because a failure there ends the test and would leave the
    // scale at 2 for later ones.
    SetDisplayScale(1.0);
    ASSERT_TRUE(sharp);
    const wxImage pixels = sharp->ConvertToImage();
    EXPECT_EQ(pixels.GetWidth(), 20);
    EXPECT_EQ(PixelOf(pixels, 10, 10), "ff0000");
    // This point is near the lower right of the picture; drawn at half the size, the picture would
    // not reach it.
    EXPECT_EQ(PixelOf(pixels, 18, 13), "ff0000");
    EXPECT_EQ(pixels.GetAlpha(10, 2), 0);
    Ref<Image> empty(new Image);
    // Without a source the result is null, not a blank bitmap, so callers must check it.
    EXPECT_EQ(empty->RenderBitmap(20, 20), nullptr);
}

TEST(ImageTest, ContentIsPlacedByTextAlignment)
{
    // The content is 24 wide in a space of 64: centred it starts at (64 - 24) / 2 = 20, on the
    // right at 64 - 24 = 40. With no alignment set it is placed as for Left.
    const std::pair<const char*, double> cases[] = { { "Center", 20 }, { "Right", 40 }, { "Left", 0 }, { "", 0 } };
    for (const auto& [alignment, x] : cases) {
        Ref<Image> image(new Image);
        Ref<Border> content(new Border);
        Set(content.get(), "Width", 24.0);
        Set(content.get(), "Height", 64.0);
        image->LoadSource(content.get());
        if (*alignment)
            Set(image.get(), "TextAlignment", alignment);
        Draw(image.get());
        EXPECT_EQ(image->GetPlacementX(), x) << alignment;
        // A layout element is accepted as a source and kept as the content itself, not turned into
        // a bitmap.
        EXPECT_EQ(image->GetContent(), content.get());
    }
}

TEST(ImageTest, LargeUnusedBitmapsArePurged)
{
    const UString names[] = { UString("old-large"), UString("recent-large"), UString("old-small") };
    BitmapCache::Add(names[0], new wxBitmap(900, 900, 24));
    BitmapCache::Add(names[1], new wxBitmap(900, 900, 24));
    BitmapCache::Add(names[2], new wxBitmap(100, 100, 24));
    // A last use of 0 makes the first and third entries look long unused, while the second keeps
    // the time at which it was added.
    BitmapCache::SetLastUse(names[0], 0);
    BitmapCache::SetLastUse(names[2], 0);
    // Adding a large bitmap starts the purge. Only an entry that is both large and long unused
    // goes: the recent one is kept for its age and the small one for its size.
    wxBitmap* kept = BitmapCache::Add(UString("new-large"), new wxBitmap(1000, 1000, 24));
    // The bitmap just added must come through its own purge.
    EXPECT_TRUE(kept->IsOk());
    EXPECT_EQ(BitmapCache::Get(names[0]), nullptr);
    EXPECT_NE(BitmapCache::Get(names[1]), nullptr);
    EXPECT_NE(BitmapCache::Get(names[2]), nullptr);
    // The same text keeps its bitmap object and takes the new data.
    wxBitmap* again = BitmapCache::Add(names[0], new wxBitmap(10, 10, 24));
    EXPECT_EQ(BitmapCache::Get(names[0]), again);
    EXPECT_EQ(again->GetWidth(), 10);
}

TEST(ImageTest, RenderTargetBitmapFollowsTheLayoutScale)
{
    Ref<Border> root(new Border);
    Ref<Border> box(new Border);
    Set(box.get(), "Width", 10.0);
    Set(box.get(), "Height", 6.0);
    Set(box.get(), "Background", "Red");
    Set(box.get(), "HorizontalAlignment", "Left");
    Set(box.get(), "VerticalAlignment", "Top");
    root->SetValue(UString("Child"), box.get());
    Ref<ScaleTransform> zoom(new ScaleTransform(2, 2));
    // The scale is set on the root and not on the box, so the box has to pick it up from its
    // ancestors.
    root->SetValue(UString("LayoutTransform"), zoom.get());
    wxBitmap canvas(64, 64, 24);
    {
        wxMemoryDC dc(canvas);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        // The context only serves the layout pass, which has to run before Render so that the box
        // has a size and a scale; nothing is drawn on this canvas.
        FrameworkElement::UpdateLayout(root.get(), gc.get(), wxRect(0, 0, 64, 64), false);
    }
    Ref<RenderTargetBitmap> target(new RenderTargetBitmap);
    target->Render(box.get());
    ASSERT_NE(target->GetBitmap(), nullptr);
    // The bitmap is sized in scaled pixels: 10 * 2 = 20 wide and 6 * 2 = 12 high.
    EXPECT_EQ(target->GetBitmap()->GetWidth(), 20);
    EXPECT_EQ(target->GetBitmap()->GetHeight(), 12);
    // Unscaled, the box would end at (10,6), so red at (18,10) shows that the content was enlarged
    // along with the bitmap.
    EXPECT_EQ(PixelOf(target->GetBitmap()->ConvertToImage(), 18, 10), "ff0000");
}

} // namespace
