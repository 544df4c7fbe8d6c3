// Selector: the items control that keeps a selection: "SelectedItems" (the selected data items in
// selection order, a collection of each selector's own), the primary "SelectedIndex" and
// "SelectedItem", and "SelectedValue", read from the selected item through "SelectedValuePath".
// Clicks on containers select by "SelectionMode": one item, a toggled item (Ctrl), or the range
// from the anchor (Shift). Every change raises "SelectionChanged" with "AddedItems" and
// "RemovedItems", each present only when it holds something.
//
// While a selection operation runs the selector carries its busy mark (state flag 0x1, also the
// flag of a new element): index changes are not acted on and the containers' "IsSelected"
// changes are not taken back into the selection, so "SelectedItems" lists data items only. A set
// beside "SelectedItems" answers membership without scanning it.
#pragma once

#include "UI/Controls/Items/ItemsControl.h"

#include <unordered_map>
#include <vector>

namespace SelectionMode {
// "SelectionMode": "None" 0, "Single" 1, "Multiple" 2, "Extended" 3
N::EnumTypeImpl* GetType();
enum { kNone, kSingle, kMultiple, kExtended };
const N::Property* Get(int mode);
} // namespace SelectionMode

class Selector : public ItemsControl {
public:
    static const RoutedEvent SelectionChangedEvent; // "SelectionChanged", Bubble

    explicit Selector(const N::PropertyType* type = nullptr);
    ~Selector() override;

    // A click on a container: SelectItem with the current modifier bits.
    virtual void OnItemClicked(UIElement* container);
    // Raises "SelectionChanged" with the lists that hold something.
    virtual void OnSelectionChanged(N::Collection* added, N::Collection* removed);
    // Control's, then the selection given by "SelectedIndex" takes effect.
    void OnApplyTemplate() override;

    // Selects through a container by "SelectionMode" and the modifier bits (2 command: toggle,
    // 4 shift: range, in Extended mode); true.
    bool SelectItem(UIElement* container, uint32_t modifiers);
    void SelectIndex(int index);
    void ClearSelection();
    void SelectAll();
    bool IsItemSelected(const N::Property* item);
    N::Property* GetFirstSelectedItem();
    void SynchronizeSelection();
    void UpdateSelectedValue();
    // The hook of a container's "IsSelected": outside changes select or unselect its item.
    void OnContainerIsSelectedChanged(UIElement* container, bool selected);
    // A container made after its item was selected shows it.
    void OnContainerAdded(UIElement* container, N::Property* item) override;

    // The selector's "SelectedItems" (made when missing).
    N::Collection* GetSelectedItems();
    // The item a value names: the value itself when it is listed or an element, else (a simple
    // value, which a property stores as a copy) the first listed or shown item equal to it.
    N::Property* CanonicalItem(N::Property* value);
    // The item a container stands for (ItemForContainer), else the container itself.
    N::Property* ItemOf(N::Element* container) const;
    UIElement* GetAnchor() const { return m_anchor.get(); }
    UIElement* GetPressedContainer() const { return m_pressed; }
    bool IsBusy() const { return GetStateFlags() & kFlagNew; }

    // Change callbacks.
    void OnSelectedIndexChanged(const N::PropertyChangeRecord* change);
    void OnSelectedItemChanged(const N::PropertyChangeRecord* change);
    void OnSelectedValueChanged(const N::PropertyChangeRecord* change);
    void OnSelectedValuePathChanged(const N::PropertyChangeRecord* change);

    // Class handlers.
    void OnClassMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseUp(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragOver(N::Element* sender, RoutedEventArgs* args);

    // Sets the busy mark for its lifetime and puts the flag back as it found it, so that nested
    // operations and a selector still new keep their state.
    class Busy {
    public:
        explicit Busy(Selector* selector);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        Selector* m_selector;
        bool m_was;
    };

private:
    void SelectSingle(UIElement* container);
    void Toggle(UIElement* container);
    void SelectRange(UIElement* container);
    // After a toggle or range: "SelectedItem" becomes the first entry (quietly), the selection is
    // synchronised, and one event reports what was added and removed.
    void FinishChange(const std::vector<N::Property*>& added, const std::vector<N::Property*>& removed);
    void SetSelected(N::Element* container, bool selected);
    long PanelIndexOf(const N::Property* container) const;
    long ItemIndexOf(const N::Property* item);
    Binding* GetValuePathBinding(N::Property* item);
    N::Property* ValueOf(N::Property* item);
    // Keeps the membership set in line with "SelectedItems".
    void OnSelectedItemsChanged(N::Element* sender, N::Property* argument);
    void IndexSelectedItems(N::Collection* items);

    Binding* m_valuePath = nullptr; // counted
    N::Ref<UIElement> m_anchor;
    UIElement* m_pressed = nullptr; // not counted
    N::Collection* m_indexed = nullptr; // the "SelectedItems" the set follows (counted)
    std::unordered_map<const N::Property*, int> m_selected;
    int m_quiet = 0; // while set, "SelectedItem" changes raise no event of their own
    unsigned m_raised = 0; // the number of "SelectionChanged" events raised
};

N::PropertyType* GetSelectorType(); // "Selector", base "ItemsControl"

// The arguments of "SelectionChanged".
class SelectionChangedEventArgs : public RoutedEventArgs {
public:
    SelectionChangedEventArgs(N::Collection* added, N::Collection* removed);
};
