// The scroll viewer, the scroll bar's state animations and the progress bar's pixels, laid out
// and drawn into memory bitmaps.
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Range/ProgressBar.h"
#include "UI/Controls/Range/ScrollBar.h"
#include "UI/Controls/Range/Thumb.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"

#include "ObjectModel/Elements/Collection.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <memory>

using N::Property;
using N::Ref;

namespace {

void SetNumber(N::Element* element, const char* name, double value)
{
    element->SetValue(UString(name), Ref<Property>(new Property(value)).get());
}

double Number(const N::Element* element, const char* name)
{
    return Property::ToDouble(element->GetValue(UString(name)));
}

std::string Text(const N::Element* element, const char* name)
{
    return Property::ToString(element->GetValue(UString(name))).c_str();
}

// The root laid out and drawn on white in a bitmap of the size.
wxImage Draw(FrameworkElement* root, int width, int height)
{
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        FrameworkElement::UpdateLayout(root, gc.get(), wxRect(0, 0, width, height), false);
        FrameworkElement::RenderRoot(root, gc.get(), wxRect(0, 0, width, height));
    }
    return bitmap.ConvertToImage();
}

// Records the sizes its measure was offered.
class MeasureProbe : public FrameworkElement {
public:
    MeasureProbe() : FrameworkElement(GetFrameworkElementType()) { }
    Size MeasureOverride(wxGraphicsContext*, const Size& available, bool) override
    {
        offeredWidth = available.width, offeredHeight = available.height;
        return Size(50, 50);
    }
    double offeredWidth = 0, offeredHeight = 0;
};

// A viewer 100 x 100 over a canvas of the size.
struct Viewer {
    Viewer(double width, double height)
    {
        viewer.Reset(new ScrollViewer);
        content.Reset(new Canvas);
        SetNumber(content.get(), "Width", width);
        SetNumber(content.get(), "Height", height);
        viewer->SetValue(UString("Content"), content.get());
    }
    ~Viewer() { DataBindEngine::Destroy(); }
    void Layout() { Draw(viewer.get(), 100, 100); }
    FrameworkElement* Presenter() const { return viewer->GetPresenter(); }
    Ref<ScrollViewer> viewer;
    Ref<Canvas> content;
};

} // namespace

TEST(ScrollViewer, ShowsItsVerticalBarOnlyWhenThereIsSomethingToScroll)
{
    const struct {
        double height, scrollable;
        const char* visibility;
    } cases[] = { { 400, 300, "Visible" }, { 80, 0, "Collapsed" } };
    for (const auto& c : cases) {
        Viewer v(50, c.height);
        v.Layout();
        ASSERT_TRUE(v.viewer->GetVerticalBar());
        EXPECT_EQ(Number(v.viewer.get(), "ScrollableHeight"), c.scrollable) << c.height;
        EXPECT_EQ(Text(v.viewer->GetVerticalBar(), "Visibility"), c.visibility) << c.height;
        EXPECT_EQ(Number(v.viewer->GetVerticalBar(), "Maximum"), c.scrollable) << c.height;
        EXPECT_EQ(Number(v.viewer->GetVerticalBar(), "ViewportSize"), 100) << c.height;
        EXPECT_EQ(Text(v.viewer->GetHorizontalBar(), "Visibility"), "Collapsed") << c.height;
    }
}

TEST(ScrollViewer, MeasuresTallUnlessVerticalScrollingIsDisabled)
{
    for (const char* mode : { "Auto", "Disabled" }) {
        Ref<ScrollViewer> viewer(new ScrollViewer);
        Ref<MeasureProbe> probe(new MeasureProbe);
        viewer->SetValue(UString("Content"), probe.get());
        viewer->SetValue(UString("VerticalScrollMode"), ScrollMode::GetType()->Find(mode));
        Draw(viewer.get(), 100, 100);
        EXPECT_EQ(probe->offeredHeight, std::string(mode) == "Auto" ? 20000 : 100) << mode;
        EXPECT_EQ(probe->offeredWidth, 100) << mode;
        if (std::string(mode) == "Disabled") {
            EXPECT_EQ(Text(viewer->GetVerticalBar(), "Visibility"), "Collapsed"); // left alone
        }
        DataBindEngine::Destroy();
    }
}

