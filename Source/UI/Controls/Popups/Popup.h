// Popup: shows its "Child" above the rest of a markup view, placed next to "PlacementTarget",
// at the mouse or at fixed offsets. It is no window of its own: while "IsOpen" is true it sits in
// the open list of the PopupControlService of its tree's root, and the host view draws, lays out
// and hit-tests the child after the root. The popup element itself stays collapsed in the tree,
// takes no space and measures nothing.
//
// PopupControlService: the open popups of one root, stored as the root's "PopupControlService",
// and the host window that repaints when one closes.
#pragma once

#include "ObjectModel/Elements/EventHandler.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

class PopupControlService;
class wxWindow;

namespace N {
class Collection;
class EnumTypeImpl;
}

namespace PlacementMode {
// "PlacementMode": "Absolute" 0, "Relative" 1, "Bottom" 2, "Center" 3, "Right" 4,
// "AbsolutePoint" 5, "RelativePoint" 6, "Mouse" 7, "MousePoint" 8, "Left" 9, "Top" 10, "Custom" 11
N::EnumTypeImpl* GetType();
const N::Property* Get(const char* name);
} // namespace PlacementMode

namespace PopupAnimation {
// "PopupAnimation": "None" 0, "Fade" 1, "Slide" 2, "Scroll" 3; popups are never animated.
N::EnumTypeImpl* GetType();
} // namespace PopupAnimation

class Popup : public FrameworkElement {
public:
    // Constructed collapsed; a child given here is stored as "Child".
    explicit Popup(N::Property* child = nullptr, const N::PropertyType* type = nullptr);
    ~Popup() override;

    // The "Child" value when it is a UI element, else null.
    UIElement* GetChild() const;
    UIElement* GetSingleVisualChild() const override { return GetChild(); }
    // The host view places the child in window coordinates, wherever the popup itself sits.
    bool PlacesChildInWindow() const override { return true; }

    // Where the child of the desired size goes, in root coordinates, for the view rectangle.
    static HRect GetPlacementRect(Popup* popup, const HRect& view, const Size& desired);

    // Releases the capture its child holds, sets "IsOpen" false and "PlacementTarget" Null and
    // invokes Closed with the popup as sender, once however the capture's release ends.
    void Close();

    // The change callback of "IsOpen": true puts the popup into the open list of its root's
    // service (once the popup is in a tree; else at its next measure), false takes it out.
    virtual void OnIsOpenChanged(const N::PropertyChangeRecord* change);

    // Renders the child at its last arranged place.
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // A collapsed popup's own measure; an open popup not yet in a list joins it here.
    Size MeasureCore(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    // Both give an empty size and leave the child alone.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;

    // The service whose list holds the popup while it is open (not counted), else null.
    PopupControlService* GetService() const { return m_service; }
    void SetService(PopupControlService* service) { m_service = service; }
    bool NeedsPlacement() const { return m_needsPlacement; }
    // True from opening until the host view has taken the popup in.
    bool IsNewToHost() const { return m_newToHost; }
    void SetTakenIn() { m_newToHost = false; }

    // The light dismiss: the child lost the capture to an element outside every popup.
    void OnClassLostMouseCapture(N::Element* sender, RoutedEventArgs* args);

    N::EventHandler Closed;

private:
    void Open();

    PopupControlService* m_service = nullptr;
    bool m_needsPlacement = true;
    bool m_newToHost = false;
    bool m_closing = false;
};

N::PropertyType* GetPopupType(); // "Popup", base "FrameworkElement"

class PopupControlService : public N::Element {
public:
    PopupControlService();
    // Clears the service pointer of every popup still in the list.
    ~PopupControlService() override;

    // The open list of the root, making the service (the root's "PopupControlService") on first
    // use. A host view given becomes the window repainted when a popup closes.
    static N::Collection* GetOpenPopups(N::Element* root, wxWindow* hostView);
    // The root's service, made on first use.
    static PopupControlService* ForRoot(N::Element* root);
    // The root's service, or null.
    static PopupControlService* Find(const N::Element* root);

    N::Collection* GetList() const { return m_popups; }
    wxWindow* GetHostView() const { return m_hostView; }
    void SetHostView(wxWindow* view) { m_hostView = view; }

    // Appends the popup (once) and repaints the host view.
    void AddPopup(Popup* popup);
    // When the list holds the popup: removes it and repaints the whole host view without erase.
    void RemovePopup(Popup* popup);

private:
    wxWindow* m_hostView = nullptr;
    N::Collection* m_popups;
};

N::PropertyType* GetPopupControlServiceType(); // "PopupControlService", base "x:Type", transient
