// Styles: style (the explicit and the default style of a framework element, each with its
// setters, its triggers with their setters, and the styles it is based on) and setstyle (gives an
// element an explicit or a default style as code does, replacing the one it has).
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Triggers/Trigger.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <string>
#include <vector>

namespace {

std::string Indent(int level) { return std::string(size_t(level) * 2, ' '); }

// "Name=value (Type)", the form get prints.
std::string Typed(Probe& probe, const char* name, const N::Property* value)
{
    std::string text = std::string(name) + '=' + probe.FormatValue(value);
    if (value)
        text += std::string(" (") + N::PropertyType::GetName(value->GetType()).c_str() + ')';
    return text;
}

void PrintSetters(Probe& probe, N::Collection* items, int level)
{
    for (size_t i = 0; items && i < items->GetCount(); ++i) {
        auto* setter = dynamic_cast<Setter*>(items->Item(i));
        if (!setter)
            continue;
        probe.Out() << Indent(level) << "Setter Property=" << setter->GetPropertyName().c_str() << ' '
                    << Typed(probe, "Value", setter->GetValue());
        const UString target = setter->GetTargetName();
        if (!target.IsEmpty())
            probe.Out() << " TargetName=\"" << target.c_str() << '"';
        probe.Out() << '\n';
    }
}

void PrintTriggers(Probe& probe, N::Collection* triggers, int level)
{
    static const UString property("Property"), binding("Binding");
    for (size_t i = 0; triggers && i < triggers->GetCount(); ++i) {
        auto* trigger = dynamic_cast<N::Element*>(triggers->Item(i));
        if (!trigger)
            continue;
        probe.Out() << Indent(level) << probe.FormatValue(trigger);
        if (N::PropertyType::IsKindOf(trigger->GetType(), GetTriggerType()))
            probe.Out() << " Property=" << N::Property::ToString(trigger->GetValue(property)).c_str();
        else if (N::PropertyType::IsKindOf(trigger->GetType(), GetDataTriggerType()))
            probe.Out() << " Binding=" << N::Property::ToString(trigger->GetValue(binding)).c_str();
        if (dynamic_cast<Trigger*>(trigger))
            probe.Out() << ' ' << Typed(probe, "Value", trigger->GetValue(N::Names::Value()));
        probe.Out() << '\n';
        PrintSetters(probe, dynamic_cast<N::Collection*>(trigger->GetLocalValue(nullptr, N::Names::Children())), level + 1);
    }
}

void PrintStyle(Probe& probe, const char* slot, N::Element* found, int level)
{
    static const UString targetType("TargetType"), triggersName("Triggers");
    probe.Out() << Indent(level) << slot << ' ';
    auto* style = dynamic_cast<Style*>(found);
    if (!style) {
        probe.Out() << (found ? probe.FormatValue(found) : "none") << '\n';
        return;
    }
    auto* triggers = dynamic_cast<N::Collection*>(style->GetLocalValue(nullptr, triggersName));
    probe.Out() << probe.FormatValue(style) << " TargetType=" << probe.FormatValue(style->GetValue(targetType))
                << " Triggers=" << probe.FormatValue(triggers) << '\n';
    PrintSetters(probe, style->GetChildren(), level + 1);
    PrintTriggers(probe, triggers, level + 1);
    // A chain of styles based on each other is printed down to the first style seen twice.
    static std::vector<const Style*> printing;
    if (Style* base = style->GetBasedOn()) {
        bool seen = base == style;
        for (const Style* open : printing)
            seen = seen || open == base;
        if (seen) {
            probe.Out() << Indent(level + 1) << "BasedOn " << probe.FormatValue(base) << '\n';
            return;
        }
        printing.push_back(style);
        PrintStyle(probe, "BasedOn", base, level + 1);
        printing.pop_back();
    }
}

bool StyleOf(Probe& probe, const Probe::Line& line)
{
    N::Element* found = probe.Find(line[1]);
    if (!found)
        return false;
    auto* element = dynamic_cast<FrameworkElement*>(found);
    if (!element)
        return probe.Error("'" + line[1] + "' is no framework element");
    N::Ref<N::Element> keep = N::Ref<N::Element>::Share(element);
    PrintStyle(probe, "explicit", element->GetStyle(), 0);
    PrintStyle(probe, "default", element->GetDefaultStyle(), 0);
    return true;
}

bool SetStyle(Probe& probe, const Probe::Line& line)
{
    N::Element* found = probe.Find(line[1]);
    if (!found)
        return false;
    auto* element = dynamic_cast<FrameworkElement*>(found);
    if (!element)
        return probe.Error("'" + line[1] + "' is no framework element");
    Style* style = nullptr;
    if (line[2] != "none") {
        N::Element* named = probe.Find(line[2]);
        if (!named)
            return false;
        style = dynamic_cast<Style*>(named);
        if (!style)
            return probe.Error("'" + line[2] + "' is no style");
    }
    N::Ref<N::Element> keep = N::Ref<N::Element>::Share(element);
    if (line.Count() > 3 && line[3] == "default")
        element->SetDefaultStyle(style);
    else if (line.Count() > 3)
        return probe.Error("'" + line[3] + "' is not 'default'");
    else
        element->SetStyle(style);
    return true;
}

const ProbeCommands s_commands {
    { "style", "<id>", &StyleOf, 1 },
    { "setstyle", "<id> <style>|none [default]", &SetStyle, 2 },
};

} // namespace
