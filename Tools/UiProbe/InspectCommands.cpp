// Looking at the tree: print (one line per element), show (the properties print adds), get (one
// property's text form and type), local and setter.
#include "Probe.h"
#include "WidgetWindow.h"

#include "UI/Controls/Styles/Setter.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <cstdio>

namespace {

void PrintElement(Probe& probe, N::Element* element, int level)
{
    std::ostream& out = probe.Out();
    out << std::string(size_t(level) * 2, ' ') << '#' << probe.NumberOf(element) << ' '
        << element->GetTypeName().c_str();
    if (N::Property* name = element->GetLocalValue(nullptr, N::Names::xName()))
        out << " \"" << N::Property::ToString(name).c_str() << '"';
    if (auto* ui = dynamic_cast<UIElement*>(element)) {
        const Size& desired = ui->GetDesiredSize();
        const HRect bounds = ui->GetLayoutBounds();
        char flags[16];
        // The layout core's private bookkeeping bit is no state of the element.
        std::snprintf(flags, sizeof flags, "0x%x", unsigned(ui->GetStateFlags() & ~UIElement::kFlagOwnLayoutPending));
        out << " desired=" << Probe::FormatNumber(desired.width) << 'x' << Probe::FormatNumber(desired.height)
            << " bounds=(" << Probe::FormatNumber(bounds.x) << ',' << Probe::FormatNumber(bounds.y) << ','
            << Probe::FormatNumber(bounds.width) << ',' << Probe::FormatNumber(bounds.height) << ')'
            << " flags=" << flags;
    }
    if (auto* framework = dynamic_cast<FrameworkElement*>(element))
        if (N::Element* parent = framework->GetTemplatedParent())
            out << " tp=#" << probe.NumberOf(parent);
    if (auto* text = dynamic_cast<TextBlock*>(element))
        out << " text=\"" << text->GetText().c_str() << '"';
    for (const std::string& shown : probe.GetShownProperties())
        out << ' ' << shown << '=' << probe.FormatValue(element->GetValue(UString(shown.c_str())));
    out << '\n';
    if (level < 4096)
        for (N::Element* child : Probe::VisualChildren(element))
            PrintElement(probe, child, level + 1);
}

bool Print(Probe& probe, const Probe::Line& line)
{
    if (PrintWidgets(probe, line.words))
        return true;
    N::Element* start = line.Count() > 1 ? probe.Find(line[1]) : probe.GetRoot();
    if (!start)
        return line.Count() > 1 ? false : probe.Error("no root");
    N::Ref<N::Element> keep = N::Ref<N::Element>::Share(start);
    PrintElement(probe, start, 0);
    return true;
}

bool IsWhole(const std::string& word) { return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos; }

// show <Property>...: the properties print adds; show <w> <h>: the host window on screen.
bool Show(Probe& probe, const Probe::Line& line)
{
    if (line.Count() == 3 && IsWhole(line[1]) && IsWhole(line[2])) {
        int width = 0, height = 0;
        if (!probe.Integer(line[1], width, 1, 10000) || !probe.Integer(line[2], height, 1, 10000))
            return false;
        return ProbeShowOnScreen(probe, width, height);
    }
    probe.GetShownProperties().assign(line.words.begin() + 1, line.words.end());
    return true;
}

bool Get(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    N::Property* value = element->GetValue(UString(line[2].c_str()));
    probe.Out() << probe.FormatValue(value) << " (" << N::PropertyType::GetName(value ? value->GetType() : nullptr).c_str()
                << ")\n";
    return true;
}

bool Local(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    N::Property* value = element->GetLocalValue(nullptr, UString(line[2].c_str()));
    if (!value)
        probe.Out() << "unset\n";
    else
        probe.Out() << probe.FormatValue(value) << " (" << N::PropertyType::GetName(value->GetType()).c_str() << ")\n";
    return true;
}

bool SetterOf(Probe& probe, const Probe::Line& line)
{
    N::Element* element = probe.Find(line[1]);
    if (!element)
        return false;
    auto* setter = dynamic_cast<Setter*>(element);
    if (!setter)
        return probe.Error("'" + line[1] + "' is no setter");
    N::Property* value = setter->GetValue();
    probe.Out() << "name=" << setter->GetPropertyName().c_str() << " value=" << probe.FormatValue(value) << " ("
                << N::PropertyType::GetName(value ? value->GetType() : nullptr).c_str() << ") target=\""
                << setter->GetTargetName().c_str() << "\"\n";
    return true;
}

const ProbeCommands s_commands {
    { "print", "[id]", &Print, 0 },
    { "show", "<Property>...|<w> <h>", &Show, 0 },
    { "get", "<id> <Property>", &Get, 2 },
    { "local", "<id> <Property>", &Local, 2 },
    { "setter", "<id>", &SetterOf, 1 },
};

} // namespace
