#include "UI/Controls/DataGrid/DataGridRowsPresenter.h"

#include "ObjectModel/Elements/WeakReference.h"
#include "UI/Controls/DataGrid/DataGrid.h"
#include "UI/Controls/DataGrid/DataGridColumn.h"
#include "UI/Visuals/Layout/GridLength.h"

#include <wx/graphics.h>

#include <cmath>

using N::Property;

namespace {

class RowsPresenterTypeImpl : public FrameworkElementTypeImpl {
public:
    RowsPresenterTypeImpl() : FrameworkElementTypeImpl(UString("DataGridRowsPresenter"), GetStackPanelType()) { }
    Property* CreateInstance() const override { return new DataGridRowsPresenter; }
};

} // namespace

DataGridRowsPresenter::DataGridRowsPresenter(DataGrid* owner, size_t firstColumn)
    : StackPanel(GetDataGridRowsPresenterType()), m_first(firstColumn)
{
    if (owner)
        m_owner = N::WeakReference::GetWeakReference(owner);
}

DataGridRowsPresenter::~DataGridRowsPresenter()
{
    if (m_owner)
        m_owner->Release();
}

DataGrid* DataGridRowsPresenter::GetOwner() const { return m_owner ? dynamic_cast<DataGrid*>(m_owner->Get()) : nullptr; }

void DataGridRowsPresenter::ComputeColumnWidths(double available)
{
    DataGrid* grid = GetOwner();
    const size_t count = grid ? grid->GetColumnCount() : 0;
    double remaining = available, starSum = 0;
    for (size_t i = m_first; i < count; ++i) {
        DataGridColumn* column = grid->GetColumn(i);
        if (!column)
            continue;
        column->maxWidth = column->ReadMaxWidth();
        column->minWidth = column->ReadMinWidth();
        double width = 0;
        if (!column->IsCollapsed()) {
            const GridLength* rule = column->GetWidth();
            width = rule->IsPixel() ? rule->GetValue() : column->minWidth;
            if (rule->IsStar())
                starSum += rule->GetValue();
            width += 1.0;
        }
        column->actualWidth = width;
        remaining -= width;
    }
    // An unbounded width leaves nothing to share: star columns keep their minimum.
    if (starSum == 0 || !(remaining >= 0) || !std::isfinite(remaining))
        return;
    const double unit = remaining / starSum;
    for (size_t i = m_first; i < count; ++i) {
        DataGridColumn* column = grid->GetColumn(i);
        if (!column || column->IsCollapsed() || !column->GetWidth()->IsStar())
            continue;
        const double share = column->GetWidth()->GetValue() * unit;
        column->actualWidth += share;
        remaining -= share;
    }
}

Size DataGridRowsPresenter::MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental)
{
    if (!GetOwner())
        if (auto* grid = dynamic_cast<DataGrid*>(FindAncestor(GetDataGridType())))
            m_owner = N::WeakReference::GetWeakReference(grid);
    ComputeColumnWidths(available.width);
    const Size measured = StackPanel::MeasureOverride(gc, available, incremental);
    // The header row is measured before the rows reset the widths; its Auto columns count too.
    if (DataGrid* grid = GetOwner())
        grid->WidenColumnsToHeaders(m_first);
    return measured;
}

void DataGridRowsPresenter::OnRender(wxGraphicsContext* gc, const HRect& clip)
{
    StackPanel::OnRender(gc, clip);
    DataGrid* grid = GetOwner();
    if (!gc || !grid || !grid->ShowsVerticalGridLines() || !grid->GetVerticalGridLinePen().IsOk())
        return;
    const double bottom = GetDesiredSize().height;
    gc->SetPen(gc->CreatePen(grid->GetVerticalGridLinePen()));
    double x = 1.0;
    for (size_t i = m_first; i < grid->GetColumnCount(); ++i) {
        if (DataGridColumn* column = grid->GetColumn(i))
            x += column->actualWidth;
        gc->StrokeLine(x, 0, x, bottom);
    }
    gc->SetPen(wxNullGraphicsPen);
}

N::PropertyType* GetDataGridRowsPresenterType()
{
    static N::PropertyType* type = new RowsPresenterTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDataGridRowsPresenterType(), true);
}
