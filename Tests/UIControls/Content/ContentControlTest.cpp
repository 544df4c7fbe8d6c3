#include "ObjectModel/Elements/WeakReference.h"
#include "ObjectModel/Values/Geometry.h"
#include "UI/Controls/Content/ContentControl.h"
#include "UI/Controls/Content/Label.h"
#include "UI/Controls/Content/Page.h"
#include "UI/Controls/Content/UserControl.h"
#include "UI/Controls/Content/Window.h"
#include "UI/Controls/Presenters/ContentPresenter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Layout/Border.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

Ref<Border> Box(double width, double height)
{
    Ref<Border> box(new Border);
    box->SetValue(UString("Width"), Ref<Property>(new Property(width)).get());
    box->SetValue(UString("Height"), Ref<Property>(new Property(height)).get());
    return box;
}

Ref<N::Element> Made(const char* type)
{
    return Ref<N::Element>(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString(type))));
}

std::string Text(const N::Element* element, const char* name)
{
    return Property::ToString(element->GetValue(UString(name))).c_str();
}

Size Measure(UIElement* element, double width, double height)
{
    return element->MeasureCore(nullptr, Size(width, height), false);
}

} // namespace

TEST(ContentControls, ReadTheirOwnDefaults)
{
    Ref<N::Element> label = Made("Label"), window = Made("Window"), plain = Made("ContentControl");
    ASSERT_TRUE(dynamic_cast<Label*>(label.get()));
    ASSERT_TRUE(dynamic_cast<Window*>(window.get()));
    ASSERT_TRUE(dynamic_cast<ContentControl*>(plain.get()));
    const struct {
        const N::Element* element;
        const char* name;
        const char* text;
    } cases[] = {
        { label.get(), "Padding", "5" },
        { label.get(), "Margin", "2" },
        { label.get(), "FontSize", "12" },
        { label.get(), "TextTrimming", "CharacterEllipsis" },
        { label.get(), "TextWrapping", "NoWrap" },
        { plain.get(), "Padding", "0" },
        { plain.get(), "Margin", "0" },
        { plain.get(), "ContentProperty", "Content" },
        { plain.get(), "DefaultProperty", "Content" },
        { plain.get(), "HorizontalContentAlignment", "Left" }, // the default style's setters
        { plain.get(), "VerticalContentAlignment", "Top" },
        { window.get(), "IsFocusScope", "True" },
        { window.get(), "KeyboardNavigation.TabNavigation", "Cycle" },
        { window.get(), "KeyboardNavigation.ControlTabNavigation", "Cycle" },
        { window.get(), "KeyboardNavigation.DirectionalNavigation", "Cycle" },
        { label.get(), "IsFocusScope", "False" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.element, c.name), c.text) << c.element->GetTypeName().c_str() << ' ' << c.name;
    EXPECT_EQ(plain->GetValue(UString("Content")), N::GetNullType());
    EXPECT_EQ(static_cast<ContentControl*>(plain.get())->GetDefaultStyle(), ContentControl::GetDefaultStyle());
    EXPECT_EQ(static_cast<Label*>(label.get())->GetDefaultStyle(), ContentControl::GetDefaultStyle());

    // A registered name that creates nothing.
    EXPECT_TRUE(N::PropertyType::FindType(UString("HeaderedContentControl")));
    EXPECT_FALSE(Made("HeaderedContentControl"));
    EXPECT_TRUE(Made("Page") && Made("UserControl"));
}

