// DataGridCellsPresenter: the panel of one row's cells, one element per column of its owner grid
// from its first column on (0, or the frozen column count for the half of a row that scrolls
// sideways), laid out side by side at the columns' widths. The element at child position i
// belongs to column first + i; a column that yields no element keeps an empty position, so the
// later cells stay under their own columns. Measuring widens Auto columns to their widest cell;
// drawing adds the horizontal grid line under the row.
//
// DataGridColumnHeadersPresenter is the same panel for the header row: its elements are the
// columns' "HeaderTemplate" loaded without an item, or text blocks showing "Header" in the grid's
// "ColumnHeaderStyle".
#pragma once

#include "UI/Visuals/Layout/Panel.h"

class DataGrid;
class DataGridColumn;

namespace N {
class WeakReference;
}

class DataGridCellsPresenter : public Panel {
public:
    // The owner is not counted; without one, the nearest DataGrid above is taken when needed.
    explicit DataGridCellsPresenter(DataGrid* owner = nullptr, size_t firstColumn = 0, const N::PropertyType* type = nullptr);
    ~DataGridCellsPresenter() override;

    // Appends one element per column from the first column to the last (an empty position where
    // a column makes none), each with this presenter as visual parent. The item is null for
    // headers.
    void Fill(N::Property* item);
    // The element of the column for the item (the caller owns it), or null: the column's cell
    // element, which takes the grid's "CellStyle" when it has no style of its own.
    virtual N::Element* CreateElement(DataGridColumn* column, N::Property* item);

    // The widths of the children's columns (own visual children only) by the tallest child + 1;
    // 0 x 1 without children.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // Raises each visible Auto column to the stored desired width of its child here, as a measure
    // does, without measuring again (the header row, after the rows reset the widths).
    void WidenAutoColumns();
    // Each own child at its column's actual width, from x 1.
    Size ArrangeOverride(const HRect& rect) override;
    // The panel, then the horizontal grid line along the bottom.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    DataGrid* GetOwner() const;
    void SetOwner(DataGrid* owner);
    size_t GetFirstColumn() const { return m_first; }
    void SetFirstColumn(size_t first) { m_first = first; }
    // Positions from this one on were handed to another presenter (the twin of a row with frozen
    // columns): their empty positions take no width here.
    void SetHandedOnFrom(size_t position) { m_handedOn = position; }

private:
    N::WeakReference* m_owner = nullptr; // counted
    size_t m_first;
    size_t m_handedOn = size_t(-1);
};

class DataGridColumnHeadersPresenter : public DataGridCellsPresenter {
public:
    explicit DataGridColumnHeadersPresenter(DataGrid* owner = nullptr, size_t firstColumn = 0);

    // The column's "HeaderTemplate" loaded with the item, else a text block showing "Header" in
    // the grid's "ColumnHeaderStyle".
    N::Element* CreateElement(DataGridColumn* column, N::Property* item) override;
};

N::PropertyType* GetDataGridCellsPresenterType(); // "DataGridCellsPresenter", base "Panel"
// "DataGridColumnHeadersPresenter", base "DataGridCellsPresenter"
N::PropertyType* GetDataGridColumnHeadersPresenterType();
