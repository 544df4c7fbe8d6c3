#include "ObjectModel/Elements/NamedObjects.h"
#include "ObjectModel/Events/EventManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using N::Element;
using N::PropertyType;
using N::Ref;

namespace {

std::vector<std::string> g_log;

PropertyType* WidgetType()
{
    static PropertyType* type = new PropertyType(UString("EventTestWidget"), N::GetElementType());
    return type;
}

PropertyType* ButtonType()
{
    static PropertyType* type = new PropertyType(UString("EventTestButton"), WidgetType());
    return type;
}

PropertyType* ControllerType()
{
    static PropertyType* type = new PropertyType(UString("EventTestController"), N::GetElementType());
    return type;
}

PropertyType* DerivedControllerType()
{
    static PropertyType* type = new PropertyType(UString("EventTestDerivedController"), ControllerType());
    return type;
}

// An element class whose handlers log what ran, on which element, and whether the arguments
// were handled by then.
class Widget : public Element {
public:
    Widget(const char* label, const PropertyType* type = WidgetType()) : Element(type), m_label(label) { }
    void OnBase(Element*, RoutedEventArgs* args) { Log("base", args); }
    void OnOwn(Element*, RoutedEventArgs* args) { Log("own", args); }
    // Handles the event; later handlers still run.
    void OnOwnHandling(Element*, RoutedEventArgs* args)
    {
        Log("own", args);
        args->SetHandled(true);
    }

protected:
    void Log(const char* what, RoutedEventArgs* args)
    {
        g_log.push_back(m_label + ":" + what + (args->IsHandled() ? "*" : ""));
    }

private:
    std::string m_label;
};

class Button : public Widget {
public:
    explicit Button(const char* label) : Widget(label, ButtonType()) { }
    void OnDerived(Element* sender, RoutedEventArgs* args)
    {
        Log("derived", args);
        EXPECT_EQ(sender, m_sender);
    }
    Element* m_sender = nullptr;
};

class Controller : public Widget {
public:
    explicit Controller(const PropertyType* type = ControllerType()) : Widget("controller", type) { }
    void OnNamed(Element*, RoutedEventArgs* args) { Log("named", args); }
};

const RoutedEvent& BubbleEvent()
{
    static const RoutedEvent event
        = EventManager::RegisterRoutedEvent(UString("EventTestBubble"), RoutingStrategy::Bubble(), WidgetType());
    return event;
}

const RoutedEvent& TunnelEvent()
{
    static const RoutedEvent event
        = EventManager::RegisterRoutedEvent(UString("EventTestTunnel"), RoutingStrategy::Tunnel(), WidgetType());
    return event;
}

const RoutedEvent& DirectEvent()
{
    static const RoutedEvent event
        = EventManager::RegisterRoutedEvent(UString("EventTestDirect"), RoutingStrategy::Direct(), nullptr);
    return event;
}

// Class handlers on both widget classes for every test event, and the controller's named
// handler "OnPressed".
void RegisterHandlers()
{
    static const bool registered = [] {
        for (const RoutedEvent* event : { &BubbleEvent(), &TunnelEvent(), &DirectEvent() }) {
            EventManager::RegisterClassHandler(WidgetType(), event, ToRoutedEventHandler(&Widget::OnBase));
            EventManager::RegisterClassHandler(ButtonType(), event, ToRoutedEventHandler(&Button::OnDerived));
        }
        EventManager::RegisterNamedHandler(UString("OnPressed"), ControllerType(), ToRoutedEventHandler(&Controller::OnNamed));
        return true;
    }();
    (void)registered;
}

// A source button inside a panel inside a view root with a controller; the source and the root
// have handlers of their own. `parents` stands for the visual tree, which lives above this
// library.
struct View {
    Ref<Button> source { new Button("source") };
    Ref<Widget> panel { new Widget("panel") };
    Ref<Widget> root { new Widget("root") };
    Ref<Controller> controller { new Controller };
    std::unique_ptr<EventManager::HandlerTable> sourceHandlers = EventManager::CreateHandlerTable();
    std::unique_ptr<EventManager::HandlerTable> rootHandlers = EventManager::CreateHandlerTable();

