#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Buttons/RepeatButton.h"
#include "UI/Controls/Range/ProgressBar.h"
#include "UI/Controls/Range/RangeBase.h"
#include "UI/Controls/Range/ScrollBar.h"
#include "UI/Controls/Range/Thumb.h"
#include "UI/Controls/Range/Track.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

void SetNumber(N::Element* element, const char* name, double value)
{
    element->SetValue(UString(name), Ref<Property>(new Property(value)).get());
}

// The parent of a thumb: it logs the drag events that reach it.
class DragLog : public Border {
public:
    DragLog()
    {
        for (const RoutedEvent* event : { &Thumb::DragStartedEvent, &Thumb::DragDeltaEvent, &Thumb::DragCompletedEvent })
            AddHandler(event, ToRoutedEventHandler(&DragLog::OnDrag));
    }
    void OnDrag(N::Element*, RoutedEventArgs* args)
    {
        std::string entry = args->GetRoutedEvent()->GetName().c_str();
        for (const char* name : { "HorizontalOffset", "VerticalOffset", "HorizontalDelta", "VerticalDelta" })
            if (Property* value = args->GetValue(UString(name)))
                entry += std::string(" ") + name[0] + "=" + std::to_string(int(Property::ToDouble(value)));
        log.push_back(entry);
    }
    std::vector<std::string> log;
};

void Pointer(UIElement* target, const RoutedEvent& event, double x, double y)
{
    Mouse::SetPosition(x, y);
    UIElement* to = Mouse::GetCaptured() ? Mouse::GetCaptured() : target;
    to->RaiseEvent(new MouseEventArgs(&event, 1));
}

} // namespace

TEST(RangeBase, KeepsAValueOutsideItsRange)
{
    Ref<N::Element> made(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("RangeBase"))));
    auto* range = dynamic_cast<RangeBase*>(made.get());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->GetMaximum(), 10);
    SetNumber(range, "Value", 12);
    EXPECT_EQ(range->GetRangeValue(), 12);
}

TEST(Thumb, ReportsDeltasFromThePressPointAndEndsAtTheRelease)
{
    Ref<DragLog> parent(new DragLog);
    Ref<Thumb> thumb(new Thumb);
    Visual::SetVisualParent(thumb.get(), parent.get());
    EXPECT_FALSE(Property::ToBool(thumb->GetValue(UString("Focusable"))));
    Pointer(thumb.get(), Mouse::MouseDownEvent, 10, 20);
    EXPECT_TRUE(thumb->IsDragging());
    EXPECT_EQ(thumb->GetValue(UString("IsDragging"))->GetType(), N::GetInt32Type());
    Pointer(thumb.get(), Mouse::MouseMoveEvent, 15, 20);
    Pointer(thumb.get(), Mouse::MouseMoveEvent, 12, 23);
    Pointer(thumb.get(), Mouse::MouseUpEvent, 12, 23);
    EXPECT_FALSE(thumb->IsDragging());
    EXPECT_FALSE(thumb->GetLocalValue(UString("IsDragging")));
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    EXPECT_EQ(parent->log, (std::vector<std::string> { "DragStarted H=10 V=20", "DragDelta H=5 V=0", "DragDelta H=2 V=3",
                               "DragCompleted H=12 V=23" }));
    Visual::SetVisualParent(thumb.get(), nullptr);
}

TEST(Thumb, ALostCaptureEndsTheDragAtTheNextMoveWithoutCompleting)
{
    Ref<DragLog> parent(new DragLog);
    Ref<Thumb> thumb(new Thumb);
    Visual::SetVisualParent(thumb.get(), parent.get());
    Pointer(thumb.get(), Mouse::MouseDownEvent, 10, 20);
    Ref<Border> other(new Border);
    other->CaptureMouse();
    EXPECT_TRUE(thumb->IsDragging());
    thumb->RaiseEvent(new MouseEventArgs(&Mouse::MouseMoveEvent, 0));
    EXPECT_FALSE(thumb->IsDragging());
    EXPECT_EQ(parent->log, (std::vector<std::string> { "DragStarted H=10 V=20" }));
    Mouse::Capture(nullptr, CaptureMode::None());
    Visual::SetVisualParent(thumb.get(), nullptr);
    Ref<N::Element> splitter(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("GridSplitter"))));
    ASSERT_TRUE(dynamic_cast<Thumb*>(splitter.get()));
    EXPECT_EQ(splitter->GetType()->GetName(), UString("GridSplitter"));
}

