// Looking at visual states: groups (the current state of each visual state group a control's
// template root, or another element, carries).
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/Templates/Control.h"

namespace {

bool Groups(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    if (auto* control = dynamic_cast<Control*>(element))
        element = control->GetTemplateRoot();
    auto* groups = element ? dynamic_cast<N::Collection*>(element->GetValue(UString("VisualStateGroups"))) : nullptr;
    if (!groups || groups->GetCount() == 0) {
        probe.Out() << "none\n";
        return true;
    }
    for (size_t i = 0; i < groups->GetCount(); ++i) {
        auto* group = dynamic_cast<VisualStateGroup*>(groups->Item(i));
        if (!group)
            continue;
        probe.Out() << (i ? " " : "") << N::Property::ToString(group->GetValue(N::Names::xName())).c_str() << '=';
        VisualState* state = group->GetCurrentState();
        probe.Out() << (state ? N::Property::ToString(state->GetValue(N::Names::xName())).c_str() : "none");
    }
    probe.Out() << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "groups", "<id>", &Groups, 1 },
};

} // namespace
