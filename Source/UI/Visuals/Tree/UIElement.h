// UIElement: a visual that takes part in layout and input. It holds the state flags that drive
// incremental layout and repainting (with their propagation to the root), the desired size of
// the last measure, the entry points of measure and arrange, a render step for elements without
// the framework layer, the mapping of window points into the element, and the element's own
// routed-event handlers with the building and raising of routes. On top of the input classes
// (UI/Visuals/Input) it gives the element-level focus, capture, hit-test, gesture and command
// binding operations. Like Visual it draws nothing of its own, so the type makes no instance by
// name.
#pragma once

#include "ObjectModel/Events/EventManager.h"
#include "UI/Visuals/Input/CommandBinding.h"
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
        kFlagVisualChildren = 0x400, // the child collection holds visuals that hit testing visits
        kFlagTemplated = 0x800, // a template draws the chrome: no own background, padding, border
        kFlagAdorner = 0x1000, // "Deco" holds an adorner
        // Beside kFlagLayoutPending where the inherited value itself changed; never climbs, so
        // an ancestor that only received kFlagLayoutPending from below lacks it.
        kFlagOwnLayoutPending = 0x4000,
        // The bits that climb to the root.
        kDirtyFlags = 0x38E,
        // The bits that make a measure necessary.
        kMeasureFlags = kFlagNew | kFlagMeasureInvalid | kFlagLayoutPending | kFlagOwnLayoutPending,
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
    // Notes that an inherited value changed on this element itself (kFlagOwnLayoutPending,
    // beside the kFlagLayoutPending that SetFlags passed up); measure clears it.
    void MarkOwnLayoutPending()
    {
        if (m_flags & kFlagLayoutPending)
            m_flags |= kFlagOwnLayoutPending;
    }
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

    // Focus and capture.
    // Asks for keyboard focus; true when the element got it. Otherwise a focusable, enabled
    // element becomes the logical focus of its scope when the scope has none yet.
    bool Focus();
    // Keyboard navigation from this element (a FocusNavigationDirection), without modifiers.
    bool MoveFocus(int direction);
    bool CaptureMouse();
    // Releases the capture when this element holds it; otherwise nothing.
    void ReleaseMouseCapture();

    // The single visual child an element that presents one child (controls, presenters,
    // popups, flyouts) lets hit testing and tab navigation descend into; null by default.
    virtual UIElement* GetSingleVisualChild() const { return nullptr; }
    // That child, else the element's "Child" or its control template root when the element
    // parents it.
    static UIElement* GetSingleVisualChildOf(const UIElement* element);

    // Hit testing. The point is in the coordinates of the element's visual parent (window
    // coordinates for a root); the result is the deepest enabled, visible, hit-test-visible
    // element under it, or null. Edges count as inside.
    static UIElement* HitTest(UIElement* element, const Point& point);
    static UIElement* HitTestPoint(UIElement* element, double x, double y);
    // The point in the own coordinates of the element the last hit test reached last.
    static Point GetLastHitPoint();

    // A secondary click at the point (root coordinates): raises "ContextRequested"; when no
    // handler took it, shows the nearest "ContextFlyout" up the tree. True when either happened.
    static bool RaiseContextRequested(UIElement* element, const Point& point);
    // Trackpad panning: adds the delta to the offsets of the scroll viewers and presenters
    // from the element up; an offset pushed out of range moves by 1 percent of the step and
    // makes its element the gesture target. True when a scroller took the whole delta.
    static bool HandlePanGesture(UIElement* element, const Point& delta);
    // Trackpad zoom by the factor about the point (root coordinates) in the nearest scroll
    // viewer above.
    static bool HandleZoomGesture(UIElement* element, const Point& point, double factor);
    // The gesture ended: offsets out of range spring back to it in 350 ms. True when an
    // animation was started.
    static bool EndGesture();
    // Adds to the storyboard in the slot (made when empty) an animation that brings the
    // target's offset back within [minimum, maximum]; false when it lies within already.
    static bool AnimateScrollOffset(N::Ref<N::Element>& storyboard, UIElement* target, const UString& name,
        double minimum, double maximum);
    static UIElement* GetGestureTarget();

    // Commands and input bindings.
    // Binds the command here (executed and can-execute handlers) and the key with the
    // modifier word to it.
    void AddCommandBinding(Command* command, ExecutedHandler executed, CanExecuteHandler canExecute, uint32_t key,
        uint32_t modifiers);
    // The same with a gesture of the caller's (its reference is taken over).
    void AddCommandBindingWithGesture(
        Command* command, ExecutedHandler executed, CanExecuteHandler canExecute, InputGesture* gesture);
    // Only an input binding; the input-binding collection must exist already.
    void AddKeyBinding(Command* command, uint32_t key, uint32_t modifiers);
    // Removes the last-added input binding and the first command binding of the command.
    void RemoveCommandBinding(Command* command);
    // The element's "Command": none or not a command, true; a plain command, false; a routed
    // command, whether it can execute here.
    bool CanExecuteCommand();
    // Executes a routed "Command" here; false otherwise.
    bool ExecuteCommand();
    InputBindingCollection* GetInputBindings() const { return m_inputBindings; }

    // The class handlers every UI element runs for the command events and key presses.
    void OnClassCanExecute(N::Element* sender, RoutedEventArgs* args);
    void OnClassExecuted(N::Element* sender, RoutedEventArgs* args);
    void OnClassKeyDown(N::Element* sender, RoutedEventArgs* args);

    // The place a panel that follows its children's changes gave this child (see
    // OnChildInvalidated); only a hint, which the panel checks before trusting it.
    uint32_t GetLayoutSlot() const { return m_layoutSlot; }
    void SetLayoutSlot(uint32_t slot) { m_layoutSlot = slot; }

protected:
    // Asks SetFlags to tell this element, through OnChildInvalidated, of every child whose flag
    // word gained or changed dirty bits, so its layout can revisit those children alone.
    void FollowChildChanges() { m_followsChildren = true; }
    // A child (a UI element whose nearest UI ancestor this is) changed its flag word, holding
    // dirty bits now; it may be asked again for the same child.
    virtual void OnChildInvalidated(UIElement* child) { (void)child; }

private:
    uint32_t m_flags = kFlagNew | kFlagVisible;
    uint32_t m_layoutSlot = UINT32_MAX;
    bool m_followsChildren = false;
    N::Collection* m_repaintList = nullptr;
    std::unique_ptr<EventManager::HandlerTable> m_handlers;
    InputBindingCollection* m_inputBindings = nullptr;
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
