// TreeViewItem: a row of a TreeView. It is a headered items control whose header shows its item
// and whose own "Items" (a collection of each row's own) or "ItemsSource" are the item's
// children, nested in its template under the header and indented by the expander column. It
// keeps "IsSelected" (a release over the row selects it through the tree), "IsExpanded" (raising
// "ItemExpanded" and "ItemCollapsed"; the expander toggles it on the press) and "IsPressed".
#pragma once

#include "UI/Controls/Items/ItemsControl.h"

class Style;
class TreeView;

class TreeViewItem : public HeaderedItemsControl {
public:
    static const RoutedEvent ItemExpandedEvent; // "ItemExpanded", Bubble
    static const RoutedEvent ItemCollapsedEvent; // "ItemCollapsed", Bubble

    explicit TreeViewItem(const N::PropertyType* type = nullptr);
    ~TreeViewItem() override;

    bool ChangeVisualState(bool useTransitions) override;
    // Finds the header presenter, binds the expander to "IsExpanded", sets "HasItems" and
    // follows the items while there are none, then goes to the current states.
    void OnApplyTemplate() override;
    bool IsItemItsOwnContainer(N::Property* item) override;
    UIElement* GetContainerForItem() override;
    // The owning tree prepares the container; nothing without a tree.
    void PrepareContainerForItem(UIElement* container, N::Property* item) override;
    // The owning tree forgets the item and the items of this row's subtree.
    void ForgetItem(N::Property* item) override;

    // The nearest TreeView above, or null.
    TreeView* GetTreeView() const;
    // The rows of this row's items panel, in order.
    void CollectChildRows(std::vector<TreeViewItem*>& rows) const;
    bool IsExpanded() const;

    void OnIsSelectedChanged(const N::PropertyChangeRecord* change);
    void OnIsExpandedChanged(const N::PropertyChangeRecord* change);
    void OnIsPressedChanged(const N::PropertyChangeRecord* change);
    void OnItemsChanged(N::Element* sender, N::Property* argument);

    void OnClassMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseUp(N::Element* sender, RoutedEventArgs* args);

    static Style* GetDefaultStyle();
    static Style* GetExpanderStyle();

private:
    void Unsubscribe();

    UIElement* m_header = nullptr; // a template part
    N::Collection* m_watched = nullptr; // the items followed until there is one (counted)
};

N::PropertyType* GetTreeViewItemType(); // "TreeViewItem", base "HeaderedItemsControl"