    explicit View(bool handling = false)
    {
        RegisterHandlers();
        for (const RoutedEvent* event : { &BubbleEvent(), &TunnelEvent(), &DirectEvent() }) {
            EventManager::AddInstanceHandler(sourceHandlers.get(), event,
                ToRoutedEventHandler(handling ? &Widget::OnOwnHandling : &Widget::OnOwn));
            EventManager::AddInstanceHandler(rootHandlers.get(), event, ToRoutedEventHandler(&Widget::OnOwn));
        }
        EventManager::SetController(root.get(), controller.get());
        source->m_sender = source.get();
        g_log.clear();
    }
    ~View() { EventManager::ClearController(root.get()); }

    // Appends, at each element from the source up, its class handlers, its own handler and
    // its controller's named handler, as the element layer's route builder does.
    void Build(EventRoute& route)
    {
        const struct {
            Element* element;
            const EventManager::HandlerTable* own;
        } path[] = { { source.get(), sourceHandlers.get() }, { panel.get(), nullptr }, { root.get(), rootHandlers.get() } };
        for (const auto& step : path) {
            EventManager::AddClassHandlersToRoute(route.GetRoutedEvent(), step.element, route);
            EventManager::AddInstanceHandlerToRoute(step.own, route.GetRoutedEvent(), step.element, route);
            EventManager::AddNamedHandlerToRoute(UString("OnPressed"), step.element, route);
        }
    }

    std::vector<std::string> Raise(const RoutedEvent& event)
    {
        g_log.clear();
        EventRoute route(&event);
        Build(route);
        Ref<RoutedEventArgs> args(new RoutedEventArgs(&event));
        route.Invoke(source.get(), args.get());
        return g_log;
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST(RoutedEvent, RegistrationByNameAndCopies)
{
    const RoutedEvent& event = BubbleEvent();
    EXPECT_EQ(event.GetName(), "EventTestBubble");
    EXPECT_TRUE(N::IsSameObject(event.GetStrategy(), RoutingStrategy::Bubble()));
    EXPECT_EQ(event.GetOwnerType(), WidgetType());
    EXPECT_TRUE(event.IsBubbling());
    EXPECT_FALSE(TunnelEvent().IsBubbling());

    // The table holds the registered event; the class keeps a copy of it.
    const RoutedEvent* registered = EventManager::FindRoutedEvent(UString("EventTestBubble"));
    ASSERT_TRUE(registered);
    EXPECT_NE(registered, &event);
    EXPECT_EQ(registered->GetName(), event.GetName());
    EXPECT_EQ(EventManager::FindRoutedEvent(UString("EventTestNothing")), nullptr);

    // A later registration under a name replaces the table's entry.
    RoutedEvent first = EventManager::RegisterRoutedEvent(UString("EventTestTwice"), RoutingStrategy::Bubble(), nullptr);
    RoutedEvent second = EventManager::RegisterRoutedEvent(UString("EventTestTwice"), RoutingStrategy::Tunnel(), ButtonType());
    const RoutedEvent* now = EventManager::FindRoutedEvent(UString("EventTestTwice"));
    ASSERT_TRUE(now);
    EXPECT_TRUE(N::IsSameObject(now->GetStrategy(), RoutingStrategy::Tunnel()));
    EXPECT_EQ(now->GetOwnerType(), ButtonType());
    EXPECT_FALSE(first.IsBubbling() == second.IsBubbling());

    RoutedEvent copy(event);
    EXPECT_EQ(copy.GetName(), event.GetName());
    EXPECT_EQ(copy.GetStrategy(), event.GetStrategy());
    EXPECT_EQ(copy.GetOwnerType(), event.GetOwnerType());
    EXPECT_EQ(copy.GetType(), GetRoutedEventType());

    // Made by name: an unnamed Direct event without an owner.
    Ref<RoutedEvent> made(N::TakeAs<RoutedEvent>(PropertyType::CreateByName(UString("RoutedEvent"))));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->GetName().IsEmpty());
    EXPECT_TRUE(N::IsSameObject(made->GetStrategy(), RoutingStrategy::Direct()));
    EXPECT_EQ(made->GetOwnerType(), nullptr);

    // The three strategies are shared values of the "RoutingStrategy" enumeration.
    const N::EnumTypeImpl* strategies = RoutingStrategy::GetType();
    EXPECT_EQ(PropertyType::FindType(UString("RoutingStrategy")), strategies);
    const char* names[] = { "Bubble", "Direct", "Tunnel" };
    const N::Property* values[] = { RoutingStrategy::Bubble(), RoutingStrategy::Direct(), RoutingStrategy::Tunnel() };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strategies->Find(names[i]), values[i]) << names[i];
        EXPECT_EQ(N::Property::ToInt(values[i]), i) << names[i];
    }
}

