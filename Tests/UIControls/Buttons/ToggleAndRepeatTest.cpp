#include "ButtonsTestSupport.h"

#include "UI/Controls/Buttons/Button.h"
#include "UI/Controls/Buttons/RepeatButton.h"
#include "UI/Controls/Buttons/ToggleButton.h"
#include "UI/Controls/Styles/Style.h"

#include <gtest/gtest.h>

using namespace ButtonsTest;
using N::Property;
using N::Ref;

namespace {

QS_NAME(IsCheckedName, "IsChecked")
QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(ClickModeName, "ClickMode")
QS_NAME(CommandName, "Command")

template <class T> class Fixture : public testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        CanExecuteAnswer() = true;
        host.Reset(new Host);
        button.Reset(new T);
        Visual::SetVisualParent(button.get(), host.get());
    }
    void TearDown() override
    {
        Mouse::Capture(nullptr, CaptureMode::None());
        CanExecuteAnswer() = true;
        Visual::SetVisualParent(button.get(), nullptr);
    }
    bool Checked() const { return Property::ToBool(button->GetValue(IsCheckedName())); }
    void Hover(bool over) { button->SetValue(IsMouseOverName(), over ? N::GetTrue() : N::GetNull()); }
    void Click()
    {
        MouseDown(button.get());
        MouseUp(button.get());
    }

    Ref<Host> host;
    Ref<T> button;
};

using Toggles = Fixture<ToggleButton>;
using Repeats = Fixture<RepeatButton>;

} // namespace

TEST_F(Toggles, AClickChecksBeforeTheClickHandlersAndTheCommandRunsAfterThem)
{
    button->SetValue(CommandName(), TestCommand());
    Click();
    EXPECT_TRUE(Checked());
    Click();
    EXPECT_FALSE(Checked());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click checked", "executed", "click unchecked", "executed" }));
}

TEST_F(Toggles, PressModeTogglesAtTheMouseDownOnly)
{
    button->SetValue(ClickModeName(), ClickMode::Press());
    MouseDown(button.get());
    EXPECT_TRUE(Checked());
    MouseUp(button.get());
    EXPECT_TRUE(Checked());
}

TEST_F(Toggles, ThreeStateChangesNothingAndNullReadsUnchecked)
{
    button->SetValue(UString("IsThreeState"), N::GetTrue());
    std::vector<bool> seen;
    for (int i = 0; i < 3; ++i) {
        Key(button.get(), 32);
        seen.push_back(Checked());
    }
    EXPECT_EQ(seen, (std::vector<bool> { true, false, true }));
    button->SetValue(IsCheckedName(), N::GetNull());
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(button->GetLocalValue(IsCheckedName()));
    EXPECT_TRUE(N::IsSameObject(button->GetValue(IsCheckedName()), N::GetFalse()));
}

TEST_F(Toggles, VisualStatesFollowTheCheckFirst)
{
    button->SetValue(ClickModeName(), ClickMode::Hover()); // "IsPressed" changes click nothing
    ASSERT_TRUE(button->ApplyTemplate());
    const struct {
        bool checked, over, pressed, enabled;
        const char* common;
        const char* check;
    } cases[] = {
        { false, false, false, true, "Unchecked", "Unchecked" },
        { false, true, false, true, "Unchecked", "Unchecked" },
        { false, false, true, true, "Unchecked", "Unchecked" },
        { true, false, false, true, "Checked", "Checked" },
        { true, true, false, true, "CheckedPointerOver", "Checked" },
        { true, false, false, true, "Checked", "Checked" }, // the pointer left again
        { true, true, true, true, "CheckedPressed", "Checked" },
        { true, true, true, false, "Checked", "Checked" }, // no CheckedDisabled in the template
    };
    for (const auto& c : cases) {
        button->SetValue(IsCheckedName(), c.checked ? N::GetTrue() : N::GetNull());
        button->SetValue(IsMouseOverName(), c.over ? N::GetTrue() : N::GetNull());
        button->SetValue(UString("IsPressed"), c.pressed ? N::GetTrue() : N::GetNull());
        button->SetValue(IsEnabledName(), c.enabled ? N::GetNull() : N::GetFalse());
        button->ChangeVisualState(true);
        const std::string what = std::to_string(c.checked) + std::to_string(c.over) + std::to_string(c.pressed)
            + std::to_string(c.enabled);
        EXPECT_EQ(CurrentState(button.get(), "CommonStates"), c.common) << what;
        EXPECT_EQ(CurrentState(button.get(), "CheckStates"), c.check) << what;
    }
}

TEST_F(Toggles, TheCommandStateIsTakenOnlyWhenTheTemplateIsApplied)
{
    CanExecuteAnswer() = false;
    button->SetValue(CommandName(), TestCommand());
    ASSERT_TRUE(button->ApplyTemplate());
    EXPECT_FALSE(Property::ToBool(button->GetValue(IsEnabledName())));
    CanExecuteAnswer() = true;
    RoutedCommand::RaiseCanExecuteChanged(TestCommand());
    Hover(true);
    EXPECT_FALSE(Property::ToBool(button->GetValue(IsEnabledName())));
}

