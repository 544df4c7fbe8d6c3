// Trees: the rows of a TreeView in the order they are drawn, with their states, and the tree's
// selection.
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <vector>

namespace {

std::string Row(Probe& probe, N::Element* row)
{
    std::string out = "#" + std::to_string(probe.NumberOf(row)) + ":" + row->GetTypeName().c_str();
    if (N::Property* name = row->GetLocalValue(nullptr, N::Names::xName()))
        out += std::string("\"") + N::Property::ToString(name).c_str() + "\"";
    return out;
}

// treerows <tree>: each drawn row indented by its level, with "IsSelected", "IsExpanded", "HasItems"
// and whether it has the keyboard focus; then "SelectedItems".
bool Rows(Probe& probe, const Probe::Line& line)
{
    auto* tree = dynamic_cast<TreeView*>(probe.Find(line[1]));
    if (!tree)
        return probe.Error(line[1] + " is no tree view");
    std::vector<TreeViewItem*> rows;
    tree->CollectVisibleRows(rows);
    for (TreeViewItem* row : rows) {
        int level = 0;
        for (TreeViewItem* up = row; (up = dynamic_cast<TreeViewItem*>(ItemsControl::ItemsControlFromContainer(up)));)
            ++level;
        probe.Out() << std::string(size_t(2 + 2 * level), ' ') << Row(probe, row)
                    << " selected=" << probe.FormatValue(row->GetValue(UString("IsSelected")))
                    << " expanded=" << probe.FormatValue(row->GetValue(UString("IsExpanded")))
                    << " hasItems=" << probe.FormatValue(row->GetValue(UString("HasItems")))
                    << (Keyboard::GetFocusedElement() == row ? " focused" : "") << '\n';
    }
    N::Collection* selection = tree->GetSelection();
    probe.Out() << "selection=[";
    for (size_t i = 0; i < selection->GetCount(); ++i)
        probe.Out() << (i ? " " : "") << Row(probe, static_cast<N::Element*>(selection->Item(i)));
    probe.Out() << "]\n";
    return true;
}

const ProbeCommands s_commands {
    { "treerows", "<tree>", &Rows, 1 },
};

} // namespace
