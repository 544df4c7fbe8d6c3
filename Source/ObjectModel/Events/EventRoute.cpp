/*
 * Collects pairs of target and handler for one raising, then calls them forwards or backwards
 * depending on the event's strategy.
 */
#include "ObjectModel/Events/EventRoute.h"

RouteItem::RouteItem(N::Element* target, RoutedEventHandler handler)
    : Property(nullptr, 0), m_target(target), m_handler(handler)
{
}

void RouteItem::Invoke(N::Element* sender, RoutedEventArgs* args) const
{
    if (m_target && m_handler)
        (m_target->*m_handler)(sender, args);
}

void EventRoute::Add(N::Element* target, RoutedEventHandler handler)
{
    N::Ref<RouteItem> item(new RouteItem(target, handler));
    m_items.Add(item.get());
}

void EventRoute::Invoke(N::Element* sender, RoutedEventArgs* args)
{
    if (m_event && m_event->IsBubbling()) {
        for (size_t i = 0; i < m_items.GetCount(); ++i)
            m_items.GetItem(i)->Invoke(sender, args);
        return;
    }
    // With three items i takes 2, 1, 0; the test comes before the decrement, so an empty route
    // ends at once. The inner check skips positions that are gone because a handler shortened the
    // list.
    const size_t count = m_items.GetCount();
    for (size_t i = count; i-- > 0;)
        if (i < m_items.GetCount())
            m_items.GetItem(i)->Invoke(sender, args);
}
