// ScrollContentPresenter: the viewport of a scroll viewer. It presents its content at the full
// extent, publishes the extent ("ExtentWidth", "ExtentHeight"), the viewport ("ViewportWidth",
// "ViewportHeight") and how far there is to scroll ("ScrollableWidth", "ScrollableHeight"), and
// draws the content shifted by "HorizontalOffset" and "VerticalOffset" and clipped to its own
// area. The visual transform follows the offsets at the next render, so hit testing and point
// mapping see the content where it is drawn.
#pragma once

#include "UI/Controls/Presenters/ContentPresenter.h"

class ScrollContentPresenter : public ContentPresenter {
public:
    explicit ScrollContentPresenter(const N::PropertyType* type = nullptr);

    // The content's desired size as the extent, limited to the available size.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // Publishes the viewport and scrollable sizes, takes "VerticalOffset" back to the scrollable
    // height when it lies beyond, and arranges the content at its full extent (unless it is laid
    // out already at that extent).
    Size ArrangeOverride(const HRect& rect) override;
    // The content, clipped to the presenter and shifted by the offsets; nothing of its own.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

    // The change callback of the offsets.
    void OnOffsetChanged(const N::PropertyChangeRecord* change);

private:
    bool m_offsetsChanged = false;
    // The content last arranged (not counted; compared only) and its rectangle.
    const UIElement* m_arrangedChild = nullptr;
    double m_arranged[4] = { 0, 0, -1, -1 };
};

N::PropertyType* GetScrollContentPresenterType(); // "ScrollContentPresenter"
