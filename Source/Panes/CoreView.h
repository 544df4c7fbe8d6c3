// CoreView: the window that hosts one markup element tree. The root's "Flags" announcement
// schedules a repaint; each paint lays the tree out when it needs it, runs the dispatcher's
// high-priority work and draws the part of the window being repainted, and asks for another
// paint while dirty bits remain. Mouse, wheel, trackpad, key and character events become
// routed events of the tree (the modifier word and the pointer position stored first); a wx
// event that nothing handled is skipped, so the menus and accelerators above still see it. The
// element under the pointer and its ancestors carry "IsMouseOver" true. The open popups of the
// root are laid out and drawn after it, first to last, and hit-tested before it, last to first.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <wx/timer.h>
#include <wx/window.h>

#include <vector>

class CoreWindow;
class FrameworkElement;
class Popup;
class RoutedEvent;
class UIElement;
class wxGestureEvent;
class wxGraphicsContext;
namespace N {
class Collection;
}
class wxPanGestureEvent;
class wxZoomGestureEvent;

class CoreView : public wxWindow, private N::PropertyListener {
public:
    CoreView(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
        const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE);
    ~CoreView() override;

    // Hosts the root (counted; null empties the view). The root becomes a focus scope whose Tab
    // navigation cycles, and the window's drop target serves it.
    void SetContent(FrameworkElement* root);
    FrameworkElement* GetContent() const { return m_root; }
    CoreWindow* GetCoreWindow() const { return m_coreWindow; }

    // The display zoom: the root's "LayoutTransform" is a ScaleTransform of it when it is not 1.
    void SetZoom(double zoom);
    double GetZoom() const { return m_zoom; }

    // True while a repaint was asked for and has not run yet.
    bool IsRepaintPending() const { return m_repaintPending; }

    // The element whose ancestor chain carries "IsMouseOver" true (null for none). Moving it
    // clears the flag on the old element and its ancestors below the common ancestor and sets
    // it on the new element and its ancestors below it.
    void SetHoverElement(UIElement* element);
    UIElement* GetHoverElement() const { return m_hover.get(); }

private:
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;
    void ScheduleRepaint();
    void ApplyZoom();
    void ClearInput();
    bool Owns(const UIElement* element) const;
    // The element mouse events go to at the point: the capture's rules, else the hit element.
    UIElement* MouseTarget(double x, double y);
    // The element under the point: the open popups' children from the last to the first (a
    // result other than the child itself, none included, is the answer), then the root.
    UIElement* HitTarget(double x, double y);
    // Lays out and draws the open popups after the root.
    void PaintPopups(wxGraphicsContext* gc, const wxRect& client, const wxRect& update);
    // Stops listening to the popups taken in.
    void ForgetPopups();
    void StoreModifiers(int wxModifiers);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnPan(wxPanGestureEvent& event);
    void OnZoom(wxZoomGestureEvent& event);
    void OnGestureTimer(wxTimerEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void RouteKey(wxKeyEvent& event, const RoutedEvent& routed);
    bool BeginMouseEvent(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnActivate(wxActivateEvent& event);

    FrameworkElement* m_root = nullptr;
    // The root's open-popup list, and the popups whose "Flags" the view listens to.
    N::Ref<N::Collection> m_popups;
    std::vector<N::Ref<Popup>> m_takenIn;
    N::Ref<UIElement> m_hover;
    CoreWindow* m_coreWindow;
    double m_zoom = 1;
    bool m_incremental = false;
    bool m_repaintPending = false;
    wxTimer m_gestureTimer;
    double m_lastZoomFactor = 1;
    wxWindow* m_topLevel = nullptr;
    bool m_activationSeen = false;
    // Click counting: presses close in time and place count up to a triple press.
    long m_lastClickTime = 0;
    wxPoint m_lastClickPoint;
    uint32_t m_clickCount = 0;
};
