/*
 * Keeps the handler tables behind routed events and turns them into entries on an EventRoute.
 * Registration calls fill tables owned by one lazily created instance, which the static methods
 * reach through Get. When an event is raised, the methods that add to a route look up matching
 * handlers and append them without calling them; EventRoute::Invoke does that afterwards. Class
 * handlers are found by the event's address, instance and named handlers by a string, and
 * controllers by the address of their root.
 */
#include "ObjectModel/Events/EventManager.h"

#include "ObjectModel/Elements/NamedObjects.h"

namespace {

class EventManagerTypeImpl : public N::ElementTypeImpl {
public:
    EventManagerTypeImpl() : ElementTypeImpl(UString("EventManager"), N::GetElementType()) { }
    // The type yields no instances, so the manager comes from Get alone.
    N::Property* CreateInstance() const override { return nullptr; }
};

const UString& ControllerName()
{
    // Allocated and not freed, so the name can still be used while static objects are being
    // destroyed.
    static const UString* name = new UString("Controller");
    return *name;
}

// Constant-initialised, so it is already null when static initialisers in other source files call
// Get.
EventManager* g_instance = nullptr;

} // namespace

EventManagerHooks& GetEventManagerHooks()
{
    static EventManagerHooks hooks;
    return hooks;
}

EventManager::EventManager() : Element(GetEventManagerType()), m_events(100) { }

EventManager::~EventManager()
{
    for (auto& node : m_events)
        if (node.second)
            node.second->Release();
    // Lets a later Get build a new manager instead of returning a dangling pointer.
    if (g_instance == this)
        g_instance = nullptr;
}

EventManager* EventManager::Get()
{
    if (!g_instance) {
        g_instance = new EventManager;
        // The named-object table gets a reference of its own; the manager keeps its tables even
        // when that table is cleared, since classes register their events only once.
        g_instance->AddRef();
        RegisterNamedObject(g_instance, UString("EventManager"));
    }
    return g_instance;
}

// Two objects come out of this: one owned by the table and found by name, and the returned copy,
// whose address is the key for class handlers. The pointer from FindRoutedEvent therefore serves
// lookups by name but does not match handlers registered under the copy's address.
RoutedEvent EventManager::RegisterRoutedEvent(
    const UString& name, const N::Property* strategy, const N::PropertyType* ownerType)
{
    auto* event = new RoutedEvent(name, strategy, ownerType);
    // The slot refers into the map, so the assignment below updates the entry itself; a name
    // registered twice releases the first event before the second takes its place.
    RoutedEvent*& slot = Get()->m_events[name];
    if (slot)
        slot->Release();
    slot = event;
    return RoutedEvent(*event);
}

const RoutedEvent* EventManager::FindRoutedEvent(const UString& name)
{
    RoutedEvent* const* slot = Get()->m_events.Find(name);
    return slot ? *slot : nullptr;
}

// Stores the event's address without reading the object, so a static initialiser may call this
// before the event itself is constructed in another source file.
bool EventManager::RegisterClassHandler(const N::PropertyType* type, const RoutedEvent* event, RoutedEventHandler handler)
{
    Get()->m_classHandlers[event][type] = handler;
    return true;
}

void EventManager::RegisterNamedHandler(const UString& name, const N::PropertyType* controllerType, RoutedEventHandler handler)
{
    std::unique_ptr<HandlerTable>& table = Get()->m_namedHandlers[controllerType];
    if (!table)
        table = std::make_unique<HandlerTable>();
    table->Set(name, handler);
}

int EventManager::AddClassHandlersToRoute(const RoutedEvent* event, N::Element* element, EventRoute& route)
{
    if (!element)
        return 0;
    const auto& classHandlers = Get()->m_classHandlers;
    const auto found = classHandlers.find(event);
    if (found == classHandlers.end())
        return 0;
    int added = 0;
    // A bubbling route later runs these handlers most derived first; a tunnelling one runs the
    // base class's first, because Invoke then walks backwards.
    for (const N::PropertyType* type = element->GetType(); type; type = type->GetBase()) {
        const auto handler = found->second.find(type);
        if (handler != found->second.end()) {
            route.Add(element, handler->second);
            ++added;
        }
    }
    return added;
}

int EventManager::AddInstanceHandlerToRoute(
    const HandlerTable* table, const RoutedEvent* event, N::Element* element, EventRoute& route)
{
    if (!table || !event || !element)
        return 0;
    // The lookup goes by name, so an event and its copy find the same handler. A null handler
    // stored under the name counts as none.
    RoutedEventHandler handler = table->Find(event->GetName());
    if (!handler)
        return 0;
    route.Add(element, handler);
    return 1;
}

int EventManager::AddNamedHandlerToRoute(const UString& name, N::Element* root, EventRoute& route)
{
    N::Element* controller = GetController(root);
    if (!controller)
        return 0;
    const auto& named = Get()->m_namedHandlers;
    const auto table = named.find(controller->GetType());
    if (table == named.end())
        return 0;
    RoutedEventHandler handler = table->second->Find(name);
    if (!handler)
        return 0;
    // The target is the controller, since the handler is a member function of its class; the
    // sender is still whatever element is passed to Invoke.
    route.Add(controller, handler);
    return 1;
}

std::unique_ptr<EventManager::HandlerTable> EventManager::CreateHandlerTable()
{
    return std::make_unique<HandlerTable>();
}

void EventManager::AddInstanceHandler(HandlerTable* table, const RoutedEvent* event, RoutedEventHandler handler)
{
    if (table && event)
        table->Set(event->GetName(), handler);
}

void EventManager::SetController(N::Element* root, N::Element* controller)
{
    if (!root)
        return;
    if (!controller) {
        ClearController(root);
        return;
    }
    // The entry is recorded last, so while the hook runs GetController(root) does not yet return a
    // newly assigned controller.
    root->SetValue(ControllerName(), controller);
    if (EventManagerHooks& hooks = GetEventManagerHooks(); hooks.AttachController)
        hooks.AttachController(controller, root);
    Get()->m_controllers[root] = controller;
}

void EventManager::ClearController(N::Element* root)
{
    if (!root)
        return;
    root->SetValue(ControllerName(), N::GetNull());
    Get()->m_controllers.erase(root);
}

N::Element* EventManager::GetController(const N::Element* root)
{
    if (!root)
        return nullptr;
    // The entry and the root's own value must agree. They are compared as addresses, so a stale
    // controller pointer is not dereferenced here.
    const auto& controllers = Get()->m_controllers;
    const auto found = controllers.find(root);
    if (found == controllers.end())
        return nullptr;
    // An entry outlives a root that was destroyed without clearing it; another element made
    // at the same address must not find that controller, which the root no longer holds.
    if (root->GetLocalValue(ControllerName()) != found->second)
        return nullptr;
    return found->second;
}

N::PropertyType* GetEventManagerType()
{
    static N::PropertyType* type = new EventManagerTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetEventManagerType(), ControllerName(), true);
}
