// Element trees for the input tests: panels with leaves placed by hand, and a logger of the
// routed events that reach elements.
#pragma once

#include "LayoutTestElements.h"

#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"
#include "UI/Visuals/Layout/Panel.h"

#include <string>
#include <vector>

// A leaf that logs "<name>:<event>" for every event raised at it that its own handlers see.
class InputLeaf : public TestLeaf {
public:
    explicit InputLeaf(std::string leafName, std::vector<std::string>* eventLog = nullptr)
        : name(std::move(leafName)), log(eventLog)
    {
    }
    void OnEvent(N::Element*, RoutedEventArgs* args)
    {
        if (log && args->GetSource() == this)
            log->push_back(name + ":" + args->GetRoutedEvent()->GetName().c_str());
        if (handle)
            args->SetHandled(true);
    }
    void Listen(const RoutedEvent* event) { AddHandler(event, ToRoutedEventHandler(&InputLeaf::OnEvent)); }

    std::string name;
    std::vector<std::string>* log;
    bool handle = false;
};

inline void AddChild(Panel* parent, UIElement* child)
{
    parent->GetChildren(true)->Add(child);
    Visual::SetVisualParent(child, parent);
}

// Places an element by hand, as an arrange would.
inline void Place(UIElement* element, double x, double y, double width, double height)
{
    element->SetOffset(x, y);
    element->SetRenderSize(width, height);
}

inline void SetFocusable(N::Element* element) { element->SetValue(UString("Focusable"), N::GetTrue()); }

// Forgets focus and capture between tests.
inline void ResetInput()
{
    Keyboard::Focus(nullptr);
    Keyboard::SetModifiers(0);
    while (Mouse::GetCaptured() || Mouse::GetSubtreeRoot())
        Mouse::Capture(nullptr, CaptureMode::None());
}
