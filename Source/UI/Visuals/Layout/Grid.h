// Grid: the table panel. Its area is divided into columns ("ColumnDefinitions") and rows
// ("RowDefinitions") sized by GridLength; each child sits in the cell its attached values
// "Grid.Column", "Grid.Row", "Grid.ColumnSpan" and "Grid.RowSpan" name (indexes past the last
// definition are clamped to it). A grid without definitions gets one 1* column and one 1* row
// at its first measure. Columns honour "MinWidth" in measure and "MaxWidth" for star shares;
// rows have no limits.
#pragma once

#include "ObjectModel/Text/TextElement.h"
#include "UI/Visuals/Layout/Panel.h"

class GridLength;

// The layout state shared by column and row definitions: the size measure found, the cached
// upper limit (0 until read), the size arrange gave and the offset from the grid's origin.
class DefinitionBase : public FrameworkContentElement {
public:
    explicit DefinitionBase(const N::PropertyType* type);

    double measured = 0;
    double maximum = 0;
    double arranged = 0;
    double offset = 0;
};

class ColumnDefinition : public DefinitionBase {
public:
    explicit ColumnDefinition(const N::PropertyType* type = nullptr);
    ~ColumnDefinition() override;
};

class RowDefinition : public DefinitionBase {
public:
    explicit RowDefinition(const N::PropertyType* type = nullptr);
    ~RowDefinition() override;
};

class Grid : public Panel {
public:
    explicit Grid(const N::PropertyType* type = nullptr);

    // Appends a definition of that width or height (creating the collection) and returns it.
    ColumnDefinition* AddColumnDefinition(const GridLength* width);
    RowDefinition* AddRowDefinition(const GridLength* height);
    // Places the child in the cell (only non-zero indexes are stored on it), parents and
    // appends it, and marks the grid for measure.
    void AddChild(UIElement* child, uint32_t column, uint32_t row);

    // The sums of the columns' measured widths and of the rows' measured heights.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
};

N::PropertyType* GetDefinitionBaseType(); // "DefinitionBase", base FrameworkContentElement, no instance
N::PropertyType* GetColumnDefinitionType(); // "ColumnDefinition"
N::PropertyType* GetRowDefinitionType(); // "RowDefinition"
N::PropertyType* GetGridType(); // "Grid"
