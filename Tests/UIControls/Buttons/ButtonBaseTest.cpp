#include "ButtonsTestSupport.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Buttons/Button.h"
#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Styles/Style.h"

#include <gtest/gtest.h>

using namespace ButtonsTest;
using N::Property;
using N::Ref;

namespace {

QS_NAME(IsPressedName, "IsPressed")
QS_NAME(IsEnabledName, "IsEnabled")
QS_NAME(IsMouseOverName, "IsMouseOver")
QS_NAME(ClickModeName, "ClickMode")
QS_NAME(CommandName, "Command")

// Counts the changes of one property.
class ChangeCounter : public N::PropertyListener {
public:
    void OnPropertyChanged(N::Element*, const UString&, Property*) override { ++changes; }
    int changes = 0;
};

class Buttons : public testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        CanExecuteAnswer() = true;
        host.Reset(new Host);
        button.Reset(new Button);
        host->SetValue(N::Names::Child(), button.get());
        Visual::SetVisualParent(button.get(), host.get());
        ASSERT_TRUE(button->ApplyTemplate());
    }
    void TearDown() override
    {
        Mouse::Capture(nullptr, CaptureMode::None());
        CanExecuteAnswer() = true;
    }
    bool Pressed() const { return Property::ToBool(button->GetValue(IsPressedName())); }
    bool Enabled() const { return Property::ToBool(button->GetValue(IsEnabledName())); }
    void SetMode(const char* mode) { button->SetValue(ClickModeName(), ClickMode::GetType()->Find(mode)); }
    std::string State() { return CurrentState(button.get(), "CommonStates"); }

    Ref<Host> host;
    Ref<Button> button;
};

} // namespace

TEST_F(Buttons, SpaceClicksOnceAndRunsTheCommandWithoutPressingEnterDoesNothing)
{
    button->SetValue(CommandName(), TestCommand());
    ChangeCounter pressed;
    button->AddListener(IsPressedName(), &pressed);
    EXPECT_TRUE(Key(button.get(), 32));
    EXPECT_EQ(Log(), (std::vector<std::string> { "click", "executed" }));
    EXPECT_EQ(pressed.changes, 0);
    EXPECT_EQ(State(), "Normal");
    Log().clear();
    EXPECT_FALSE(Key(button.get(), 13));
    EXPECT_FALSE(Key(button.get(), 27));
    EXPECT_TRUE(Log().empty());
    button->RemoveListener(IsPressedName(), &pressed);
}

TEST_F(Buttons, ReleaseModeClicksAtTheReleaseAlsoAfterMovingOff)
{
    MouseDown(button.get());
    EXPECT_TRUE(Pressed());
    EXPECT_EQ(Mouse::GetCaptured(), button.get());
    EXPECT_EQ(State(), "Pressed");
    EXPECT_TRUE(Log().empty());
    // Moves while the button holds the capture change nothing, wherever the pointer is.
    MouseMove(host.get());
    EXPECT_TRUE(Pressed());
    MouseUp(host.get());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click" }));
    EXPECT_FALSE(Pressed());
    EXPECT_FALSE(button->GetLocalValue(IsPressedName()));
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    EXPECT_EQ(State(), "Normal");
}

TEST_F(Buttons, PressModeClicksAtTheMouseDownAndTheMouseUpOnlyClears)
{
    SetMode("Press");
    MouseDown(button.get());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click" }));
    MouseUp(button.get());
    EXPECT_FALSE(Pressed());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click" }));
}

TEST_F(Buttons, HoverModeIsStoredAndNeverClicks)
{
    SetMode("Hover");
    EXPECT_TRUE(N::IsSameObject(button->GetValue(ClickModeName()), ClickMode::Hover()));
    button->SetValue(IsMouseOverName(), N::GetTrue());
    MouseDown(button.get());
    MouseUp(button.get());
    EXPECT_TRUE(Log().empty());
}

TEST_F(Buttons, ADoubleClickGivesTwoClicksAndASecondPressWhilePressedNothing)
{
    MouseDown(button.get(), 1);
    MouseUp(button.get());
    MouseDown(button.get(), 2);
    MouseDown(button.get(), 2);
    MouseUp(button.get());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click", "click" }));
}

TEST_F(Buttons, AMoveWithoutTheCaptureEndsThePressAndClicks)
{
    MouseDown(button.get());
    Mouse::Capture(nullptr, CaptureMode::None());
    MouseMove(button.get());
    EXPECT_FALSE(Pressed());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click" }));
}

