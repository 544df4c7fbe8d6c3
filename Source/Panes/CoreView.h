// CoreView: the pane that hosts one markup element tree. Made with a markup name, it reads the
// named file of the resources folder (markup text or binary markup) and hosts the tree's
// "Content". The content's "Flags" announcement schedules a repaint; each paint lays the tree out
// when it needs it, runs the dispatcher's high-priority work and draws the part of the pane being
// repainted, and asks for another paint while dirty bits remain. Mouse, wheel, trackpad, key,
// character, cursor and focus events become routed events and focus changes of the tree (the
// modifier word and the pointer position stored first); a wx event that nothing handled is
// skipped, so the menus and accelerators above still see it. The standard edit commands reach
// the focused element as routed commands. The element under the pointer and its ancestors carry
// "IsMouseOver" true. The open popups of the content are laid out and drawn after it, first to
// last, and hit-tested before it, last to first.
//
// The pane's handlers live in a wx event table, so a view class that declares its own table
// (based on this one) answers the same events first; timer 7028 is free for such a class.
#pragma once

#include "Docking/PaneView.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Geometry.h"

#include <wx/timer.h>

#include <vector>

class CoreWindow;
class FrameworkElement;
class Popup;
class RoutedCommand;
class RoutedEvent;
class TextPointer;
class UIElement;
class wxGraphicsContext;
class wxPanGestureEvent;
class wxZoomGestureEvent;
namespace N {
class Collection;
}

class CoreView : public PaneView, public N::PropertyListener {
public:
    // The timers the pane owns: 7028 is never started here (a view class binds and starts it),
    // 7029 ends a wheel or trackpad gesture 200 ms after its last step.
    static constexpr int kAuxiliaryTimerId = 7028;
    static constexpr int kGestureTimerId = 7029;

    // A pane of the markup of that name (LoadMarkup; an empty name loads nothing), placed off
    // screen until the pane manager docks it.
    CoreView(wxWindow* parent, const wxSize& size, const UString& markupName);
    // A pane without markup, for hosts that hand it their trees with SetContent.
    CoreView(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE);
    ~CoreView() override;

    // The content of the named markup: the file of that name in the resources folder, else the
    // name as a path; a first byte '<' reads it as markup text, '1' as binary markup. The
    // tree's "Content" comes with the tree's "Resources" (when set) copied onto it. Null for a
    // missing or unreadable file, another first byte, a failed read, or content that is no
    // framework element.
    static N::Ref<FrameworkElement> LoadMarkup(const UString& name);

    // Hosts the content (counted; null empties the pane), making its code-behind controller
    // from its "x:Class". The content becomes a focus scope whose Tab navigation cycles, and the
    // pane's drop target serves it. Can be called again at any time.
    void SetContent(FrameworkElement* content);
    FrameworkElement* GetContent() const { return m_root; }
    CoreWindow* GetCoreWindow() const { return m_coreWindow; }

    // Lays out the content when it needs it, runs the dispatcher's high-priority work and draws
    // the content and its open popups clipped to the update box (client coordinates).
    void RenderContent(wxGraphicsContext* gc, const wxRect& client, const wxRect& update);

    // The display zoom: the content's "LayoutTransform" is a ScaleTransform of it when it is
    // not 1. Ctrl+Shift+wheel steps it by 0.1 a notch, never below 0.1.
    void SetZoom(double zoom);
    double GetZoom() const { return m_zoom; }

    // True while a repaint was asked for and has not run yet.
    bool IsRepaintPending() const { return m_repaintPending; }

    // The element under a pane position: the capture's rules first (an element captured in
    // Element mode; in SubTree mode the hit inside the capturing element), else the open
    // popups' children from the last to the first (a result other than the child itself is the
    // answer), then the content. Null without content.
    UIElement* HitTest(const wxPoint& position);
    UIElement* HitTest(const Point& position);

