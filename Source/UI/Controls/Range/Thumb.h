// Thumb: the draggable control of scroll bars and splitters. A press captures the mouse and
// starts a drag; moves report "DragDelta" as the distance from the press point, in the
// coordinates of the thumb's visual parent; the release ends it with "DragCompleted". While a drag
// runs "IsDragging" holds the Int32 1 (unregistered; removed otherwise). A capture lost to
// another element ends the drag at the next move, without "DragCompleted". Without a template
// the thumb draws a pill inset by its "Padding" in its "Foreground" or a translucent grey.
// GridSplitter is a Thumb under its own type name that resizes nothing.
#pragma once

#include "UI/Controls/Templates/Control.h"

class Thumb : public Control {
public:
    static const RoutedEvent DragStartedEvent; // "HorizontalOffset", "VerticalOffset": the press
    static const RoutedEvent DragDeltaEvent; // "HorizontalDelta", "VerticalDelta"
    static const RoutedEvent DragCompletedEvent; // "HorizontalOffset", "VerticalOffset": the release

    // The type is the requesting type object of a derived class; null means "Thumb".
    explicit Thumb(const N::PropertyType* type = nullptr);

    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // "Disabled", "Pressed" while dragging, "PointerOver", "Normal".
    bool ChangeVisualState(bool useTransitions) override;

    bool IsDragging() const;
    // The press position in the visual parent's coordinates.
    Point GetPressPosition() const { return Point(m_pressX, m_pressY); }

    void OnClassMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseUp(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseMove(N::Element* sender, RoutedEventArgs* args);

private:
    // The mouse position in the visual parent's coordinates.
    Point ParentPosition() const;
    void SetDragging(bool dragging);

    double m_pressX = 0, m_pressY = 0;
};

// The arguments of the drag events, each with its two named doubles.
class DragStartedEventArgs : public RoutedEventArgs {
public:
    DragStartedEventArgs(double horizontalOffset, double verticalOffset);
};
class DragDeltaEventArgs : public RoutedEventArgs {
public:
    DragDeltaEventArgs(double horizontalDelta, double verticalDelta);
    double GetHorizontalDelta() const;
    double GetVerticalDelta() const;
};
class DragCompletedEventArgs : public RoutedEventArgs {
public:
    DragCompletedEventArgs(double horizontalOffset, double verticalOffset);
};

N::PropertyType* GetThumbType(); // "Thumb", base "Control"
N::PropertyType* GetGridSplitterType(); // "GridSplitter", base "Thumb"
