// What the button tests share: a log of what happened in order, a panel that records "Click"
// and binds a routed command whose can-execute answer the test sets, and input raised on an
// element as the host view raises it.
#pragma once

#include "UI/Controls/Buttons/ButtonBase.h"
#include "UI/Controls/Buttons/FlyoutBase.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Visuals/Input/Command.h"
#include "UI/Visuals/Input/CommandManager.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Border.h"

#include <string>
#include <vector>

namespace ButtonsTest {

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline bool& CanExecuteAnswer()
{
    static bool answer = true;
    return answer;
}

inline void OnExecuted(N::Element*, ExecutedRoutedEventArgs*) { Log().push_back("executed"); }
inline void OnCanExecute(N::Element*, CanExecuteRoutedEventArgs* args) { args->SetCanExecute(CanExecuteAnswer()); }

inline RoutedCommand* TestCommand()
{
    static RoutedCommand* command = new RoutedCommand(UString("ButtonsTestCommand"));
    return command;
}

// The parent of the buttons under test: it logs each "Click" that reaches it (with what
// "IsChecked" read then) and answers for the test command.
class Host : public Border {
public:
    Host()
    {
        AddHandler(&ButtonBase::ClickEvent, ToRoutedEventHandler(&Host::OnClick));
        AddCommandBinding(TestCommand(), &OnExecuted, &OnCanExecute, 0, 0);
    }
    void OnClick(N::Element*, RoutedEventArgs* args)
    {
        std::string entry = "click";
        if (auto* source = args->GetSource(); source && source->GetValue(UString("IsChecked")))
            entry += N::Property::ToBool(source->GetValue(UString("IsChecked"))) ? " checked" : " unchecked";
        Log().push_back(entry);
        if (markClickHandled)
            args->SetHandled(true);
    }
    bool markClickHandled = false;
};

// A flyout that records its calls.
class RecordingFlyout : public FlyoutBase {
public:
    void ShowAt(UIElement* target) override
    {
        shownAt.push_back(target);
        Log().push_back("show");
    }
    void Hide() override
    {
        ++hides;
        Log().push_back("hide");
    }
    std::vector<UIElement*> shownAt;
    int hides = 0;
};

inline void MouseDown(UIElement* element, uint32_t clicks = 1)
{
    element->RaiseEvent(new MouseEventArgs(&Mouse::MouseDownEvent, clicks));
}
// Sent where the capture says, as the host view does.
inline void MouseUp(UIElement* element)
{
    UIElement* target = Mouse::GetCaptured() ? Mouse::GetCaptured() : element;
    target->RaiseEvent(new MouseEventArgs(&Mouse::MouseUpEvent, 1));
}
inline void MouseMove(UIElement* element)
{
    UIElement* target = Mouse::GetCaptured() ? Mouse::GetCaptured() : element;
    target->RaiseEvent(new MouseEventArgs(&Mouse::MouseMoveEvent, 0));
}
inline bool Key(UIElement* element, uint32_t code)
{
    return element->RaiseEvent(new KeyEventArgs(&Keyboard::KeyDownEvent, code));
}

// A property's text form.
inline std::string Text(const N::Element* element, const char* name)
{
    return N::Property::ToString(element->GetValue(UString(name))).c_str();
}

// The current state of the named group of a control's template root, or "".
inline std::string CurrentState(Control* control, const char* groupName)
{
    N::Element* root = control->ApplyTemplate();
    auto* groups = root ? dynamic_cast<N::Collection*>(root->GetValue(UString("VisualStateGroups"))) : nullptr;
    for (size_t i = 0; groups && i < groups->GetCount(); ++i) {
        auto* group = dynamic_cast<VisualStateGroup*>(groups->Item(i));
        if (group && N::Property::ToString(group->GetValue(N::Names::xName())) == UString(groupName))
            return group->GetCurrentState()
                ? std::string(N::Property::ToString(group->GetCurrentState()->GetValue(N::Names::xName())).c_str())
                : std::string();
    }
    return std::string();
}

} // namespace ButtonsTest
