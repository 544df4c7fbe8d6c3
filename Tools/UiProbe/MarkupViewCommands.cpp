// A markup pane built by name (view), and the probe's code-behind class that markup names in
// its "x:Class" ("ProbeController"), whose named handler "ProbeLog" prints each event it gets.
#include "Probe.h"
#include "ProbeHost.h"

#include "Foundation/Files/ResourceFile.h"
#include "ObjectModel/Elements/CoreController.h"
#include "ObjectModel/Events/EventManager.h"
#include "Panes/CoreView.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <cstdlib>
#include <wx/filename.h>

namespace {

Probe* s_probe = nullptr;

N::PropertyType* GetProbeControllerType();

// Prints "handler ProbeLog <Event> sender=#n:Type" for each event that reaches it.
class ProbeController : public CoreController {
public:
    ProbeController() : CoreController(GetProbeControllerType()) { }

    void OnLog(N::Element* sender, RoutedEventArgs* args)
    {
        if (!s_probe || !args)
            return;
        s_probe->Out() << "handler ProbeLog " << args->GetRoutedEvent()->GetName().c_str()
                       << " sender=" << s_probe->FormatValue(sender) << '\n';
    }
};

class ProbeControllerTypeImpl : public N::ElementTypeImpl {
public:
    ProbeControllerTypeImpl() : ElementTypeImpl(UString("ProbeController"), GetCoreControllerType()) { }
    N::Property* CreateInstance() const override { return new ProbeController; }
};

N::PropertyType* GetProbeControllerType()
{
    static N::PropertyType* type = [] {
        auto* made = new ProbeControllerTypeImpl;
        EventManager::RegisterNamedHandler(UString("ProbeLog"), made, ToRoutedEventHandler(&ProbeController::OnLog));
        return made;
    }();
    return type;
}

const bool s_registered = (GetProbeControllerType(), true);

bool Exists(const std::string& path) { return wxFileName::FileExists(wxString::FromUTF8(path.c_str())); }

// view <markup name>: the name as the pane reads it when the resources folder has it; else the
// file beside the script, else the one savebaml wrote into the temporary folder, else the name
// unchanged (which the pane finds nowhere).
bool View(Probe& probe, const Probe::Line& line)
{
    const std::string name = line.Rest(1);
    std::string given = name;
    if (!Exists(std::string(GetResourcesFolder().utf8_str()) + "/" + name)) {
        const char* folder = std::getenv("TMPDIR");
        const std::string temporary = name[0] == '/' ? name : std::string(folder && *folder ? folder : "/tmp") + "/" + name;
        if (Exists(probe.ResolvePath(name)))
            given = probe.ResolvePath(name);
        else if (Exists(temporary))
            given = temporary;
    }
    s_probe = &probe;
    probe.GetHost().ViewMarkup(given);
    FrameworkElement* content = probe.GetRoot();
    probe.Out() << "view " << (content ? "content=" + probe.FormatValue(content) : std::string("empty"));
    if (content)
        if (N::Element* controller = EventManager::GetController(content))
            probe.Out() << " controller=" << probe.FormatValue(controller);
    probe.Out() << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "view", "<markup name>", &View, 1 },
};

} // namespace
