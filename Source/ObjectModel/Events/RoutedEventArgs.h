// The argument object of one raising of a routed event: the event, the handled flag handlers
// set to stop later handlers that honour it, and the element the raiser names as the origin.
// Argument classes with fields of their own derive from it and pass their own type.
#pragma once

#include "ObjectModel/Events/RoutedEvent.h"

class RoutedEventArgs : public N::Element {
public:
    // A null type stands for "RoutedEventArgs".
    explicit RoutedEventArgs(const RoutedEvent* event, const N::PropertyType* type = nullptr);
    // Stores the values as properties of the arguments; the second pair only when its name is
    // not empty.
    RoutedEventArgs(const RoutedEvent* event, const UString& name1, const N::Property* value1,
        const UString& name2 = UString(), const N::Property* value2 = nullptr);

    const RoutedEvent* GetRoutedEvent() const { return m_event; }
    bool IsHandled() const { return m_handled; }
    void SetHandled(bool handled) { m_handled = handled; }
    // Not counted: the raiser keeps the source alive while the event runs.
    N::Element* GetSource() const { return m_source; }
    void SetSource(N::Element* source) { m_source = source; }

private:
    const RoutedEvent* m_event;
    bool m_handled = false;
    N::Element* m_source = nullptr;
};

N::PropertyType* GetRoutedEventArgsType(); // "RoutedEventArgs"
