// VirtualizingStackPanel: a vertical stack for long item lists inside a scroll viewer. Every
// child stays in the collection, parented and placed, but only those that lie in the scroll
// viewer's viewport (with a margin of a few rows) are measured, which is what applies their
// templates; the others keep an estimated height (that of the first measured child) and a
// place at the estimate, so the extent, scrolling to a row and walking the rows still work. A
// child that is drawn before it was measured is measured and placed then; when its height
// differs from the estimate the panel asks for a new layout. A child once measured stays so.
// Without a scroll viewer above it, or before the viewport has a size, every child is measured.
#pragma once

#include "UI/Visuals/Layout/Panel.h"

class VirtualizingStackPanel : public Panel {
public:
    explicit VirtualizingStackPanel(const N::PropertyType* type = nullptr);

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
    // Measures and places the unmeasured children that reach the clip, then draws the children
    // that reach it.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    // Whether the child was measured (its template applied).
    static bool IsRealised(const UIElement* child);
    // The number of measured children.
    size_t GetRealisedCount();

private:
    // The part of the panel, in its own coordinates, that the viewport shows now, widened by the
    // margin; false when it is not known.
    bool VisibleWindow(double& top, double& bottom) const;

    double m_estimate = 0; // the height given to unmeasured children; 0 until one was measured
    double m_availableWidth = 0, m_availableHeight = 0; // the size of the last measure
};

N::PropertyType* GetVirtualizingStackPanelType(); // "VirtualizingStackPanel", base "Panel"