TEST(Track, SharesItsLengthByTheValueWhateverTheDirectionFlag)
{
    for (bool reversed : { false, true }) {
        Ref<N::Track> track(new N::Track);
        Ref<RepeatButton> decrease(new RepeatButton), increase(new RepeatButton);
        Ref<Thumb> thumb(new Thumb);
        SetNumber(thumb.get(), "Width", 20);
        track->SetValue(UString("DecreaseRepeatButton"), decrease.get());
        track->SetValue(UString("IncreaseRepeatButton"), increase.get());
        track->SetValue(UString("Thumb"), thumb.get());
        SetNumber(track.get(), "Value", 5);
        track->SetValue(UString("IsDirectionReversed"), reversed ? N::GetTrue() : N::GetFalse());
        track->MeasureCore(nullptr, Size(100, 10), false);
        EXPECT_EQ(track->GetDesiredSize().width, 20);
        EXPECT_TRUE(track->GetStateFlags() & UIElement::kFlagVisualChildren);
        EXPECT_EQ(track->GetChildren()->GetCount(), 3u);
        track->ArrangeCore(HRect(0, 0, 100, 10));
        const struct {
            UIElement* part;
            double x, width;
        } cases[] = { { decrease.get(), 0, 40 }, { thumb.get(), 40, 20 }, { increase.get(), 60, 40 } };
        for (const auto& c : cases) {
            EXPECT_EQ(c.part->GetVisualParent(), track.get());
            EXPECT_EQ(c.part->GetOffsetX(), c.x) << reversed;
            EXPECT_EQ(c.part->GetRenderSize().width, c.width) << reversed;
        }
    }
}

TEST(Track, ReadsItsOwnerAndKeepsTheThumbInsideForAnEmptyRange)
{
    Ref<ScrollBar> owner(new ScrollBar); // vertical
    Ref<N::Track> track(new N::Track);
    Ref<Thumb> thumb(new Thumb);
    track->SetValue(UString("Thumb"), thumb.get());
    Visual::SetVisualParent(track.get(), owner.get());
    SetNumber(owner.get(), "Maximum", 0);
    SetNumber(owner.get(), "Value", 5);
    track->MeasureCore(nullptr, Size(8, 100), false);
    track->ArrangeCore(HRect(0, 0, 8, 100));
    EXPECT_EQ(track->GetOwner(), owner.get());
    EXPECT_EQ(thumb->GetOffsetY(), 0);
    // With a viewport the thumb shows its share: 100 of 300 + 100.
    SetNumber(owner.get(), "Maximum", 300);
    SetNumber(owner.get(), "ViewportSize", 100);
    SetNumber(owner.get(), "Value", 150);
    track->ArrangeCore(HRect(0, 0, 8, 100));
    EXPECT_DOUBLE_EQ(thumb->GetRenderSize().height, 25);
    EXPECT_DOUBLE_EQ(thumb->GetOffsetY(), 37.5);
    // A viewport of 0: twice the thickness, as the scroll bar's.
    SetNumber(owner.get(), "ViewportSize", 0);
    track->ArrangeCore(HRect(0, 0, 8, 100));
    EXPECT_DOUBLE_EQ(thumb->GetRenderSize().height, 16);
    EXPECT_DOUBLE_EQ(thumb->GetOffsetY(), 42);
    Visual::SetVisualParent(track.get(), nullptr);
}

namespace {

// A vertical bar 8 x 100 laid out on its own.
Ref<ScrollBar> Bar(double maximum, double viewport, double value)
{
    Ref<ScrollBar> bar(new ScrollBar);
    SetNumber(bar.get(), "MinWidth", 0); // the style's 10 would widen it
    SetNumber(bar.get(), "Maximum", maximum);
    SetNumber(bar.get(), "ViewportSize", viewport);
    SetNumber(bar.get(), "Value", value);
    bar->MeasureCore(nullptr, Size(8, 100), false);
    bar->ArrangeCore(HRect(0, 0, 8, 100));
    return bar;
}

void Drag(ScrollBar* bar, double dy)
{
    Thumb* thumb = bar->GetThumb();
    thumb->RaiseEvent(new DragStartedEventArgs(0, 0));
    thumb->RaiseEvent(new DragDeltaEventArgs(0, dy));
    thumb->RaiseEvent(new DragCompletedEventArgs(0, dy));
}

} // namespace

TEST(ScrollBar, PlacesItsThumbByValueAndViewport)
{
    const struct {
        double maximum, viewport, value, offset, length;
    } cases[] = {
        { 300, 100, 150, 37.5, 25 },
        { 300, 0, 150, 42, 16 }, // twice the thickness
        { 300, 100, 900, 75, 25 }, // clamped to the end
        { 300, 100, -5, 0, 25 },
        { 0, 100, 5, 0, 100 }, // nothing to scroll: the thumb stays at the start
    };
    for (const auto& c : cases) {
        Ref<ScrollBar> bar = Bar(c.maximum, c.viewport, c.value);
        ASSERT_TRUE(bar->GetThumb());
        const HRect thumb = bar->GetThumbRect();
        EXPECT_DOUBLE_EQ(thumb.y, c.offset) << c.maximum << " " << c.viewport << " " << c.value;
        EXPECT_DOUBLE_EQ(thumb.height, c.length) << c.maximum << " " << c.viewport << " " << c.value;
        EXPECT_EQ(thumb.width, 8);
    }
}

