/*
 * Checks how a routed event travels up a tree of visuals and which handlers it finds there.
 * Handlers come from two sources: methods added to an element itself, and methods a controller
 * offers under a name that an element or a style setter refers to. Each handler appends its tag to
 * one shared log, so the log's text gives both who ran and in what order. A test clears that log
 * before it raises anything.
 */
#include "LayoutTestElements.h"

#include "ObjectModel/Elements/Collection.h"

#include <gtest/gtest.h>

#include <string>

using N::Property;
using N::Ref;

namespace {

std::string g_log;

// The function's static registers the event on the first call, so adding a handler and raising the
// event use the same object.
const RoutedEvent& PressedEvent()
{
    static const RoutedEvent event
        = EventManager::RegisterRoutedEvent(UString("Pressed"), RoutingStrategy::Bubble(), GetUIElementType());
    return event;
}

struct Logged : TestLeaf {
    explicit Logged(const char* name) : tag(name) { }
    void OnFirst(N::Element*, RoutedEventArgs*) { g_log += tag + ".first "; }
    void OnSecond(N::Element*, RoutedEventArgs*) { g_log += tag + ".second "; }
    std::string tag;
};

N::PropertyType* ControllerType()
{
    struct TypeImpl : N::ElementTypeImpl {
        TypeImpl() : ElementTypeImpl(UString("UIElementEventsController"), N::GetElementType()) { }
    };
    static N::PropertyType* type = new TypeImpl;
    return type;
}

struct Controller : N::Element {
    explicit Controller(const char* name) : Element(ControllerType()), tag(name) { }
    void OnNamed(N::Element*, RoutedEventArgs*) { g_log += tag + ".named "; }
    std::string tag;
};

// The comma expression exists for its side effect: the name is registered during static
// initialisation, before a test can refer to "OnPressed". The type comes from a function, so it is
// built on demand here.
const bool s_named = (EventManager::RegisterNamedHandler(
                          UString("OnPressed"), ControllerType(), ToRoutedEventHandler(&Controller::OnNamed)),
    true);

} // namespace

TEST(UIElementEvents, ASecondOwnHandlerReplacesTheFirst)
{
    g_log.clear();
    Ref<Logged> element(new Logged("e"));
    element->AddHandler(&PressedEvent(), ToRoutedEventHandler(&Logged::OnFirst));
    element->AddHandler(&PressedEvent(), ToRoutedEventHandler(&Logged::OnSecond));
    EXPECT_FALSE(element->RaiseEvent(new RoutedEventArgs(&PressedEvent())));
    EXPECT_EQ(g_log, "e.second ");

    // The handled flag comes back even when no handler ran.
    Ref<Logged> quiet(new Logged("q"));
    auto* handled = new RoutedEventArgs(&PressedEvent());
    handled->SetHandled(true);
    EXPECT_TRUE(quiet->RaiseEvent(handled));
}

TEST(UIElementEvents, ANamedHandlerRunsOnEveryViewRootFromTheNamingElementUp)
{
    g_log.clear();
    Ref<Logged> root(new Logged("root")), view(new Logged("view")), inner(new Logged("inner"));
    Visual::SetVisualParent(view.get(), root.get());
    Visual::SetVisualParent(inner.get(), view.get());
    inner->AddHandler(&PressedEvent(), ToRoutedEventHandler(&Logged::OnFirst));
    root->AddHandler(&PressedEvent(), ToRoutedEventHandler(&Logged::OnFirst));
    Ref<Controller> outer(new Controller("outer")), own(new Controller("own"));
    EventManager::SetController(root.get(), outer.get());
    EventManager::SetController(view.get(), own.get());

    // The name is set on inner, yet the controllers of view and root both answer it, each after
    // its element's own handlers.
    Set(inner.get(), "Pressed", "OnPressed");
    inner->RaiseEvent(new RoutedEventArgs(&PressedEvent()));
    EXPECT_EQ(g_log, "inner.first own.named root.first outer.named ");

    // An event setter of the view's explicit style names the handler for the part above it.
    g_log.clear();
    // With inner's own name set to null, "own.named" in the second log has to come from the view's
    // style.
    inner->SetValue(UString("Pressed"), N::GetNull());
    Ref<N::Element> style(new N::Element(UString("Style")));
    Ref<N::Element> setter(new N::Element(UString("EventSetter")));
    Set(setter.get(), "Event", "Pressed");
    Set(setter.get(), "Handler", "OnPressed");
    style->GetChildren(true)->Add(setter.get());
    view->SetStyle(style.get());
    inner->RaiseEvent(new RoutedEventArgs(&PressedEvent()));
    EXPECT_EQ(g_log, "inner.first own.named root.first outer.named ");

    // The controllers are detached while root and view are still alive.
    EventManager::ClearController(root.get());
    EventManager::ClearController(view.get());
}
