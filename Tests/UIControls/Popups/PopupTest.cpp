// Popup placement by mode, offsets and view edges; opening into the root's open list and
// closing out of it; closing with the capture and the light dismiss.
#include "UI/Controls/Popups/Popup.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"
#include "UI/Visuals/Layout/Canvas.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

void SetNumber(N::Element* element, const char* name, double value)
{
    element->SetValue(UString(name), Ref<Property>(new Property(value)).get());
}

struct PlacementCase {
    const char* what;
    const char* mode;
    double targetY;
    double hOffset, vOffset;
    double x, y;
};

class ClosedCounter : public N::Element {
public:
    ClosedCounter() : Element(N::GetElementType()) { }
    void OnClosed(N::Element*, Property*) { ++closes; }
    int closes = 0;
};

} // namespace

TEST(Popup, PlacementFollowsTheModeTheTargetAndTheViewEdges)
{
    // T = (100, y, 40, 20), D = (60, 30), V = 800 x 600.
    const PlacementCase cases[] = {
        { "bottom with room below", "Bottom", 50, 0, 0, 80, 70 },
        { "bottom at the view's bottom opens above", "Bottom", 580, 0, 0, 80, 550 },
        { "bottom just fitting does not flip", "Bottom", 550, 0, 0, 80, 570 },
        { "bottom with offsets", "Bottom", 50, 3, 4, 83, 74 },
        { "top with room above", "Top", 50, 0, 0, 80, 20 },
        { "top near the top flips below", "Top", 10, 0, 0, 80, 30 },
        { "left with room to the left", "Left", 50, 0, 0, 40, 50 },
        { "right with room", "Right", 50, 0, 0, 140, 50 },
        { "center", "Center", 50, 0, 0, 90, 45 },
        { "relative", "Relative", 50, 0, 0, 100, 50 },
        { "absolute with offsets", "Absolute", 50, 5, 7, 5, 7 },
        { "absolute with negative offsets clamps", "Absolute", 50, -5, -7, 0, 0 },
        { "custom is absolute", "Custom", 50, 5, 7, 5, 7 },
        { "mouse is absolute", "Mouse", 50, 5, 7, 5, 7 },
        { "bottom above the top is clamped", "Bottom", 580, 0, -600, 80, 0 },
    };
    for (const PlacementCase& c : cases) {
        Ref<Border> target(new Border);
        target->SetOffset(100, c.targetY);
        target->SetRenderSize(40, 20);
        Ref<Popup> popup(new Popup(Ref<Border>(new Border).get()));
        popup->SetValue(UString("Placement"), PlacementMode::Get(c.mode));
        popup->SetValue(UString("PlacementTarget"), target.get());
        SetNumber(popup.get(), "HorizontalOffset", c.hOffset);
        SetNumber(popup.get(), "VerticalOffset", c.vOffset);
        const HRect r = Popup::GetPlacementRect(popup.get(), HRect(0, 0, 800, 600), Size(60, 30));
        EXPECT_DOUBLE_EQ(r.x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(r.y, c.y) << c.what;
        EXPECT_DOUBLE_EQ(r.width, 60) << c.what;
        EXPECT_DOUBLE_EQ(r.height, 30) << c.what;
    }
}

TEST(Popup, RightFlipsLeftOnlyWithRoomAndLeftFlipsRightOnlyWithRoom)
{
    struct Case {
        const char* mode;
        double targetX;
        double x;
    } cases[] = {
        { "Right", 760, 700 }, // 800 would pass the right edge; 760 - 60 is not negative
        { "Right", 30, 70 }, // with the view 90 wide below: no room either side, it stays
        { "Left", 20, 60 }, // 20 - 60 < 0 and there is room to the right
    };
    const double viewWidth[] = { 800, 90, 800 };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Ref<Border> target(new Border);
        target->SetOffset(cases[i].targetX, 50);
        target->SetRenderSize(40, 20);
        Ref<Popup> popup(new Popup(Ref<Border>(new Border).get()));
        popup->SetValue(UString("Placement"), PlacementMode::Get(cases[i].mode));
        popup->SetValue(UString("PlacementTarget"), target.get());
        const HRect r = Popup::GetPlacementRect(popup.get(), HRect(0, 0, viewWidth[i], 600), Size(60, 30));
        EXPECT_DOUBLE_EQ(r.x, cases[i].x) << cases[i].mode << " " << cases[i].targetX;
    }
}