TEST(ScrollBar, ADragMovesTheValueByTheFreeLengthAndStopsAtTheEnds)
{
    const struct {
        double start, dy, value;
    } cases[] = { { 150, 10, 190 }, { 150, -10, 110 }, { 150, 100, 300 }, { 150, -100, 0 } };
    for (const auto& c : cases) {
        Ref<ScrollBar> bar = Bar(300, 100, c.start);
        Drag(bar.get(), c.dy);
        EXPECT_DOUBLE_EQ(bar->GetRangeValue(), c.value) << c.dy;
    }
    // A drag that gives the current value writes nothing.
    Ref<ScrollBar> bar = Bar(300, 100, 300);
    Ref<Property> before = Ref<Property>::Share(bar->GetLocalValue(UString("Value")));
    Drag(bar.get(), 50);
    EXPECT_EQ(bar->GetLocalValue(UString("Value")), before.get());
    // Nothing to scroll: a drag writes nothing.
    Ref<ScrollBar> empty = Bar(0, 100, 0);
    Drag(empty.get(), 10);
    EXPECT_EQ(empty->GetRangeValue(), 0);
}

TEST(ScrollBar, WithoutATemplateItMakesAPlainThumbAndShareOneStyle)
{
    Ref<ScrollBar> first(new ScrollBar), second(new ScrollBar);
    EXPECT_EQ(first->FrameworkElement::GetDefaultStyle(), second->FrameworkElement::GetDefaultStyle());
    EXPECT_EQ(std::string(Property::ToString(first->GetValue(UString("Padding"))).c_str()), "3");
    first->FrameworkElement::SetDefaultStyle(nullptr);
    first->MeasureCore(nullptr, Size(8, 100), false);
    auto* thumb = dynamic_cast<Thumb*>(first->GetTemplateRoot());
    ASSERT_TRUE(thumb);
    EXPECT_EQ(first->GetThumb(), thumb);
    EXPECT_EQ(Property::ToString(thumb->GetValue(N::Names::xName())), UString("Thumb"));
    EXPECT_EQ(std::string(Property::ToString(thumb->GetValue(UString("Padding"))).c_str()), "3");
    EXPECT_EQ(first->GetDesiredSize().width, 8);
    EXPECT_EQ(first->GetDesiredSize().height, 8);
    SetNumber(thumb, "MinWidth", 12);
    first->MeasureCore(nullptr, Size(8, 100), false);
    EXPECT_EQ(first->GetDesiredSize().height, 12);
    EXPECT_TRUE(N::PropertyType::FindType(UString("ScrollBarVisibility")));
}

TEST(ProgressBar, FillsItsShareOfTheInnerWidth)
{
    const struct {
        double minimum, maximum, value, fill;
    } cases[] = {
        { 0, 10, 5, 49 }, { 0, 10, -3, 0 }, { 0, 10, 30, 98 }, { 2, 10, 6, 49 }, { 2, 10, 10, 98 }, { 5, 5, 5, 0 },
    };
    for (const auto& c : cases) {
        Ref<ProgressBar> bar(new ProgressBar);
        SetNumber(bar.get(), "Minimum", c.minimum);
        SetNumber(bar.get(), "Maximum", c.maximum);
        SetNumber(bar.get(), "Value", c.value);
        EXPECT_DOUBLE_EQ(bar->GetFillWidth(98), c.fill) << c.minimum << " " << c.maximum << " " << c.value;
    }
    Ref<ProgressBar> bar(new ProgressBar);
    EXPECT_FALSE(Property::ToBool(bar->GetValue(UString("Focusable"))));
    for (const Size& available : { Size(400, 300), Size(10, 5) }) {
        const Size content = bar->MeasureOverride(nullptr, available, false);
        EXPECT_EQ(content.width, 50);
        EXPECT_EQ(content.height, 20);
    }
    // The framework adds the padding of 1 around it.
    bar->MeasureCore(nullptr, Size(400, 300), false);
    EXPECT_EQ(bar->GetDesiredSize().width, 52);
    EXPECT_EQ(bar->GetDesiredSize().height, 22);
}

TEST(ScrollBar, ADragWritesThroughALocalBindingToItsSource)
{
    Ref<Border> source(new Border);
    SetNumber(source.get(), "Offset", 150);
    Ref<ScrollBar> bar = Bar(300, 100, 150);
    Ref<Binding> binding(new Binding(Ref<Property>(new Property("Offset")).get(), source.get()));
    bar->SetValue(UString("Value"), binding.get());
    ASSERT_EQ(bar->GetLocalValue(UString("Value")), binding.get());
    EXPECT_EQ(bar->GetRangeValue(), 150);
    Drag(bar.get(), 10);
    EXPECT_EQ(Property::ToDouble(source->GetValue(UString("Offset"))), 190);
    EXPECT_EQ(bar->GetLocalValue(UString("Value")), binding.get());
}