TEST(ScrollViewer, TakesTheHorizontalOffsetBackWhenTheContentNarrows)
{
    Viewer v(300, 50);
    v.Layout();
    EXPECT_EQ(Number(v.viewer.get(), "ScrollableWidth"), 200);
    EXPECT_EQ(Text(v.viewer->GetHorizontalBar(), "Visibility"), "Visible");
    SetNumber(v.viewer.get(), "HorizontalOffset", 150);
    EXPECT_EQ(Number(v.Presenter(), "HorizontalOffset"), 150);
    SetNumber(v.content.get(), "Width", 200);
    v.Layout();
    EXPECT_EQ(Number(v.Presenter(), "HorizontalOffset"), 100);
    EXPECT_EQ(Number(v.viewer.get(), "HorizontalOffset"), 100);
}

TEST(ScrollViewer, OffsetsAndTheBarFollowEachOther)
{
    Viewer v(50, 400);
    v.Layout();
    SetNumber(v.viewer.get(), "VerticalOffset", 150);
    EXPECT_EQ(Number(v.Presenter(), "VerticalOffset"), 150);
    v.Layout();
    ScrollBar* bar = v.viewer->GetVerticalBar();
    EXPECT_EQ(bar->GetRangeValue(), 150);
    EXPECT_DOUBLE_EQ(bar->GetThumbRect().y, 37.5);
    // Dragging the bar's thumb scrolls the presenter and the viewer.
    bar->GetThumb()->RaiseEvent(new DragStartedEventArgs(0, 0));
    bar->GetThumb()->RaiseEvent(new DragDeltaEventArgs(0, 10));
    EXPECT_EQ(Number(v.Presenter(), "VerticalOffset"), 190);
    EXPECT_EQ(Number(v.viewer.get(), "VerticalOffset"), 190);
}

TEST(ScrollViewer, MakeVisibleScrollsOnlyWhatLiesOutside)
{
    const struct {
        double top, height, offset;
    } cases[] = {
        { 170, 20, 170 }, // 30 above: up by 30
        { 292, 20, 212 }, // 12 below: down by 12
        { 150, 250, 150 }, // taller than the view: its top aligned
        { 220, 20, 200 }, // inside: nothing
    };
    for (const auto& c : cases) {
        Viewer v(50, 1000);
        Ref<Border> row(new Border);
        SetNumber(row.get(), "Width", 50);
        SetNumber(row.get(), "Height", c.height);
        SetNumber(row.get(), "Canvas.Top", c.top);
        v.content->GetChildren(true)->Add(row.get());
        // Before the first layout nothing scrolls.
        v.viewer->MakeVisible(row.get(), HRect());
        EXPECT_EQ(Number(v.Presenter() ? v.Presenter() : v.viewer.get(), "VerticalOffset"), 0);
        v.Layout();
        SetNumber(v.viewer.get(), "VerticalOffset", 200);
        v.Layout();
        row->BringIntoView(HRect());
        EXPECT_EQ(Number(v.Presenter(), "VerticalOffset"), c.offset) << c.top;
    }
}

TEST(ScrollViewer, ZoomsByGestureOnlyWithAZoomSet)
{
    Viewer v(50, 400);
    Ref<Border> row(new Border);
    SetNumber(row.get(), "Width", 50);
    SetNumber(row.get(), "Height", 20);
    v.content->GetChildren(true)->Add(row.get());
    v.Layout();
    EXPECT_FALSE(UIElement::HandleZoomGesture(row.get(), Point(10, 10), 2));
    SetNumber(v.viewer.get(), "Zoom", 1);
    SetNumber(v.viewer.get(), "MaxZoom", 4);
    EXPECT_TRUE(UIElement::HandleZoomGesture(row.get(), Point(10, 10), 2));
    EXPECT_EQ(Number(v.viewer.get(), "Zoom"), 2);
    EXPECT_TRUE(UIElement::HandleZoomGesture(row.get(), Point(10, 10), 4)); // beyond MaxZoom: taken, no change
    EXPECT_EQ(Number(v.viewer.get(), "Zoom"), 2);
}

namespace {
uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }
} // namespace

