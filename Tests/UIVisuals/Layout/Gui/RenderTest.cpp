#include "LayoutTestElements.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/RectangleGeometry.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"
#include "UI/Visuals/Layout/StackPanel.h"

#include "TestCanvas.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <memory>
#include <vector>

using N::Property;
using N::Ref;

namespace {

using Canvas64 = TestCanvas;

// Lays out and draws a root element into the canvas.
void Draw(Canvas64& canvas, FrameworkElement* root)
{
    FrameworkElement::UpdateLayout(root, canvas.gc.get(), wxRect(0, 0, 64, 64), false);
    FrameworkElement::RenderRoot(root, canvas.gc.get(), wxRect(0, 0, 64, 64));
    canvas.Finish();
}

// A border placed on a canvas at (x, y) with a size and a background.
Ref<Border> Box(Canvas* parent, double x, double y, double size, const char* background)
{
    Ref<Border> box(new Border);
    Set(box.get(), "Canvas.Left", x);
    Set(box.get(), "Canvas.Top", y);
    Set(box.get(), "Width", size);
    Set(box.get(), "Height", size);
    Set(box.get(), "Background", background);
    parent->GetChildren(true)->Add(box.get());
    return box;
}

// A canvas that draws its children sorted by "Canvas.ZIndex", as the grid does.
struct SortingCanvas : Canvas {
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override
    {
        InvalidateZOrder();
        return Canvas::MeasureOverride(gc, available, incremental);
    }
};

} // namespace

TEST(FrameworkElementRender, AUniformBorderAroundItsBackground)
{
    Canvas64 canvas;
    Ref<Canvas> root(new Canvas);
    Ref<Border> box = Box(root.get(), 10, 10, 20, "#0000FF");
    Set(box.get(), "BorderThickness", 2);
    Set(box.get(), "BorderBrush", "#FF0000");
    Draw(canvas, root.get());
    // The pen's round joins leave the outer corners partly open: the sides are checked.
    EXPECT_EQ(canvas.Pixel(10, 20), "ff0000");
    EXPECT_EQ(canvas.Pixel(11, 20), "ff0000");
    EXPECT_EQ(canvas.Pixel(20, 10), "ff0000");
    EXPECT_EQ(canvas.Pixel(29, 20), "ff0000");
    EXPECT_EQ(canvas.Pixel(20, 29), "ff0000");
    EXPECT_EQ(canvas.Pixel(12, 12), "0000ff");
    EXPECT_EQ(canvas.Pixel(20, 27), "0000ff");
    EXPECT_EQ(canvas.Pixel(9, 9), "ffffff");
    EXPECT_EQ(canvas.Pixel(30, 20), "ffffff");
}

TEST(FrameworkElementRender, ATopOnlyBorderIsOneLineOverTheBackground)
{
    Canvas64 canvas;
    Ref<Canvas> root(new Canvas);
    Ref<Border> box = Box(root.get(), 10, 10, 20, "#0000FF");
    Set(box.get(), "BorderThickness", "0,2,0,0");
    Set(box.get(), "BorderBrush", "#FF0000");
    Draw(canvas, root.get());
    EXPECT_EQ(canvas.Pixel(10, 10), "ff0000");
    EXPECT_EQ(canvas.Pixel(29, 10), "ff0000");
    EXPECT_EQ(canvas.Pixel(10, 12), "0000ff");
    EXPECT_EQ(canvas.Pixel(29, 29), "0000ff");
    EXPECT_EQ(canvas.Pixel(30, 10), "ffffff");
}

TEST(FrameworkElementRender, InvisibleBorderBrushesDrawNoBorder)
{
    for (const char* brush : { "#00FF0000", "Transparent", "{x:Null}" }) {
        Canvas64 canvas;
        Ref<Canvas> root(new Canvas);
        Ref<Border> box = Box(root.get(), 10, 10, 20, "#0000FF");
        Set(box.get(), "BorderThickness", 2);
        Set(box.get(), "BorderBrush", brush);
        Draw(canvas, root.get());
        EXPECT_EQ(canvas.Pixel(10, 10), "0000ff") << brush;
    }
    // A brush at Opacity 0.
    Canvas64 canvas;
    Ref<Canvas> root(new Canvas);
    Ref<Border> box = Box(root.get(), 10, 10, 20, "#0000FF");
    Set(box.get(), "BorderThickness", 2);
    Ref<SolidColorBrush> faded(new SolidColorBrush(255, 0, 0, 255));
    Set(faded.get(), "Opacity", 0.0);
    box->SetValue(UString("BorderBrush"), faded.get());
    Draw(canvas, root.get());
    EXPECT_EQ(canvas.Pixel(10, 10), "0000ff");
}