TEST(RoutedEventArgs, BothConstructors)
{
    RoutedEventArgs plain(&BubbleEvent());
    EXPECT_EQ(plain.GetRoutedEvent(), &BubbleEvent());
    EXPECT_FALSE(plain.IsHandled());
    EXPECT_EQ(plain.GetSource(), nullptr);
    EXPECT_EQ(plain.GetType(), GetRoutedEventArgsType());
    PropertyType* own = new PropertyType(UString("EventTestArgs"), GetRoutedEventArgsType());
    EXPECT_EQ(RoutedEventArgs(&BubbleEvent(), own).GetType(), own);

    N::Property key(65), text("a");
    RoutedEventArgs both(&BubbleEvent(), UString("Key"), &key, UString("Text"), &text);
    EXPECT_EQ(N::Property::ToInt(both.GetValue(UString("Key"))), 65);
    EXPECT_EQ(N::Property::ToString(both.GetValue(UString("Text"))), "a");
    RoutedEventArgs one(&BubbleEvent(), UString("Key"), &key, UString(), &text);
    EXPECT_EQ(one.GetPropertyCount(), 1u);
}

TEST(EventManager, ClassHandlersMostDerivedFirstKeyedByTheEventObject)
{
    RegisterHandlers();
    Ref<Button> button(new Button("b"));
    Ref<Widget> widget(new Widget("w"));
    EventRoute route(&BubbleEvent());
    EXPECT_EQ(EventManager::AddClassHandlersToRoute(&BubbleEvent(), button.get(), route), 2);
    EXPECT_EQ(EventManager::AddClassHandlersToRoute(&BubbleEvent(), widget.get(), route), 1);
    ASSERT_EQ(route.GetItems().GetCount(), 3u);
    EXPECT_EQ(route.GetItems().GetItem(0)->GetHandler(), ToRoutedEventHandler(&Button::OnDerived));
    EXPECT_EQ(route.GetItems().GetItem(0)->GetTarget(), button.get());
    EXPECT_EQ(route.GetItems().GetItem(1)->GetHandler(), ToRoutedEventHandler(&Widget::OnBase));
    EXPECT_EQ(route.GetItems().GetItem(2)->GetTarget(), widget.get());

    // Another copy of the same event, the registered object included, finds none.
    RoutedEvent copy(BubbleEvent());
    EXPECT_EQ(EventManager::AddClassHandlersToRoute(&copy, button.get(), route), 0);
    EXPECT_EQ(EventManager::AddClassHandlersToRoute(
                  EventManager::FindRoutedEvent(UString("EventTestBubble")), button.get(), route),
        0);
    EXPECT_EQ(EventManager::AddClassHandlersToRoute(&BubbleEvent(), nullptr, route), 0);
    Ref<Element> untyped(new Element(UString("plain")));
    EXPECT_EQ(EventManager::AddClassHandlersToRoute(&BubbleEvent(), untyped.get(), route), 0);

    // A second registration for a pair replaces the first.
    static const RoutedEvent replaced
        = EventManager::RegisterRoutedEvent(UString("EventTestReplaced"), RoutingStrategy::Bubble(), nullptr);
    EXPECT_TRUE(EventManager::RegisterClassHandler(WidgetType(), &replaced, ToRoutedEventHandler(&Widget::OnBase)));
    EXPECT_TRUE(EventManager::RegisterClassHandler(WidgetType(), &replaced, ToRoutedEventHandler(&Widget::OnOwn)));
    EventRoute other(&replaced);
    EXPECT_EQ(EventManager::AddClassHandlersToRoute(&replaced, button.get(), other), 1);
    EXPECT_EQ(other.GetItems().GetItem(0)->GetHandler(), ToRoutedEventHandler(&Widget::OnOwn));
}