TEST(ScrollBar, TheThumbGrowsOnHoverAndPressAndShrinksBackOnTheClock)
{
    AnimationTimerImpl::Shutdown();
    AnimationClock::SetTimeSource(FakeNow);
    g_now = 1000;
    Ref<ScrollBar> bar(new ScrollBar);
    SetNumber(bar.get(), "MinWidth", 0); // the style's 10 would hide the rest size
    SetNumber(bar.get(), "Maximum", 300);
    SetNumber(bar.get(), "ViewportSize", 100);
    auto run = [&](uint32_t ms) {
        const uint32_t start = g_now;
        for (uint32_t t = 15; t <= ms + 15; t += 15) {
            g_now = start + t;
            AnimationClock::TickAll();
        }
        Draw(bar.get(), 40, 100);
    };
    Draw(bar.get(), 40, 100);
    run(100);
    ASSERT_TRUE(bar->GetThumb());
    EXPECT_EQ(Number(bar->GetThumb(), "MinWidth"), 8);
    const struct {
        const char* property;
        const char* value;
        uint32_t ms;
        double thickness;
    } steps[] = {
        { "IsMouseOver", "True", 150, 16 },
        { "IsPressed", "True", 100, 17 },
        { "IsPressed", "False", 150, 16 },
        { "IsMouseOver", "False", 100, 8 },
    };
    for (const auto& s : steps) {
        bar->SetValue(UString(s.property), Ref<Property>(new Property(s.value)).get());
        g_now += 1;
        AnimationClock::TickAll();
        const double early = Number(bar->GetThumb(), "MinWidth");
        run(s.ms);
        EXPECT_EQ(Number(bar->GetThumb(), "MinWidth"), s.thickness) << s.property << s.value;
        EXPECT_EQ(Number(bar->GetThumb(), "MinHeight"), s.thickness) << s.property << s.value;
        EXPECT_EQ(bar->GetDesiredSize().width, s.thickness) << s.property << s.value;
        EXPECT_NE(early, s.thickness) << "not at once: " << s.property << s.value;
    }
    AnimationTimerImpl::Shutdown();
    AnimationClock::SetTimeSource(nullptr);
}

TEST(ProgressBar, DrawsItsFillInsideThePaddingInBlue)
{
    // A bar stretched to 100 x 20 by its parent.
    Ref<Canvas> root(new Canvas);
    Ref<Border> frame(new Border);
    SetNumber(frame.get(), "Width", 100);
    SetNumber(frame.get(), "Height", 20);
    Ref<ProgressBar> bar(new ProgressBar);
    SetNumber(bar.get(), "Value", 5);
    frame->SetValue(N::Names::Child(), bar.get());
    root->GetChildren(true)->Add(frame.get());
    const wxImage image = Draw(root.get(), 120, 30);
    auto blue = [&](int x, int y) {
        return image.GetRed(x, y) < 40 && image.GetGreen(x, y) < 40 && image.GetBlue(x, y) > 200;
    };
    auto white = [&](int x, int y) {
        return image.GetRed(x, y) > 240 && image.GetGreen(x, y) > 240 && image.GetBlue(x, y) > 240;
    };
    EXPECT_TRUE(blue(2, 10));
    EXPECT_TRUE(blue(48, 10));
    EXPECT_TRUE(blue(25, 2));
    EXPECT_TRUE(white(0, 10)); // the padding
    EXPECT_TRUE(white(51, 10)); // beyond the fill
    EXPECT_TRUE(white(90, 10));
    EXPECT_FALSE(blue(1, 1)); // the rounded corner
    EXPECT_EQ(bar->GetRenderSize().width, 100);
    EXPECT_EQ(bar->GetDesiredSize().width, 52); // 50 x 20 and the padding
    EXPECT_EQ(bar->GetDesiredSize().height, 22);
}

TEST(Thumb, WithoutATemplateDrawsAPillInItsForegroundOrGrey)
{
    const struct {
        const char* what;
        Ref<Property> foreground; // null: unset
        int red, green, blue;
    } cases[] = {
        { "unset", Ref<Property>(), 159, 159, 159 },
        { "the shared transparent brush", Ref<Property>::Share(SolidColorBrush::GetTransparent()), 159, 159, 159 },
        { "a red brush", Ref<Property>(new Property("#FF0000")), 255, 0, 0 },
    };
    for (const auto& c : cases) {
        Ref<Canvas> root(new Canvas);
        Ref<Thumb> thumb(new Thumb);
        SetNumber(thumb.get(), "Width", 40);
        SetNumber(thumb.get(), "Height", 20);
        if (c.foreground)
            thumb->SetValue(UString("Foreground"), c.foreground.get());
        root->GetChildren(true)->Add(thumb.get());
        const wxImage image = Draw(root.get(), 50, 30);
        EXPECT_NEAR(image.GetRed(20, 10), c.red, 3) << c.what;
        EXPECT_NEAR(image.GetGreen(20, 10), c.green, 3) << c.what;
        EXPECT_NEAR(image.GetBlue(20, 10), c.blue, 3) << c.what;
        EXPECT_GT(image.GetGreen(0, 0), 240) << c.what; // outside the rounded end
        EXPECT_GT(image.GetGreen(45, 10), 240) << c.what;
    }
}
