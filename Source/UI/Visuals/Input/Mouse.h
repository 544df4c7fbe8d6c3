// Mouse: the pointer position in root (host window) coordinates and the mouse capture of the
// markup UI. A capture sends the host's mouse events to one element (mode Element) or keeps
// them inside one element's subtree (mode SubTree); losing it raises "LostMouseCaptureEvent".
// The captured element and the subtree root are not counted: destroying an element clears them.
#pragma once

#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/Geometry.h"

#include <cstdint>

class UIElement;

namespace CaptureMode {
N::EnumTypeImpl* GetType(); // "CaptureMode": "None" 0, "Element" 1, "SubTree" 2
const N::Property* None();
const N::Property* Element();
const N::Property* SubTree();
} // namespace CaptureMode

class Mouse {
public:
    static const RoutedEvent MouseDownEvent; // Bubble
    static const RoutedEvent MouseUpEvent;
    static const RoutedEvent MouseMoveEvent;
    static const RoutedEvent QueryCursorEvent;
    static const RoutedEvent LostMouseCaptureEvent; // "LostMouseCaptureEvent"
    static const RoutedEvent PreviewMouseDownEvent; // Tunnel

    // The position, and the button of the event that moved it (the wx number: 1 left, 2 middle,
    // 3 right, 4 and 5 the auxiliary buttons, 0 none; -1 keeps the last one).
    static void SetPosition(int button, double x, double y);
    static void SetPosition(double x, double y) { SetPosition(-1, x, y); }
    static int GetButton();
    static Point GetPosition();
    // The position mapped from root coordinates into the element's own.
    static Point GetPosition(const UIElement* element);

    // Moves the capture (see the rules in Mouse.cpp); true when some element holds it after.
    static bool Capture(UIElement* element, const N::Property* mode);
    static UIElement* GetCaptured();
    static const N::Property* GetCaptureMode();
    static UIElement* GetSubtreeRoot();
    // Forgets every pointer to the element (it is being destroyed), without raising events.
    static void Forget(const UIElement* element);
};

N::PropertyType* GetMouseType(); // "Mouse", no base type

// The arguments of the mouse events: the click count (1, 2 or 3 for a single, double or triple
// press; 0 on events the program makes itself).
class MouseEventArgs : public RoutedEventArgs {
public:
    MouseEventArgs(const RoutedEvent* event, uint32_t clickCount);
    uint32_t GetClickCount() const { return m_clickCount; }

private:
    uint32_t m_clickCount;
};

// The arguments of "QueryCursor": handlers choose the pointer's shape (a wxStockCursor number,
// the arrow until one sets it) and mark the event handled.
class QueryCursorEventArgs : public MouseEventArgs {
public:
    QueryCursorEventArgs();
    int GetCursor() const { return m_cursor; }
    void SetCursor(int cursor) { m_cursor = cursor; }

private:
    int m_cursor;
};

N::PropertyType* GetQueryCursorEventArgsType(); // "QueryCursorEventArgs"
