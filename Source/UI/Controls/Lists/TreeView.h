// TreeView: hierarchical data as nested, expandable rows. Every row is a TreeViewItem, a
// headered items control whose own items are its item's children; all levels are prepared by
// the tree, which maps each data item to the row made for it (by identity, holding no
// references). The tree keeps a single selection of rows (its local "SelectedItems" lists the
// containers, not data items), moves the focus with the arrow keys in the order the rows are
// drawn, expands and collapses with Right and Left, and starts a drag of the pressed row.
//
// A row removed or reset away takes the map entries of its whole subtree with it, and the tree's
// destructor empties the map, so ContainerFromItem never hands out a row that is gone.
#pragma once

#include "UI/Controls/Items/ItemsControl.h"
#include "ObjectModel/Values/Geometry.h"

#include <map>
#include <vector>

class Style;
class TreeViewItem;

class TreeView : public ItemsControl {
public:
    explicit TreeView(const N::PropertyType* type = nullptr);
    ~TreeView() override;

    bool IsItemItsOwnContainer(N::Property* item) override;
    UIElement* GetContainerForItem() override;
    // The headered preparation with the tree's templates, at every level, and the map entry.
    void PrepareContainerForItem(UIElement* container, N::Property* item) override;

    // The row made for a data item at any level (the map), else a top-level container; null
    // when neither knows it.
    UIElement* ContainerFromItem(N::Property* item) const;
    // Makes the row the only selected one; false when it already was selected.
    bool SelectItem(UIElement* container);
    // Takes a row out of the selection (its "IsSelected" was set False from outside).
    void DeselectItem(UIElement* container);
    void ClearSelection();
    bool IsItemSelected(const UIElement* container) const;
    N::Collection* GetSelection() const { return m_selection.get(); }

    // Drops a data item from the map, with the items of the row's whole subtree.
    void ForgetItem(N::Property* item, TreeViewItem* row);
    size_t GetMappedCount() const { return m_map.size(); }

    // The rows in the order they are drawn: each row, then the rows of its expanded children.
    void CollectVisibleRows(std::vector<TreeViewItem*>& rows) const;

    bool IsDragArmed() const { return m_armed; }

    static Style* GetDefaultStyle();

    // Class handlers.
    void OnClassMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseUp(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseMove(N::Element* sender, RoutedEventArgs* args);
    void OnClassKeyDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassDragOver(N::Element* sender, RoutedEventArgs* args);
    void OnClassNothing(N::Element* sender, RoutedEventArgs* args);

private:
    std::map<const N::Property*, TreeViewItem*> m_map;
    N::Ref<N::Collection> m_selection;
    bool m_armed = false;
    Point m_press;
    TreeViewItem* m_pressed = nullptr; // not counted: cleared on release
    bool m_selecting = false;
};

N::PropertyType* GetTreeViewType(); // "TreeView", base "ItemsControl"
