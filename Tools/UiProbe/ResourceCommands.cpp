// Resources: resource (what FindResource gives from an element up its visual parents) and
// holder (the built-in theme dictionary's holder of a key, its brush, the colour the brush
// shows and its own "Opacity"). The theme switch is WidgetCommands' theme.
#include "Probe.h"

#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <cstdio>
#include <string>

namespace {

// "#n:Type", the form get prints for elements, also for values written as text.
std::string Object(Probe& probe, N::Element* element)
{
    return '#' + std::to_string(probe.NumberOf(element)) + ':' + element->GetTypeName().c_str();
}

std::string Argb(const SolidColorBrush* brush)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%08X", brush->GetColor() ? unsigned(brush->GetColor()->GetArgb()) : 0u);
    return text;
}

bool Resource(Probe& probe, const Probe::Line& line)
{
    N::Element* found = probe.Find(line[1]);
    if (!found)
        return false;
    auto* element = dynamic_cast<FrameworkElement*>(found);
    if (!element)
        return probe.Error("'" + line[1] + "' is no framework element");
    N::Ref<N::Element> keep = N::Ref<N::Element>::Share(element);
    N::Property key(UString(line.Rest(2).c_str()));
    N::Property* value = element->FindResource(&key);
    auto* entry = dynamic_cast<N::Element*>(value);
    probe.Out() << (entry ? Object(probe, entry) : probe.FormatValue(value));
    if (entry)
        for (const char* name : { "x:Key", "x:Name" }) {
            const UString own = N::Property::ToString(entry->GetLocalValue(UString(name)));
            if (!own.IsEmpty())
                probe.Out() << ' ' << name << "=\"" << own.c_str() << '"';
        }
    if (auto* brush = dynamic_cast<SolidColorBrush*>(value))
        probe.Out() << " color=" << Argb(brush);
    probe.Out() << '\n';
    return true;
}

bool Holder(Probe& probe, const Probe::Line& line)
{
    ThemeResourceHolder* holder = ThemeResourceHolder::Find(UString(line.Rest(1).c_str()));
    if (!holder) {
        probe.Out() << "null\n";
        return true;
    }
    probe.Out() << Object(probe, holder);
    N::Property* value = holder->ProvideValue(nullptr, UString());
    if (auto* brush = dynamic_cast<SolidColorBrush*>(value)) {
        N::Property* opacity = brush->GetLocalValue(UString("Opacity"));
        probe.Out() << " brush=" << Object(probe, brush) << " color=" << Argb(brush)
                    << " opacity=" << (opacity ? probe.FormatValue(opacity) : std::string("unset"));
    } else {
        auto* element = dynamic_cast<N::Element*>(value);
        probe.Out() << " value=" << (element ? Object(probe, element) : probe.FormatValue(value));
    }
    probe.Out() << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "resource", "<id> <key>", &Resource, 2 },
    { "holder", "<key>", &Holder, 1 },
};

} // namespace
