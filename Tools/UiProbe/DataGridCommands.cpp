// Data grids: the working widths of the columns, the rows with their cells and twins, and what
// opening a hyperlink cell's link does.
#include "Probe.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "Platform/DesktopServices.h"
#include "UI/Controls/DataGrid/DataGrid.h"
#include "UI/Controls/DataGrid/DataGridCellsPresenter.h"
#include "UI/Controls/DataGrid/DataGridColumn.h"
#include "UI/Controls/DataGrid/DataGridRow.h"
#include "UI/Visuals/Layout/Panel.h"

#include <string>

namespace {

QS_NAME(IsSelectedName, "IsSelected")
QS_NAME(InlinesName, "Inlines")
QS_NAME(NavigateUriName, "NavigateUri")

DataGrid* GridOf(Probe& probe, const std::string& id)
{
    auto* grid = dynamic_cast<DataGrid*>(probe.Find(id));
    if (!grid)
        probe.Error(id + " is no data grid");
    return grid;
}

// columns <grid>: each column's working fields.
bool Columns(Probe& probe, const Probe::Line& line)
{
    DataGrid* grid = GridOf(probe, line[1]);
    if (!grid)
        return false;
    probe.Out() << "columns=" << grid->GetColumnCount() << '\n';
    for (size_t i = 0; i < grid->GetColumnCount(); ++i) {
        DataGridColumn* column = grid->GetColumn(i);
        if (!column)
            continue;
        probe.Out() << "  " << i << " #" << probe.NumberOf(column) << ':' << column->GetTypeName().c_str()
                    << " actual=" << Probe::FormatNumber(column->actualWidth)
                    << " min=" << Probe::FormatNumber(column->minWidth)
                    << " max=" << Probe::FormatNumber(column->maxWidth) << '\n';
    }
    return true;
}

// A cells presenter's positions: "#n:x/w" for a child it arranges (its offset and width), "#n:moved"
// for one another presenter shows, "-" for an empty position.
std::string Cells(Probe& probe, DataGridCellsPresenter* cells)
{
    if (!cells)
        return "none";
    std::string out = "#" + std::to_string(probe.NumberOf(cells)) + "[";
    N::Collection* children = cells->GetChildren(false);
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        out += i ? " " : "";
        auto* child = dynamic_cast<UIElement*>(children->Item(i));
        if (!child) {
            out += "-";
            continue;
        }
        out += "#" + std::to_string(probe.NumberOf(child)) + ":";
        if (child->GetVisualParent() != cells)
            out += "moved";
        else
            out += Probe::FormatNumber(child->GetOffsetX()) + "/" + Probe::FormatNumber(child->GetRenderSize().width);
    }
    return out + "]";
}

std::string RowLine(Probe& probe, DataGridRow* row)
{
    const HRect bounds = row->GetLayoutBounds();
    return "#" + std::to_string(probe.NumberOf(row)) + " bounds=(" + Probe::FormatNumber(bounds.x) + ","
        + Probe::FormatNumber(bounds.y) + "," + Probe::FormatNumber(bounds.width) + ","
        + Probe::FormatNumber(bounds.height) + ") selected=" + probe.FormatValue(row->GetValue(IsSelectedName()))
        + " cells=" + Cells(probe, row->GetCellsPresenter());
}

// rows <grid>: each row of the rows panel, then its twin when it has one.
bool Rows(Probe& probe, const Probe::Line& line)
{
    DataGrid* grid = GridOf(probe, line[1]);
    if (!grid)
        return false;
    Panel* panel = grid->GetItemsPanel();
    N::Collection* children = panel ? panel->GetChildren(false) : nullptr;
    probe.Out() << "rows=" << (children ? children->GetCount() : 0) << " frozen=" << grid->GetFrozenCount() << '\n';
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* row = dynamic_cast<DataGridRow*>(children->Item(i));
        if (!row)
            continue;
        probe.Out() << "  " << i << ' ' << RowLine(probe, row) << '\n';
        if (DataGridRow* twin = row->GetFrozenTwin())
            probe.Out() << "    twin " << RowLine(probe, twin) << '\n';
    }
    return true;
}

// The hyperlink of a cell element: the element itself, or the first Hyperlink in a text block's
// "Inlines".
N::Element* HyperlinkOf(N::Element* element)
{
    if (element && N::PropertyType::IsKindOf(element->GetType(), GetHyperlinkType()))
        return element;
    auto* inlines = element ? dynamic_cast<N::Collection*>(element->GetValue(InlinesName())) : nullptr;
    for (size_t i = 0; inlines && i < inlines->GetCount(); ++i)
        if (auto* link = dynamic_cast<N::Element*>(inlines->Item(i));
            link && N::PropertyType::IsKindOf(link->GetType(), GetHyperlinkType()))
            return link;
    return nullptr;
}

std::string s_launched;

bool RecordLaunch(const char* const* argv)
{
    s_launched.clear();
    for (const char* const* arg = argv; *arg; ++arg)
        s_launched += (s_launched.empty() ? "" : " ") + std::string(*arg);
    return true;
}

// open <grid> <row> <column>: hands the "NavigateUri" of the cell's hyperlink to the desktop
// opener as a link from a document, with the program start replaced by a recorder:
// `uri="..." opened=<argv>` or `refused`.
bool Open(Probe& probe, const Probe::Line& line)
{
    DataGrid* grid = GridOf(probe, line[1]);
    int rowIndex = 0, columnIndex = 0;
    if (!grid || !probe.Integer(line[2], rowIndex, 0) || !probe.Integer(line[3], columnIndex, 0))
        return false;
    Panel* panel = grid->GetItemsPanel();
    N::Collection* rows = panel ? panel->GetChildren(false) : nullptr;
    auto* row = rows && size_t(rowIndex) < rows->GetCount() ? dynamic_cast<DataGridRow*>(rows->Item(size_t(rowIndex))) : nullptr;
    DataGridCellsPresenter* cells = row ? row->GetCellsPresenter() : nullptr;
    N::Collection* children = cells ? cells->GetChildren(false) : nullptr;
    auto* cell = children && size_t(columnIndex) < children->GetCount()
        ? dynamic_cast<N::Element*>(children->Item(size_t(columnIndex)))
        : nullptr;
    N::Element* link = HyperlinkOf(cell);
    if (!link)
        return probe.Error("no hyperlink in that cell");
    const UString uri = N::Property::ToString(link->GetValue(NavigateUriName()));
    DesktopHooks& hooks = GetDesktopHooks();
    auto* previous = hooks.Launch;
    hooks.Launch = &RecordLaunch;
    s_launched.clear();
    const bool opened = OpenWithSystem(uri, true);
    hooks.Launch = previous;
    probe.Out() << "uri=\"" << uri.c_str() << "\" " << (opened ? "opened=" + s_launched : std::string("refused")) << '\n';
    return true;
}

const ProbeCommands s_commands {
    { "columns", "<grid>", &Columns, 1 },
    { "rows", "<grid>", &Rows, 1 },
    { "open", "<grid> <row> <column>", &Open, 3 },
};

} // namespace