TEST(ContentControls, MeasureThePartsSizesWithoutContent)
{
    Ref<ContentPresenter> presenter(new ContentPresenter);
    // An explicit style that overrides the default one and sets no template.
    Ref<Style> bare(new Style);
    bare->AddSetter(UString("OverridesDefaultStyle"), N::GetTrue());
    Ref<ContentControl> untemplated(new ContentControl);
    untemplated->SetStyle(bare.get());
    Ref<UserControl> user(new UserControl);
    user->SetValue(UString("Content"), Box(500, 500).get());
    Ref<Page> page(new Page);
    const struct {
        UIElement* element;
        double width, height;
    } cases[] = {
        { presenter.get(), 4, 4 },
        { untemplated.get(), 2, 2 },
        { user.get(), 300, 200 },
        { page.get(), 7, 7 },
    };
    for (const auto& c : cases) {
        const Size size = Measure(c.element, 300, 200);
        EXPECT_EQ(size.width, c.width) << c.element->GetTypeName().c_str();
        EXPECT_EQ(size.height, c.height) << c.element->GetTypeName().c_str();
    }
    EXPECT_FALSE(untemplated->GetTemplateRoot());
    EXPECT_FALSE(user->GetTemplateRoot());
    EXPECT_FALSE(presenter->GetChild());

    // A page whose content is not an element shows nothing.
    page->SetValue(UString("Content"), Ref<Property>(new Property("text")).get());
    const Size text = Measure(page.get(), 300, 200);
    EXPECT_EQ(text.width, 7);
    EXPECT_FALSE(page->GetTemplateRoot());
}

TEST(ContentControls, APageShowsItsContentElementItself)
{
    Ref<Page> page(new Page);
    Ref<N::WeakReference> first;
    {
        Ref<Border> box = Box(40, 30);
        first.Reset(N::WeakReference::GetWeakReference(box.get()));
        page->SetValue(UString("Content"), box.get());
    }
    const Size size = Measure(page.get(), 300, 200);
    EXPECT_EQ(size.width, 40);
    EXPECT_EQ(size.height, 30);
    EXPECT_EQ(page->GetTemplateRoot(), first->Get());
    EXPECT_EQ(page->GetSingleVisualChild(), first->Get());

    Ref<Border> second = Box(10, 20);
    page->SetValue(UString("Content"), second.get());
    EXPECT_EQ(first->Get(), nullptr); // released at once
    EXPECT_EQ(page->GetTemplateRoot(), nullptr);
    EXPECT_TRUE(page->GetStateFlags() & UIElement::kFlagMeasureInvalid);
    EXPECT_EQ(Measure(page.get(), 300, 200).height, 20);
    EXPECT_EQ(page->GetTemplateRoot(), second.get());
}

TEST(ContentControls, TheDefaultTemplateBindsThePresenter)
{
    Ref<ContentControl> control(new ContentControl);
    Ref<Border> box = Box(40, 30);
    control->SetValue(UString("Content"), box.get());
    control->SetValue(UString("Padding"), Ref<Thickness>(new Thickness(3)).get());
    const Size size = Measure(control.get(), 300, 200);
    EXPECT_EQ(size.width, 46);
    EXPECT_EQ(size.height, 36);
    auto* presenter = dynamic_cast<ContentPresenter*>(control->GetTemplateRoot());
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->GetTemplatedParent(), control.get());
    EXPECT_EQ(presenter->GetChild(), box.get());
    EXPECT_EQ(Text(presenter, "HorizontalAlignment"), "Left");
    EXPECT_EQ(Text(presenter, "VerticalAlignment"), "Top");

    // Content changes rebuild the child at once through the attached binding.
    Ref<Border> other = Box(20, 10);
    control->SetValue(UString("Content"), other.get());
    EXPECT_EQ(presenter->GetChild(), other.get());
    EXPECT_EQ(box->GetVisualParent(), nullptr);

    // A new padding is read anew, but only a measure for another reason shows it.
    EXPECT_EQ(Measure(control.get(), 300, 200).width, 26);
    control->SetValue(UString("Padding"), Ref<Thickness>(new Thickness(10)).get());
    EXPECT_FALSE(presenter->GetStateFlags() & UIElement::kFlagMeasureInvalid);
    EXPECT_EQ(control->MeasureCore(nullptr, Size(300, 200), true).width, 26);
    UIElement::SetFlag(presenter, UIElement::kFlagMeasureInvalid, true);
    EXPECT_EQ(control->MeasureCore(nullptr, Size(300, 200), true).width, 40);
}

