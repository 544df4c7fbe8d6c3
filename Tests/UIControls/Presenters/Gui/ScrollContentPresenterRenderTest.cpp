#include "UI/Controls/Presenters/ScrollContentPresenter.h"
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

void Set(N::Element* element, const char* name, double number)
{
    element->SetValue(UString(name), Ref<Property>(new Property(number)).get());
}

void Set(N::Element* element, const char* name, const char* text)
{
    element->SetValue(UString(name), Ref<Property>(new Property(text)).get());
}

// A white 64 x 64 bitmap with the root laid out and drawn in it.
wxImage Draw(FrameworkElement* root)
{
    wxBitmap bitmap(64, 64, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        FrameworkElement::UpdateLayout(root, gc.get(), wxRect(0, 0, 64, 64), false);
        FrameworkElement::RenderRoot(root, gc.get(), wxRect(0, 0, 64, 64));
    }
    return bitmap.ConvertToImage();
}

wxString Pixel(const wxImage& image, int x, int y)
{
    return wxString::Format("%02x%02x%02x", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A presenter 20 x 20 at (10, 10) on a canvas, showing a 60 x 60 canvas whose top-left 30 x 30
// is red and the rest green.
struct Scene {
    Ref<Canvas> root { new Canvas };
    Ref<ScrollContentPresenter> presenter { new ScrollContentPresenter };
    Ref<Canvas> content { new Canvas };
    Scene()
    {
        Set(presenter.get(), "Canvas.Left", 10);
        Set(presenter.get(), "Canvas.Top", 10);
        Set(presenter.get(), "Width", 20);
        Set(presenter.get(), "Height", 20);
        root->GetChildren(true)->Add(presenter.get());
        Set(content.get(), "Width", 60);
        Set(content.get(), "Height", 60);
        Set(content.get(), "Background", "#00FF00");
        Ref<Border> red(new Border);
        Set(red.get(), "Width", 30);
        Set(red.get(), "Height", 30);
        Set(red.get(), "Background", "#FF0000");
        content->GetChildren(true)->Add(red.get());
        presenter->SetValue(UString("Content"), content.get());
    }
};

} // namespace

TEST(ScrollContentPresenterRender, DrawsTheContentClippedAndScrolled)
{
    Scene unscrolled;
    wxImage image = Draw(unscrolled.root.get());
    EXPECT_EQ(Pixel(image, 15, 15), "ff0000");
    EXPECT_EQ(Pixel(image, 8, 8), "ffffff"); // clipped: nothing outside the presenter
    EXPECT_EQ(Pixel(image, 35, 15), "ffffff");
    EXPECT_EQ(unscrolled.presenter->GetVisualTransform(), nullptr);

    Scene scrolled;
    Set(scrolled.presenter.get(), "HorizontalOffset", 20);
    Set(scrolled.presenter.get(), "VerticalOffset", 15);
    image = Draw(scrolled.root.get());
    // Content point (x + 20 - 10, y + 15 - 10) is shown at window (x, y).
    EXPECT_EQ(Pixel(image, 12, 12), "ff0000"); // content (22, 17)
    EXPECT_EQ(Pixel(image, 25, 12), "00ff00"); // content (35, 17)
    EXPECT_EQ(Pixel(image, 12, 27), "00ff00"); // content (22, 32)
    EXPECT_EQ(Pixel(image, 32, 12), "ffffff");
    auto* transform = dynamic_cast<TranslateTransform*>(scrolled.presenter->GetVisualTransform());
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->GetX(), -20);
    EXPECT_EQ(transform->GetY(), -15);
    // A window point maps into the content where it is drawn.
    const Point inside
        = UIElement::TranslatePointFromAncestor(Point(12, 12), nullptr, scrolled.content.get());
    EXPECT_EQ(inside.x, 22);
    EXPECT_EQ(inside.y, 17);

    // Back at 0 the transform goes at the next render.
    Set(scrolled.presenter.get(), "HorizontalOffset", 0.0);
    Set(scrolled.presenter.get(), "VerticalOffset", 0.0);
    EXPECT_TRUE(scrolled.presenter->GetVisualTransform()); // until drawn
    Draw(scrolled.root.get());
    EXPECT_EQ(scrolled.presenter->GetVisualTransform(), nullptr);
}
