/*
 * Draws NativeDrawing, DrawingGroup and DrawingBrush objects on an off-screen canvas and checks
 * the pixels, sizes and fill or stroke state that result. A painting test makes a drawing from
 * points, a line, a rounded rectangle or path data, gives it a fill or stroke through the canvas's
 * graphics context, draws it and calls Finish before it reads pixels. Colour conversion is checked
 * without a canvas, through a static filter hook that the test has to reset.
 */
#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Graphics/DrawingBrush.h"

#include "TestCanvas.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <memory>

using N::Property;
using N::Ref;

namespace {

using Canvas = TestCanvas;

TEST(DrawingRenderTest, PointsListMakesAClosedFilledTriangle)
{
    // The second string starts with a space and the third mixes its separators and holds a stray
    // x; all must parse to (10,10), (50,50), (50,10).
    for (const char* points : { "10,10 50,50 50,10", " 10,10 50,50 50,10", "10 10,50,50 x 50 10" }) {
        Canvas canvas;
        Ref<NativeDrawing> drawing(NativeDrawing::FromPoints(canvas.gc.get(), UString(points), true));
        // Bounds reach from the origin to the farthest point, so the size is 50 x 50 and not the
        // 40 x 40 that the points span.
        EXPECT_EQ(drawing->GetBounds(canvas.gc.get()), Size(50, 50)) << points;
        Property red("#ff0000");
        drawing->SetFill(1.0, canvas.gc.get(), &red);
        drawing->Draw(canvas.gc.get());
        canvas.Finish();
        // The slanted edge is the line x = y: (45,20) lies on the filled side of it, (20,45) on
        // the open side.
        EXPECT_EQ(canvas.Pixel(45, 20), "ff0000") << points;
        EXPECT_EQ(canvas.Pixel(20, 45), "ffffff") << points;
    }
}

TEST(DrawingRenderTest, HalfOpacityFillAndRoundedStrokeWidths)
{
    Canvas canvas;
    Ref<NativeDrawing> box(NativeDrawing::FromRoundedRectangle(canvas.gc.get(), 0, 0, 32, 32, 0));
    Ref<Color> blue(new Color(0xFF0000FF));
    box->SetFill(0.5, canvas.gc.get(), blue.get());
    box->Draw(canvas.gc.get());
    // Stroke widths are rounded to whole pixels here, 1.5 to 2. The Pen in GraphicsRenderTest.cpp
    // paints a single row for 1.5.
    const std::pair<double, int> widths[] = { { 1.5, 2 }, { 2.6, 3 } };
    int column = 40;
    for (const auto& [width, rows] : widths) {
        Ref<NativeDrawing> line(NativeDrawing::FromLine(canvas.gc.get(), column, 8, column, 56));
        Property black("Black");
        Property number(width);
        line->SetStroke(1.0, canvas.gc.get(), &black, &number);
        EXPECT_TRUE(line->HasStroke());
        line->Draw(canvas.gc.get());
        column += 12;
        (void)rows;
    }
    canvas.Finish();
    // Alpha 127 over white.
    EXPECT_NEAR(canvas.image.GetRed(16, 16), 128, 1);
    EXPECT_NEAR(canvas.image.GetGreen(16, 16), 128, 1);
    EXPECT_EQ(canvas.image.GetBlue(16, 16), 255);
    column = 40;
    for (const auto& [width, rows] : widths) {
        long darkness = 0;
        // Summing across the line counts its coverage even when smoothing spreads an edge over two
        // pixels: two black columns give 2 * 255 = 510.
        for (int x = column - 4; x <= column + 4; ++x)
            darkness += 255 - canvas.image.GetRed(x, 32);
        EXPECT_EQ(darkness, 255L * rows) << width;
        column += 12;
    }
}

TEST(DrawingRenderTest, BrushesGiveNoStrokeAndEmptyPathsNothing)
{
    Canvas canvas;
    Ref<NativeDrawing> line(NativeDrawing::FromLine(canvas.gc.get(), 0, 0, 10, 10));
    // A SolidColorBrush object is not taken as a stroke, while the text "Black" is in the test
    // above.
    line->SetStroke(1.0, canvas.gc.get(), SolidColorBrush::GetBlack(), nullptr);
    EXPECT_FALSE(line->HasStroke());
    Property nonsense("not a colour");
    line->SetFill(1.0, canvas.gc.get(), &nonsense);
    EXPECT_FALSE(line->HasFill());
    Ref<NativeDrawing> empty(NativeDrawing::FromPoints(canvas.gc.get(), UString("abc"), true));
    EXPECT_EQ(empty->GetNaturalSize(), Size(0, 0));
    Ref<DrawingGroup> group(new DrawingGroup);
    EXPECT_EQ(group->GetBounds(canvas.gc.get()), Size(0, 0));
    group->GetChildren(true)->Add(line.get());
    Ref<NativeDrawing> wide(NativeDrawing::FromEllipse(canvas.gc.get(), 20, 5, 20, 5));
    group->GetChildren(true)->Add(wide.get());
    // The group was measured while empty, yet this call takes in the children added since: 10 x 10
    // and 40 x 10 give 40 x 10.
    EXPECT_EQ(group->GetBounds(canvas.gc.get()), Size(40, 10));
}

TEST(DrawingRenderTest, ColourFilterSeesAbgrAndKeepsItsAlpha)
{
    Color color(0x80102030); // alpha 0x80, red 0x10, green 0x20, blue 0x30
    // Opacity scales the alpha alone: 0x80 * 0.5 = 0x40.
    EXPECT_EQ(Drawing::ToWxColour(color, 0.5), wxColour(0x10, 0x20, 0x30, 0x40));
    // Static, so that the lambda can write to it without a capture.
    static uint32_t seen = 0;
    Drawing::ColorFilter = [](uint32_t abgr) -> uint32_t {
        seen = abgr;
        // Traced: 0x80302010 loses its alpha, 0x302010, and shifts to 0x3020, which is red 0x20,
        // green 0x30, blue 0. The result keeps alpha 0xFF, so the 0.5 opacity is not applied after
        // the filter.
        return 0xFF000000u | (abgr & 0x00FFFFFF) >> 8; // drops red, moves green into red
    };
    const wxColour filtered = Drawing::ToWxColour(color, 0.5);
    // The hook is shared by the whole process; left set, it would recolour conversions in later
    // tests.
    Drawing::ColorFilter = nullptr;
    EXPECT_EQ(seen, 0x80302010u);
    EXPECT_EQ(filtered, wxColour(0x20, 0x30, 0x00, 0xFF));
}

TEST(DrawingRenderTest, DrawingBrushPaintsItsDrawingScaledToTheBounds)
{
    Canvas canvas;
    Ref<DrawingBrush> brush(new DrawingBrush);
    // A 10 x 10 drawing whose left half is red, scaled into a 32 x 32 pattern.
    Ref<NativeDrawing> half(NativeDrawing::FromPoints(canvas.gc.get(), UString("0,0 5,0 5,10 0,10"), true));
    Property red("Red");
    half->SetFill(1.0, canvas.gc.get(), &red);
    // The frame has no fill or stroke and paints nothing. It widens the group's bounds from 5 x 10
    // to 10 x 10, so the scale is 3.2 both ways and the red half ends at x = 16.
    Ref<NativeDrawing> frame(NativeDrawing::FromPoints(canvas.gc.get(), UString("0,0 10,10"), false));
    Ref<DrawingGroup> group(new DrawingGroup);
    group->GetChildren(true)->Add(half.get());
    group->GetChildren(true)->Add(frame.get());
    brush->SetValue(UString("Drawing"), group.get());
    std::unique_ptr<wxGraphicsBrush> made(brush->CreateGraphicsBrush(canvas.gc.get(), HRect(0, 0, 32, 32), 1.0));
    canvas.gc->SetBrush(*made);
    canvas.gc->DrawRectangle(0, 0, 32, 32);
    canvas.gc->SetBrush(wxNullGraphicsBrush);
    canvas.Finish();
    EXPECT_EQ(canvas.Pixel(4, 16), "ff0000");
    EXPECT_EQ(canvas.Pixel(14, 28), "ff0000");
    EXPECT_NE(canvas.Pixel(26, 16), "ff0000");
}

TEST(DrawingRenderTest, PathDataDrawingsAndTheirEmptyForm)
{
    Canvas canvas;
    Ref<NativeDrawing> empty(NativeDrawing::FromPathData(canvas.gc.get(), UString()));
    EXPECT_FALSE(empty->HasPath());
    EXPECT_EQ(empty->GetBounds(canvas.gc.get()), Size(0, 0));
    Property red("Red");
    // A drawing without a path takes no fill, even from a valid colour, and Draw can still be
    // called on it.
    empty->SetFill(1.0, canvas.gc.get(), &red);
    EXPECT_FALSE(empty->HasFill());
    empty->Draw(canvas.gc.get());

    // A half circle from the path data parser's arc: (8, 32) to (56, 32) through (32, 8).
    Ref<NativeDrawing> arc(NativeDrawing::FromPathData(canvas.gc.get(), UString("M8 32 A24 24 0 0 1 56 32 Z")));
    const Size size = arc->GetBounds(canvas.gc.get());
    EXPECT_NEAR(size.width, 56, 0.01);
    EXPECT_NEAR(size.height, 32, 0.01);
    arc->SetFill(1.0, canvas.gc.get(), &red);
    arc->Draw(canvas.gc.get());
    canvas.Finish();
    // With the centre at (32,32) and radius 24, (32,10) is 22 away and inside. (12,12) is about 28
    // away, so it stays white although it lies within the bounds.
    EXPECT_EQ(canvas.Pixel(32, 10), "ff0000");
    EXPECT_EQ(canvas.Pixel(32, 34), "ffffff");
    EXPECT_EQ(canvas.Pixel(12, 12), "ffffff");
}

} // namespace
