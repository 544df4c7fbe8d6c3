// Property paths and markup text forms: path (the steps a text parses into), resolve (the element
// that owns a path's last step, and that step's name) and text (an object's text form, as a
// Binding or RelativeSource is written in markup).
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Bindings/PropertyPath.h"

namespace {

// steps=N "step" ...
bool Path(Probe& probe, const Probe::Line& line)
{
    const PropertyPath path { UString(line.Rest(1).c_str()) };
    N::Collection* steps = path.GetSteps();
    probe.Out() << "steps=" << steps->GetCount();
    for (size_t i = 0; i < steps->GetCount(); ++i)
        probe.Out() << " \"" << N::Property::ToString(steps->Item(i)).c_str() << '"';
    probe.Out() << '\n';
    return true;
}

// owner=#n:Type name="..." (owner=null when the walk breaks off)
bool Resolve(Probe& probe, const Probe::Line& line)
{
    N::Element* root = probe.Find(line[1]);
    if (!root)
        return false;
    const PropertyPath path { UString(line.Rest(2).c_str()) };
    UString name;
    N::Element* owner = path.Resolve(root, name);
    probe.Out() << "owner=";
    if (owner)
        probe.Out() << '#' << probe.NumberOf(owner) << ':' << owner->GetTypeName().c_str();
    else
        probe.Out() << "null";
    probe.Out() << " name=\"" << name.c_str() << "\"\n";
    return true;
}

bool Text(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    probe.Out() << N::Property::ToString(element).c_str() << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "path", "<text>", &Path, 0 },
    { "resolve", "<id> <path>", &Resolve, 2 },
    { "text", "<id>", &Text, 1 },
};

} // namespace
