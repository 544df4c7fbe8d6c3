// Visual states and the animation clock: go (VisualStateManager::GoToState), state (the last
// state asked of a control and each group's current state), listen and writes (a listener that
// counts the writes of one property), and tick (the clock's time moved on, the running clocks
// ticked as the timer does).
//
// The probe's clocks run on a time of its own that only tick moves, so storyboards advance
// exactly as a script says and never by the wall clock.
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Animation/AnimationClock.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Templates/Control.h"

#include <cstdint>

namespace {

QS_NAME(VisualStateGroupsName, "VisualStateGroups")

uint32_t g_now = 1000;
uint32_t ProbeNow() { return g_now; }

const bool s_clock = (AnimationClock::SetTimeSource(&ProbeNow), true);

// Counts the writes of one property of one element while it lives; its id keeps it.
class WriteCounter : public N::Element, public N::PropertyListener {
public:
    WriteCounter(N::Element* element, const UString& name)
        : Element(N::GetElementType()), m_element(N::Ref<N::Element>::Share(element)), m_name(name)
    {
        m_element->AddListener(m_name, this);
    }
    ~WriteCounter() override { m_element->RemoveListener(m_name, this); }
    void OnPropertyChanged(N::Element*, const UString&, N::Property*) override { ++writes; }
    int writes = 0;

private:
    N::Ref<N::Element> m_element;
    UString m_name;
};

// go <id> <state> [transitions]: true when a group had the state.
bool Go(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    const bool transitions = line.Count() > 3 && line[3] == "transitions";
    const bool found = VisualStateManager::GoToState(element, UString(line[2].c_str()), transitions);
    probe.Out() << (found ? "true" : "false") << '\n';
    return true;
}

// The "x:Name" of an element, else its number.
std::string NameOf(Probe& probe, N::Element* element)
{
    const UString name = N::Property::ToString(element->GetLocalValue(nullptr, N::Names::xName()));
    return name.IsEmpty() ? "#" + std::to_string(probe.NumberOf(element)) : std::string(name.c_str());
}

// "<asked> transitions=<bool>" for a control that was asked for a state, then " group=state" for
// each visual state group of the element the states live on (a control's template root, else
// the element); "none" when there is neither.
bool State(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    std::string text;
    N::Element* root = element;
    if (auto* control = dynamic_cast<Control*>(element)) {
        if (!control->GetRequestedState().IsEmpty())
            text = std::string(control->GetRequestedState().c_str())
                + " transitions=" + (control->GetRequestedTransitions() ? "true" : "false");
        if (control->GetTemplateRoot())
            root = control->GetTemplateRoot();
    }
    auto* groups = dynamic_cast<N::Collection*>(root->GetValue(VisualStateGroupsName()));
    for (size_t i = 0; groups && i < groups->GetCount(); ++i) {
        auto* group = dynamic_cast<VisualStateGroup*>(groups->Item(i));
        if (!group)
            continue;
        VisualState* current = group->GetCurrentState();
        text += (text.empty() ? "" : " ") + NameOf(probe, group) + "=" + (current ? NameOf(probe, current) : "none");
    }
    probe.Out() << (text.empty() ? "none" : text) << '\n';
    return true;
}

// listen <counter> <id> <Property>: a new counter of the property's writes under its own id.
bool Listen(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[2]);
    if (!element)
        return false;
    N::Ref<WriteCounter> counter(new WriteCounter(element, UString(line[3].c_str())));
    probe.SetId(line[1], counter.get());
    return true;
}

// writes=N
bool Writes(Probe& probe, const Probe::Line& line)
{
    auto* counter = dynamic_cast<WriteCounter*>(probe.Find(line[1]));
    if (!counter)
        return probe.Error("'" + line[1] + "' is no write counter");
    probe.Out() << "writes=" << counter->writes << '\n';
    return true;
}

// tick <ms> [count]: count times (1 without it), the time moves on by ms and the running clocks
// are ticked as the timer's notification does (which stops the timer once none runs):
// "running=N timer=on|off" afterwards.
bool Tick(Probe& probe, const Probe::Line& line)
{
    int ms, count = 1;
    if (!probe.Integer(line[1], ms, 0, 1000000) || (line.Count() > 2 && !probe.Integer(line[2], count, 1, 100000)))
        return false;
    for (int i = 0; i < count; ++i) {
        g_now += uint32_t(ms);
        if (AnimationTimerImpl* timer = AnimationTimerImpl::Get())
            timer->Notify();
        else
            AnimationClock::TickAll();
    }
    probe.Out() << "running=" << AnimationClock::GetRunning()->GetCount()
                << " timer=" << (AnimationTimerImpl::IsRunning() ? "on" : "off") << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "go", "<id> <state> [transitions]", &Go, 2 },
    { "state", "<id>", &State, 1 },
    { "listen", "<counter> <id> <Property>", &Listen, 3 },
    { "writes", "<counter>", &Writes, 1 },
    { "tick", "<ms> [count]", &Tick, 1 },
};

} // namespace
