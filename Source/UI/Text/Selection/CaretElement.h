// CaretElement: the text caret, a vertical line one unit wide drawn as the adorner ("Deco") of
// the element that shows the text. It sits at its layout offset in the owner's coordinates and
// keeps itself horizontally inside the nearest scroll viewer above the owner. It does not blink.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class CaretElement : public FrameworkElement {
public:
    // Becomes the owner's "Deco" and finds the scroll viewer above the owner once.
    explicit CaretElement(FrameworkElement* owner);
    ~CaretElement() override;

    FrameworkElement* GetOwner() const { return m_owner; }
    FrameworkElement* GetScrollViewer() const { return m_viewer; }
    double GetCaretHeight() const { return m_height; }
    double GetCaretWidth() const { return m_width; }
    bool IsShown() const { return m_shown; }

    // Moves, resizes, shows or hides the caret. A change marks the owner for render and scrolls
    // the caret into view.
    void SetPosition(bool visible, double x, double y, double height);
    // Keeps a rectangle of the owner's inside the viewer's viewport horizontally, with 10 units
    // to spare on the left; the vertical offset is left alone.
    void ScrollIntoView(const HRect& rect);
    // Takes the caret off its owner ("Deco" cleared when it still holds this caret) and marks
    // the owner for measure.
    void Detach();
    // Forgets the owner and its viewer without touching them (the owner is going away).
    void ForgetOwner();

    // The caret's own placement is SetPosition's: arranging leaves it alone.
    void ArrangeCore(const HRect& rect) override;
    // The line, black in the light theme and white in the dark one.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;

private:
    FrameworkElement* m_owner; // not counted
    FrameworkElement* m_viewer = nullptr; // not counted
    double m_height = 15;
    double m_width = 1;
    bool m_shown = true;
};

N::PropertyType* GetCaretElementType(); // "CaretElement", base "FrameworkElement", not by name
