// WrapPanel: places its children one after another in lines, starting a new line when the next
// child does not fit; lines run left to right, or top to bottom with "Orientation" "Vertical".
// Once the panel has been laid out, children move to new places through a storyboard.
//
// UniformGrid: a wrap panel whose lines spread their children over the whole width in cells of
// equal width (never narrower than the widest child seen); the column count follows the first
// line, and a change of it animates the move.
#pragma once

#include "UI/Visuals/Layout/Panel.h"

#include <cstdint>
#include <vector>

class WrapPanel : public Panel {
public:
    explicit WrapPanel(const N::PropertyType* type = nullptr);

    // The widest line by the lines' total height (the axes exchanged when vertical).
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;

    bool IsVertical() const;

protected:
    // A child with its stored desired size.
    struct Item {
        UIElement* child;
        double width, height;
    };
    // The children that have a stored desired size, in order.
    std::vector<Item> ArrangedItems() const;
};

class UniformGrid : public WrapPanel {
public:
    explicit UniformGrid(const N::PropertyType* type = nullptr);

    Size ArrangeOverride(const HRect& rect) override;

    uint32_t GetColumnCount() const { return m_columns; }

private:
    uint32_t m_columns = 0;
};

N::PropertyType* GetWrapPanelType(); // "WrapPanel"
N::PropertyType* GetUniformGridType(); // "UniformGrid", base "WrapPanel"
