// The columns of a DataGrid: plain elements (not visuals) in the grid's "Columns", each
// describing one vertical strip: its header ("Header", "HeaderTemplate"), its width rule
// ("Width", "MinWidth", "MaxWidth", "Visibility") and how the element of each of its cells is made
// from the row's data item. The presenters ask a column for a cell element once per row, when
// the row's item is set, and keep the column's width in its working fields, which every presenter
// of the grid shares. Columns make display elements only; the editing element is always null.
//
// DataGridBoundColumn adds "Binding", "ElementStyle" and "EditingElementStyle"; the text,
// hyperlink, check-box and combo-box columns derive from it, and so does the template column,
// which loads its "CellTemplate" for the item.
#pragma once

#include "ObjectModel/Elements/Element.h"

class GridLength;
class Style;

class DataGridColumn : public N::Element {
public:
    // The type is the requesting type object of a derived class; null means "DataGridColumn".
    explicit DataGridColumn(const N::PropertyType* type = nullptr);

    // A new element for the cell of the item (the caller owns it), or null for no cell. Here: a
    // text block showing the column's "Header".
    virtual N::Element* GenerateElement(N::Element* cell, N::Property* item);
    // Editing is not offered: null in every column class.
    virtual N::Element* GenerateEditingElement(N::Element* cell, N::Property* item);

    // The "Width" rule; Auto when it holds no length.
    const GridLength* GetWidth() const;
    // Whether "Visibility" is Collapsed.
    bool IsCollapsed() const;
    // "MinWidth" and "MaxWidth" read as numbers (an unset "MinWidth" reads 0).
    double ReadMinWidth() const;
    double ReadMaxWidth() const;

    // Working fields, written by the rows presenter's width passes and the cells presenters'
    // measure.
    double actualWidth = 0;
    double minWidth = 0;
    double maxWidth = 0;
};

class DataGridBoundColumn : public DataGridColumn {
public:
    explicit DataGridBoundColumn(const N::PropertyType* type = nullptr);

    // The style an element gets when the column gives none; null here.
    virtual Style* GetDefaultElementStyle();
    // Gives the element "EditingElementStyle" (editing) or "ElementStyle" when that is a Style,
    // else, when the default is allowed, GetDefaultElementStyle.
    void ApplyElementStyle(bool editing, bool defaultAllowed, N::Element* element);
    // Binds the element's property to "Binding" through a new expression, which resolves against
    // the data context the element inherits from its row; without a Binding the property stays
    // unset.
    void ApplyBinding(N::Element* element, const UString& name);
};

// A text block whose "Text" is bound.
class DataGridTextColumn : public DataGridBoundColumn {
public:
    explicit DataGridTextColumn(const N::PropertyType* type = nullptr);
    N::Element* GenerateElement(N::Element* cell, N::Property* item) override;
};

// A text block holding one Hyperlink with one Run; the binding feeds both the run's "Text" and the
// hyperlink's "NavigateUri".
class DataGridHyperlinkColumn : public DataGridBoundColumn {
public:
    explicit DataGridHyperlinkColumn(const N::PropertyType* type = nullptr);
    N::Element* GenerateElement(N::Element* cell, N::Property* item) override;
};

// A check box whose "IsChecked" is bound, centred with a left margin of 10 unless "ElementStyle"
// says otherwise.
class DataGridCheckBoxColumn : public DataGridBoundColumn {
public:
    explicit DataGridCheckBoxColumn(const N::PropertyType* type = nullptr);
    N::Element* GenerateElement(N::Element* cell, N::Property* item) override;
    // The one default style of check-box cells, built on first use.
    Style* GetDefaultElementStyle() override;
};

// Shows its "Header" in every cell, as the base column does: it has no combo box of its own.
class DataGridComboBoxColumn : public DataGridBoundColumn {
public:
    explicit DataGridComboBoxColumn(const N::PropertyType* type = nullptr);
};

// The content of "CellTemplate" loaded for the item; no cell without a template.
class DataGridTemplateColumn : public DataGridBoundColumn {
public:
    explicit DataGridTemplateColumn(const N::PropertyType* type = nullptr);
    N::Element* GenerateElement(N::Element* cell, N::Property* item) override;
};

N::PropertyType* GetDataGridColumnType(); // "DataGridColumn", base "Element"
N::PropertyType* GetDataGridBoundColumnType(); // "DataGridBoundColumn", base "DataGridColumn"
N::PropertyType* GetDataGridTextColumnType(); // "DataGridTextColumn", base "DataGridBoundColumn"
N::PropertyType* GetDataGridHyperlinkColumnType(); // "DataGridHyperlinkColumn"
N::PropertyType* GetDataGridCheckBoxColumnType(); // "DataGridCheckBoxColumn"
N::PropertyType* GetDataGridComboBoxColumnType(); // "DataGridComboBoxColumn"
N::PropertyType* GetDataGridTemplateColumnType(); // "DataGridTemplateColumn"
