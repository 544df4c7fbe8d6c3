// ListView: the second list control beside ListBox, a ListViewBase whose containers are
// ListViewItems. Its built-in style puts the ItemsPresenter in a ScrollViewer inside a Border
// and stacks the items in an "ItemsStackPanel". ListViewItem: its SelectorItem, whose template
// is one ListViewItemPresenter; its visual state is the presenter's brushes.
// "ListViewHeaderItem" is a ListViewItem of its own type name, for header rows.
#pragma once

#include "UI/Controls/Items/SelectorItem.h"
#include "UI/Controls/Lists/ListViewBase.h"

class Style;

class ListView : public ListViewBase {
public:
    explicit ListView(const N::PropertyType* type = nullptr);

    bool IsItemItsOwnContainer(N::Property* item) override;
    UIElement* GetContainerForItem() override;

    static Style* GetDefaultStyle();
};

class ListViewItem : public SelectorItem {
public:
    explicit ListViewItem(const N::PropertyType* type = nullptr);

    // With a ListViewItemPresenter as template root, switches its brushes; otherwise the
    // selector item's states.
    bool ChangeVisualState(bool useTransitions) override;

    static Style* GetDefaultStyle();
};

N::PropertyType* GetListViewType(); // "ListView", base "ListViewBase"
N::PropertyType* GetListViewItemType(); // "ListViewItem", base "SelectorItem"
N::PropertyType* GetListViewHeaderItemType(); // "ListViewHeaderItem", base "ListViewItem"