TEST(EventManager, InstanceHandlersOnePerEventName)
{
    Ref<Widget> widget(new Widget("w"));
    auto table = EventManager::CreateHandlerTable();
    EventRoute route(&BubbleEvent());
    EXPECT_EQ(EventManager::AddInstanceHandlerToRoute(table.get(), &BubbleEvent(), widget.get(), route), 0);
    EXPECT_EQ(EventManager::AddInstanceHandlerToRoute(nullptr, &BubbleEvent(), widget.get(), route), 0);

    EventManager::AddInstanceHandler(table.get(), &BubbleEvent(), ToRoutedEventHandler(&Widget::OnBase));
    EventManager::AddInstanceHandler(table.get(), &BubbleEvent(), ToRoutedEventHandler(&Widget::OnOwn));
    EXPECT_EQ(table->GetCount(), 1u);
    // Keyed by the event's name: any copy of the event finds it.
    RoutedEvent copy(BubbleEvent());
    EXPECT_EQ(EventManager::AddInstanceHandlerToRoute(table.get(), &copy, widget.get(), route), 1);
    ASSERT_EQ(route.GetItems().GetCount(), 1u);
    EXPECT_EQ(route.GetItems().GetItem(0)->GetHandler(), ToRoutedEventHandler(&Widget::OnOwn));
    EXPECT_EQ(EventManager::AddInstanceHandlerToRoute(table.get(), &TunnelEvent(), widget.get(), route), 0);
}

TEST(EventManager, ControllersAndTheirNamedHandlers)
{
    RegisterHandlers();
    static std::vector<std::pair<Element*, Element*>> attached;
    const auto installed = GetEventManagerHooks().AttachController;
    GetEventManagerHooks().AttachController = [](Element* controller, Element* root) {
        attached.emplace_back(controller, root);
    };
    Ref<Widget> root(new Widget("root"));
    Ref<Controller> controller(new Controller);
    EventRoute route(&BubbleEvent());

    EXPECT_EQ(EventManager::AddNamedHandlerToRoute(UString("OnPressed"), root.get(), route), 0);
    EventManager::SetController(root.get(), controller.get());
    EXPECT_EQ(root->GetLocalValue(UString("Controller")), controller.get());
    EXPECT_EQ(EventManager::GetController(root.get()), controller.get());
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].first, controller.get());
    EXPECT_EQ(attached[0].second, root.get());
    EXPECT_EQ(EventManager::AddNamedHandlerToRoute(UString("OnPressed"), root.get(), route), 1);
    EXPECT_EQ(EventManager::AddNamedHandlerToRoute(UString("OnOther"), root.get(), route), 0);
    ASSERT_EQ(route.GetItems().GetCount(), 1u);
    EXPECT_EQ(route.GetItems().GetItem(0)->GetTarget(), controller.get());

    EventManager::ClearController(root.get());
    EXPECT_EQ(root->GetLocalValue(UString("Controller")), nullptr);
    EXPECT_EQ(EventManager::AddNamedHandlerToRoute(UString("OnPressed"), root.get(), route), 0);
    EventManager::SetController(root.get(), controller.get());
    EXPECT_EQ(EventManager::AddNamedHandlerToRoute(UString("OnPressed"), root.get(), route), 1);

    // A root that no longer holds its controller finds none.
    root->SetValue(UString("Controller"), N::GetNull());
    EXPECT_EQ(EventManager::GetController(root.get()), nullptr);
    EventManager::ClearController(root.get());

    // Named handlers are found for the controller's exact type only.
    Ref<Controller> derived(new Controller(DerivedControllerType()));
    EventManager::SetController(root.get(), derived.get());
    EXPECT_EQ(EventManager::AddNamedHandlerToRoute(UString("OnPressed"), root.get(), route), 0);
    EventManager::ClearController(root.get());
    GetEventManagerHooks().AttachController = installed;
}

