// The route of one raising of a routed event: the handlers met on the way from the source
// element to the root, in the order they were appended, and the order in which they run.
//
// Every handler, class handler or not, is a member function of its target's class called with
// (sender, arguments); the sender is the element at which the event was raised.
//
//     route.Add(button, ToRoutedEventHandler(&Button::OnMouseDown));
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/RoutedEventArgs.h"

using RoutedEventHandler = void (N::Element::*)(N::Element* sender, RoutedEventArgs* args);

// A member function of an element class as a handler; it must be called on an object of that
// class.
template <class T> RoutedEventHandler ToRoutedEventHandler(void (T::*handler)(N::Element*, RoutedEventArgs*))
{
    return static_cast<RoutedEventHandler>(handler);
}

// One handler on a route: the target (not counted) and its member function.
class RouteItem : public N::Property {
public:
    RouteItem(N::Element* target, RoutedEventHandler handler);

    N::Element* GetTarget() const { return m_target; }
    RoutedEventHandler GetHandler() const { return m_handler; }
    void Invoke(N::Element* sender, RoutedEventArgs* args) const;

private:
    N::Element* m_target;
    RoutedEventHandler m_handler;
};

// Lives for one raising, on the raiser's stack.
class EventRoute {
public:
    explicit EventRoute(const RoutedEvent* event) : m_event(event) { }
    EventRoute(const EventRoute&) = delete;
    EventRoute& operator=(const EventRoute&) = delete;

    const RoutedEvent* GetRoutedEvent() const { return m_event; }
    const N::TCollection<RouteItem>& GetItems() const { return m_items; }

    void Add(N::Element* target, RoutedEventHandler handler);
    // A bubbling event runs the items first to last (the source first), reading the count
    // again after every call; a tunnelling or direct one runs them last to first (the root
    // first), with the count read once. Every item runs, whatever the handled flag says:
    // a handler that must not act on a handled event tests the flag itself.
    void Invoke(N::Element* sender, RoutedEventArgs* args);

private:
    const RoutedEvent* m_event;
    N::TCollection<RouteItem> m_items;
};
