/*
 * SVG texts are read into an element tree, converted to drawings and painted, and the outcome is
 * checked both as pixels and as properties of the drawing objects. Rendered runs that whole path
 * in its constructor, so a test can query pixels as soon as the object exists. ImageDrawing is
 * tested apart from it, for the sizes it derives from a document. The fill, chain and gradient
 * documents are shared constants because the last test can also write them out as seed files.
 */
#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Graphics/Effect.h"
#include "UI/Visuals/Graphics/GradientBrush.h"
#include "UI/Visuals/Graphics/ImageDrawing.h"
#include "UI/Visuals/Graphics/SVGElement.h"
#include "UI/Visuals/Graphics/SvgReader.h"
#include "UI/Visuals/Tree/Transform.h"

#include "TestCanvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using N::Property;
using N::Ref;

namespace {

// A document read, drawn into the white 64 x 64 canvas and finished.
struct Rendered {
    TestCanvas canvas;
    // Stays null when the document yields nothing to draw, which some tests expect; check it
    // before use.
    Ref<Drawing> drawing;
    explicit Rendered(const char* text)
    {
        Ref<SVGElement> svg(SVGElement::Read(text, strlen(text)));
        // A failed read is recorded without stopping: the canvas is still finished below, so later
        // pixel queries work on a blank picture.
        EXPECT_TRUE(svg) << text;
        if (svg) {
            drawing = Ref<Drawing>(ReadSvgDocument(svg.get(), canvas.gc.get()));
            if (drawing)
                drawing->Draw(canvas.gc.get());
        }
        // Ends the painting; pixels are read only after this.
        canvas.Finish();
    }
    wxString Pixel(int x, int y) const { return canvas.Pixel(x, y); }
};

// Returns a borrowed pointer that the group keeps alive, or null when the child is not a Drawing.
// The group itself must not be null.
Drawing* Item(Drawing* group, size_t index)
{
    return dynamic_cast<Drawing*>(group->GetChildren()->Item(index));
}

// One document and the colour expected at a fixed probe point, written as Pixel formats it.
struct FillCase {
const char* svg;
const char* inside; // the pixel at (20, 20)
};
// The shapes are placed around the probe: the 10..30 squares have it in their middle, well clear
// of a stroke on their edge. The oversized circle is centred 20 below it, so it would turn the
// probe blue if it were drawn at all.
const FillCase kFillCases[] = {
    { "<svg><path d='M10 10 H30 V30 H10 Z'/></svg>", "000000" },
    { "<svg><path d='M10 10 H30 V30 H10 Z' fill='none'/></svg>", "000000" },
    { "<svg><g fill='red'><path d='M10 10 H30 V30 H10 Z'/></g></svg>", "ff0000" },
    // Neither a group's style nor the root's fill is inherited.
    { "<svg><g style='fill:red'><path d='M10 10 H30 V30 H10 Z'/></g></svg>", "000000" },
    { "<svg fill='red'><path d='M10 10 H30 V30 H10 Z'/></svg>", "000000" },
    { "<svg><rect x='10' y='10' width='20' height='20' style='fill:#00ff00'/></svg>", "00ff00" },
    { "<svg><circle cx='20' cy='20' r='5' fill='blue'/></svg>", "0000ff" },
    { "<svg><ellipse cx='20' cy='20' rx='8' ry='3' fill='blue'/></svg>", "0000ff" },
    { "<svg><polygon points='10,10 30,10 30,30 10,30' fill='blue'/></svg>", "0000ff" },
    // A stroke without fill: only the outline.
    { "<svg><path d='M10 10 H30 V30 H10 Z' stroke='red'/></svg>", "ffffff" },
    // A gradient defined after its user leaves the shape unfilled.
    { "<svg><path d='M10 10 H30 V30 H10 Z' fill='url(#g)'/><defs><linearGradient id='g'>"
      "<stop offset='0' stop-color='red'/></linearGradient></defs></svg>",
        "ffffff" },
    { "<svg><style>path{fill:red}</style><text>x</text></svg>", "ffffff" },
    // A radius no display could show: the circle is left out (it took gigabytes), the
    // rectangle keeps square corners.
    { "<svg><circle cx='20' cy='40' r='3333333333333333333333333333333333333333335' fill='blue'/></svg>",
        "ffffff" },
    { "<svg><rect x='10' y='10' width='20' height='20' rx='1e40' fill='#00ff00'/></svg>", "00ff00" },
};

TEST(SvgRenderTest, DefaultFillGroupFillAndStroke)
{
    for (const auto& c : kFillCases) {
        Rendered r(c.svg);
        EXPECT_EQ(r.Pixel(20, 20), c.inside) << c.svg;
    }
    Rendered stroked("<svg><path d='M10 10 H30 V30 H10 Z' stroke='red' stroke-width='2'/></svg>");
    // A stroke of width 2 on the edge x = 10 covers columns 9 and 10, so this pixel is fully red.
    EXPECT_EQ(stroked.Pixel(10, 20), "ff0000");
}

// Uses that draw nothing: of a group, of a use, in a cycle, through a clip path.
const char* const kChainDocuments[] = {
    "<svg><defs><g id='g'><rect width='10' height='10'/></g></defs><use xlink:href='#g'/></svg>",
    "<svg><defs><use id='a' xlink:href='#a'/></defs><use xlink:href='#a'/></svg>",
    "<svg><defs><use id='a' xlink:href='#b'/><use id='b' xlink:href='#a'/></defs><use xlink:href='#b'/></svg>",
    "<svg><defs><clipPath id='c'><use xlink:href='#c'/></clipPath><use id='c2' xlink:href='#c2'/>"
    "<clipPath id='d'><use xlink:href='#c2'/></clipPath></defs><use xlink:href='#d'/></svg>",
};

// Combines features that meet on one shape: the first rectangle takes its fill from a gradient
// that refers to another one, and has a clip path and a filter as well. The stops mix percentages
// with plain numbers, are not in ascending order, and include one without a colour and one whose
// colour cannot be read. The second rectangle stands apart at 20..39, so its opacity can be
// measured on plain white.
const char* const kGradientDocument
    = "<svg><defs>"
      "<linearGradient id='base' x2='0.5'><stop offset='50%' style='stop-color:#ff0000;stop-opacity:0.5'/>"
      "<stop offset='5%' stop-color='#ff0000' style='stop-opacity:0.5'/><stop offset='0.3'/>"
      "<stop offset='1' stop-color='nonsense'/></linearGradient>"
      "<radialGradient id='round' xlink:href='#base' r='0.5' spreadMethod='reflect' "
      "gradientUnits='userSpaceOnUse'/>"
      "<filter id='blur'><feGaussianBlur stdDeviation='3'/></filter>"
      "<clipPath id='clip'><rect width='4' height='4'/></clipPath>"
      "</defs>"
      "<rect width='10' height='10' fill='url(#round)' clip-path='url(#clip)' filter='url(#blur)'/>"
      "<rect x='20' y='20' width='20' height='20' fill='blue' style='fill-opacity:0.5'/>"
      "</svg>";

TEST(SvgRenderTest, UseOffsetsItsTargetAndGroupsCarryTransforms)
{
    Rendered used("<svg><defs><rect id='r' x='10' y='0' width='10' height='10' fill='red'/></defs>"
                  "<use xlink:href='#r' x='5'/></svg>");
    // The use moves the rectangle from 10..19 to 15..24. Column 13 would be red if the offset were
    // ignored, and column 24 white.
    EXPECT_EQ(used.Pixel(16, 5), "ff0000");
    EXPECT_EQ(used.Pixel(13, 5), "ffffff");
    EXPECT_EQ(used.Pixel(24, 5), "ff0000");
    EXPECT_EQ(used.Pixel(26, 5), "ffffff");

    for (const char* text : kChainDocuments) {
        Rendered r(text);
        // No drawing at all is expected, not an empty group; for the cyclic documents, getting
        // here also shows that following the references ends.
        EXPECT_FALSE(r.drawing) << text;
    }

    Rendered moved("<svg><g transform='translate(10 20)'><rect width='5' height='5' fill='blue'/></g></svg>");
    ASSERT_TRUE(moved.drawing);
    // The document's drawing is itself a group, and the g element is its first child.
    auto* group = dynamic_cast<DrawingGroup*>(Item(moved.drawing.get(), 0));
    ASSERT_NE(group, nullptr);
    auto* translate = dynamic_cast<TranslateTransform*>(group->GetValue(UString("Transform")));
    ASSERT_NE(translate, nullptr);
    EXPECT_EQ(translate->GetX(), 10);
    EXPECT_EQ(translate->GetY(), 20);
    EXPECT_EQ(moved.Pixel(12, 22), "0000ff");
    // The rectangle would cover this pixel if the translation were stored but not applied when
    // drawing.
    EXPECT_EQ(moved.Pixel(2, 2), "ffffff");
}

TEST(SvgRenderTest, GradientsStopsOpacityClipsAndFilters)
{
    const char* text = kGradientDocument;
    Rendered r(text);
    ASSERT_TRUE(r.drawing);
    auto* first = dynamic_cast<NativeDrawing*>(Item(r.drawing.get(), 0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->HasFill());
    // The clip path and the filter are attached to the shape's own drawing as properties, so they
    // are checked there and not by pixels.
    EXPECT_NE(dynamic_cast<NativeDrawing*>(first->GetValue(UString("ClipGeometry"))), nullptr);
    auto* blur = dynamic_cast<BlurEffect*>(first->GetValue(UString("Effect")));
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(Property::ToDouble(blur->GetValue(UString("Radius"))), 3);
    // The opacity search finds "fill-opacity:": 0.5 x 0.5 of blue over white.
    EXPECT_NEAR(r.canvas.image.GetRed(30, 30), 191, 1);
    // A quarter of blue over white gives red 255 x 0.75 = 191, while blue stays at 255 because
    // both colours have it in full.
    EXPECT_EQ(r.canvas.image.GetBlue(30, 30), 255);


    // A stop's style gives colour and opacity; with the colour attribute the style's opacity is
    // not read. Two equal stops at the ends paint one colour.
    const std::pair<const char*, int> stops[] = {
        { "style='stop-color:#ff0000;stop-opacity:0.5'", 127 },
        { "stop-color='#ff0000' style='stop-opacity:0.5'", 0 },
        { "stop-color='#ff0000' stop-opacity='0.5'", 0 },
    };
    // Red over white keeps the red channel at 255 whatever the opacity, so green alone measures
    // it: 255 x (1 - 0.5) = 127 at half opacity, 0 when opaque. The last case shows that a
    // stop-opacity attribute beside the colour attribute has no effect either.
    for (const auto& [stop, green] : stops) {
        const std::string document = std::string("<svg><defs><linearGradient id='g'><stop offset='0' ") + stop
            + "/><stop offset='1' " + stop + "/></linearGradient></defs>"
            + "<rect width='40' height='40' fill='url(#g)'/></svg>";
        Rendered painted(document.c_str());
        EXPECT_EQ(painted.canvas.image.GetRed(20, 20), 255) << stop;
        EXPECT_NEAR(painted.canvas.image.GetGreen(20, 20), green, 1) << stop;
    }
}

TEST(SvgRenderTest, ImageDrawingsSizeFromTheDocument)
{
    // The natural size takes the numbers of width and height, ignoring a unit or percent sign,
    // with 0 for a missing one: '100%' without a height gives 100 x 0. The bounds prefer the
    // viewBox, then width and height, then the extent of the content, as in the 40 x 30 case. A
    // document without content has empty bounds even though it states a size.
    const struct {
        const char* svg;
        Size natural, bounds;
    } cases[] = {
        { "<svg width='100%' viewBox='0 0 48 24'><rect width='4' height='4'/></svg>", Size(100, 0), Size(48, 24) },
        { "<svg width='32' viewBox='0 0 16 16'><rect width='4' height='4'/></svg>", Size(32, 0), Size(16, 16) },
        { "<svg width='24px' height='12'><rect width='4' height='4'/></svg>", Size(24, 12), Size(24, 12) },
        { "<svg><rect width='40' height='30'/></svg>", Size(0, 0), Size(40, 30) },
        { "<svg width='10' height='10'/>", Size(10, 10), Size(0, 0) },
    };
    for (const auto& c : cases) {
        TestCanvas canvas;
        Ref<SVGElement> svg(SVGElement::Read(c.svg, strlen(c.svg)));
        ASSERT_TRUE(svg) << c.svg;
        Ref<ImageDrawing> drawing(new ImageDrawing(svg.get()));
        // Must be read before GetBounds, after which the same call can answer differently.
        EXPECT_EQ(drawing->GetNaturalSize(), c.natural) << c.svg;
        EXPECT_EQ(drawing->GetBounds(canvas.gc.get()), c.bounds) << c.svg;
        // Once the drawing exists, the natural size follows the bounds: the second case goes from
        // 32 x 0 to 16 x 16. The case 40 wide, which states no size of its own, is left out of
        // this check.
        if (dynamic_cast<Drawing*>(drawing->GetValue(UString("Drawing"))) && c.bounds.width != 40)
            EXPECT_EQ(drawing->GetNaturalSize(), c.bounds) << c.svg;
    }
}

// The documents of the cases above as the SVG reader fuzz target's seeds.
TEST(SvgRenderTest, WritesTheFuzzSeedsWhenAsked)
{
    // Without the variable, or with an empty one, the test is skipped, so ordinary runs write no
    // files.
    const char* folder = getenv("QS_WRITE_SVG_SEEDS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QS_WRITE_SVG_SEEDS to a folder to write the seeds";
    int index = 0;
    // Each temporary stream closes its file at the end of the statement. The folder must already
    // exist, since a stream creates files but no directories; files of the same name are
    // overwritten.
    for (const auto& c : kFillCases)
        std::ofstream(std::string(folder) + "/fill-" + std::to_string(index++) + ".svg") << c.svg;
    // Numbering restarts for each table, giving fill-0.svg and chain-0.svg; a seed's number is its
    // position in the table, so inserting a case renumbers those after it.
    index = 0;
    for (const char* text : kChainDocuments)
        std::ofstream(std::string(folder) + "/chain-" + std::to_string(index++) + ".svg") << text;
    // Documents built inside the tests, such as the stop variants and the image sizes, are not
    // written.
    std::ofstream(std::string(folder) + "/gradients.svg") << kGradientDocument;
}

} // namespace