TEST(EventManager, OutlivesTheNamedObjectTable)
{
    BubbleEvent();
    EventManager* manager = EventManager::Get();
    EXPECT_EQ(EventManager::Get(), manager);
    ClearNamedObjects();
    EXPECT_EQ(EventManager::Get(), manager);
    EXPECT_TRUE(EventManager::FindRoutedEvent(UString("EventTestBubble")));
}

TEST(EventRoute, BubblesFromTheSourceAndTunnelsFromTheRoot)
{
    View view;
    const Log bubbled = view.Raise(BubbleEvent());
    const Log expected = { "source:derived", "source:base", "source:own", "panel:base", "root:base", "root:own",
        "controller:named" };
    EXPECT_EQ(bubbled, expected);

    const Log reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(view.Raise(TunnelEvent()), reversed);
    // Direct runs like Tunnel and confines nothing.
    EXPECT_EQ(view.Raise(DirectEvent()), reversed);
}

TEST(EventRoute, TheHandledFlagStopsNothing)
{
    View view(true);
    const Log bubbled = view.Raise(BubbleEvent());
    // The source's own handler handles the event; everything after it still runs and sees it.
    const Log expected = { "source:derived", "source:base", "source:own", "panel:base*", "root:base*", "root:own*",
        "controller:named*" };
    EXPECT_EQ(bubbled, expected);

    const Log tunnelled = view.Raise(TunnelEvent());
    const Log reversed = { "controller:named", "root:own", "root:base", "panel:base", "source:own", "source:base*",
        "source:derived*" };
    EXPECT_EQ(tunnelled, reversed);
}

namespace {

// Appends another item to the route it runs on.
struct Extender : Element {
    Extender() : Element(UString("extender")) { }
    void OnExtend(Element*, RoutedEventArgs*)
    {
        g_log.push_back("extend");
        if (route)
            std::exchange(route, nullptr)->Add(this, ToRoutedEventHandler(&Extender::OnAdded));
    }
    void OnAdded(Element*, RoutedEventArgs*) { g_log.push_back("added"); }
    EventRoute* route = nullptr;
};

} // namespace

TEST(EventRoute, BubblingReadsTheCountAfterEveryCallTunnellingOnce)
{
    Ref<Extender> extender(new Extender);
    for (const RoutedEvent* event : { &BubbleEvent(), &TunnelEvent() }) {
        g_log.clear();
        EventRoute route(event);
        route.Add(extender.get(), ToRoutedEventHandler(&Extender::OnExtend));
        extender->route = &route;
        RoutedEventArgs args(event);
        route.Invoke(extender.get(), &args);
        EXPECT_EQ(g_log, (event->IsBubbling() ? Log { "extend", "added" } : Log { "extend" }));
    }

    // An empty route, and a route of no event, call nothing and leave the arguments alone.
    g_log.clear();
    RoutedEventArgs args(nullptr);
    EventRoute empty(nullptr);
    empty.Invoke(nullptr, &args);
    EXPECT_FALSE(args.IsHandled());
    EXPECT_TRUE(g_log.empty());
}
