// Drags: the steps the next drag loop plays over the host window's drop target. A drag started by
// the script (a press and a move through `mouse`) does not run wx's loop: the probe's loop runs
// the steps in order, so that a script can look at the tree while the drag is under way.
#include "Probe.h"
#include "ProbeHost.h"

#include "Panes/CoreView.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/DropTargetImpl.h"

#include <sstream>

namespace {

Probe* g_probe = nullptr;
std::vector<std::string> g_steps;

const char* EffectName(wxDragResult result)
{
    switch (result) {
    case wxDragCopy:
        return "Copy";
    case wxDragMove:
        return "Move";
    case wxDragLink:
        return "Link";
    default:
        return "None";
    }
}

Probe::Line Words(const std::string& text)
{
    Probe::Line line;
    line.text = text;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        line.words.push_back(word);
    return line;
}

// One step: "over <x> <y>", "leave", "drop <x> <y>", or any probe command.
bool RunStep(Probe& probe, DropTargetImpl& target, const Probe::Line& line, wxDragResult& last, wxDragResult& result)
{
    int x = 0, y = 0;
    const bool point = line.Count() >= 3 && (line[0] == "over" || line[0] == "drop");
    if (point && (!probe.Integer(line[1], x) || !probe.Integer(line[2], y)))
        return false;
    if (line[0] == "over") {
        last = target.OnDragOver(x, y, last);
        probe.Out() << "drag over " << x << ' ' << y << " effect=" << EffectName(last) << '\n';
        return true;
    }
    if (line[0] == "leave" && line.Count() == 1) {
        target.OnLeave();
        probe.Out() << "drag leave\n";
        return true;
    }
    if (line[0] == "drop") {
        result = target.OnDrop(x, y) ? target.OnData(x, y, last) : wxDragNone;
        probe.Out() << "drag drop " << x << ' ' << y << " effect=" << EffectName(result) << '\n';
        return true;
    }
    const Probe::Command* command = Probe::FindCommand(line[0]);
    if (!command || line.Count() - 1 < command->minArgs)
        return probe.Error("drag step '" + line.text + "' is no step or command");
    return command->run(probe, line);
}

wxDragResult PlaySteps(wxDataObject&, wxWindow*, int flags)
{
    if (!g_probe)
        return wxDragNone;
    Probe& probe = *g_probe;
    const std::vector<std::string> steps = std::move(g_steps);
    g_steps.clear();
    probe.Out() << "drag start" << (flags & wxDrag_AllowMove ? " move" : "") << '\n';
    auto* target = dynamic_cast<DropTargetImpl*>(probe.GetHost().GetView()->GetDropTarget());
    wxDragResult last = wxDragCopy, result = wxDragNone;
    for (const std::string& text : steps) {
        if (!target) {
            probe.Error("the host window has no drop target");
            break;
        }
        if (!RunStep(probe, *target, Words(text), last, result))
            break;
    }
    probe.Out() << "drag end result=" << EffectName(result) << '\n';
    return result;
}

// dragstep <step>: adds a step to the next drag.
bool DragStep(Probe& probe, const Probe::Line& line)
{
    g_probe = &probe;
    g_steps.push_back(line.Rest(1));
    return true;
}

// A drag a script starts never runs wx's modal loop, which would wait for a real pointer.
const bool s_hooked = (GetDragDropHooks().RunDrag = &PlaySteps, true);

const ProbeCommands s_commands {
    { "dragstep", "over <x> <y>|leave|drop <x> <y>|<command>", &DragStep, 1 },
};

} // namespace
