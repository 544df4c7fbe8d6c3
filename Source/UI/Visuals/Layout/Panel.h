// Panel: the base of the layout panels. It owns an ordered child collection ("Children"),
// draws the children it has parented in z-order ("Canvas.ZIndex", once a derived panel asks
// for sorting), arranges a child with or without animation, and finds where a dragged item
// dropped at a point belongs among its children. Children get the panel as visual parent when
// its measure parents them; destroying the panel clears those links.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

namespace N {
class Collection;
}

class Panel : public FrameworkElement {
public:
    explicit Panel(const N::PropertyType* type = nullptr);
    ~Panel() override;

    // The available size, unchanged.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // The background and border, then each child of GetRenderChildren that this panel parented.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    // The z-sorted list when there is one, else the child collection (may be null).
    N::Collection* GetRenderChildren() const;
    // Asks for the z-sorted list to be rebuilt before the next render (derived panels call it
    // when a child carries "Canvas.ZIndex").
    void InvalidateZOrder() { m_zState |= kZOrderDirty; }

    // Arranges the child in the rectangle; with a storyboard, moves it there by an animation
    // unless it is already there or within 2 points of it ("ArrangeRect" remembers the target).
    // The caller begins the storyboard after arranging all children.
    static void ArrangeChild(Panel* panel, UIElement* child, const HRect& rect, N::Element* storyboard);
    // Whether the last arrange placed every child one below the other in list order.
    bool IsStackedDown() const { return m_stackedDown; }
    // The pair of child indexes between which an item dropped at the point belongs.
    static void GetInsertionIndexAt(const Panel* panel, const Point& point, int& before, int& after);

protected:
    // Told by a panel whose last arrange placed every child one below the other in list order
    // (none collapsed or scaled): drawing then starts at the first child that reaches the clip
    // and stops below it, so a long list costs what its visible part costs.
    void SetStackedDown(bool stacked) { m_stackedDown = stacked; }

private:
    enum { kZOrderDirty = 0x1, kZOrderSorted = 0x2 };

    int m_zState = 0;
    N::Collection* m_zSorted = nullptr;
    bool m_stackedDown = false;
};

N::PropertyType* GetPanelType(); // "Panel"
