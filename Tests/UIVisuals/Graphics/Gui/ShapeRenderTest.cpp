/*
 * Shapes get their properties by name, are laid out and rendered off screen, and are then checked
 * through single pixels of the picture. Draw puts the shape into a border root, runs layout before
 * rendering on the same graphics context and returns an image, which Pixel turns into text for
 * comparison. Unless a shape is aligned left and top, the root centres it, so a side of length s
 * starts at (64 - s) / 2. Tests that draw one shape repeatedly pass in their own root, so that a
 * property change meets a tree that has already been rendered.
 */
#include "LayoutTestElements.h"

#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Shape.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <memory>

using N::Property;
using N::Ref;

namespace {

// Lays out a shape inside a 64 x 64 border root with a white background, draws it and returns
// the picture. A shape drawn more than once keeps one root, which must outlive it.
wxImage Draw(Shape* shape, Border* keptRoot = nullptr)
{
    wxBitmap bitmap(64, 64, 24);
    {
        // The inner block ends the context and then the DC before the bitmap is converted: the
        // bitmap must no longer be selected into a DC when its pixels are read.
        wxMemoryDC dc(bitmap);
        // Blue lies beneath the root, so a white pixel proves that the root painted its background
        // there and not merely that nothing was drawn.
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        Ref<Border> root = keptRoot ? Ref<Border>::Share(keptRoot) : Ref<Border>(new Border);
        Set(root.get(), "Background", "White");
        root->SetValue(UString("Child"), shape);
        FrameworkElement::UpdateLayout(root.get(), gc.get(), wxRect(0, 0, 64, 64), false);
        FrameworkElement::RenderRoot(root.get(), gc.get(), wxRect(0, 0, 64, 64));
    }
    return bitmap.ConvertToImage();
}

// Gives six lower-case hex digits in the order red, green, blue, so pure red is "ff0000"; expected
// strings must use the same form.
wxString Pixel(const wxImage& image, int x, int y)
{
    return wxString::Format("%02x%02x%02x", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST(ShapeRenderTest, RectangleIsCentredAndFilled)
{
    Ref<UIRectangle> rectangle(new UIRectangle);
    Set(rectangle.get(), "Width", 20.0);
    Set(rectangle.get(), "Height", 10.0);
    Set(rectangle.get(), "Fill", "Red");
    const wxImage image = Draw(rectangle.get());
    // 22..41 by 27..36.
    for (const auto& [x, y] : { std::pair { 22, 27 }, std::pair { 41, 36 }, std::pair { 32, 32 } })
        EXPECT_EQ(Pixel(image, x, y), "ff0000") << x << "," << y;
    // One pixel beyond each side, in the order left, right, top, bottom.
    for (const auto& [x, y] : { std::pair { 21, 32 }, std::pair { 42, 32 }, std::pair { 32, 26 }, std::pair { 32, 37 } })
        EXPECT_EQ(Pixel(image, x, y), "ffffff") << x << "," << y;
    // The exact count, 20 x 10 = 200, also rules out blended edge pixels and red anywhere outside
    // the rectangle.
    long red = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            red += Pixel(image, x, y) == "ff0000";
    EXPECT_EQ(red, 200);
}

TEST(ShapeRenderTest, RoundedCornersUseRadiusXOnly)
{
    Ref<UIRectangle> rectangle(new UIRectangle);
    Set(rectangle.get(), "Width", 40.0);
    Set(rectangle.get(), "Height", 40.0);
    Set(rectangle.get(), "Fill", "Red");
    Set(rectangle.get(), "RadiusX", 10.0);
    // Set to zero on purpose: the corners must still be rounded by RadiusX alone.
    Set(rectangle.get(), "RadiusY", 0.0);
    const wxImage image = Draw(rectangle.get());
    // The corner pixel of 12..51 lies outside the arc; the middle of an edge is filled.
    EXPECT_EQ(Pixel(image, 12, 12), "ffffff");
    // With radius 10 the top left arc is centred on (22, 22). The centre of pixel (12, 12) is
    // about 13.4 away and so outside, while the straight edges run through x = 32 and y = 32.
    EXPECT_EQ(Pixel(image, 32, 12), "ff0000");
    EXPECT_EQ(Pixel(image, 12, 32), "ff0000");
}

// A corner radius no display could show draws square corners (the toolkit's arc for it took
// gigabytes).
TEST(ShapeRenderTest, ACornerRadiusBeyondAnyDisplayDrawsSquareCorners)
{
    Ref<UIRectangle> rectangle(new UIRectangle);
    Set(rectangle.get(), "Width", 40.0);
    Set(rectangle.get(), "Height", 40.0);
    Set(rectangle.get(), "Fill", "Red");
    // 1e40 is finite as a double but exceeds the range of a float.
    Set(rectangle.get(), "RadiusX", 1e40);
    const wxImage image = Draw(rectangle.get());
    EXPECT_EQ(Pixel(image, 12, 12), "ff0000");
    EXPECT_EQ(Pixel(image, 51, 51), "ff0000");
}

TEST(ShapeRenderTest, EllipseAndStroke)
{
    Ref<UIEllipse> ellipse(new UIEllipse);
    Set(ellipse.get(), "Width", 40.0);
    Set(ellipse.get(), "Height", 40.0);
    Set(ellipse.get(), "Fill", "#00ff00");
    Set(ellipse.get(), "Stroke", "Black");
    Set(ellipse.get(), "StrokeThickness", 3.0);
    const wxImage image = Draw(ellipse.get());
    EXPECT_EQ(Pixel(image, 32, 32), "00ff00");
    // The circle has radius 20 around (32, 32). This pixel is about 26 from the centre, beyond the
    // stroke's outer edge at 21.5, though inside the 40 x 40 box.
    EXPECT_EQ(Pixel(image, 13, 13), "ffffff");
    // The outline crosses the left edge's middle (x = 12) three pixels wide.
    EXPECT_EQ(Pixel(image, 12, 32), "000000");
    // The stroke spans x = 10.5 to 13.5, so column 9 is still the root's white and column 15 is
    // already fill.
    EXPECT_EQ(Pixel(image, 9, 32), "ffffff");
    EXPECT_EQ(Pixel(image, 15, 32), "00ff00");
}

TEST(ShapeRenderTest, OpacityZeroDrawsNothingAndFillChangesRemakeTheBrush)
{
    // Declared before the rectangle so that it is destroyed after it.
    Ref<Border> root(new Border);
    Ref<UIRectangle> rectangle(new UIRectangle);
    Set(rectangle.get(), "Width", 20.0);
    Set(rectangle.get(), "Height", 20.0);
    Set(rectangle.get(), "Fill", "Red");
    // Black behind the fill tells the cases apart: white means that the background was hidden too,
    // black that only the fill is missing.
    Set(rectangle.get(), "Background", "Black");
    Set(rectangle.get(), "Opacity", 0.0);
    EXPECT_EQ(Pixel(Draw(rectangle.get(), root.get()), 32, 32), "ffffff");

    Set(rectangle.get(), "Opacity", 1.0);
    EXPECT_EQ(Pixel(Draw(rectangle.get(), root.get()), 32, 32), "ff0000");
    // The red brush was already used by the previous draw, so yellow appears only if the change of
    // Fill replaces it.
    Set(rectangle.get(), "Fill", "Yellow");
    EXPECT_EQ(Pixel(Draw(rectangle.get(), root.get()), 32, 32), "ffff00");
    // Without a fill only the background shows.
    Set(rectangle.get(), "Fill", "Transparent");
    EXPECT_EQ(Pixel(Draw(rectangle.get(), root.get()), 32, 32), "000000");
}

TEST(ShapeRenderTest, ShapesMeasureNothingOfTheirOwn)
{
    Ref<UIEllipse> ellipse(new UIEllipse);
    // 100 x 100 is on offer, yet the shape asks for nothing; its size in the other tests comes
    // from Width and Height.
    EXPECT_EQ(ellipse->MeasureOverride(nullptr, Size(100, 100), false), Size(0, 0));
    EXPECT_EQ(N::PropertyType::CreateByName(UString("Rectangle"))->GetType(), GetRectangleType());
}

TEST(ShapeRenderTest, PathMeasuresAndDrawsItsData)
{
    Ref<Path> path(new Path);
    Set(path.get(), "Data", "M0,0 L20,0 L20,10 L0,10 Z");
    Set(path.get(), "Fill", "Red");
    // Left and top alignment puts the path's own coordinates on the bitmap's, so the figure covers
    // 0..19 by 0..9.
    Set(path.get(), "HorizontalAlignment", "Left");
    Set(path.get(), "VerticalAlignment", "Top");
    const wxImage image = Draw(path.get());
    EXPECT_EQ(path->GetDesiredSize(), Size(20, 10));
    EXPECT_EQ(Pixel(image, 1, 1), "ff0000");
    EXPECT_EQ(Pixel(image, 19, 9), "ff0000");
    EXPECT_EQ(Pixel(image, 21, 5), "ffffff");
    EXPECT_EQ(Pixel(image, 5, 11), "ffffff");

    // Without data: 0 x 0 and only the background.
    Ref<Path> empty(new Path);
    Set(empty.get(), "Width", 10.0);
    Set(empty.get(), "Height", 10.0);
    // The 10 x 10 element is centred on 27..36, so (32, 32) lies inside it. Lime there shows that
    // the red fill had no geometry to paint.
    Set(empty.get(), "Background", "Lime");
    Set(empty.get(), "Fill", "Red");
    const wxImage plain = Draw(empty.get());
    EXPECT_EQ(empty->GetDefiningGeometry(), nullptr);
    EXPECT_EQ(Pixel(plain, 32, 32), "00ff00");
}

TEST(ShapeRenderTest, PathStrokesWithAFreshPenEachRender)
{
    Ref<Border> root(new Border);
    Ref<Path> path(new Path);
    Set(path.get(), "Data", "M4,32 L60,32");
    Set(path.get(), "Stroke", "Black");
    // Two pixels wide around y = 32, the line covers rows 31 and 32 and leaves row 34 white.
    Set(path.get(), "StrokeThickness", 2.0);
    Set(path.get(), "HorizontalAlignment", "Left");
    Set(path.get(), "VerticalAlignment", "Top");
    const wxImage first = Draw(path.get(), root.get());
    EXPECT_EQ(Pixel(first, 30, 32), "000000");
    EXPECT_EQ(Pixel(first, 30, 34), "ffffff");
    // A new "Data" makes a new geometry.
    Set(path.get(), "Data", "M4,20 L60,20");
    const wxImage second = Draw(path.get(), root.get());
    EXPECT_EQ(Pixel(second, 30, 20), "000000");
    // The old line's row must be white again, which fails if the geometry of the first draw is
    // kept.
    EXPECT_EQ(Pixel(second, 30, 32), "ffffff");
}

} // namespace