TEST(Popup, WithoutTargetItPlacesRelativeToTheOrigin)
{
    Ref<Popup> popup(new Popup(Ref<Border>(new Border).get()));
    const HRect r = Popup::GetPlacementRect(popup.get(), HRect(0, 0, 800, 600), Size(60, 30));
    // Bottom of an empty target at (0, 0): x = 0 - 60 clamps to 0, y = 0.
    EXPECT_DOUBLE_EQ(r.x, 0);
    EXPECT_DOUBLE_EQ(r.y, 0);
}

TEST(Popup, MousePointPlacesOnceAndKeepsThatPlace)
{
    Ref<Border> child(new Border);
    Ref<Popup> popup(new Popup(child.get()));
    popup->SetValue(UString("Placement"), PlacementMode::Get("MousePoint"));
    Mouse::SetPosition(200, 150);
    const HRect first = Popup::GetPlacementRect(popup.get(), HRect(0, 0, 800, 600), Size(60, 30));
    EXPECT_DOUBLE_EQ(first.x, 200);
    EXPECT_DOUBLE_EQ(first.y, 150);
    EXPECT_FALSE(popup->NeedsPlacement());
    child->ArrangeCore(first);
    Mouse::SetPosition(400, 300);
    const HRect later = Popup::GetPlacementRect(popup.get(), HRect(0, 0, 800, 600), Size(60, 30));
    EXPECT_DOUBLE_EQ(later.x, 200);
    EXPECT_DOUBLE_EQ(later.y, 150);
}

TEST(Popup, IsConstructedCollapsedWithItsDefaults)
{
    Ref<Popup> popup(new Popup);
    EXPECT_TRUE(popup->IsCollapsed());
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_TRUE(N::IsSameObject(popup->GetValue(UString("Placement")), PlacementMode::Get("Bottom")));
    EXPECT_TRUE(Property::ToBool(popup->GetValue(UString("IsLightDismissEnabled"))));
    EXPECT_EQ(Property::ToString(popup->GetValue(UString("DefaultProperty"))), UString("Child"));
    Ref<Popup> byName(static_cast<Popup*>(GetPopupType()->CreateInstance()));
    EXPECT_TRUE(byName->IsCollapsed());
}

TEST(Popup, OpeningJoinsTheRootsListOnceAndClosingLeavesIt)
{
    Ref<Canvas> root(new Canvas);
    Ref<Border> child(new Border);
    Ref<Popup> popup(new Popup(child.get()));
    Visual::SetVisualParent(popup.get(), root.get());
    N::Collection* list = PopupControlService::GetOpenPopups(root.get(), nullptr);
    ASSERT_NE(list, nullptr);
    popup->SetValue(UString("IsOpen"), N::GetTrue());
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->Item(0), popup.get());
    EXPECT_EQ(popup->GetService(), PopupControlService::Find(root.get()));
    EXPECT_EQ(child->GetVisualParent(), popup.get());
    EXPECT_EQ(UIElement::GetSingleVisualChildOf(popup.get()), child.get());
    popup->SetValue(UString("IsOpen"), N::GetTrue());
    EXPECT_EQ(list->GetCount(), 1u);
    popup->SetValue(UString("IsOpen"), N::GetFalse());
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_EQ(popup->GetService(), nullptr);
}

TEST(Popup, APopupOpenedOutsideATreeJoinsAtItsFirstMeasureInOne)
{
    Ref<Canvas> root(new Canvas);
    Ref<Popup> popup(new Popup(Ref<Border>(new Border).get()));
    popup->SetValue(UString("IsOpen"), N::GetTrue());
    EXPECT_EQ(popup->GetService(), nullptr);
    root->GetChildren(true)->Add(popup.get());
    root->MeasureCore(nullptr, Size(200, 200), false);
    ASSERT_NE(popup->GetService(), nullptr);
    EXPECT_EQ(PopupControlService::GetOpenPopups(root.get(), nullptr)->GetCount(), 1u);
}