TEST_F(Buttons, AMouseDownHandledInsideLeavesTheButtonUnpressed)
{
    struct Inner : Border {
        void OnDown(N::Element*, RoutedEventArgs* args) { args->SetHandled(true); }
    };
    Ref<Inner> inner(new Inner);
    inner->AddHandler(&Mouse::MouseDownEvent, ToRoutedEventHandler(&Inner::OnDown));
    Visual::SetVisualParent(inner.get(), button.get());
    MouseDown(inner.get());
    EXPECT_FALSE(Pressed());
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    // Unhandled, the press inside reaches the button, which takes the capture.
    Ref<Border> plain(new Border);
    Visual::SetVisualParent(plain.get(), button.get());
    MouseDown(plain.get());
    EXPECT_TRUE(Pressed());
    EXPECT_EQ(Mouse::GetCaptured(), button.get());
    Visual::SetVisualParent(inner.get(), nullptr);
    Visual::SetVisualParent(plain.get(), nullptr);
}

TEST_F(Buttons, ClickHandlersRunBeforeTheCommandAndAHandledClickDoesNotStopIt)
{
    button->SetValue(CommandName(), TestCommand());
    host->markClickHandled = true;
    MouseDown(button.get());
    MouseUp(button.get());
    EXPECT_EQ(Log(), (std::vector<std::string> { "click", "executed" }));
}

TEST_F(Buttons, TheRoutedCommandDecidesIsEnabledAndItsChangeIsFollowed)
{
    CanExecuteAnswer() = false;
    button->SetValue(CommandName(), TestCommand());
    button->ChangeVisualState(false);
    EXPECT_FALSE(Enabled());
    EXPECT_EQ(State(), "Disabled");
    EXPECT_EQ(button->GetHookedCommand(), TestCommand());
    CanExecuteAnswer() = true;
    RoutedCommand::RaiseCanExecuteChanged(TestCommand());
    EXPECT_TRUE(Enabled());
    EXPECT_FALSE(button->GetLocalValue(IsEnabledName())); // the default shows again
    EXPECT_EQ(State(), "Normal");
    // With a command that can execute, a local False does not outlast the next state change.
    button->SetValue(IsEnabledName(), N::GetFalse());
    button->SetValue(IsMouseOverName(), N::GetTrue());
    EXPECT_TRUE(Enabled());
    EXPECT_EQ(State(), "PointerOver");
}

TEST_F(Buttons, WithoutACommandALocalIsEnabledFalseStays)
{
    button->SetValue(IsEnabledName(), N::GetFalse());
    button->SetValue(IsMouseOverName(), N::GetTrue());
    button->ChangeVisualState(true);
    EXPECT_FALSE(Enabled());
    EXPECT_EQ(State(), "Disabled");
    EXPECT_EQ(button->GetHookedCommand(), nullptr);
}

TEST_F(Buttons, CommandsOfOtherKindsAreNeverHooked)
{
    const struct {
        const char* what;
        Ref<Property> value;
        bool enabled;
    } cases[] = {
        { "a plain command cannot execute", Ref<Property>(new Command(UString("ButtonsTestPlain"))), false },
        { "a text names a plain command", Ref<Property>(new Property("ButtonsTestByName")), false },
    };
    for (const auto& c : cases) {
        Ref<Button> other(new Button);
        Visual::SetVisualParent(other.get(), host.get());
        other->SetValue(CommandName(), c.value.get());
        other->ApplyTemplate();
        EXPECT_EQ(Property::ToBool(other->GetValue(IsEnabledName())), c.enabled) << c.what;
        EXPECT_EQ(other->GetHookedCommand(), nullptr) << c.what;
        Log().clear();
        Key(other.get(), 32);
        EXPECT_EQ(Log(), (std::vector<std::string> { "click" })) << c.what;
        Visual::SetVisualParent(other.get(), nullptr);
    }
}

TEST_F(Buttons, AStyledValueThatIsNoCommandCountsAsExecutable)
{
    // Stored through SetValue any value becomes a command; a style's setter value is read as it is.
    Ref<Style> style(new Style);
    style->AddSetter(CommandName(), Ref<Border>(new Border).get());
    button->SetStyle(style.get());
    button->ChangeVisualState(false);
    EXPECT_TRUE(Enabled());
    EXPECT_EQ(button->GetHookedCommand(), nullptr);
    Key(button.get(), 32);
    EXPECT_EQ(Log(), (std::vector<std::string> { "click" }));
    button->SetStyle(nullptr);
}

TEST_F(Buttons, OnlyTheFirstCommandIsHookedAndTheListenerGoesWithTheButton)
{
    Ref<RoutedCommand> first(new RoutedCommand(UString("ButtonsTestFirst")));
    Ref<Button> other(new Button);
    Visual::SetVisualParent(other.get(), host.get());
    other->SetValue(CommandName(), first.get());
    other->ApplyTemplate();
    ASSERT_EQ(other->GetHookedCommand(), first.get());
    other->SetValue(CommandName(), TestCommand());
    other->ChangeVisualState(false);
    EXPECT_EQ(other->GetHookedCommand(), first.get());
    EXPECT_EQ(first->CanExecuteChanged.GetList()->size(), 1u);
    other->SetValue(CommandName(), N::GetNull());
    Visual::SetVisualParent(other.get(), nullptr);
    other.Reset();
    EXPECT_TRUE(first->CanExecuteChanged.GetList()->empty());
    RoutedCommand::RaiseCanExecuteChanged(first.get()); // reaches no freed button
}