TEST(ContentPresenter, ElementContentIsTheChild)
{
    Ref<ContentPresenter> presenter(new ContentPresenter);
    Ref<N::WeakReference> first;
    {
        Ref<Border> box = Box(30, 20);
        first.Reset(N::WeakReference::GetWeakReference(box.get()));
        presenter->SetValue(UString("Content"), box.get());
        EXPECT_FALSE(presenter->GetChild()); // ignored before the first measure
    }
    Measure(presenter.get(), 100, 100);
    ASSERT_EQ(presenter->GetChild(), first->Get());
    EXPECT_FALSE(presenter->IsTextChild());
    EXPECT_EQ(presenter->GetSingleVisualChild(), first->Get());

    // The same element reported again stays the child.
    auto* box = static_cast<UIElement*>(first->Get());
    presenter->NotifyPropertyChanged(UString("Content"), box, nullptr);
    EXPECT_EQ(presenter->GetChild(), box);
    EXPECT_EQ(box->GetVisualParent(), presenter.get());

    // "DataContext" and "ContentSource" drop the child; the next measure rebuilds it.
    presenter->SetValue(UString("DataContext"), Ref<Property>(new Property("data")).get());
    EXPECT_FALSE(presenter->GetChild());
    Measure(presenter.get(), 100, 100);
    EXPECT_EQ(presenter->GetChild(), box);

    // Other content releases the element.
    Ref<Border> next = Box(5, 5);
    presenter->SetValue(UString("Content"), next.get());
    EXPECT_EQ(first->Get(), nullptr);
    EXPECT_EQ(presenter->GetChild(), next.get());
}

TEST(ContentPresenter, ContentSourceNamesAnotherPropertyOfTheTemplatedParent)
{
    Ref<ContentControl> control(new ContentControl);
    Ref<Border> header = Box(12, 8), content = Box(50, 50);
    control->SetValue(UString("Header"), header.get());
    control->SetValue(UString("Content"), content.get());
    Ref<ContentPresenter> presenter(new ContentPresenter);
    presenter->SetTemplatedParent(control.get());
    presenter->SetValue(UString("ContentSource"), Ref<Property>(new Property("Header")).get());
    const Size size = Measure(presenter.get(), 100, 100);
    EXPECT_EQ(presenter->GetChild(), header.get());
    EXPECT_EQ(size.width, 12);

    // A presenter below an element of the template finds the templated parent there, and
    // "ContentProperty" of the parent names the property.
    Ref<Border> holder(new Border);
    holder->SetTemplatedParent(control.get());
    Ref<ContentPresenter> inner(new ContentPresenter);
    Visual::SetVisualParent(inner.get(), holder.get());
    Measure(inner.get(), 100, 100);
    EXPECT_EQ(inner->GetChild(), content.get());
    // The binding is attached: a new content replaces the child at once.
    Ref<Border> replaced = Box(1, 1);
    control->SetValue(UString("Content"), replaced.get());
    EXPECT_EQ(inner->GetChild(), replaced.get());
    Visual::SetVisualParent(inner.get(), nullptr);
}

TEST(ContentPresenter, AnEmptyControlShowsContentSetLater)
{
    Ref<ContentControl> control(new ContentControl);
    EXPECT_EQ(Measure(control.get(), 300, 200).width, 4); // the empty presenter
    auto* presenter = dynamic_cast<ContentPresenter*>(control->GetTemplateRoot());
    ASSERT_TRUE(presenter);
    N::Property* binding = presenter->GetLocalValue(nullptr, UString("Content"));
    Measure(control.get(), 300, 200);
    EXPECT_EQ(presenter->GetLocalValue(nullptr, UString("Content")), binding); // kept, not made again
    Ref<Border> box = Box(25, 15);
    control->SetValue(UString("Content"), box.get());
    EXPECT_EQ(presenter->GetChild(), box.get());
    EXPECT_EQ(Measure(control.get(), 300, 200).width, 25);
}