    // The element whose ancestor chain carries "IsMouseOver" true (null for none); with a point,
    // the position of the last hit test in the hit element's own coordinates is copied into it.
    // Moving it clears the flag on the old element and its ancestors below the common ancestor
    // and sets it on the new element and its ancestors below it.
    UIElement* GetHoverElement(Point* hitPoint = nullptr) const;
    void SetHoverElement(UIElement* element);
    // The element the last press or motion hit, and the text position the last press hit in a
    // text block (null when it hit none).
    UIElement* GetMouseTarget() const { return m_mouseTarget.get(); }
    TextPointer* GetTextPointer() const { return m_textPointer.get(); }

    // The data context the element inherits.
    static N::Property* GetDataContext(N::Element* element);

    bool OnGestureBegin(const wxPoint& position) override;
    bool OnGestureEnd() override;
    bool OnPanGesture(const wxPoint& position) override;
    bool OnZoomGesture(const wxPoint& position, double factor) override;
    // A change of an element the pane listens to (the content's and the open popups' "Flags"):
    // a dirty bit repaints the whole pane.
    virtual void OnContentChanged(N::Element* element);

protected:
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);
    void OnGestureTimer(wxTimerEvent& event);
    void OnPan(wxPanGestureEvent& event);
    void OnZoom(wxZoomGestureEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnUpdateCut(wxUpdateUIEvent& event);
    void OnUpdateCopy(wxUpdateUIEvent& event);
    void OnUpdatePaste(wxUpdateUIEvent& event);
    void OnUpdateDelete(wxUpdateUIEvent& event);
    void OnUpdateUndo(wxUpdateUIEvent& event);
    void OnUpdateRedo(wxUpdateUIEvent& event);

    // Runs the command on the focused element; skips the event when nothing executed it, and
    // consumes it when no element has the keyboard focus.
    void ExecuteCommand(wxCommandEvent& event, RoutedCommand* command);
    // Enables the item by the focused element's answer; skips when no binding answered or no
    // element has the keyboard focus.
    void UpdateCommandUI(wxUpdateUIEvent& event, RoutedCommand* command);

private:
    void Init();
    void BecomeMeasuringWindow();
    void ScheduleRepaint();
    void ApplyZoom();
    void ClearInput();
    bool Owns(const UIElement* element) const;
    UIElement* FocusedElementInside() const;
    // The element under the point: the open popups, then the content.
    UIElement* HitTarget(double x, double y);
    // Lays out and draws the open popups after the content.
    void PaintPopups(wxGraphicsContext* gc, const wxRect& client, const wxRect& update);
    // Stops listening to the popups taken in.
    void ForgetPopups();
    void StoreMouseModifiers(const wxMouseEvent& event);
    void StoreKeyModifiers(const wxKeyEvent& event);
    // The left press with the click count already set.
    void PressLeft(wxMouseEvent& event);
    // Opens the link of the hyperlink around the text position under a press in a text block;
    // true when the press hit one.
    bool FollowLink(UIElement* hit);
    void RouteKey(wxKeyEvent& event, const RoutedEvent& routed);
    // The key whose down came last without its up yet: another down of it is the key's repeat.
    int m_heldKey = -1;
    void ZoomView(int rotation);

    FrameworkElement* m_root = nullptr;
    // The content's open-popup list, and the popups whose "Flags" the pane listens to.
    N::Ref<N::Collection> m_popups;
    std::vector<N::Ref<Popup>> m_takenIn;
    N::Ref<UIElement> m_hover;
    N::Ref<UIElement> m_savedFocus;
    N::Ref<UIElement> m_mouseTarget;
    N::Ref<TextPointer> m_textPointer;
    CoreWindow* m_coreWindow = nullptr;
    wxGraphicsContext* m_paintContext = nullptr;
    wxTimer m_auxiliaryTimer;
    wxTimer m_gestureTimer;
    wxPoint m_gesturePoint;
    double m_zoom = 1;
    double m_lastZoomFactor = 1;
    bool m_layoutValid = false;
    bool m_cursorCustomised = true;
    bool m_repaintPending = false;
    // Set once the pane got or lost the wx focus: from then on the focus decides whether the
    // content's scope is active (before, a new content's scope counts as active).
    bool m_focusSeen = false;
    uint32_t m_lastDoubleClick = 0;
    bool m_doubleClickSeen = false;
    uint32_t m_clickCount = 0;

    wxDECLARE_EVENT_TABLE();
};