TEST(Popup, ADyingServiceClearsThePopupsItHolds)
{
    Ref<Popup> popup(new Popup(Ref<Border>(new Border).get()));
    {
        Ref<Canvas> root(new Canvas);
        Visual::SetVisualParent(popup.get(), root.get());
        popup->SetValue(UString("IsOpen"), N::GetTrue());
        ASSERT_NE(popup->GetService(), nullptr);
        Visual::SetVisualParent(popup.get(), nullptr);
    }
    EXPECT_EQ(popup->GetService(), nullptr);
    popup->SetValue(UString("IsOpen"), N::GetFalse()); // no freed service is touched
}

TEST(Popup, CloseReleasesTheChildsCaptureClearsTheTargetAndRaisesClosedOnce)
{
    Ref<Canvas> root(new Canvas);
    Ref<Border> child(new Border);
    Ref<Popup> popup(new Popup(child.get()));
    Visual::SetVisualParent(popup.get(), root.get());
    Ref<ClosedCounter> counter(new ClosedCounter);
    popup->Closed.Add(N::EventHandler(counter.get(), &ClosedCounter::OnClosed));
    popup->SetValue(UString("PlacementTarget"), root.get());
    popup->SetValue(UString("IsOpen"), N::GetTrue());
    ASSERT_TRUE(Mouse::Capture(child.get(), CaptureMode::Element()));
    popup->Close();
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    EXPECT_FALSE(Property::ToBool(popup->GetValue(UString("IsOpen"))));
    const Property* target = popup->GetValue(UString("PlacementTarget"));
    EXPECT_TRUE(!target || target->GetType() == N::GetNullType());
    EXPECT_EQ(PopupControlService::GetOpenPopups(root.get(), nullptr)->GetCount(), 0u);
    EXPECT_EQ(counter->closes, 1);
}

TEST(Popup, LightDismissClosesWhenTheChildLosesTheCaptureOnlyWhenEnabled)
{
    for (bool enabled : { false, true }) {
        Ref<Canvas> root(new Canvas);
        Ref<Border> child(new Border), other(new Border);
        Ref<Popup> popup(new Popup(child.get()));
        Visual::SetVisualParent(popup.get(), root.get());
        Visual::SetVisualParent(other.get(), root.get());
        popup->SetValue(UString("IsLightDismissEnabled"), enabled ? N::GetTrue() : N::GetFalse());
        Ref<ClosedCounter> counter(new ClosedCounter);
        popup->Closed.Add(N::EventHandler(counter.get(), &ClosedCounter::OnClosed));
        popup->SetValue(UString("IsOpen"), N::GetTrue());
        ASSERT_TRUE(Mouse::Capture(child.get(), CaptureMode::Element()));
        Mouse::Capture(other.get(), CaptureMode::Element());
        EXPECT_EQ(Property::ToBool(popup->GetValue(UString("IsOpen"))), !enabled) << enabled;
        EXPECT_EQ(counter->closes, enabled ? 1 : 0) << enabled;
        EXPECT_EQ(Mouse::GetCaptured(), other.get());
        Mouse::Capture(nullptr, CaptureMode::None());
    }
}

TEST(Popup, TheCaptureMovingToAnotherPopupsChildKeepsItOpen)
{
    Ref<Canvas> root(new Canvas);
    Ref<Border> child(new Border), second(new Border);
    Ref<Popup> popup(new Popup(child.get())), other(new Popup(second.get()));
    Visual::SetVisualParent(popup.get(), root.get());
    Visual::SetVisualParent(other.get(), root.get());
    popup->SetValue(UString("IsOpen"), N::GetTrue());
    other->SetValue(UString("IsOpen"), N::GetTrue());
    ASSERT_TRUE(Mouse::Capture(child.get(), CaptureMode::Element()));
    Mouse::Capture(second.get(), CaptureMode::Element());
    EXPECT_TRUE(Property::ToBool(popup->GetValue(UString("IsOpen"))));
    Mouse::Capture(nullptr, CaptureMode::None());
}