TEST(FrameworkElementRender, ABorderAtOpacityZeroDrawsNothing)
{
    for (double opacity : { 0.0, 0.5 }) {
        Canvas64 canvas;
        Ref<Canvas> root(new Canvas);
        Ref<Border> box = Box(root.get(), 10, 10, 30, "#0000FF");
        Set(box.get(), "Padding", 5);
        Set(box.get(), "Opacity", opacity);
        Ref<Border> child(new Border);
        Set(child.get(), "Background", "#00FF00");
        box->SetChild(child.get());
        Draw(canvas, root.get());
        EXPECT_EQ(canvas.Pixel(12, 12), opacity == 0 ? "ffffff" : "0000ff") << opacity;
        EXPECT_EQ(canvas.Pixel(25, 25), opacity == 0 ? "ffffff" : "00ff00") << opacity;
    }
}

TEST(FrameworkElementRender, ABackgroundTextFromAStyleIsConvertedOnceAndKept)
{
    N::FrameworkHooks& hooks = N::GetFrameworkHooks();
    auto saved = hooks.FindSetterValue;
    hooks.FindSetterValue = [](Property*, const UString& name) -> Property* {
        static Property* green = new Property("#00FF00");
        return name == "Background" ? green : nullptr;
    };
    Canvas64 canvas;
    Ref<Canvas> root(new Canvas);
    Ref<Border> box = Box(root.get(), 10, 10, 20, "#0000FF");
    box->SetValue(UString("Background"), N::GetNull());
    Ref<N::Element> style(new N::Element(UString("Style")));
    box->SetStyle(style.get());
    Draw(canvas, root.get());
    hooks.FindSetterValue = saved;
    EXPECT_EQ(canvas.Pixel(20, 20), "00ff00");
    EXPECT_TRUE(dynamic_cast<SolidColorBrush*>(box->GetLocalValue(UString("Background"))));
}

TEST(FrameworkElementRender, AClipOutsideTheWindowLeavesLaterElementsDrawn)
{
    Canvas64 canvas;
    Ref<Canvas> root(new Canvas);
    Ref<Border> clipped = Box(root.get(), 0, 0, 20, "#FF0000");
    Ref<RectangleGeometry> clip(new RectangleGeometry);
    clip->SetValue(UString("Rect"), Ref<HRect>(new HRect(100, 100, 5, 5)).get());
    clipped->SetValue(UString("Clip"), clip.get());
    Ref<Border> later = Box(root.get(), 30, 30, 20, "#0000FF");
    Draw(canvas, root.get());
    EXPECT_EQ(canvas.Pixel(5, 5), "ffffff");
    EXPECT_EQ(canvas.Pixel(40, 40), "0000ff");
}

TEST(FrameworkElementRender, ALayoutScaleScalesTheDrawing)
{
    Canvas64 canvas;
    Ref<Canvas> root(new Canvas);
    Ref<Border> box = Box(root.get(), 5, 5, 10, "#0000FF");
    box->SetValue(UString("LayoutTransform"), Ref<ScaleTransform>(new ScaleTransform(2, 2)).get());
    Draw(canvas, root.get());
    EXPECT_EQ(canvas.Pixel(6, 6), "0000ff");
    EXPECT_EQ(canvas.Pixel(24, 24), "0000ff");
    EXPECT_EQ(canvas.Pixel(26, 26), "ffffff");
}

