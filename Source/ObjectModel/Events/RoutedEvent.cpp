/*
 * Defines a routed event as a name, a strategy and an owner type, together with the three shared
 * strategy values. Those values live in function-local statics, so events built during static
 * initialisation in other source files can use them whatever the order.
 */
#include "ObjectModel/Events/RoutedEvent.h"

namespace {

class RoutedEventTypeImpl : public N::ElementTypeImpl {
public:
    RoutedEventTypeImpl() : ElementTypeImpl(UString("RoutedEvent"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new RoutedEvent; }
};

} // namespace

namespace RoutingStrategy {

N::EnumTypeImpl* GetType()
{
    static N::EnumTypeImpl* type
        = N::EnumTypeImpl::Create("RoutingStrategy", { { "Bubble", 0 }, { "Direct", 1 }, { "Tunnel", 2 } });
    return type;
}

const N::Property* Bubble()
{
    static const N::Property* value = GetType()->GetEntry(0);
    return value;
}

const N::Property* Direct()
{
    static const N::Property* value = GetType()->GetEntry(1);
    return value;
}

const N::Property* Tunnel()
{
    static const N::Property* value = GetType()->GetEntry(2);
    return value;
}

} // namespace RoutingStrategy

RoutedEvent::RoutedEvent() : RoutedEvent(UString(), nullptr, nullptr) { }

RoutedEvent::RoutedEvent(const UString& name, const N::Property* strategy, const N::PropertyType* ownerType)
    : Element(GetRoutedEventType())
    , m_name(name)
    , m_strategy(strategy ? strategy : RoutingStrategy::Direct())
    , m_ownerType(ownerType)
{
}

// Copies the three fields but builds the Element base from the type alone, so property values set
// on the other event are not carried over. The copy has its own address and is therefore a
// different key for class handlers.
RoutedEvent::RoutedEvent(const RoutedEvent& other)
    : Element(other.GetType())
    , m_name(other.m_name)
    , m_strategy(other.m_strategy)
    , m_ownerType(other.m_ownerType)
{
}

N::PropertyType* GetRoutedEventType()
{
    static N::PropertyType* type = new RoutedEventTypeImpl;
    return type;
}

namespace {
const bool s_registered = (RoutingStrategy::GetType(), GetRoutedEventType(), true);
}
