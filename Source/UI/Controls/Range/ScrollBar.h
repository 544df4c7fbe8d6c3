// ScrollBar: the overlay bar of a scroll viewer. Its template holds one Thumb, 8 units thick at
// rest, animated to 16 while the pointer is over the bar and to 17 while it is pressed; it has no
// repeat buttons, no track, no line or page steps and no keys: it moves only by dragging its
// thumb. The thumb is placed at every render from "Value", "Minimum", "Maximum" and
// "ViewportSize", and a drag writes the value (through a local Binding's source when the bar has
// one). "ScrollBarVisibility" is the enumeration the scroll viewer uses for its bars.
#pragma once

#include "UI/Controls/Range/RangeBase.h"

class DragDeltaEventArgs;
class Style;
class Thumb;

namespace ScrollBarVisibility {
N::EnumTypeImpl* GetType(); // "ScrollBarVisibility": "Auto" 0, "Disabled" 1, "Hidden" 2, "Visible" 3
const N::Property* Get(const char* name);
} // namespace ScrollBarVisibility

class ScrollBar : public RangeBase {
public:
    explicit ScrollBar(const N::PropertyType* type = nullptr);

    // Places the thumb, then the control's rendering.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // The template (a plain Thumb named "Thumb" when there is none); a square of the larger of 8
    // and the thumb's "MinWidth".
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // "Disabled", "Pressed", "PointerOver", "Normal".
    bool ChangeVisualState(bool useTransitions) override;
    // Reads the orientation and finds the thumb, then enters the first state.
    void OnApplyTemplate() override;
    // The change callback of "IsPressed".
    virtual void OnIsPressedChanged(const N::PropertyChangeRecord* change);

    // The thumb's rectangle for the bar's current size and values.
    HRect GetThumbRect() const;
    Thumb* GetThumb() const { return m_thumb; }
    bool IsHorizontal() const { return m_horizontal; }

    void OnDragStarted(N::Element* sender, RoutedEventArgs* args);
    void OnDragDelta(N::Element* sender, RoutedEventArgs* args);
    void OnDragCompleted(N::Element* sender, RoutedEventArgs* args);
    // Writes the value to the source of a local Binding in "Value", else as "Value".
    void SetValueOrSource(double value);

    // The one style of all scroll bars, built on the first call and kept for the process.
    static Style* GetDefaultStyle();

private:
    // The length along the axis, the thumb's length, and the length the thumb can travel.
    void Measures(double& length, double& thumbLength, double& freeLength) const;

    bool m_horizontal = false;
    Thumb* m_thumb = nullptr; // part of the template root
    double m_dragStartValue = 0;
};

N::PropertyType* GetScrollBarType(); // "ScrollBar", base "RangeBase"
