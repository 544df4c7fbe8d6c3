// N::EventHandler: the program's multicast delegate. The same class serves two roles: a single
// delegate, an (object, member function) pair built on the spot by the code that registers a
// handler, and an event (no object) that owns the list of delegates added to it and calls them
// all with a sender element and an argument value.
//
//     collection->CollectionChanged.Add(N::EventHandler(this, &TrackList::OnItemsChanged));
//     collection->CollectionChanged.Remove(N::EventHandler(this)); // every handler of this object
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace N {

class Element;
class Property;

class EventHandler {
public:
    // The delegates of an event, owned copies in order of addition.
    using List = std::vector<EventHandler*>;

    // An event with no delegates (and no list yet).
    EventHandler() = default;
    // A delegate calling object->function(sender, argument).
    template <class T>
    EventHandler(T* object, void (T::*function)(Element* sender, Property* argument))
        : m_object(static_cast<void*>(object))
        , m_call(&Call<T>)
    {
        static_assert(sizeof(function) <= sizeof(m_function), "member function pointers are two words");
        std::memcpy(m_function, &function, sizeof(function));
    }
    // A delegate naming only its object; removing it removes every entry of that object. Pass
    // the object as the same class that it was added as.
    template <class T>
    explicit EventHandler(T* object)
        : m_object(static_cast<void*>(object))
    {
    }
    // Copies the delegate; the copy of an event gets its own copies of the delegates.
    EventHandler(const EventHandler& other);
    EventHandler& operator=(const EventHandler& other);
    ~EventHandler();

    // Appends a copy of the delegate; one added twice is called twice.
    void Add(const EventHandler& delegate);
    // Removes every entry of the delegate's object, and, when the delegate names a function,
    // of that function only.
    void Remove(const EventHandler& delegate);
    // Deletes every entry; true when there was one. The (empty) list stays.
    bool Clear();
    // True once a delegate was ever added, even when the list is empty now.
    bool HasHandlers() const { return m_list != nullptr; }
    // Calls the entries in order. The list is read again after every call: an entry removed
    // during a call moves the next one into its place, which is then not called this time;
    // entries added during a call are called too.
    void Invoke(Element* sender, Property* argument);

    const List* GetList() const { return m_list; }
    void* GetObject() const { return m_object; }
    bool HasFunction() const { return m_call != nullptr; }

private:
    using Caller = void (*)(void* object, const unsigned char* function, Element* sender, Property* argument);

    template <class T>
    static void Call(void* object, const unsigned char* function, Element* sender, Property* argument)
    {
        void (T::*member)(Element*, Property*);
        std::memcpy(&member, function, sizeof(member));
        (static_cast<T*>(object)->*member)(sender, argument);
    }
    bool Matches(const EventHandler& delegate) const;

    void* m_object = nullptr;
    Caller m_call = nullptr;
    alignas(void*) unsigned char m_function[2 * sizeof(void*)] = {};
    List* m_list = nullptr;
};

} // namespace N
