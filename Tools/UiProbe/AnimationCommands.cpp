// Timelines and easing, driven by hand without a clock: prepare, apply and stop run a
// timeline's own steps on an optional root, duration prints its length, ease an easing
// function's value, storage the record animations share for an element's property, target and
// move build animations with an explicit target as code does.
#include "Probe.h"

#include "ObjectModel/Values/MarkupValues.h"
#include "UI/Controls/Animation/AnimationStorage.h"
#include "UI/Controls/Animation/EasingFunction.h"
#include "UI/Controls/Animation/MoveAnimation.h"
#include "UI/Controls/Animation/Timeline.h"

#include <cstdint>
#include <cstdlib>

namespace {

Timeline* FindTimeline(Probe& probe, const std::string& id)
{
    N::Element* element = probe.Find(id);
    if (!element)
        return nullptr;
    auto* timeline = dynamic_cast<Timeline*>(element);
    if (!timeline)
        probe.Error("'" + id + "' is not a timeline");
    return timeline;
}

// The optional root at word i: null when the line ends before it; false after an error.
bool OptionalRoot(Probe& probe, const Probe::Line& line, size_t i, N::Element*& root)
{
    root = nullptr;
    if (line.Count() <= i)
        return true;
    root = probe.Find(line[i]);
    return root != nullptr;
}

bool ReadNumber(Probe& probe, const std::string& word, double& value)
{
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end)
        return probe.Error("'" + word + "' is not a number");
    return true;
}

const char* Bool(bool value) { return value ? "true" : "false"; }

// prepare=<bool> applied=<bool>
bool Prepare(Probe& probe, const Probe::Line& line)
{
    Timeline* timeline = FindTimeline(probe, line[1]);
    N::Element* root;
    if (!timeline || !OptionalRoot(probe, line, 2, root))
        return false;
    const bool result = timeline->Prepare(root);
    probe.Out() << "prepare=" << Bool(result) << " applied=" << Bool(timeline->IsApplied()) << '\n';
    return true;
}

// apply=<bool>
bool Apply(Probe& probe, const Probe::Line& line)
{
    Timeline* timeline = FindTimeline(probe, line[1]);
    double progress;
    N::Element* root;
    if (!timeline || !ReadNumber(probe, line[2], progress) || !OptionalRoot(probe, line, 3, root))
        return false;
    probe.Out() << "apply=" << Bool(timeline->Apply(root, progress)) << '\n';
    return true;
}

// stopped applied=<bool>
bool Stop(Probe& probe, const Probe::Line& line)
{
    Timeline* timeline = FindTimeline(probe, line[1]);
    N::Element* root;
    if (!timeline || !OptionalRoot(probe, line, 2, root))
        return false;
    timeline->Stop(root);
    probe.Out() << "stopped applied=" << Bool(timeline->IsApplied()) << '\n';
    return true;
}

// duration=<ms>
bool Duration(Probe& probe, const Probe::Line& line)
{
    Timeline* timeline = FindTimeline(probe, line[1]);
    if (!timeline)
        return false;
    probe.Out() << "duration=" << timeline->GetDuration() << '\n';
    return true;
}

bool Ease(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    auto* ease = dynamic_cast<EasingFunctionBase*>(element);
    if (!ease)
        return probe.Error("'" + line[1] + "' is not an easing function");
    double t;
    if (!ReadNumber(probe, line[2], t))
        return false;
    probe.Out() << Probe::FormatNumber(ease->Ease(t)) << '\n';
    return true;
}

// base=... target=... current=...
bool Storage(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    AnimationStorage* record = AnimationStorage::Get(element, UString(line.Rest(2).c_str()));
    probe.Out() << "base=" << probe.FormatValue(record->GetBaseValue())
                << " target=" << probe.FormatValue(record->GetTargetValue())
                << " current=" << probe.FormatValue(record->GetCurrentValue()) << '\n';
    return true;
}

// target <timeline> <id> <path>: the explicit target and path, as code sets them.
bool Target(Probe& probe, const Probe::Line& line)
{
    Timeline* timeline = FindTimeline(probe, line[1]);
    N::Element* element = timeline ? probe.Find(line[2]) : nullptr;
    if (!element)
        return false;
    Timeline::SetTarget(timeline, element, UString(line.Rest(3).c_str()));
    return true;
}

// move <id> <target> <x y w h> <x y w h> <ms>: a MoveAnimation of the target between the two
// rectangles, as the panels make one.
bool Move(Probe& probe, const Probe::Line& line)
{
    N::Element* target = probe.Find(line[2]);
    if (!target)
        return false;
    double at[8];
    for (int i = 0; i < 8; ++i)
        if (!ReadNumber(probe, line[3 + i], at[i]))
            return false;
    int ms;
    if (!probe.Integer(line[11], ms, 0, INT32_MAX))
        return false;
    N::Ref<MoveAnimation> move(new MoveAnimation(HRect(at[0], at[1], at[2], at[3]), HRect(at[4], at[5], at[6], at[7])));
    const Time duration { ms };
    move->SetValue(UString("Duration"), &duration);
    Timeline::SetTarget(move.get(), target, UString());
    probe.SetId(line[1], move.get());
    return true;
}

const ProbeCommands s_commands {
    { "prepare", "<timeline> [root]", &Prepare, 1 },
    { "apply", "<timeline> <progress> [root]", &Apply, 2 },
    { "stop", "<timeline> [root]", &Stop, 1 },
    { "duration", "<timeline>", &Duration, 1 },
    { "ease", "<id> <t>", &Ease, 2 },
    { "storage", "<id> <path>", &Storage, 2 },
    { "target", "<timeline> <id> [path]", &Target, 2 },
    { "move", "<id> <target> <x> <y> <w> <h> <x> <y> <w> <h> <ms>", &Move, 11 },
};

} // namespace
