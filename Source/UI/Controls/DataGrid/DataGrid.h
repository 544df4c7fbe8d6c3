// DataGrid: a Selector that shows its items as rows of cells under a header row, one cell per
// column of its "Columns". It has no control template: on its first measure it builds its own
// tree around the scroll viewer the items control makes for it: a layout Grid with the header
// row (a scroll presenter following the viewer's "HorizontalOffset") above the rows. With a
// "FrozenColumnCount" F above 0 the leading F columns are split off: their headers and cells sit
// in the Grid's first column and scroll only vertically (a second presenter following the
// viewer's "VerticalOffset"), while the viewer scrolls a second rows panel of twin rows that
// show the other columns; a row and its twin share "IsSelected". Rows generated later get their
// twins too. The tree is built once: later changes of "Columns" or "FrozenColumnCount" do not
// rebuild it (new rows take their cells from the current columns).
//
// The grid-line brushes are read at each arrange and kept for the presenters, so a changed brush
// shows after the next arrange.
#pragma once

#include "UI/Controls/Items/Selector.h"

#include <wx/pen.h>

#include <vector>

class DataGridColumn;
class DataGridColumnHeadersPresenter;
class DataGridRow;
class DataGridRowsPresenter;
class Style;

namespace DataGridHeadersVisibility {
// "DataGridHeadersVisibility": "None" 0, "Column" 1, "Row" 2, "All" 3
N::EnumTypeImpl* GetType();
} // namespace DataGridHeadersVisibility

namespace DataGridGridLinesVisibility {
// "DataGridGridLinesVisibility": "All" 0, "Horizontal" 1, "None" 2, "Vertical" 3
N::EnumTypeImpl* GetType();
} // namespace DataGridGridLinesVisibility

class DataGrid : public Selector {
public:
    explicit DataGrid(const N::PropertyType* type = nullptr);
    ~DataGrid() override;

    // Builds the tree on the first call, then measures as an items control.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // Keeps the grid-line brushes, then arranges as a control.
    Size ArrangeOverride(const HRect& rect) override;
    // Rows are their own containers.
    bool IsItemItsOwnContainer(N::Property* item) override;
    // A new DataGridRow.
    UIElement* GetContainerForItem() override;
    // A click on a twin counts as a click on its row, so that ranges and the anchor are rows of
    // the rows panel.
    void OnItemClicked(UIElement* container) override;
    // The selector's, then a row made after the tree was built gets its frozen twin.
    void OnContainerAdded(UIElement* container, N::Property* item) override;

    // The columns, in display order (null when there are none).
    N::Collection* GetColumns() const;
    size_t GetColumnCount() const;
    DataGridColumn* GetColumn(size_t index) const;

    // Which grid lines the presenters draw ("GridLinesVisibility").
    bool ShowsHorizontalGridLines() const;
    bool ShowsVerticalGridLines() const;
    // The pens of the brushes kept at the last arrange (invalid before it or without a brush).
    const wxPen& GetHorizontalGridLinePen() const { return m_horizontalPen; }
    const wxPen& GetVerticalGridLinePen() const { return m_verticalPen; }
    N::Property* GetHorizontalGridLinesBrush() const { return m_horizontalBrush.get(); }
    N::Property* GetVerticalGridLinesBrush() const { return m_verticalBrush.get(); }

    // Widens the Auto columns to the header row's elements that the header presenter starting at
    // that column holds.
    void WidenColumnsToHeaders(size_t firstColumn);

    // The number of leading columns split off when the tree was built (0 before and without).
    size_t GetFrozenCount() const { return m_frozen; }
    // The panel of the twin rows (null without frozen columns).
    DataGridRowsPresenter* GetTwinRowsPanel() const { return m_twinRows; }

    // The one style of all data grids, built on the first call and kept for the process.
    static Style* GetDefaultStyle();

private:
    void BuildTree(wxGraphicsContext* gc, const Size& available, bool incremental);
    void MakeTwin(DataGridRow* row);
    // Puts the twins in the order of their rows, dropping twins whose rows went.
    void SynchronizeTwins();
    void OnItemsChanged(N::Element* sender, N::Property* argument);

    N::Ref<N::Property> m_horizontalBrush;
    N::Ref<N::Property> m_verticalBrush;
    wxPen m_horizontalPen;
    wxPen m_verticalPen;
    size_t m_frozen = 0;
    bool m_built = false;
    DataGridRowsPresenter* m_twinRows = nullptr; // counted
    std::vector<N::Ref<DataGridColumnHeadersPresenter>> m_headers;
    N::Collection* m_followed = nullptr; // the items collection whose changes resync the twins
};

N::PropertyType* GetDataGridType(); // "DataGrid", base "Selector"
