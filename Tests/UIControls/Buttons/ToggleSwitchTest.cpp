#include "ButtonsTestSupport.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Buttons/ToggleSwitch.h"
#include "UI/Controls/Range/Thumb.h"
#include "UI/Controls/Styles/Style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ButtonsTest;
using N::Property;
using N::Ref;

namespace {

// The parent of the switch under test: it counts "Toggled" and logs "IsOn" as its handlers see it.
class ToggleHost : public Border {
public:
    ToggleHost() { AddHandler(&ToggleSwitch::ToggledEvent, ToRoutedEventHandler(&ToggleHost::OnToggled)); }
    void OnToggled(N::Element*, RoutedEventArgs* args)
    {
        Log().push_back(std::string("toggled ") + Text(args->GetSource(), "IsOn"));
    }
};

struct Switches : testing::Test {
    void SetUp() override
    {
        Log().clear();
        host.Reset(new ToggleHost);
        toggle.Reset(new ToggleSwitch);
        Visual::SetVisualParent(toggle.get(), host.get());
    }
    void TearDown() override
    {
        Mouse::Capture(nullptr, CaptureMode::None());
        Visual::SetVisualParent(toggle.get(), nullptr);
    }
    bool On() const { return Property::ToBool(toggle->GetValue(UString("IsOn"))); }
    double KnobX() const
    {
        return Property::ToDouble(toggle->GetTemplateChild(UString("KnobTranslateTransform"))->GetValue(UString("X")));
    }
    UIElement* SwitchThumb() const { return dynamic_cast<UIElement*>(toggle->GetTemplateChild(UString("SwitchThumb"))); }

    Ref<ToggleHost> host;
    Ref<ToggleSwitch> toggle;
};

} // namespace

TEST_F(Switches, RegisterTheirPropertiesInOrderAndShareOneStyle)
{
    Ref<ToggleSwitch> made(N::TakeAs<ToggleSwitch>(N::PropertyType::CreateByName(UString("ToggleSwitch"))));
    ASSERT_TRUE(made);
    std::vector<std::string> names;
    for (const N::PropertyDescriptor* d = GetToggleSwitchType()->GetDescriptors(); d; d = d->GetNext())
        names.push_back(d->GetName().c_str());
    EXPECT_EQ(names, (std::vector<std::string> { "DefaultProperty", "Header", "IsOn", "OffContent", "OnContent" }));
    EXPECT_EQ(Text(made.get(), "DefaultProperty"), "Header");
    const Property* header = made->GetValue(UString("Header"));
    EXPECT_TRUE(!header || header == N::GetNull());
    EXPECT_EQ(made->GetValue(UString("IsOn")), N::GetFalse());
    EXPECT_EQ(Text(made.get(), "OffContent"), "Off");
    EXPECT_EQ(Text(made.get(), "OnContent"), "On");
    EXPECT_EQ(made->GetFlags(), 0);
    EXPECT_EQ(made->GetDefaultStyle(), ToggleSwitch::GetDefaultStyle());
    EXPECT_EQ(toggle->GetDefaultStyle(), ToggleSwitch::GetDefaultStyle());
    const struct {
        const char* name;
        const char* value;
    } styled[] = {
        { "MinWidth", "154" }, { "HorizontalAlignment", "Left" }, { "VerticalAlignment", "Center" },
        { "HorizontalContentAlignment", "Left" }, { "FocusVisualMargin", "-7, -3" },
    };
    for (const auto& s : styled)
        EXPECT_EQ(Text(made.get(), s.name), s.value) << s.name;
}

TEST_F(Switches, ToggleFlipsIsOnShowsTheStateThenRaisesToggledUnlessDisabled)
{
    toggle->ApplyTemplate();
    EXPECT_EQ(CurrentState(toggle.get(), "ToggleStates"), "Off");
    EXPECT_EQ(CurrentState(toggle.get(), "ContentStates"), "OffContent");
    toggle->Toggle();
    EXPECT_EQ(toggle->GetValue(UString("IsOn")), N::GetTrue());
    EXPECT_EQ(CurrentState(toggle.get(), "ToggleStates"), "On");
    EXPECT_EQ(CurrentState(toggle.get(), "ContentStates"), "OnContent");
    EXPECT_EQ(KnobX(), 24.0);
    toggle->Toggle();
    EXPECT_EQ(toggle->GetValue(UString("IsOn")), N::GetFalse());
    EXPECT_EQ(KnobX(), 0.0);
    EXPECT_EQ(Log(), (std::vector<std::string> { "toggled True", "toggled False" }));

    toggle->SetValue(UString("IsEnabled"), N::GetFalse());
    EXPECT_EQ(CurrentState(toggle.get(), "CommonStates"), "Disabled");
    toggle->Toggle();
    Key(toggle.get(), 32);
    EXPECT_FALSE(On());
    EXPECT_EQ(Log().size(), 2u);

    // Space on an enabled switch toggles and is handled; other keys are not.
    toggle->SetValue(UString("IsEnabled"), N::GetTrue());
    EXPECT_FALSE(Key(toggle.get(), 13));
    EXPECT_TRUE(Key(toggle.get(), 32));
    EXPECT_TRUE(On());
}

