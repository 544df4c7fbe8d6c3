/*
 * Strokes with Pen and fills with solid and linear gradient brushes, then reads colour channels
 * back to check line width, opacity and gradient direction. A brush is turned into a graphics
 * brush for the very bounds it will fill, because a gradient is laid out relative to them. Each
 * test paints first, calls Finish and only then reads the image.
 */
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/GradientBrush.h"
#include "UI/Visuals/Graphics/Pen.h"

#include "TestCanvas.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <cstdlib>
#include <memory>

using N::Property;
using N::Ref;

namespace {

// The test canvas, with a fill through a brush made for the filled bounds.
struct Canvas : TestCanvas {
    // Fills a rectangle with a brush made for those bounds.
    void Fill(Brush* brush, const HRect& bounds, double opacity)
    {
        // The bounds given to the brush and the rectangle drawn below must agree, or the
        // gradient's ends would not meet the edges of the filled area.
        std::unique_ptr<wxGraphicsBrush> made(brush->CreateGraphicsBrush(gc.get(), bounds, opacity));
        // A failed assertion leaves Fill alone and the calling test goes on. It also requires Fill
        // to return void.
        ASSERT_TRUE(made);
        gc->SetBrush(*made);
        gc->DrawRectangle(bounds.x, bounds.y, bounds.width, bounds.height);
        gc->SetBrush(wxNullGraphicsBrush);
    }
};

TEST(GraphicsRenderTest, PenStrokesItsIntegerWidth)
{
    // The half in 1.5 goes down to one row, while 2.6 and 4.6 go up to 3 and 5, so the fraction is
    // not simply cut off.
    const std::pair<double, int> cases[] = { { 2.6, 3 }, { 1.5, 1 }, { 4.6, 5 } };
    for (const auto& [thickness, rows] : cases) {
        Canvas canvas;
        Ref<Pen> pen(new Pen);
        Ref<SolidColorBrush> black(new SolidColorBrush(0, 0, 0, 255));
        pen->SetValue(UString("Brush"), black.get());
        Property value(thickness);
        pen->SetValue(UString("Thickness"), &value);
        std::unique_ptr<wxGraphicsPen> made(pen->CreateGraphicsPen(canvas.gc.get()));
        canvas.gc->SetPen(*made);
        // The context shifts odd-width lines by half a pixel onto pixel centres.
        canvas.gc->StrokeLine(8, 32, 56, 32);
        canvas.gc->SetPen(wxNullGraphicsPen);
        canvas.Finish();
        int dark = 0;
        long darkness = 0;
        for (int y = 0; y < 64; ++y) {
            // One value counts fully black rows and the other adds up partial cover as well. When
            // both match, as 3 and 765 do for 2.6, the line has no grey edge rows.
            dark += canvas.Pixel(32, y) == "000000";
            darkness += 255 - canvas.image.GetRed(32, y);
        }
        EXPECT_EQ(dark, rows) << thickness;
        EXPECT_EQ(darkness, 255L * rows) << thickness;
        EXPECT_EQ(canvas.Pixel(32, 32), "000000");
    }
}

TEST(GraphicsRenderTest, GradientOpacityHalvesStopAlphaButSolidBrushesIgnoreIt)
{
    Canvas canvas;
    Ref<LinearGradientBrush> gradient(new LinearGradientBrush);
    // Two equal stops make a flat colour, so any change in the result comes from the opacity.
    gradient->AddStop(255, 0, 0, 255, 0.0);
    gradient->AddStop(255, 0, 0, 255, 1.0);
    canvas.Fill(gradient.get(), HRect(0, 0, 32, 64), 0.5);
    Ref<SolidColorBrush> solid(new SolidColorBrush(0, 0, 255, 255));
    canvas.Fill(solid.get(), HRect(32, 0, 32, 64), 0.5);
    canvas.Finish();
    // Alpha 127 over white.
    EXPECT_EQ(canvas.image.GetRed(10, 10), 255);
    EXPECT_NEAR(canvas.image.GetGreen(10, 10), 128, 1);
    EXPECT_NEAR(canvas.image.GetBlue(10, 10), 128, 1);
    EXPECT_EQ(canvas.Pixel(48, 48), "0000ff");
}

TEST(GradientRenderTest, DiagonalGradientRunsAlongTheOtherDiagonalOfAWideBox)
{
    Canvas canvas;
    Ref<LinearGradientBrush> gradient(new LinearGradientBrush);
    Point end(1, 1);
    gradient->SetValue(UString("EndPoint"), &end);
    gradient->AddStop(255, 0, 0, 255, 0.0);
    gradient->AddStop(0, 0, 255, 255, 1.0);
    canvas.Fill(gradient.get(), HRect(0, 0, 64, 32), 1.0);
    canvas.Finish();
    // The top-left corner is nearly the start colour; the other two corners of the diagonal
    // lie on the middle line of equal colour.
    EXPECT_GE(canvas.image.GetRed(0, 0), 250);
    EXPECT_LE(canvas.image.GetBlue(0, 0), 5);
    // The gradient runs in the unit square stretched over the box, so both corners lie halfway, at
    // t = 0.5. Measured along the plain pixel diagonal of the 64 x 32 box, they would lie at about
    // 0.79 and 0.19 and differ in colour.
    for (const auto& [x, y] : { std::pair { 63, 0 }, std::pair { 0, 31 } }) {
        EXPECT_LE(std::abs(canvas.image.GetRed(x, y) - canvas.image.GetBlue(x, y)), 6) << x << "," << y;
        // As one stop fades the other grows, so red and blue add up to about 255 at any point
        // between them.
        EXPECT_NEAR(canvas.image.GetRed(x, y) + canvas.image.GetBlue(x, y), 255, 3);
    }
    EXPECT_LE(canvas.image.GetRed(63, 31), 5);
    // Below the box the canvas stays white.
    EXPECT_EQ(canvas.Pixel(10, 40), "ffffff");
}

TEST(GradientRenderTest, OneStopRunsToTransparent)
{
    Canvas canvas;
    Ref<LinearGradientBrush> gradient(new LinearGradientBrush);
    // Nothing is given for the far end, so the black fades out from left to right and the white
    // canvas shows through at x = 63.
    gradient->AddStop(0, 0, 0, 255, 0.0);
    canvas.Fill(gradient.get(), HRect(0, 0, 64, 64), 1.0);
    canvas.Finish();
    EXPECT_LE(canvas.image.GetRed(0, 10), 8);
    EXPECT_GE(canvas.image.GetRed(63, 10), 247);
}

} // namespace