TEST_F(Buttons, EveryButtonSharesOneStyleWithTheThemeValues)
{
    Ref<Button> second(new Button);
    EXPECT_EQ(second->FrameworkElement::GetDefaultStyle(), button->FrameworkElement::GetDefaultStyle());
    EXPECT_EQ(button->FrameworkElement::GetDefaultStyle(), static_cast<N::Element*>(Button::GetDefaultStyle()));
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        { "Padding", "8, 4" },
        { "BorderThickness", "1" },
        { "HorizontalContentAlignment", "Center" },
        { "VerticalContentAlignment", "Center" },
        { "HorizontalAlignment", "Left" },
        { "VerticalAlignment", "Center" },
        { "ClickMode", "Release" },
        { "IsCancel", "False" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Property::ToString(second->GetValue(UString(c.name))).c_str()), c.text) << c.name;
    EXPECT_EQ(button->GetValue(UString("KeyboardAccelerators")), N::GetEmptyCollection());
    // The template's parts.
    auto* root = dynamic_cast<FrameworkElement*>(button->GetTemplateRoot());
    ASSERT_TRUE(root);
    EXPECT_EQ(Property::ToString(root->GetValue(N::Names::xName())), UString("RootGrid"));
    EXPECT_TRUE(button->GetTemplateChild(UString("ContentPresenter")));
}

TEST_F(Buttons, TheStatesSetTheThemeBrushesOfTheirParts)
{
    N::Element* grid = button->GetTemplateChild(UString("RootGrid"));
    N::Element* presenter = button->GetTemplateChild(UString("ContentPresenter"));
    ASSERT_TRUE(grid && presenter);
    const struct {
        const char* state;
        const char* background; // local value on "RootGrid", null when none
        const char* foreground;
    } cases[] = {
        { "PointerOver", "ButtonBackgroundPointerOver", nullptr },
        { "Pressed", "ButtonBackgroundPressed", nullptr },
        { "Disabled", "ButtonBackgroundDisabled", "ButtonForegroundDisabled" },
        { "Normal", nullptr, nullptr },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(VisualStateManager::GoToState(button.get(), UString(c.state), false)) << c.state;
        auto* background = dynamic_cast<ThemeResourceHolder*>(grid->GetLocalValue(UString("Background")));
        if (c.background) {
            EXPECT_EQ(background, ThemeResourceHolder::Find(UString(c.background))) << c.state;
        } else {
            EXPECT_FALSE(background) << c.state;
        }
        if (c.foreground) {
            EXPECT_EQ(presenter->GetLocalValue(UString("Foreground")), ThemeResourceHolder::Find(UString(c.foreground)))
                << c.state;
        }
    }
    EXPECT_FALSE(VisualStateManager::GoToState(button.get(), UString("Focused"), false));
}

TEST(ButtonTypes, AreFoundByNameWithTheirDeclaredTypes)
{
    Ref<N::Element> plain(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString("ButtonBase"))));
    ASSERT_TRUE(dynamic_cast<ButtonBase*>(plain.get()));
    auto* base = static_cast<ButtonBase*>(plain.get());
    EXPECT_FALSE(base->FrameworkElement::GetDefaultStyle());
    EXPECT_EQ(Property::ToString(plain->GetValue(UString("HorizontalContentAlignment"))), UString("Center"));
    EXPECT_EQ(Property::ToString(plain->GetValue(UString("KeyboardNavigation.TabNavigation"))), UString("Once"));
    for (const char* name : { "Button", "ToggleButton", "RepeatButton" }) {
        Ref<N::Element> made(N::TakeAs<N::Element>(N::PropertyType::CreateByName(UString(name))));
        ASSERT_TRUE(dynamic_cast<ButtonBase*>(made.get())) << name;
        EXPECT_EQ(made->GetType()->GetName(), UString(name));
    }
    EXPECT_FALSE(N::PropertyType::CreateByName(UString("FlyoutBase")));
    EXPECT_TRUE(N::PropertyType::FindType(UString("FlyoutPlacementMode")));
    Ref<Property> press(ClickMode::GetType()->Convert(new Property("Press")));
    EXPECT_TRUE(N::IsSameObject(press.get(), ClickMode::Press()));

    Ref<Button> button(new Button);
    const N::PropertyDescriptor* flyout = N::PropertyType::FindPropertyDescriptor(button->GetType(), UString("Flyout"));
    const N::PropertyDescriptor* context
        = N::PropertyType::FindPropertyDescriptor(button->GetType(), UString("ContextFlyout"));
    ASSERT_TRUE(flyout && context);
    EXPECT_EQ(flyout->GetPropertyType(), GetFlyoutBaseType());
    EXPECT_EQ(context->GetPropertyType(), GetFlyoutBaseType());
}
