// N::Track: the layout element of range controls built in markup. It holds a decrease button, a
// thumb and an increase button ("DecreaseRepeatButton", "Thumb", "IncreaseRepeatButton") as its
// children, made on the first measure, and places them along one axis by the value of the
// RangeBase that contains it (its "Orientation", "Value", "Minimum", "Maximum" and
// "ViewportSize"; the Track's own values count only without such an owner). The decrease button
// always comes first: "IsDirectionReversed" is stored only. With an owner's "ViewportSize" the
// thumb is sized as a scroll bar's; without one it keeps its desired length.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

namespace N {

class Track : public FrameworkElement {
public:
    explicit Track(const PropertyType* type = nullptr);

    // Draws each child.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // Builds the children the first time; measures each; the desired size is the last one's.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // Decrease area, thumb and increase area along the axis, each across the whole width.
    Size ArrangeOverride(const HRect& rect) override;

    // The nearest RangeBase above (kept once found), else the Track itself.
    Element* GetOwner();

private:
    Element* m_owner = nullptr; // not counted: an ancestor
    bool m_built = false;
};

} // namespace N

N::PropertyType* GetTrackType(); // "Track", base "FrameworkElement"
