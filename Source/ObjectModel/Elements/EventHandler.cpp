#include "ObjectModel/Elements/EventHandler.h"

#include <algorithm>

namespace N {

EventHandler::EventHandler(const EventHandler& other)
    : m_object(other.m_object)
    , m_call(other.m_call)
{
    std::memcpy(m_function, other.m_function, sizeof(m_function));
    if (other.m_list) {
        m_list = new List();
        for (EventHandler* entry : *other.m_list)
            m_list->push_back(new EventHandler(*entry));
    }
}

EventHandler& EventHandler::operator=(const EventHandler& other)
{
    if (this != &other) {
        EventHandler copy(other);
        std::swap(m_object, copy.m_object);
        std::swap(m_call, copy.m_call);
        std::swap(m_function, copy.m_function);
        std::swap(m_list, copy.m_list);
    }
    return *this;
}

EventHandler::~EventHandler()
{
    if (m_list) {
        for (EventHandler* entry : *m_list)
            delete entry;
        delete m_list;
    }
}

void EventHandler::Add(const EventHandler& delegate)
{
    if (!m_list)
        m_list = new List();
    m_list->push_back(new EventHandler(delegate));
}

bool EventHandler::Matches(const EventHandler& delegate) const
{
    if (m_object != delegate.m_object)
        return false;
    return !delegate.m_call || std::memcmp(m_function, delegate.m_function, sizeof(m_function)) == 0;
}

void EventHandler::Remove(const EventHandler& delegate)
{
    if (!m_list)
        return;
    for (size_t i = 0; i < m_list->size();) {
        EventHandler* entry = (*m_list)[i];
        if (entry->Matches(delegate)) {
            m_list->erase(m_list->begin() + long(i));
            delete entry;
        } else
            ++i;
    }
}

bool EventHandler::Clear()
{
    if (!m_list || m_list->empty())
        return false;
    List entries;
    entries.swap(*m_list);
    for (EventHandler* entry : entries)
        delete entry;
    return true;
}

void EventHandler::Invoke(Element* sender, Property* argument)
{
    for (size_t i = 0; m_list && i < m_list->size(); ++i) {
        const EventHandler* entry = (*m_list)[i];
        if (!entry->m_object || !entry->m_call)
            continue;
        // The entry may be deleted by the call it makes.
        void* object = entry->m_object;
        Caller call = entry->m_call;
        unsigned char function[sizeof(m_function)];
        std::memcpy(function, entry->m_function, sizeof(function));
        call(object, function, sender, argument);
    }
}

} // namespace N