TEST(PanelRender, ChildrenAreDrawnInZOrderOnceThePanelSortsThem)
{
    const struct {
        bool sorting;
        const char* top; // the colour seen where all three overlap
    } cases[] = { { false, "0000ff" }, { true, "ff0000" } };
    for (const auto& c : cases) {
        Canvas64 canvas;
        Ref<Canvas> root(c.sorting ? new SortingCanvas : new Canvas);
        Ref<Border> red = Box(root.get(), 10, 10, 20, "#FF0000");
        Ref<Border> green = Box(root.get(), 12, 12, 20, "#00FF00");
        Ref<Border> blue = Box(root.get(), 14, 14, 20, "#0000FF");
        Set(red.get(), "Canvas.ZIndex", 2.0);
        Set(green.get(), "Canvas.ZIndex", 0.0);
        Set(blue.get(), "Canvas.ZIndex", 1.0);
        Draw(canvas, root.get());
        EXPECT_EQ(canvas.Pixel(20, 20), c.top) << c.sorting;
        EXPECT_EQ(canvas.Pixel(31, 31), c.sorting ? "0000ff" : "0000ff") << c.sorting;
    }
    // A single child with a ZIndex is drawn normally, and one the panel never parented is not.
    Canvas64 canvas;
    Ref<Canvas> root(new SortingCanvas);
    Ref<Border> only = Box(root.get(), 10, 10, 20, "#FF0000");
    Set(only.get(), "Canvas.ZIndex", 3.0);
    FrameworkElement::UpdateLayout(root.get(), canvas.gc.get(), wxRect(0, 0, 64, 64), false);
    Ref<Border> stranger(new Border);
    Set(stranger.get(), "Background", "#00FF00");
    stranger->MeasureCore(nullptr, Size(64, 64), false);
    stranger->ArrangeCore(HRect(40, 40, 10, 10));
    root->GetChildren(false)->Add(stranger.get());
    FrameworkElement::RenderRoot(root.get(), canvas.gc.get(), wxRect(0, 0, 64, 64));
    canvas.Finish();
    EXPECT_EQ(canvas.Pixel(20, 20), "ff0000");
    EXPECT_EQ(canvas.Pixel(45, 45), "ffffff");
}

TEST(FrameworkElementRender, TheAdornerIsDrawnOverTheElementAndATemplatedElementDrawsNoChrome)
{
    Canvas64 canvas;
    Ref<Canvas> root(new Canvas);
    Ref<Border> box = Box(root.get(), 10, 10, 20, "#0000FF");
    Ref<Border> adorner(new Border);
    Set(adorner.get(), "Background", "#FF0000");
    adorner->MeasureCore(nullptr, Size(5, 5), false);
    adorner->ArrangeCore(HRect(0, 0, 5, 5));
    box->SetValue(UString("Deco"), adorner.get());
    Ref<Border> templated = Box(root.get(), 40, 40, 10, "#00FF00");
    Set(templated.get(), "Template", "a template");
    Draw(canvas, root.get());
    EXPECT_EQ(canvas.Pixel(12, 12), "ff0000");
    EXPECT_EQ(canvas.Pixel(20, 20), "0000ff");
    EXPECT_EQ(canvas.Pixel(45, 45), "ffffff");
}

namespace {

// A row that counts how often it is drawn.
struct CountingRow : Border {
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override
    {
        ++draws;
        Border::OnRender(gc, clip);
    }
    int draws = 0;
};

} // namespace

TEST(PanelRender, AStackDrawsOnlyTheRowsThatMeetTheClipUnlessARowIsPlacedApart)
{
    for (bool apart : { false, true }) {
        Canvas64 canvas;
        Ref<StackPanel> stack(new StackPanel(nullptr));
        std::vector<Ref<CountingRow>> rows;
        for (int i = 0; i < 100; ++i) {
            Ref<CountingRow> row(new CountingRow);
            Set(row.get(), "Height", 10);
            Set(row.get(), "Background", i % 2 ? "#FF0000" : "#00FF00");
            stack->GetChildren(true)->Add(row.get());
            rows.push_back(row);
        }
        if (apart)
            Set(rows[50].get(), "Canvas.Top", 30); // placed by its own top: drawn by the full walk
        Draw(canvas, stack.get());
        int drawn = 0;
        for (const auto& row : rows)
            drawn += row->draws;
        if (apart) {
            EXPECT_GE(drawn, 7);
            EXPECT_EQ(rows[50]->draws, 1); // lies at 30..40, inside the picture
        } else {
            EXPECT_EQ(drawn, 7); // rows 0..6 reach the 64 high picture
            EXPECT_EQ(rows[6]->draws, 1);
            EXPECT_EQ(rows[7]->draws, 0);
        }
        EXPECT_EQ(canvas.Pixel(5, 5), "00ff00");
        EXPECT_EQ(canvas.Pixel(5, 15), "ff0000");
        EXPECT_EQ(canvas.Pixel(5, 62), "00ff00");
        EXPECT_EQ(canvas.Pixel(5, 35), apart ? "00ff00" : "ff0000"); // row 50 over row 3
    }
}
