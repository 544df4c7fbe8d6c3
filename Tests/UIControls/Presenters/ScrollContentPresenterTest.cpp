#include "UI/Controls/Presenters/ScrollContentPresenter.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

#include <algorithm>

using N::Property;
using N::Ref;

namespace {

Ref<Border> Content(double width, double height)
{
    Ref<Border> content(new Border);
    content->SetValue(UString("Width"), Ref<Property>(new Property(width)).get());
    content->SetValue(UString("Height"), Ref<Property>(new Property(height)).get());
    return content;
}

double Value(const N::Element* element, const char* name)
{
    return Property::ToDouble(element->GetValue(UString(name)));
}

void Layout(ContentPresenter* presenter, double width, double height)
{
    presenter->MeasureCore(nullptr, Size(width, height), false);
    presenter->ArrangeCore(HRect(0, 0, width, height));
}

} // namespace

TEST(ContentPresenter, PresentsItsContentElement)
{
    Ref<ContentPresenter> empty(new ContentPresenter);
    const Size none = empty->MeasureOverride(nullptr, Size(100, 100), false);
    EXPECT_EQ(none.width, 4);
    EXPECT_EQ(none.height, 4);
    EXPECT_FALSE(empty->GetPresentedElement());

    Ref<ContentPresenter> presenter(new ContentPresenter);
    Ref<Border> content = Content(30, 20);
    presenter->SetValue(UString("Content"), content.get());
    const Size desired = presenter->MeasureOverride(nullptr, Size(100, 100), false);
    EXPECT_EQ(desired.width, 30);
    EXPECT_EQ(desired.height, 20);
    EXPECT_EQ(presenter->GetPresentedElement(), content.get());
    EXPECT_EQ(content->GetVisualParent(), presenter.get());
    presenter->ArrangeOverride(HRect(5, 6, 30, 20));
    EXPECT_EQ(content->GetOffsetX(), 5);
    EXPECT_EQ(content->GetOffsetY(), 6);

    // Other content takes the presented element's place; the old one loses its parent.
    Ref<Border> next = Content(10, 10);
    presenter->SetValue(UString("Content"), next.get());
    presenter->MeasureOverride(nullptr, Size(100, 100), false);
    EXPECT_EQ(presenter->GetPresentedElement(), next.get());
    EXPECT_EQ(content->GetVisualParent(), nullptr);
    EXPECT_TRUE(dynamic_cast<ContentPresenter*>(
        Ref<Property>(N::PropertyType::CreateByName(UString("ContentPresenter"))).get()));
}

TEST(ScrollContentPresenter, PublishesExtentViewportAndScrollableSizes)
{
    const struct {
        double contentHeight, scrollable;
    } cases[] = {
        { 500, 100 },
        { 400.5, 0 }, // less than a point to scroll
        { 300, 0 },
    };
    for (const auto& c : cases) {
        Ref<ScrollContentPresenter> presenter(new ScrollContentPresenter);
        Ref<Border> content = Content(250, c.contentHeight);
        presenter->SetValue(UString("Content"), content.get());
        const Size desired = presenter->MeasureOverride(nullptr, Size(200, 400), false);
        EXPECT_EQ(desired.width, 200) << c.contentHeight; // no larger than offered
        EXPECT_EQ(desired.height, std::min(400.0, c.contentHeight)) << c.contentHeight;
        EXPECT_EQ(Value(presenter.get(), "ExtentHeight"), c.contentHeight);
        EXPECT_EQ(Value(presenter.get(), "ExtentWidth"), 250);
        presenter->ArrangeOverride(HRect(0, 0, 200, 400));
        EXPECT_EQ(Value(presenter.get(), "ScrollableHeight"), c.scrollable) << c.contentHeight;
        EXPECT_EQ(Value(presenter.get(), "ViewportHeight"), 400);
        EXPECT_EQ(Value(presenter.get(), "ScrollableWidth"), 50);
        EXPECT_EQ(Value(presenter.get(), "ViewportWidth"), 200);
        // The content is laid out at its full extent, unscrolled, not squeezed into the viewport.
        EXPECT_EQ(content->GetRenderSize().width, 250);
        EXPECT_EQ(content->GetRenderSize().height, c.contentHeight);
    }
}

TEST(ScrollContentPresenter, ArrangeTakesTheVerticalOffsetBackToTheScrollableHeight)
{
    Ref<ScrollContentPresenter> presenter(new ScrollContentPresenter);
    Ref<Border> content = Content(100, 500);
    presenter->SetValue(UString("Content"), content.get());
    presenter->SetValue(UString("VerticalOffset"), Ref<Property>(new Property(150.0)).get());
    presenter->SetValue(UString("HorizontalOffset"), Ref<Property>(new Property(-5.0)).get());
    Layout(presenter.get(), 100, 400);
    EXPECT_EQ(Value(presenter.get(), "VerticalOffset"), 100);
    EXPECT_EQ(Value(presenter.get(), "HorizontalOffset"), -5); // not clamped
    // Once the content fits, the offset goes to 0.
    content->SetValue(UString("Height"), Ref<Property>(new Property(300.0)).get());
    Layout(presenter.get(), 100, 400);
    EXPECT_EQ(Value(presenter.get(), "VerticalOffset"), 0);
}
