// Watching routed events: watch makes an element name the probe's handler for an event, and
// the probe's watcher, the controller of the root, prints each raising that reaches the root.
#include "Probe.h"

#include "ObjectModel/Events/EventManager.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

namespace {

QS_NAME(WatchHandlerName, "ProbeWatch")

N::PropertyType* GetEventWatcherType();

// Prints "event <Name> source=#n:Type handled=<bool>" and the properties print shows, read on
// the source, when an event it watches arrives at the root.
class EventWatcher : public N::Element {
public:
    EventWatcher() : Element(GetEventWatcherType()) { }

    void OnEvent(N::Element*, RoutedEventArgs* args)
    {
        if (!probe || !args)
            return;
        std::ostream& out = probe->Out();
        out << "event " << args->GetRoutedEvent()->GetName().c_str() << " source=" << probe->FormatValue(args->GetSource())
            << " handled=" << (args->IsHandled() ? "true" : "false");
        if (N::Element* source = args->GetSource())
            for (const std::string& shown : probe->GetShownProperties())
                out << ' ' << shown << '=' << probe->FormatValue(source->GetValue(UString(shown.c_str())));
        out << '\n';
    }

    Probe* probe = nullptr;
};

class EventWatcherTypeImpl : public N::ElementTypeImpl {
public:
    EventWatcherTypeImpl() : ElementTypeImpl(UString("ProbeEventWatcher"), N::GetElementType()) { }
};

N::PropertyType* GetEventWatcherType()
{
    static N::PropertyType* type = [] {
        auto* made = new EventWatcherTypeImpl;
        EventManager::RegisterNamedHandler(WatchHandlerName(), made, ToRoutedEventHandler(&EventWatcher::OnEvent));
        return made;
    }();
    return type;
}

bool WatchCommand(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    FrameworkElement* root = probe.GetRoot();
    if (!root)
        return probe.Error("no root");
    if (!EventManager::FindRoutedEvent(UString(line[2].c_str())))
        return probe.Error("unknown event '" + line[2] + "'");
    static EventWatcher* watcher = new EventWatcher; // kept for the process
    watcher->probe = &probe;
    if (EventManager::GetController(root) != watcher)
        EventManager::SetController(root, watcher);
    element->SetValue(UString(line[2].c_str()), N::Ref<N::Property>(new N::Property(WatchHandlerName())).get());
    return true;
}

const ProbeCommands s_commands {
    { "watch", "<id> <Event>", &WatchCommand, 2 },
};

} // namespace
