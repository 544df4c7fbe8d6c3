// DropTargetImpl: the wx drop target of one host window. While a drag hovers it hit-tests the
// element tree and raises "DragEnter", "DragOver" and "DragLeave" at the nearest element that
// allows drops; the offered formats are known while hovering, the data of a drag from another
// program only once it is dropped. "Drop" runs when the data is there, and the drop reports
// the effect of the "Drop" handler that handled it, or none, so that a source never deletes
// what nobody took. GTK reports a leave before each drop; the drop enters the element under the
// pointer again.
#pragma once

#include "ObjectModel/Values/Property.h"

#include <wx/dnd.h>

class DataObject;
class DataObjectEx;
class UIElement;
class wxWindow;

class DropTargetImpl : public wxDropTarget {
public:
    DropTargetImpl(wxWindow* window, UIElement* root);
    ~DropTargetImpl() override;

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
    // Takes the in-process drag's data object, or one over the drag being offered.
    bool GetData() override;

    void SetRoot(UIElement* root) { m_root = root; }
    UIElement* GetRoot() const { return m_root; }
    UIElement* GetCurrentTarget() const { return m_current; }
    DataObject* GetDataObject() const { return m_data; }
    // The wx data object once a drop's data arrived, else null.
    DataObjectEx* GetReceived() const { return m_received ? m_formats : nullptr; }
    wxWindow* GetWindow() const { return m_window; }

    // The format of the drag being offered that the target takes, as wx knows it while
    // hovering (none when no drag is over the window).
    virtual wxDataFormat GetOfferedFormat();

private:
    void SetCurrent(UIElement* element);
    // Enters the element under the point that allows drops (leaving the one before) when it is
    // another; the proposal as the entered element's answer changed it.
    wxDragResult EnterElementAt(wxCoord x, wxCoord y, wxDragResult def);

    wxWindow* m_window;
    UIElement* m_root; // the host keeps its root alive
    UIElement* m_current = nullptr; // counted
    bool m_accepting = true;
    bool m_received = false;
    bool m_leftBeforeDrop = false; // a leave came while over an element; a drop may follow
    wxDragResult m_lastProposal = wxDragCopy;
    DataObject* m_data = nullptr; // counted
    DataObjectEx* m_formats; // owned by the base class
};
