// DataGridRowsPresenter: the stacking panel of a DataGrid's rows. Before its rows measure it works
// out the widths of the columns it shows (from its first column on): pixel widths as given, Auto,
// Star and percent columns from "MinWidth", each visible column one more for its grid line, then
// the star columns share what the available width leaves. It draws the vertical grid lines.
#pragma once

#include "UI/Visuals/Layout/StackPanel.h"

class DataGrid;

namespace N {
class WeakReference;
}

class DataGridRowsPresenter : public StackPanel {
public:
    // The owner is not counted; without one the nearest DataGrid above is found at the first
    // measure.
    explicit DataGridRowsPresenter(DataGrid* owner = nullptr, size_t firstColumn = 0);
    ~DataGridRowsPresenter() override;

    // The column widths, then the rows as a stack panel measures them.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The rows, then one vertical line after each column.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    DataGrid* GetOwner() const;
    size_t GetFirstColumn() const { return m_first; }

private:
    void ComputeColumnWidths(double available);

    N::WeakReference* m_owner = nullptr; // counted
    size_t m_first;
};

N::PropertyType* GetDataGridRowsPresenterType(); // "DataGridRowsPresenter", base "StackPanel"
