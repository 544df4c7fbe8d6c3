// Popups in a real CoreView window: an open popup is drawn above the root at its placed
// rectangle, takes the clicks there before the elements below it (a click outside it reaches
// nothing), hands its content pointer positions in the content's own space wherever the popup
// element sits in the tree, goes away when "IsOpen" becomes false, and follows the view's zoom.
#include "Panes/CoreView.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Popups/Popup.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

using N::Property;
using N::Ref;

namespace {

class PressCounter : public Canvas {
public:
    PressCounter() { AddHandler(&Mouse::MouseDownEvent, ToRoutedEventHandler(&PressCounter::OnDown)); }
    void OnDown(N::Element*, RoutedEventArgs*)
    {
        ++presses;
        const Point at = Mouse::GetPosition(this);
        x = at.x, y = at.y;
    }
    int presses = 0;
    double x = -1, y = -1;
};

void Set(N::Element* element, const char* name, double value)
{
    element->SetValue(UString(name), Ref<Property>(new Property(value)).get());
}

void Set(N::Element* element, const char* name, const char* text)
{
    element->SetValue(UString(name), Ref<Property>(new Property(text)).get());
}



const wxColour kRoot(0x33, 0x66, 0x99), kBelow(0x99, 0x99, 0x99), kFrame(0xCC, 0x33, 0x00), kInner(0x00, 0xCC, 0x00);

struct PopupView : testing::Test {
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Popups", wxPoint(500, 400), wxSize(320, 220));
        view = new CoreView(frame);
        root.Reset(new Canvas);
        Set(root.get(), "Background", "#336699");
        below.Reset(new PressCounter);
        Set(below.get(), "Background", "#999999");
        Set(below.get(), "Width", 120);
        Set(below.get(), "Height", 70);
        Set(below.get(), "Canvas.Left", 40);
        Set(below.get(), "Canvas.Top", 30);
        root->GetChildren(true)->Add(below.get());

        child.Reset(new Border);
        Set(child.get(), "Background", "#CC3300");
        Set(child.get(), "Width", 60);
        Set(child.get(), "Height", 30);
        inner.Reset(new PressCounter);
        Set(inner.get(), "Background", "#00CC00");
        Set(inner.get(), "Width", 40);
        Set(inner.get(), "Height", 20);
        child->SetValue(UString("Child"), inner.get());
        popup.Reset(new Popup(child.get()));
        popup->SetValue(UString("Placement"), PlacementMode::Get("Absolute"));
        Set(popup.get(), "HorizontalOffset", 50);
        Set(popup.get(), "VerticalOffset", 40);
        root->GetChildren(true)->Add(popup.get());
        view->SetContent(root.get());
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return below->GetRenderSize().width > 0 && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpUntil([] { return false; }, 50);
    }
    void Open()
    {
        popup->SetValue(UString("IsOpen"), N::GetTrue());
        ASSERT_TRUE(PumpUntil([&] { return child->GetRenderSize().width > 0 && !view->IsRepaintPending(); }));
        PumpUntil([] { return false; }, 100);
    }
    wxColour At(int x, int y)
    {
        view->Refresh(false);
        view->Update();
        PumpUntil([] { return false; }, 100);
        const wxImage image = Capture(view);
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    wxUIActionSimulator simulator;
    wxFrame* frame = nullptr;
    CoreView* view = nullptr;
    Ref<Canvas> root;
    Ref<PressCounter> below, inner;
    Ref<Border> child;
    Ref<Popup> popup;
};

} // namespace

TEST_F(PopupView, AnOpenPopupIsDrawnAboveTheRootAtItsPlaceAndClosingShowsTheRootAgain)
{
    EXPECT_TRUE(Near(At(52, 42), kBelow));
    Open();
    EXPECT_EQ(PopupControlService::Find(root.get())->GetHostView(), view);
    EXPECT_DOUBLE_EQ(child->GetOffsetX(), 50);
    EXPECT_DOUBLE_EQ(child->GetOffsetY(), 40);
    EXPECT_TRUE(Near(At(52, 42), kFrame));
    EXPECT_TRUE(Near(At(108, 68), kFrame));
    EXPECT_TRUE(Near(At(112, 42), kBelow)); // right of the popup
    EXPECT_TRUE(Near(At(20, 20), kRoot));
    popup->SetValue(UString("IsOpen"), N::GetFalse());
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRepaintPending(); }));
    EXPECT_TRUE(Near(At(52, 42), kBelow));
}

TEST_F(PopupView, AClickInsideThePopupReachesItsContentNotTheElementBelow)
{
    Open();
    simulator.MouseMove(view->ClientToScreen(wxPoint(80, 55)));
    PumpUntil([] { return false; }, 150);
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return inner->presses > 0; }));
    EXPECT_EQ(below->presses, 0);
    popup->SetValue(UString("IsOpen"), N::GetFalse());
    PumpUntil([&] { return !view->IsRepaintPending(); });
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return below->presses > 0; }));
    EXPECT_EQ(inner->presses, 1);
}

TEST_F(PopupView, APopupOpenedUnderAZoomedViewIsDrawnAtThatZoom)
{
    view->SetZoom(2);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsRepaintPending(); }));
    Open();
    // 60 x 30 at twice the size from (50, 40): its lower right part lies near (165, 95).
    EXPECT_TRUE(Near(At(165, 95), kFrame));
    EXPECT_TRUE(Near(At(52, 42), kFrame));
}

TEST_F(PopupView, APointerOutsideAnOpenPopupReachesNoElement)
{
    Open();
    // Over the element below, right of the popup, then over the root's own background.
    for (const wxPoint at : {wxPoint(140, 80), wxPoint(20, 150)}) {
        simulator.MouseMove(view->ClientToScreen(at));
        PumpUntil([] { return false; }, 150);
        simulator.MouseClick();
        PumpUntil([] { return false; }, 200);
    }
    EXPECT_EQ(below->presses, 0);
    EXPECT_EQ(inner->presses, 0);
}

// The popup element sits inside the element below, at (40, 30) in the root; its child is
// placed in window coordinates all the same, and pointer positions inside it follow that.
TEST_F(PopupView, PointerPositionsInsideThePopupIgnoreWhereThePopupElementSits)
{
    root->GetChildren()->Remove(popup.get());
    below->GetChildren(true)->Add(popup.get());
    UIElement::SetFlags(below.get(), below->GetStateFlags() | UIElement::kFlagMeasureInvalid | UIElement::kFlagArrangeInvalid);
    view->Refresh(false);
    ASSERT_TRUE(PumpUntil([&] { return popup->GetVisualParent() == below.get() && !view->IsRepaintPending(); }));
    Open();
    ASSERT_DOUBLE_EQ(child->GetOffsetX(), 50);
    ASSERT_DOUBLE_EQ(child->GetOffsetY(), 40);
    simulator.MouseMove(view->ClientToScreen(wxPoint(80, 55)));
    PumpUntil([] { return false; }, 150);
    simulator.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return inner->presses > 0; }));
    EXPECT_DOUBLE_EQ(inner->x, 80 - 50 - inner->GetOffsetX());
    EXPECT_DOUBLE_EQ(inner->y, 55 - 40 - inner->GetOffsetY());
    const HRect bounds = inner->GetRootBounds();
    EXPECT_DOUBLE_EQ(bounds.x, 50 + inner->GetOffsetX());
    EXPECT_DOUBLE_EQ(bounds.y, 40 + inner->GetOffsetY());
}
