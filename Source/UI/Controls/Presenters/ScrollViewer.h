// ScrollViewer: the content control that shows a larger content through a viewport. Its template
// is a grid whose scroll content presenter covers the whole grid (it measures, offsets and clips
// the content) with a vertical and a horizontal ScrollBar lying over it. On the first measure the
// viewer binds its own offsets and sizes and the bars' "Value", "Maximum" and "ViewportSize" to
// the presenter; the content is measured 20000 high unless vertical scrolling is disabled. Arrange
// shows a bar in "Auto" only when there is something to scroll and takes the horizontal offset
// back within reach. MakeVisible scrolls a descendant into view, vertically only. "ScrollMode"
// and "ZoomMode" are the enumerations of its modes; zoom values are plain stored properties.
#pragma once

#include "UI/Controls/Content/ContentControl.h"

class ScrollBar;

namespace ScrollMode {
N::EnumTypeImpl* GetType(); // "ScrollMode": "Disabled" 0, "Enabled" 1, "Auto" 2
} // namespace ScrollMode

namespace ZoomMode {
N::EnumTypeImpl* GetType(); // "ZoomMode": "Disabled" 0, "Enabled" 1
} // namespace ZoomMode

class ScrollViewer : public ContentControl {
public:
    explicit ScrollViewer(const N::PropertyType* type = nullptr);

    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;

    // Scrolls the rectangle (in this viewer's coordinates; an empty one stands for the element's
    // bounds) into the visible area: up when it starts above, else down when it ends below.
    // Nothing before the first measure.
    void MakeVisible(UIElement* element, const HRect& rect);

    // The template's scroll content presenter, or null.
    FrameworkElement* GetPresenter() const;
    ScrollBar* GetVerticalBar() const { return m_verticalBar; }
    ScrollBar* GetHorizontalBar() const { return m_horizontalBar; }

    // The one style of all scroll viewers, built on the first call and kept for the process.
    static Style* GetDefaultStyle();

private:
    void BindParts();

    ScrollBar* m_verticalBar = nullptr; // template parts
    ScrollBar* m_horizontalBar = nullptr;
};

N::PropertyType* GetScrollViewerType(); // "ScrollViewer", base "ContentControl"