TEST_F(Switches, TheCommonStatesFollowThePressAndThePointer)
{
    toggle->ApplyTemplate();
    toggle->SetValue(UString("IsMouseOver"), N::GetTrue());
    EXPECT_EQ(CurrentState(toggle.get(), "CommonStates"), "PointerOver");
    // A press on the switch (here its header row) presses it, also when something below
    // handled the press, and does not toggle.
    RoutedEventArgs* down = new MouseEventArgs(&Mouse::MouseDownEvent, 1);
    down->SetHandled(true);
    toggle->RaiseEvent(down);
    EXPECT_EQ(toggle->GetFlags(), ToggleSwitch::kPressed);
    EXPECT_EQ(CurrentState(toggle.get(), "CommonStates"), "Pressed");
    toggle->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 1));
    EXPECT_EQ(toggle->GetFlags(), 0);
    EXPECT_EQ(CurrentState(toggle.get(), "CommonStates"), "PointerOver");
    EXPECT_FALSE(On());
    EXPECT_TRUE(Log().empty());
    toggle->SetValue(UString("IsMouseOver"), N::GetNull());
    EXPECT_EQ(CurrentState(toggle.get(), "CommonStates"), "Normal");
}

TEST_F(Switches, ADragMovesTheKnobWithinItsTravelAndItsEndAlwaysToggles)
{
    toggle->ApplyTemplate();
    UIElement* thumb = SwitchThumb();
    ASSERT_TRUE(thumb);
    thumb->RaiseEvent(new DragStartedEventArgs(0, 0));
    EXPECT_EQ(toggle->GetFlags(), ToggleSwitch::kDragging);
    // Each move adds 0.4 of the distance from the press point, within 0 to 24.
    const struct {
        double delta;
        double x;
    } moves[] = { { 10, 4 }, { 0, 4 }, { 20, 12 }, { 50, 24 }, { 5, 24 }, { -20, 16 }, { -100, 0 }, { -5, 0 } };
    for (const auto& m : moves) {
        thumb->RaiseEvent(new DragDeltaEventArgs(m.delta, 0));
        EXPECT_DOUBLE_EQ(KnobX(), m.x) << m.delta;
    }
    // The end of a drag to the left of an off switch still turns it on, and the knob snaps.
    thumb->RaiseEvent(new DragCompletedEventArgs(0, 0));
    EXPECT_EQ(toggle->GetFlags(), 0);
    EXPECT_TRUE(On());
    EXPECT_EQ(KnobX(), 24.0);
    EXPECT_EQ(Log(), std::vector<std::string> { "toggled True" });
}

TEST_F(Switches, TheHeaderAndTheContentsShowAsTheirValuesSay)
{
    // On when the template is applied: the on look at once.
    toggle->SetValue(UString("IsOn"), N::GetTrue());
    toggle->MeasureCore(nullptr, Size(300, 200), false);
    EXPECT_EQ(CurrentState(toggle.get(), "ToggleStates"), "On");
    EXPECT_EQ(KnobX(), 24.0);
    EXPECT_EQ(Text(toggle->GetTemplateChild(UString("SwitchKnobBounds")), "Opacity"), "1");
    EXPECT_EQ(Text(toggle->GetTemplateChild(UString("OuterBorder")), "Opacity"), "0");
    EXPECT_EQ(Text(toggle->GetTemplateChild(UString("OnContentPresenter")), "Opacity"), "1");
    EXPECT_EQ(Text(toggle->GetTemplateChild(UString("OffContentPresenter")), "Opacity"), "0");
    EXPECT_EQ(Text(toggle->GetTemplateChild(UString("OffContentPresenter")), "IsHitTestVisible"), "False");

    // Unset contents read "On" and "Off" in their presenters.
    auto shown = [&](const char* presenter) {
        N::Element* element = toggle->GetTemplateChild(UString(presenter));
        return Text(element, "Content");
    };
    EXPECT_EQ(shown("OnContentPresenter"), "On");
    EXPECT_EQ(shown("OffContentPresenter"), "Off");

    N::Element* header = toggle->GetTemplateChild(UString("HeaderContentPresenter"));
    ASSERT_TRUE(header);
    EXPECT_EQ(Text(header, "Visibility"), "Collapsed");
    toggle->SetValue(UString("Header"), Ref<Property>(new Property("Wi-Fi")).get());
    EXPECT_EQ(Text(header, "Visibility"), "Visible");
    EXPECT_EQ(Text(header, "Content"), "Wi-Fi");
    toggle->SetValue(UString("Header"), N::GetNull());
    EXPECT_EQ(Text(header, "Visibility"), "Collapsed");

    // A header given before the template shows at once.
    Ref<ToggleSwitch> headed(new ToggleSwitch);
    headed->SetValue(UString("Header"), Ref<Property>(new Property("Sound")).get());
    headed->ApplyTemplate();
    EXPECT_EQ(Text(headed->GetTemplateChild(UString("HeaderContentPresenter")), "Visibility"), "Visible");
}
