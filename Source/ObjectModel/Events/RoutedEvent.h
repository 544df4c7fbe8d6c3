// Routed events of the markup UI: an event is raised at one element and travels along its
// ancestors, where class handlers, the element's own handler and handlers its view's controller
// names in markup react to it. A RoutedEvent is the identity of one such event: its name (also
// the markup attribute that names a handler), its routing strategy and its owner class.
//
// An event is identified by the address of its declaring class's static RoutedEvent object, the
// copy that EventManager::RegisterRoutedEvent returned; class handlers key on that address.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Enum.h"

// The three strategies, process-wide shared values compared by identity.
namespace RoutingStrategy {
N::EnumTypeImpl* GetType(); // "RoutingStrategy": "Bubble" 0, "Direct" 1, "Tunnel" 2
const N::Property* Bubble(); // source first, then upward
const N::Property* Direct(); // run like Tunnel
const N::Property* Tunnel(); // root first, then downward
} // namespace RoutingStrategy

class RoutedEvent : public N::Element {
public:
    // Unnamed, Direct, no owner.
    RoutedEvent();
    // A null strategy stands for Direct.
    RoutedEvent(const UString& name, const N::Property* strategy, const N::PropertyType* ownerType);
    RoutedEvent(const RoutedEvent& other);

    const UString& GetName() const { return m_name; }
    const N::Property* GetStrategy() const { return m_strategy; }
    const N::PropertyType* GetOwnerType() const { return m_ownerType; }
    bool IsBubbling() const { return N::IsSameObject(m_strategy, RoutingStrategy::Bubble()); }

private:
    UString m_name;
    const N::Property* m_strategy;
    const N::PropertyType* m_ownerType;
};

N::PropertyType* GetRoutedEventType(); // "RoutedEvent"; by name an unnamed Direct event
