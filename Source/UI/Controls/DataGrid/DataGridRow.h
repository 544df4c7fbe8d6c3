// DataGridRow: the row container of one item of a DataGrid. Setting its "Item" (the items
// control stores the item there, "DefaultProperty" naming it) makes a fresh cells presenter with
// one cell per current column, which becomes the row's template root. The shared row style
// selects the selected background by a trigger on "IsSelected"; the row draws its background
// before its cells. A row whose first columns are frozen has a twin that shows its other cells;
// the twin takes the row's measured height once.
//
// DataGridCell is a registered cell control without behaviour of its own; the grid does not
// make it, markup may.
#pragma once

#include "UI/Controls/Content/ContentControl.h"
#include "UI/Controls/Items/SelectorItem.h"

class DataGridCellsPresenter;

class DataGridRow : public SelectorItem {
public:
    explicit DataGridRow(const N::PropertyType* type = nullptr);

    // The change callback of "Item": a new cells presenter filled for the new item.
    void OnItemChanged(const N::PropertyChangeRecord* change);
    // The cells presenter's measure; then a twin whose "Height" is unset takes this row's height.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The background (the selected one shows under the cells), then the cells.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    DataGridCellsPresenter* GetCellsPresenter() const;
    DataGridRow* GetFrozenTwin() const { return m_twin.get(); }
    void SetFrozenTwin(DataGridRow* twin) { m_twin = N::Ref<DataGridRow>::Share(twin); }

    // The one style of all rows, built on the first call and kept for the process.
    static Style* GetDefaultStyle();

private:
    N::Ref<DataGridRow> m_twin;
};

class DataGridCell : public ContentControl {
public:
    explicit DataGridCell(const N::PropertyType* type = nullptr);
};

N::PropertyType* GetDataGridRowType(); // "DataGridRow", base "SelectorItem"
N::PropertyType* GetDataGridCellType(); // "DataGridCell", base "ContentControl"
