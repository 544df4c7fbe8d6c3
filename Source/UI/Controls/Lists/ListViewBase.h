// ListViewBase: the selector that the list box and the list view share. On top of the selection
// it handles the keyboard (the arrows move focus and select, Enter and Space select the focused
// item, Command with a divide key selects all), drags the pressed item or the whole selection out
// of the list, and takes drops: a drag inside the list reorders its items, with the dragged
// container hidden in place as the gap that follows the pointer; a drag from elsewhere shows a
// placeholder of the first item's size where the items would go.
//
// A drag from this list runs modally inside the "MouseMove" handler, so the drop-side handlers
// run during it, on this list or on another.
#pragma once

#include "UI/Controls/Items/Selector.h"

class DataObject;

class ListViewBase : public Selector {
public:
    static const RoutedEvent DragItemsStartedEvent; // "DragItemsStarted", Bubble
    static const RoutedEvent DragItemsCompletedEvent; // "DragItemsCompleted", Bubble

    explicit ListViewBase(const N::PropertyType* type = nullptr);
    ~ListViewBase() override;

    // A click on a container activates it as pointer input.
    void OnItemClicked(UIElement* container) override;
    // Selects the container with the current modifier bits; the flags change nothing here.
    virtual void SelectItemFromInput(UIElement* container, bool fromKeyboard, bool flag);
    virtual void ActivateItem(UIElement* container, bool fromKeyboard);

    // Scrolls every scroll viewer above the item's container so that the container shows.
    void BringItemIntoView(N::Property* item);

    enum DragState { kIdle, kArmed, kDragging };
    DragState GetDragState() const { return m_dragState; }
    int GetDragStartIndex() const { return m_dragStartIndex; }
    int GetInsertionIndex() const { return m_insertionIndex; }
    UIElement* GetGapElement() const { return m_gap; }

    // Class handlers.
    void OnClassMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseUp(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseMove(N::Element* sender, RoutedEventArgs* args);
    void OnClassKeyDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragStarting(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragEnter(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragOver(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragLeave(N::Element* sender, RoutedEventArgs* args);
    void OnClassDrop(N::Element* sender, RoutedEventArgs* args);

private:
    void StartDrag();
    // The container of this list that holds the element (the element itself or an ancestor
    // whose visual parent is the items panel), or null.
    UIElement* ContainerOf(N::Element* element) const;
    void RemoveGap(Panel* panel);

    DragState m_dragState = kIdle;
    Point m_pressPosition;
    int m_dragStartIndex = -1;
    int m_insertionIndex = -1;
    UIElement* m_gap = nullptr; // not counted: the panel's children hold it
    N::Ref<N::Collection> m_draggedItems;
    // The pressed container while its drag runs, so that a container removed meanwhile is never
    // touched after it was freed.
    N::Ref<UIElement> m_dragged;
};

N::PropertyType* GetListViewBaseType(); // "ListViewBase", base "Selector"

// The arguments of "DragItemsCompleted" raised by a drop: the drop's effects and the dragged
// value (counted).
class DragItemsCompletedEventArgs : public RoutedEventArgs {
public:
    DragItemsCompletedEventArgs(int dropEffects, N::Property* draggedItems);
    int GetDropEffects() const { return m_dropEffects; }
    N::Property* GetDraggedItems() const { return m_draggedItems.get(); }

private:
    int m_dropEffects;
    N::Ref<N::Property> m_draggedItems;
};
