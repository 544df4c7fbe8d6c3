// UIElement: a visual that takes part in layout and input. It holds the state flags that drive
// incremental layout and repainting (with their propagation to the root), the desired size of
// the last measure, the entry points of measure and arrange, a render step for elements without
// the framework layer, the mapping of window points into the element, and the element's own
// routed-event handlers with the building and raising of routes. Like Visual it draws nothing
// of its own, so the type makes no instance by name.
#pragma once

#include "ObjectModel/Events/EventManager.h"
#include "UI/Visuals/Tree/Visual.h"

#include <cstdint>
#include <memory>

namespace N {
class Collection;
}

class UIElement : public Visual {
public:
    // State flags.
    enum : uint32_t {
        kFlagNew = 0x1, // from construction until the first layout
        kFlagMeasureInvalid = 0x2,
        kFlagRenderInvalid = 0x4,
        kFlagArrangeInvalid = 0x8,
        kFlagCollapsed = 0x10,
        kFlagVisible = 0x20,
        kFlagLayoutPending = 0x80, // an inherited value changed: measure again
        kFlagDescendantMeasure = 0x100,
        kFlagDescendantInvalid = 0x200,
        kFlagTemplated = 0x800, // a template draws the chrome: no own background, padding, border
        kFlagAdorner = 0x1000, // "Deco" holds an adorner
        // The bits that climb to the root.
        kDirtyFlags = 0x38E,
        // The bits that make a measure necessary.
        kMeasureFlags = kFlagNew | kFlagMeasureInvalid | kFlagLayoutPending,
    };

    explicit UIElement(const N::PropertyType* type);
    ~UIElement() override;

    uint32_t GetStateFlags() const { return m_flags; }
    bool IsVisible() const { return m_flags & kFlagVisible; }
    bool IsCollapsed() const { return m_flags & kFlagCollapsed; }

    // The size the last measure produced (margins and layout scale included).
    const Size& GetDesiredSize() const { return m_desiredSize; }
    void SetDesiredSize(const Size& size) { m_desiredSize.width = size.width, m_desiredSize.height = size.height; }

    // The measure pass of the element: its desired size for the available size. With
    // incremental set, an element whose measure is still valid may give its stored size.
    // UIElement's own gives 0 x 0.
    virtual Size MeasureCore(wxGraphicsContext* gc, const Size& available, bool incremental);
    // Places the element in the final rectangle of its parent's content space. UIElement's own
    // takes the rectangle's position as offset and its size as render size.
    virtual void ArrangeCore(const HRect& rect);
    // The render step of elements without the framework layer: a visible element with a size
    // that meets the clip (in the parent's space) draws at its offset, under its render
    // transform about "RenderTransformOrigin" (fractions of the render size, moved by half a
    // point so lines fall on pixels). Clears the element's render bit first.
    virtual void Render(wxGraphicsContext* gc, const HRect& clip);

    // The layout scale: the ScaleX of a ScaleTransform "LayoutTransform", the number of a
    // Double one, else 1. A scale of 0 or one that is not finite counts as 1, so nothing
    // divided by it becomes infinite.
    double GetLayoutScale() const;

    // A point in the ancestor's space (window coordinates for a null ancestor) mapped into the
    // element's own: from the top of the chain (the ancestor itself included) down to the
    // element, each level takes off its offset, then undoes its visual transform, then its
    // "LayoutTransform".
    static Point TranslatePointFromAncestor(const Point& point, const Visual* ancestor, const UIElement* element);

    // Records the element's own handler of the event, replacing one recorded for its name.
    void AddHandler(const RoutedEvent* event, RoutedEventHandler handler);
    // Handlers stay recorded until the element goes.
    void RemoveHandler(const RoutedEvent*, RoutedEventHandler) { }
    // Raises the arguments' event with this element as source, takes over one reference of
    // the arguments and returns their handled flag.
    bool RaiseEvent(RoutedEventArgs* args);
    // Builds the route from the start element up to the root: at each element the class
    // handlers (most derived type first), its own handler, and, once some element on the way
    // names a handler (its value named like the event, or an event setter of its explicit
    // style), that handler of every view root's controller from there up. Then runs it, takes
    // over one reference of the arguments and returns their handled flag.
    static bool RaiseEventOnRoute(UIElement* start, RoutedEventArgs* args);

    // Stores the flag word. When it changed and holds dirty bits, they are ORed into the flags
    // of each UI element above until one already has them; the root announces its new word as
    // a change of "Flags", on which the host window repaints and lays out again.
    static void SetFlags(UIElement* element, uint32_t flags);
    // Sets or clears one bit through SetFlags.
    static void SetFlag(UIElement* element, uint32_t bit, bool on);
    // Adds the element to its root's repaint list, when the root keeps one; else nothing.
    static void InvalidateVisual(UIElement* element);

    // The elements to repaint that a root keeps (counted; null for none, the default).
    N::Collection* GetRepaintList() const { return m_repaintList; }
    void SetRepaintList(N::Collection* list);

    // The change callback of "Visibility": marks measure or render and sets the Collapsed and
    // Visible bits (the bits are set directly: they never climb).
    void OnVisibilityChanged(const N::PropertyChangeRecord* change);

private:
    uint32_t m_flags = kFlagNew | kFlagVisible;
    N::Collection* m_repaintList = nullptr;
    std::unique_ptr<EventManager::HandlerTable> m_handlers;
    Size m_desiredSize;
};

N::PropertyType* GetUIElementType(); // "UIElement", base "Visual", no instance by name

// Lets a panel's layout spread work over several passes within a time budget: work goes on
// while the deadline (a GetTimeMs reading) has not passed, or once the work is complete.
class BackgroundFormatInfo : public UIElement {
public:
    explicit BackgroundFormatInfo(uint32_t deadline);

    void SetComplete() { m_complete = true; }
    bool IsComplete() const { return m_complete; }
    uint32_t GetDeadline() const { return m_deadline; }
    void SetDeadline(uint32_t deadline) { m_deadline = deadline; }
    bool CanContinue() const;
    // Never drawn: it only carries the budget of a layout pass.
    void OnRender(wxGraphicsContext*, const HRect&) override { }

private:
    bool m_complete = false;
    uint32_t m_deadline;
};

N::PropertyType* GetBackgroundFormatInfoType(); // "BackgroundFormatInfo", base "UIElement"
