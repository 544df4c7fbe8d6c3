// Items: the collection an items control shows, changed as code would, its containers, the
// selection of a selector, and hit tests through the root.
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Items/ItemsControl.h"
#include "UI/Controls/Items/Selector.h"
#include "UI/Visuals/Layout/Panel.h"

#include <sstream>

namespace {

QS_NAME(DataContextName, "DataContext")
QS_NAME(IsSelectedName, "IsSelected")

// Elements as "#n:Type" with their "x:Name" quoted (also those of types written as text),
// other values as the probe prints them.
std::string Describe(Probe& probe, const N::Property* value)
{
    auto* element = dynamic_cast<N::Element*>(const_cast<N::Property*>(value));
    if (!element || dynamic_cast<N::Collection*>(element))
        return probe.FormatValue(value);
    std::string out = "#" + std::to_string(probe.NumberOf(element)) + ":" + element->GetTypeName().c_str();
    if (N::Property* name = element->GetLocalValue(nullptr, N::Names::xName()))
        out += std::string("\"") + N::Property::ToString(name).c_str() + "\"";
    return out;
}

// The collection an id names: an items control's items, else the object itself.
N::Collection* CollectionOf(Probe& probe, const std::string& id)
{
    N::Element* element = probe.Find(id);
    if (!element)
        return nullptr;
    if (auto* control = dynamic_cast<ItemsControl*>(element))
        if (N::Collection* items = control->GetItemsCollection())
            return items;
    auto* collection = dynamic_cast<N::Collection*>(element);
    if (!collection)
        probe.Error(id + " holds no collection");
    return collection;
}

// "@id" is that object, anything else a text.
N::Ref<N::Property> ValueOf(Probe& probe, const std::string& text)
{
    if (text.size() > 1 && text[0] == '@')
        if (N::Element* other = probe.Find(text.substr(1)))
            return N::Ref<N::Property>::Share(other);
    return N::Ref<N::Property>(new N::Property(UString(text.c_str())));
}

// list <id> add <value> | insert <index> <value> | remove <index> | move <from> <to> | clear
bool List(Probe& probe, const Probe::Line& line)
{
    N::Collection* items = CollectionOf(probe, line[1]);
    if (!items)
        return false;
    N::Ref<N::Collection> keep = N::Ref<N::Collection>::Share(items);
    const std::string& op = line[2];
    int a = 0, b = 0;
    if (op == "add" && line.Count() > 3) {
        items->Add(ValueOf(probe, line.Rest(3)).get());
    } else if (op == "insert" && line.Count() > 4) {
        if (!probe.Integer(line[3], a))
            return false;
        items->Insert(ValueOf(probe, line.Rest(4)).get(), a);
    } else if (op == "remove" && line.Count() > 3) {
        if (!probe.Integer(line[3], a))
            return false;
        items->Remove(nullptr, a);
    } else if (op == "move" && line.Count() > 4) {
        if (!probe.Integer(line[3], a) || !probe.Integer(line[4], b))
            return false;
        items->Move(a, b);
    } else if (op == "clear") {
        items->Clear();
    } else {
        return probe.Error("list: unknown operation " + op);
    }
    return true;
}

// containers <id>: the items panel's children, one a line: index, container, its local
// "DataContext" and "IsSelected".
bool Containers(Probe& probe, const Probe::Line& line)
{
    auto* control = dynamic_cast<ItemsControl*>(probe.Find(line[1]));
    if (!control)
        return probe.Error(line[1] + " is no items control");
    Panel* panel = control->GetItemsPanel();
    N::Collection* children = panel ? panel->GetChildren() : nullptr;
    probe.Out() << "panel=" << probe.FormatValue(panel) << " items=" << control->GetItemCount() << '\n';
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<N::Element*>(children->Item(i));
        probe.Out() << "  " << i << ' ' << Describe(probe, child)
                    << " context=" << Describe(probe, child ? child->GetLocalValue(nullptr, DataContextName()) : nullptr)
                    << " selected=" << probe.FormatValue(child ? child->GetValue(IsSelectedName()) : nullptr) << '\n';
    }
    return true;
}

// selected <id>: a selector's "SelectedItems", index, item and value.
bool Selected(Probe& probe, const Probe::Line& line)
{
    auto* selector = dynamic_cast<Selector*>(probe.Find(line[1]));
    if (!selector)
        return probe.Error(line[1] + " is no selector");
    N::Collection* list = selector->GetSelectedItems();
    probe.Out() << "selected=[";
    for (size_t i = 0; i < list->GetCount(); ++i)
        probe.Out() << (i ? " " : "") << Describe(probe, list->Item(i));
    probe.Out() << "] index=" << probe.FormatValue(selector->GetValue(UString("SelectedIndex")))
                << " item=" << Describe(probe, selector->GetValue(UString("SelectedItem")))
                << " value=" << Describe(probe, selector->GetValue(UString("SelectedValue"))) << '\n';
    return true;
}

// hit <x> <y>: the element a hit test of the root reaches at the point (window coordinates).
bool Hit(Probe& probe, const Probe::Line& line)
{
    int x = 0, y = 0;
    if (!probe.Integer(line[1], x) || !probe.Integer(line[2], y))
        return false;
    FrameworkElement* root = probe.GetRoot();
    if (!root)
        return probe.Error("no root");
    probe.Out() << "hit " << Describe(probe, UIElement::HitTestPoint(root, x, y)) << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "list", "<id> add <value>|insert <index> <value>|remove <index>|move <from> <to>|clear", &List, 2 },
    { "containers", "<id>", &Containers, 1 },
    { "selected", "<id>", &Selected, 1 },
    { "hit", "<x> <y>", &Hit, 2 },
};

} // namespace
