// The process-wide registry behind routed events: every routed event by name, the class
// handlers element classes register per event, the handlers code-behind classes expose by name
// for markup event attributes, the controller of each view root, and the tables that hold each
// element's own handlers. Raising code asks it, element by element, to append the matching
// handlers to an EventRoute. UI thread only.
//
//     // In the declaring class's source file, at static initialisation:
//     const RoutedEvent Mouse::MouseDownEvent
//         = EventManager::RegisterRoutedEvent("MouseDown", RoutingStrategy::Bubble(), GetMouseType());
//     EventManager::RegisterClassHandler(GetButtonType(), &Mouse::MouseDownEvent,
//         ToRoutedEventHandler(&Button::OnMouseDown));
#pragma once

#include "ObjectModel/Elements/StringHashMap.h"
#include "ObjectModel/Events/EventRoute.h"

#include <memory>
#include <unordered_map>

// What the manager needs of the code-behind classes, which sit above the object model; set at
// start-up by the library that holds them.
struct EventManagerHooks {
    // Tells a controller the view root it now serves.
    void (*AttachController)(N::Element* controller, N::Element* root) = nullptr;
};
EventManagerHooks& GetEventManagerHooks();

class EventManager : public N::Element {
public:
    // Handlers by name: one element's own handlers (keyed by event name), or the named
    // handlers of one controller type.
    class HandlerTable {
    public:
        HandlerTable() : m_handlers(100) { }
        // Records the handler under the name, replacing an earlier one.
        void Set(const UString& name, RoutedEventHandler handler) { m_handlers[name] = handler; }
        // The handler of the name, or null.
        RoutedEventHandler Find(const UString& name) const
        {
            const RoutedEventHandler* slot = m_handlers.Find(name);
            return slot ? *slot : nullptr;
        }
        size_t GetCount() const { return m_handlers.size(); }

    private:
        N::StringHashMap<RoutedEventHandler> m_handlers;
    };

    // The instance, made on first use and registered as the named object "EventManager".
    static EventManager* Get();

    // Records a new event under its name (a later registration of the name replaces the entry)
    // and returns a copy, which the declaring class keeps as its static event object: class
    // handlers and raisers use that copy.
    static RoutedEvent RegisterRoutedEvent(
        const UString& name, const N::Property* strategy, const N::PropertyType* ownerType);
    // The event registered last under the name, or null.
    static const RoutedEvent* FindRoutedEvent(const UString& name);

    // Records the class handler of an event for an element type, replacing an earlier one for
    // the pair. The event is keyed by its address.
    static bool RegisterClassHandler(const N::PropertyType* type, const RoutedEvent* event, RoutedEventHandler handler);
    // Records a code-behind handler under its name for exactly that controller type.
    static void RegisterNamedHandler(const UString& name, const N::PropertyType* controllerType, RoutedEventHandler handler);

    // Appends the element with each class handler of the event registered for its type and then
    // for each base type, most derived first; returns how many.
    static int AddClassHandlersToRoute(const RoutedEvent* event, N::Element* element, EventRoute& route);
    // Appends the element's own handler for the event's name from its table; returns 0 or 1.
    static int AddInstanceHandlerToRoute(
        const HandlerTable* table, const RoutedEvent* event, N::Element* element, EventRoute& route);
    // When the view root has a controller whose exact type has a named handler of that name,
    // appends the controller with it; returns 0 or 1.
    static int AddNamedHandlerToRoute(const UString& name, N::Element* root, EventRoute& route);

    // A new empty table of an element's own handlers; the element keeps and deletes it.
    static std::unique_ptr<HandlerTable> CreateHandlerTable();
    // One handler per event name and element: a later one replaces the earlier.
    static void AddInstanceHandler(HandlerTable* table, const RoutedEvent* event, RoutedEventHandler handler);

    // Sets the root's "Controller" to the controller, attaches the controller to the root and
    // records the pair.
    static void SetController(N::Element* root, N::Element* controller);
    // Removes the root's "Controller" and its entry.
    static void ClearController(N::Element* root);
    // The controller recorded for the root, while the root still holds it; else null.
    static N::Element* GetController(const N::Element* root);

private:
    EventManager();
    ~EventManager() override;

    using TypeHandlers = std::unordered_map<const N::PropertyType*, RoutedEventHandler>;

    N::StringHashMap<RoutedEvent*> m_events; // owns one reference of each
    std::unordered_map<const RoutedEvent*, TypeHandlers> m_classHandlers;
    std::unordered_map<const N::PropertyType*, std::unique_ptr<HandlerTable>> m_namedHandlers;
    std::unordered_map<const N::Element*, N::Element*> m_controllers;
};

N::PropertyType* GetEventManagerType(); // "EventManager"
