// A markup Button in a real CoreView window, driven by the pointer through wxUIActionSimulator:
// it clicks on a left press and release, the hover element carries "IsMouseOver" up its chain,
// and its drawn centre shows the theme's background of each common state, light and dark.
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "UI/Controls/Buttons/Button.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Graphics/Color.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cmath>

using N::Property;
using N::Ref;

namespace {

class ClickCounter : public Canvas {
public:
    void OnClick(N::Element*, RoutedEventArgs*) { ++clicks; }
    int clicks = 0;
};

void SetNumber(N::Element* element, const char* name, double value)
{
    element->SetValue(UString(name), Ref<Property>(new Property(value)).get());
}

bool Over(N::Element* element) { return Property::ToBool(element->GetValue(UString("IsMouseOver"))); }

// The colour a theme brush gives over white.
wxColour OverWhite(const char* key)
{
    ThemeResourceHolder* holder = ThemeResourceHolder::Find(UString(key));
    auto* brush = holder ? dynamic_cast<SolidColorBrush*>(holder->ProvideValue(nullptr, UString())) : nullptr;
    if (!brush || !brush->GetColor())
        return wxColour();
    const Color* color = brush->GetColor();
    double alpha = color->GetAlpha() / 255.0;
    if (Property* opacity = brush->GetLocalValue(UString("Opacity")))
        alpha *= Property::ToDouble(opacity);
    auto mix = [&](int c) { return int(std::lround(c * alpha + 255 * (1 - alpha))); };
    return wxColour(mix(color->GetRed()), mix(color->GetGreen()), mix(color->GetBlue()));
}

struct ButtonView : testing::Test {
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Buttons", wxPoint(520, 420), wxSize(300, 160));
        view = new CoreView(frame);
        root.Reset(new ClickCounter);
        root->AddHandler(&ButtonBase::ClickEvent, ToRoutedEventHandler(&ClickCounter::OnClick));
        button.Reset(new Button);
        Ref<Border> content(new Border);
        SetNumber(content.get(), "Width", 64);
        SetNumber(content.get(), "Height", 32);
        button->SetValue(UString("Content"), content.get());
        SetNumber(button.get(), "Canvas.Left", 40);
        SetNumber(button.get(), "Canvas.Top", 30);
        root->GetChildren(true)->Add(button.get());
        view->SetContent(root.get());
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return button->GetRenderSize().width > 0 && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        SystemColors::SetTheme(UString("Default"));
        frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }
    wxPoint Centre() const
    {
        return wxPoint(int(button->GetOffsetX() + button->GetRenderSize().width / 2),
            int(button->GetOffsetY() + button->GetRenderSize().height / 2));
    }
    void MoveTo(wxPoint point)
    {
        simulator.MouseMove(view->ClientToScreen(point));
        PumpUntil([] { return false; }, 150);
    }
    // The button's centre as the view's tree draws it on white.
    wxColour CentrePixel()
    {
        const wxPoint c = Centre();
        return PixelAt(DrawTree(root.get(), view->GetClientSize()), c.x, c.y);
    }

    wxUIActionSimulator simulator;
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    Ref<ClickCounter> root;
    Ref<Button> button;
};

void ExpectColour(const wxColour& seen, const wxColour& expected, const std::string& what)
{
    ASSERT_TRUE(expected.IsOk()) << what;
    EXPECT_NEAR(seen.Red(), expected.Red(), 2) << what;
    EXPECT_NEAR(seen.Green(), expected.Green(), 2) << what;
    EXPECT_NEAR(seen.Blue(), expected.Blue(), 2) << what;
}

} // namespace

TEST_F(ButtonView, ALeftPressAndReleaseClicksOnce)
{
    MoveTo(Centre());
    simulator.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return Property::ToBool(button->GetValue(UString("IsPressed"))); }));
    EXPECT_EQ(root->clicks, 0);
    simulator.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return root->clicks > 0; }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(root->clicks, 1);
    EXPECT_FALSE(Property::ToBool(button->GetValue(UString("IsPressed"))));
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
}

TEST_F(ButtonView, HoverMarksTheButtonAndItsAncestorsAndLeavingClearsThem)
{
    MoveTo(Centre());
    ASSERT_TRUE(PumpUntil([&] { return Over(button.get()); }));
    EXPECT_TRUE(Over(root.get()));
    EXPECT_EQ(view->GetHoverElement() == button.get() || button->IsAncestorOf(view->GetHoverElement()), true);
    EXPECT_EQ(button->GetRequestedState(), UString("PointerOver"));
    // Onto the root beside the button: only the part below the common ancestor changes.
    MoveTo(wxPoint(250, 120));
    ASSERT_TRUE(PumpUntil([&] { return !Over(button.get()); }));
    EXPECT_TRUE(Over(root.get()));
    EXPECT_EQ(button->GetRequestedState(), UString("Normal"));
    // Out of the window.
    simulator.MouseMove(frame->GetScreenPosition() + wxPoint(400, 300));
    ASSERT_TRUE(PumpUntil([&] { return !Over(root.get()); }));
    EXPECT_EQ(view->GetHoverElement(), nullptr);
}

TEST_F(ButtonView, TheCentreShowsTheThemeBackgroundOfEachState)
{
    for (const char* theme : { "Default", "Dark" }) {
        SystemColors::SetTheme(UString(theme));
        MoveTo(wxPoint(250, 120));
        ASSERT_TRUE(PumpUntil([&] { return !Over(button.get()); }));
        ExpectColour(CentrePixel(), OverWhite("ButtonBackground"), std::string(theme) + " Normal");
        MoveTo(Centre());
        ASSERT_TRUE(PumpUntil([&] { return Over(button.get()); }));
        ExpectColour(CentrePixel(), OverWhite("ButtonBackgroundPointerOver"), std::string(theme) + " PointerOver");
        simulator.MouseDown();
        ASSERT_TRUE(PumpUntil([&] { return Property::ToBool(button->GetValue(UString("IsPressed"))); }));
        ExpectColour(CentrePixel(), OverWhite("ButtonBackgroundPressed"), std::string(theme) + " Pressed");
        simulator.MouseUp();
        ASSERT_TRUE(PumpUntil([&] { return !Property::ToBool(button->GetValue(UString("IsPressed"))); }));
    }
    EXPECT_EQ(root->clicks, 2);
}

TEST_F(ButtonView, ACaptureTheSystemTakesAwayEndsThePressWithAClick)
{
    auto pressed = [&] { return Property::ToBool(button->GetValue(UString("IsPressed"))); };
    MoveTo(Centre());
    simulator.MouseDown();
    ASSERT_TRUE(PumpUntil(pressed));
    wxMouseCaptureLostEvent lost(view->GetId());
    lost.SetEventObject(view);
    view->ProcessWindowEvent(lost);
    EXPECT_EQ(root->clicks, 1);
    EXPECT_FALSE(pressed());
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    EXPECT_EQ(view->GetHoverElement(), nullptr);
    // The release that follows finds the press over.
    simulator.MouseUp();
    PumpUntil([] { return false; }, 150);
    EXPECT_EQ(root->clicks, 1);
}
