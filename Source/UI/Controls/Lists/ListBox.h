// ListBox: the plain list control, a ListViewBase whose containers are ListBoxItems, with a
// built-in style: a borderless Border around a vertically scrolling ScrollViewer that holds the
// ItemsPresenter. ListBoxItem: its SelectorItem, whose template shows the pointer-over, pressed,
// selected and disabled states through one "CommonStates" group: a highlight rectangle behind
// the content and the content's foreground.
#pragma once

#include "UI/Controls/Items/SelectorItem.h"
#include "UI/Controls/Lists/ListViewBase.h"

class Style;

class ListBox : public ListViewBase {
public:
    explicit ListBox(const N::PropertyType* type = nullptr);

    bool IsItemItsOwnContainer(N::Property* item) override;
    UIElement* GetContainerForItem() override;

    // The one default style of all list boxes, built on first use.
    static Style* GetDefaultStyle();
};

class ListBoxItem : public SelectorItem {
public:
    explicit ListBoxItem(const N::PropertyType* type = nullptr);

    static Style* GetDefaultStyle();
};

N::PropertyType* GetListBoxType(); // "ListBox", base "ListViewBase"
N::PropertyType* GetListBoxItemType(); // "ListBoxItem", base "SelectorItem"
