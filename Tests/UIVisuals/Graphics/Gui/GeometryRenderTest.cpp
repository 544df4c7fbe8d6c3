/*
 * Makes geometries by type name, from path text and by hand, then checks the sizes that BuildPath
 * reports and the pixels that Draw fills. BuildPath turns the properties into a path that later
 * calls reuse, so changes made after it may not show; Draw can also be called without it. A bare
 * geometry is painted with the brush and pen set on the context, while a GeometryDrawing uses its
 * own where it has them.
 */
#include "LayoutTestElements.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/GeometryDrawing.h"
#include "UI/Visuals/Graphics/PathGeometry.h"
#include "UI/Visuals/Graphics/Pen.h"
#include "UI/Visuals/Graphics/RectangleGeometry.h"

#include "TestCanvas.h"

#include <gtest/gtest.h>

using N::Property;
using N::Ref;

namespace {

template <class T> Ref<T> Make(const char* type)
{
    // Looks the type up by name and lets it create the object, so T has to fit the type that the
    // name stands for.
    return Ref<T>(N::TakeAs<T>(N::PropertyType::CreateByName(UString(type))));
}

Ref<Geometry> FromText(const char* text)
{
    // The text goes through the geometry type's own converter, so path strings can be tested
    // without building figures by hand.
    auto* value = new Property(UString(text));
    return Ref<Geometry>(N::TakeAs<Geometry>(GetGeometryType()->Convert(value)));
}

TEST(GeometryRenderTest, GeometriesMeasureOnceAndThenByTheirPath)
{
    TestCanvas canvas;
    wxGraphicsContext* gc = canvas.gc.get();

    Ref<EllipseGeometry> ellipse = Make<EllipseGeometry>("EllipseGeometry");
    Ref<Point> center(new Point(50, 50));
    ellipse->SetValue(UString("Center"), center.get());
    // The first call answers with the ellipse's own size, 20 x 20. The second measures the path
    // from the origin: centre 50 plus radius 10 gives 60.
    EXPECT_EQ(ellipse->BuildPath(gc), Size(20, 20));
    EXPECT_EQ(ellipse->BuildPath(gc), Size(60, 60));

    Ref<RectangleGeometry> rectangle = Make<RectangleGeometry>("RectangleGeometry");
    // An untouched rectangle measures nothing, although its corner radius already defaults to 10.
    EXPECT_EQ(rectangle->BuildPath(gc), Size(0, 0));
    EXPECT_EQ(Property::ToDouble(rectangle->GetValue(UString("RadiusX"))), 10);

    Ref<GeometryGroup> group = Make<GeometryGroup>("GeometryGroup");
    // An empty group reports its minimum of 2 x 2 but does not count as built, unlike the text
    // below.
    EXPECT_EQ(group->BuildPath(gc), Size(2, 2));
    EXPECT_FALSE(group->IsBuilt());

    // "M1" lacks its second coordinate and gives no figure, yet the geometry counts as built with
    // size 0 x 0.
    Ref<Geometry> tooShort = FromText("M1");
    EXPECT_EQ(tooShort->BuildPath(gc), Size(0, 0));
    EXPECT_TRUE(tooShort->IsBuilt());

    Ref<Geometry> triangle = FromText("M0,0 L30,0 L30,20 Z");
    EXPECT_EQ(triangle->BuildPath(gc), Size(30, 20));

    // A group measures the maximum of its children and 2 x 2.
    Ref<GeometryGroup> both = Make<GeometryGroup>("GeometryGroup");
    both->GetChildren(true)->Add(FromText("M0,0 L40,1").get());
    both->GetChildren(true)->Add(FromText("M0,0 L1,30").get());
    // Each axis takes its own maximum: the width 40 comes from the first child and the height 30
    // from the second.
    EXPECT_EQ(both->BuildPath(gc), Size(40, 30));
}

TEST(GeometryRenderTest, FiguresAndArcsDrawAndAreBuiltOnce)
{
    TestCanvas canvas;
    wxGraphicsContext* gc = canvas.gc.get();
    Ref<PathGeometry> geometry(new PathGeometry);
    Ref<PathFigure> figure(new PathFigure);
    Ref<Point> start(new Point(8, 32));
    figure->SetValue(UString("StartPoint"), start.get());
    figure->SetValue(UString("IsClosed"), N::GetTrue());
    // A half circle of radius 24 above the line from (8, 32) to (56, 32).
    Ref<ArcSegment> arc(new ArcSegment);
    Ref<Point> end(new Point(56, 32));
    arc->SetValue(UString("Point"), end.get());
    Ref<Size> radii(new Size(24, 24));
    arc->SetValue(UString("Size"), radii.get());
    // With y running down, clockwise from the left end to the right end passes over the top at
    // (32,8); the other sweep would bulge down to (32,56).
    arc->SetValue(UString("SweepDirection"), GetSweepDirectionType()->Find("Clockwise"));
    // A new figure already has its Segments collection, and a new geometry its Figures, so items
    // are added without setting one first.
    static_cast<N::Collection*>(figure->GetValue(UString("Segments")))->Add(arc.get());
    static_cast<N::Collection*>(geometry->GetValue(UString("Figures")))->Add(figure.get());
    const Size size = geometry->BuildPath(gc);
    EXPECT_NEAR(size.width, 56, 0.01);
    EXPECT_NEAR(size.height, 32, 0.01);

    // Figures set after the first build change nothing that is drawn.
    Ref<N::Collection> none(new N::Collection(GetPathFigureCollectionType()));
    geometry->SetValue(UString("Figures"), none.get());
    gc->SetBrush(*wxRED_BRUSH);
    gc->SetPen(*wxTRANSPARENT_PEN);
    geometry->Draw(gc);
    canvas.Finish();
    EXPECT_EQ(canvas.Pixel(32, 12), "ff0000");
    EXPECT_EQ(canvas.Pixel(32, 30), "ff0000");
    EXPECT_EQ(canvas.Pixel(32, 36), "ffffff");
    EXPECT_EQ(canvas.Pixel(10, 12), "ffffff");
}

TEST(GeometryRenderTest, NonZeroFillRuleFillsTheInnerSquare)
{
    // Two squares drawn the same way round: even-odd leaves the inner one open.
    const char* const squares = "M4,4 L60,4 L60,60 L4,60 Z M20,20 L44,20 L44,44 L20,44 Z";
    // Both squares wind the same way, so (32,32) has a winding count of 2: non-zero under F1 and
    // filled, even under F0 and left open. At (10,10) the count is 1, which both rules fill.
    for (const auto& [prefix, inner] : { std::pair { "F1", "ff0000" }, std::pair { "F0", "ffffff" } }) {
        TestCanvas canvas;
        Ref<Geometry> geometry = FromText((std::string(prefix) + squares).c_str());
        canvas.gc->SetBrush(*wxRED_BRUSH);
        canvas.gc->SetPen(*wxTRANSPARENT_PEN);
        geometry->Draw(canvas.gc.get());
        canvas.Finish();
        EXPECT_EQ(canvas.Pixel(10, 10), "ff0000") << prefix;
        EXPECT_EQ(canvas.Pixel(32, 32), inner) << prefix;
    }
}

TEST(GeometryRenderTest, GeometryDrawingUsesItsBrushAndPen)
{
    TestCanvas canvas;
    wxGraphicsContext* gc = canvas.gc.get();
    Ref<GeometryDrawing> drawing = Make<GeometryDrawing>("GeometryDrawing");
    // With no geometry set, the natural size and the measured bounds differ: 10 x 10 against 2 x
    // 2.
    EXPECT_EQ(drawing->GetNaturalSize(), Size(10, 10));
    EXPECT_EQ(drawing->GetBounds(gc), Size(2, 2));

    Set(drawing.get(), "Geometry", "M8,8 L40,8 L40,40 L8,40 Z");
    EXPECT_EQ(drawing->GetBounds(gc), Size(40, 40));
    // The default brush and pen: the context's own stay in effect.
    EXPECT_FALSE(drawing->HasGraphicsBrush());
    EXPECT_FALSE(drawing->HasGraphicsPen());
    gc->SetBrush(*wxBLUE_BRUSH);
    gc->SetPen(*wxTRANSPARENT_PEN);
    drawing->Draw(gc);

    Ref<GeometryDrawing> red = Make<GeometryDrawing>("GeometryDrawing");
    Set(red.get(), "Geometry", "M44,8 L60,8 L60,40 L44,40 Z");
    Set(red.get(), "Brush", "Red");
    Ref<Pen> pen(new Pen);
    Set(pen.get(), "Brush", "Lime");
    Set(pen.get(), "Thickness", 2.0);
    red->SetValue(UString("Pen"), pen.get());
    // Called for its effect and not its size: the brush and pen are checked after the drawing has
    // been measured.
    red->GetBounds(gc);
    EXPECT_TRUE(red->HasGraphicsBrush());
    EXPECT_TRUE(red->HasGraphicsPen());
    red->Draw(gc);
    canvas.Finish();
    EXPECT_EQ(canvas.Pixel(20, 20), "0000ff");
    EXPECT_EQ(canvas.Pixel(52, 20), "ff0000");
    // A pen of thickness 2 is centred on the edge at y = 8 and covers y from 7 to 9, so this pixel
    // shows the pen and not the fill.
    EXPECT_EQ(canvas.Pixel(52, 8), "00ff00");
    EXPECT_EQ(canvas.Pixel(52, 50), "ffffff");
}

} // namespace
