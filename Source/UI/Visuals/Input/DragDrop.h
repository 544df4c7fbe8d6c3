// Drag and drop of the markup UI on wx's drag loop. The source side starts a drag from an
// element with a DataObject and reports the outcome to it; the target side is one
// DropTargetImpl per host window, which raises the drag events at the nearest element under
// the pointer that allows drops. A drag that starts inside the program carries its DataObject
// directly; drops from elsewhere arrive through the wx data object.
#pragma once

#include "ObjectModel/Events/RoutedEventArgs.h"
#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/Geometry.h"

#include <wx/bitmap.h>
#include <wx/dnd.h>

#include <memory>

class DataObject;
class UIElement;
class wxWindow;

namespace DragDropEffects {
// "DragDropEffects": "None" 0, "Copy" 1, "Move" 2, "MoveOrCopy" 3, "Link" 4, "Scroll" 0x8000,
// "All" 0x8003
N::FlagsTypeImpl* GetType();
enum : int { kNone = 0, kCopy = 1, kMove = 2, kMoveOrCopy = 3, kLink = 4, kScroll = 0x8000, kAll = 0x8003 };
} // namespace DragDropEffects

namespace DragDropModifiers {
// "DragDropModifiers": "None" 0, "Shift" 1, "Control" 2, "Alt" 4, "LeftButton" 8,
// "MiddleButton" 16, "RightButton" 32
N::FlagsTypeImpl* GetType();
enum : int { kNone = 0, kShift = 1, kControl = 2, kAlt = 4 };
} // namespace DragDropModifiers

class DragEventArgs : public RoutedEventArgs {
public:
    struct DragImage {
        UString title;
        wxBitmap bitmap;
        Point anchor;
    };

    // The modifiers come from the keyboard's word: Command gives Control, Shift gives Shift.
    DragEventArgs(const RoutedEvent* event, DataObject* data);

    int GetEffects() const { return m_effects; }
    void SetEffects(int effects) { m_effects = effects; }
    int GetModifiers() const { return m_modifiers; }
    DataObject* GetData() const { return m_data; }
    // The drag position in the element's coordinates.
    Point GetPosition(const UIElement* element) const;
    // Made empty on first request; for handlers (the drag loop shows no image).
    DragImage& GetDragImage();
    void SetDragImage(const wxBitmap& bitmap, const Point& anchor);

private:
    int m_effects = DragDropEffects::kNone;
    int m_modifiers = DragDropModifiers::kNone;
    DataObject* m_data; // not counted
    std::unique_ptr<DragImage> m_image;
};

// What the drag code needs of the platform, replaced by tests: the modal drag loop.
struct DragDropHooks {
    // Runs wx's drag of the data from the window with the flags; returns wx's result.
    wxDragResult (*RunDrag)(wxDataObject& data, wxWindow* window, int flags) = nullptr;
};
DragDropHooks& GetDragDropHooks();

class DragDrop {
public:
    static const RoutedEvent DragStartingEvent;
    static const RoutedEvent DragCompletingEvent;
    static const RoutedEvent DragEnterEvent;
    static const RoutedEvent DragLeaveEvent;
    static const RoutedEvent DragOverEvent;
    static const RoutedEvent DropEvent;
    static const RoutedEvent GiveFeedbackEvent; // registered only
    static const RoutedEvent QueryContinueDragEvent; // registered only

    // Starts a drag of the data from the element (may be null) with the allowed effects and
    // returns the effect it ended with.
    static int DoDragDrop(UIElement* source, DataObject* data, int allowedEffects);
    // Gives the window its drop target on the first call (the window owns it); later calls
    // only point it at the new root. True.
    static bool RegisterDropTarget(UIElement* root, wxWindow* window);
    static void ReleaseDropTarget(wxWindow*) { }

    static UIElement* GetDragSource();
    static DataObject* GetDragData();
    static Point GetDragPosition();
    static void SetDragPosition(double x, double y);
    // Forgets the element as drag source (it is being destroyed).
    static void Forget(const UIElement* element);

    // The wx flags for the allowed effects and the effect for wx's result.
    static int FlagsForEffects(int effects);
    static int EffectForResult(wxDragResult result);
};

N::PropertyType* GetDragDropType(); // "DragDrop", no base type
