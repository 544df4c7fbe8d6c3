/*
 * Holds the state of one process-wide mouse in file-level globals and defines the mouse events and
 * the types behind them. SetPosition stores where the pointer is and which button moved it, and
 * the getters read that back. Capture works as a small state machine over the captured element,
 * the subtree root and the mode. Those pointers hold no reference, so Forget has to run before a
 * captured element's memory goes away.
 */
#include "UI/Visuals/Input/Mouse.h"

#include "ObjectModel/Events/EventManager.h"
#include "UI/Visuals/Tree/UIElement.h"

#include <wx/cursor.h>

namespace {

class MouseTypeImpl : public N::ElementTypeImpl {
public:
    MouseTypeImpl() : ElementTypeImpl(UString("Mouse"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class QueryCursorEventArgsTypeImpl : public N::ElementTypeImpl {
public:
    QueryCursorEventArgsTypeImpl() : ElementTypeImpl(UString("QueryCursorEventArgs"), GetRoutedEventArgsType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

double g_x = 0, g_y = 0;
int g_button = 0;
// Not counted. This can differ from g_subtreeRoot while an element inside the subtree holds its
// own capture.
UIElement* g_captured = nullptr;
UIElement* g_subtreeRoot = nullptr;
// Null until the first Capture call; GetCaptureMode reports that as None.
const N::Property* g_mode = nullptr;

RoutedEvent Register(const char* name, const N::Property* strategy)
{
    // Calling GetMouseType here builds the owner type on demand, so the event constants below can
    // be initialized before s_registered.
    return EventManager::RegisterRoutedEvent(UString(name), strategy, GetMouseType());
}

} // namespace

N::EnumTypeImpl* CaptureMode::GetType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("CaptureMode", { { "None", 0 }, { "Element", 1 }, { "SubTree", 2 } });
    return type;
}

const N::Property* CaptureMode::None() { return GetType()->GetEntry(0); }
const N::Property* CaptureMode::Element() { return GetType()->GetEntry(1); }
const N::Property* CaptureMode::SubTree() { return GetType()->GetEntry(2); }

const RoutedEvent Mouse::MouseDownEvent = Register("MouseDown", RoutingStrategy::Bubble());
const RoutedEvent Mouse::MouseUpEvent = Register("MouseUp", RoutingStrategy::Bubble());
const RoutedEvent Mouse::MouseMoveEvent = Register("MouseMove", RoutingStrategy::Bubble());
const RoutedEvent Mouse::QueryCursorEvent = Register("QueryCursor", RoutingStrategy::Bubble());
const RoutedEvent Mouse::LostMouseCaptureEvent = Register("LostMouseCaptureEvent", RoutingStrategy::Bubble());
const RoutedEvent Mouse::PreviewMouseDownEvent = Register("PreviewMouseDown", RoutingStrategy::Tunnel());

void Mouse::SetPosition(int button, double x, double y)
{
    g_x = x, g_y = y;
    // Zero passes this test and is stored as "no button"; only a negative number leaves the old
    // one.
    if (button >= 0)
        g_button = button;
}

int Mouse::GetButton() { return g_button; }

Point Mouse::GetPosition() { return Point(g_x, g_y); }

Point Mouse::GetPosition(const UIElement* element)
{
    return UIElement::TranslatePointFromAncestor(Point(g_x, g_y), nullptr, element);
}

// None returns a capture taken inside a SubTree capture to the subtree root; an element that
// takes the capture inside the subtree it belongs to does not count as taking it from the root.
bool Mouse::Capture(UIElement* element, const N::Property* mode)
{
    // Example: a popup P takes SubTree, then its child C takes Element. C becomes the captured
    // element, P stays the root and hears nothing. A later call with None gives the capture back
    // to P in mode SubTree and tells C. One more None, with a null element, clears the root and
    // tells P.
    UIElement* previous = g_captured;
    g_mode = mode ? mode : CaptureMode::None();
    bool tellPrevious = true;
    if (N::IsSameObject(g_mode, CaptureMode::SubTree())) {
        g_subtreeRoot = element;
        g_captured = element;
    } else if (N::IsSameObject(g_mode, CaptureMode::Element())) {
        g_captured = element;
        if (g_subtreeRoot && element && g_subtreeRoot->IsAncestorOf(element))
            tellPrevious = false;
    } else if (g_subtreeRoot && g_subtreeRoot != g_captured) {
        // The element argument is ignored on this path, because the capture goes back to the
        // remembered root.
        g_captured = g_subtreeRoot;
        g_mode = CaptureMode::SubTree();
    } else {
        g_subtreeRoot = nullptr;
        g_captured = element;
    }
    // The globals already hold the new state here, so a handler that asks for the capture sees the
    // new holder. Capturing the same element again raises nothing.
    if (previous && previous != g_captured && tellPrevious) {
        // A handler may drop the last other reference to the previous holder; this one keeps it
        // alive until RaiseEvent returns.
        N::Ref<UIElement> keep = N::Ref<UIElement>::Share(previous);
        previous->RaiseEvent(new MouseEventArgs(&LostMouseCaptureEvent, 0));
    }
    return g_captured != nullptr;
}

UIElement* Mouse::GetCaptured() { return g_captured; }

const N::Property* Mouse::GetCaptureMode() { return g_mode ? g_mode : CaptureMode::None(); }

UIElement* Mouse::GetSubtreeRoot() { return g_subtreeRoot; }

void Mouse::Forget(const UIElement* element)
{
    // The two pointers are tested separately because they may name different elements, or both the
    // same one.
    if (element && g_captured == element) {
        g_captured = nullptr;
        g_mode = CaptureMode::None();
    }
    if (element && g_subtreeRoot == element)
        g_subtreeRoot = nullptr;
}

MouseEventArgs::MouseEventArgs(const RoutedEvent* event, uint32_t clickCount)
    : RoutedEventArgs(event, nullptr), m_clickCount(clickCount)
{
}

QueryCursorEventArgs::QueryCursorEventArgs() : MouseEventArgs(&Mouse::QueryCursorEvent, 0), m_cursor(wxCURSOR_ARROW) { }

N::PropertyType* GetMouseType()
{
    static N::PropertyType* type = new MouseTypeImpl;
    return type;
}

N::PropertyType* GetQueryCursorEventArgsType()
{
    static N::PropertyType* type = new QueryCursorEventArgsTypeImpl;
    return type;
}

namespace {
// The comma expression runs the getters during static initialization, so the types exist without
// waiting for a first use.
const bool s_registered = (GetMouseType(), CaptureMode::GetType(), GetQueryCursorEventArgsType(), true);
}