TEST_F(Toggles, ShareOneStyleWhosePaddingWinsOverTheRegisteredOne)
{
    Ref<ToggleButton> second(new ToggleButton);
    EXPECT_EQ(second->FrameworkElement::GetDefaultStyle(), static_cast<N::Element*>(ToggleButton::GetDefaultStyle()));
    EXPECT_EQ(button->FrameworkElement::GetDefaultStyle(), static_cast<N::Element*>(ToggleButton::GetDefaultStyle()));
    EXPECT_NE(static_cast<N::Element*>(ToggleButton::GetDefaultStyle()), static_cast<N::Element*>(Button::GetDefaultStyle()));
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        { "Padding", "8, 4" },
        { "BorderThickness", "1" },
        { "Margin", "2" },
        { "IsThreeState", "False" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Property::ToString(second->GetValue(UString(c.name))).c_str()), c.text) << c.name;
    // Without the style the registered defaults show.
    second->SetDefaultStyle(nullptr);
    EXPECT_EQ(std::string(Property::ToString(second->GetValue(UString("Padding"))).c_str()), "3");
}

TEST_F(Repeats, APressEndingOverTheButtonClicksAndFlipsIsChecked)
{
    Hover(true);
    Click();
    EXPECT_TRUE(Checked());
    Click();
    EXPECT_FALSE(Checked());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click unchecked", "click checked" })); // the flip comes after
}

TEST_F(Repeats, HoldingGivesNoFurtherClicksAndDraggingOffLeavesIsChecked)
{
    Hover(true);
    MouseDown(button.get());
    for (int i = 0; i < 5; ++i)
        MouseMove(button.get());
    EXPECT_TRUE(Log().empty());
    Hover(false);
    MouseUp(host.get());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click unchecked" }));
    EXPECT_FALSE(Checked());
}

TEST_F(Repeats, PressModeClicksAtTheDownAndFlipsAtTheReleaseAndSpaceFlipsNothing)
{
    button->SetValue(ClickModeName(), ClickMode::Press());
    Hover(true);
    MouseDown(button.get());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click unchecked" }));
    EXPECT_FALSE(Checked());
    MouseUp(button.get());
    EXPECT_TRUE(Checked());
    EXPECT_EQ(Log().size(), 1u);
    Key(button.get(), 32);
    EXPECT_EQ(Log().size(), 2u);
    EXPECT_TRUE(Checked());
}

TEST(Flyouts, EscapeHidesOnceAndMarksTheKeyHandled)
{
    struct Outer : Border {
        void OnKey(N::Element*, RoutedEventArgs* args) { sawHandled.push_back(args->IsHandled()); }
        std::vector<bool> sawHandled;
    };
    Log().clear();
    Ref<Outer> outer(new Outer);
    outer->AddHandler(&Keyboard::KeyDownEvent, ToRoutedEventHandler(&Outer::OnKey));
    Ref<RecordingFlyout> flyout(new RecordingFlyout);
    Visual::SetVisualParent(flyout.get(), outer.get());
    EXPECT_FALSE(Key(flyout.get(), 13));
    EXPECT_EQ(flyout->hides, 0);
    EXPECT_TRUE(Key(flyout.get(), 27));
    EXPECT_EQ(flyout->hides, 1);
    EXPECT_EQ(outer->sawHandled, (std::vector<bool> { false, true }));
    // An Escape some element handled already passes.
    struct Taker : Border {
        void OnKey(N::Element*, RoutedEventArgs* args) { args->SetHandled(true); }
    };
    Ref<Taker> inner(new Taker);
    inner->AddHandler(&Keyboard::KeyDownEvent, ToRoutedEventHandler(&Taker::OnKey));
    Visual::SetVisualParent(inner.get(), flyout.get());
    Key(inner.get(), 27);
    EXPECT_EQ(flyout->hides, 1);
    Visual::SetVisualParent(inner.get(), nullptr);
    Visual::SetVisualParent(flyout.get(), nullptr);
}

TEST(Flyouts, AButtonShowsItsFlyoutAfterTheClickAndIgnoresOtherElements)
{
    Log().clear();
    Ref<Host> host(new Host);
    Ref<Button> button(new Button);
    Visual::SetVisualParent(button.get(), host.get());
    Ref<RecordingFlyout> flyout(new RecordingFlyout);
    button->SetValue(UString("Flyout"), flyout.get());
    Key(button.get(), 32);
    EXPECT_EQ(Log(), (std::vector<std::string> { "click", "show" }));
    EXPECT_EQ(flyout->shownAt, (std::vector<UIElement*> { button.get() }));

    Log().clear();
    Ref<Border> other(new Border);
    button->SetValue(UString("Flyout"), other.get());
    Key(button.get(), 32);
    EXPECT_EQ(Log(), (std::vector<std::string> { "click" }));
    Visual::SetVisualParent(button.get(), nullptr);
}

TEST(Flyouts, AContextRequestShowsTheNearestAncestorsFlyoutForThatAncestor)
{
    Log().clear();
    Ref<Border> outer(new Border), middle(new Border), inner(new Border);
    Visual::SetVisualParent(middle.get(), outer.get());
    Visual::SetVisualParent(inner.get(), middle.get());
    Ref<RecordingFlyout> flyout(new RecordingFlyout);
    outer->SetValue(UString("ContextFlyout"), flyout.get());
    EXPECT_TRUE(UIElement::RaiseContextRequested(inner.get(), Point(3, 4)));
    EXPECT_EQ(flyout->shownAt, (std::vector<UIElement*> { outer.get() }));
    // Without any flyout up the tree nothing happens.
    Ref<Border> alone(new Border);
    EXPECT_FALSE(UIElement::RaiseContextRequested(alone.get(), Point(3, 4)));
    Visual::SetVisualParent(inner.get(), nullptr);
    Visual::SetVisualParent(middle.get(), nullptr);
}
