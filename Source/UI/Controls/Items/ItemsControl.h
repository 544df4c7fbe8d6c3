// ItemsControl: the templated control that shows a collection of values. Each value (an item) is
// shown by a container element in an items panel; the control makes, moves and removes
// containers as its collection changes. The collection is resolved once ("ItemsSource", else
// "Items", else the collection named by a templated parent's "DefaultProperty") and kept, so
// replacing the source later changes nothing shown. Without a template the control builds its
// own tree: the panel from "ItemsPanel" (else a plain StackPanel) inside a ScrollViewer; with a
// template, the template's ItemsPresenter hands the control its panel.
//
// Derived controls change how containers are made only through the three container slots.
// HeaderedItemsControl adds "Header" and is the container of hierarchical items; the tree view's
// items forget a data item through its ForgetItem when the item's container goes.
#pragma once

#include "UI/Controls/Templates/Control.h"

#include <unordered_map>

namespace N {
class Collection;
}
class Binding;
class Panel;

class ItemsControl : public Control {
public:
    // The type is the requesting type object of a derived class; null means "ItemsControl".
    explicit ItemsControl(const N::PropertyType* type = nullptr);
    ~ItemsControl() override;

    // Builds the default tree on the first measure when there is no template root yet.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;

    // The container slots.
    // Whether the item is its own container: here, when it is a UIElement.
    virtual bool IsItemItsOwnContainer(N::Property* item);
    // A new container (the caller owns it): here, a ContentPresenter.
    virtual UIElement* GetContainerForItem();
    // Fills a new container with the item's content: the item template's content loaded for the
    // item (the "ItemTemplate", else the resource keyed by the item's type name), else the item.
    virtual void PrepareContainerForItem(UIElement* container, N::Property* item);

    // The items, resolved on the first call that finds any and kept from then on; null when
    // there are none.
    N::Property* GetItems();
    // The items as a collection, or null.
    N::Collection* GetItemsCollection();
    // The number of items (a single value counts as one).
    size_t GetItemCount();
    // The items panel when there is one.
    Panel* GetItemsPanel() const;
    // Keeps the panel (counted) and fills it with a container for every item.
    void SetItemsPanel(Panel* panel);

    // The container shown for an item, or null.
    UIElement* ContainerFromItem(N::Property* item) const;
    // The container's local "DataContext", or null.
    static N::Property* ItemFromContainer(const N::Element* container);
    // The item this control made or placed the container for: the collection's own value (a
    // simple value's "DataContext" is only a copy of it), else the container's local
    // "DataContext"; null when it has neither.
    N::Property* ItemForContainer(const N::Element* container) const;
    // The items control an element belongs to: its nearest ItemsControl ancestor, else the
    // templated parent of its nearest ItemsPresenter ancestor (or of the nearest parent of it
    // that has one).
    static ItemsControl* ItemsControlFromContainer(const N::Element* element);
    // Moves keyboard focus from the focused element in the direction and, when asked, shows the
    // focus visual; false when no element was found.
    bool MoveFocus(int direction, bool showFocusVisual);
    using UIElement::MoveFocus;

    // The change handler of the items collection.
    void OnItemsCollectionChanged(N::Element* sender, N::Property* argument);

    Binding* GetDisplayBinding() const { return m_displayBinding; }

protected:
    // Adds the container of an item at the index (any index outside the children appends);
    // returns where it went.
    long AddContainer(N::Property* item, long index);
    void RemoveContainer(N::Property* item, long index);
    void MoveContainer(N::Property* item, long index);
    // Clears the panel's children, letting hierarchical containers forget their items first.
    void ClearContainers();
    void UpdateHasItems();
    // Runs for every container added, after it is in the panel; nothing here.
    virtual void OnContainerAdded(UIElement* container, N::Property* item);

private:
    void ForgetContainer(UIElement* container, N::Property* item);
    void DropPanel();

    N::Property* m_items = nullptr; // counted
    N::Collection* m_subscribed = nullptr; // the items collection whose changes are followed
    Panel* m_panel = nullptr; // counted
    Binding* m_displayBinding = nullptr; // counted
    // The container of each item, beside the panel's children, so that finding a container does
    // not scan the panel. Entries are checked against the container before they are trusted.
    std::unordered_map<const N::Property*, UIElement*> m_containers;
    // The item of each container, counted, so that it outlives a reset of the collection until
    // its container is gone.
    std::unordered_map<const N::Element*, N::Ref<N::Property>> m_itemOf;
};

// The headered items control: "Header" and the container of hierarchical items.
class HeaderedItemsControl : public ItemsControl {
public:
    explicit HeaderedItemsControl(const N::PropertyType* type = nullptr);

    // The container is a headered items control: its "Header" becomes the item template's
    // content for the item (the item itself without a template), and a hierarchical template's
    // "ItemsSource", the control's own "ItemTemplate" and "ItemContainerStyle" pass down to it.
    void PrepareContainerForItem(UIElement* container, N::Property* item) override;
    // The same preparation of a headered container for another owner (a tree prepares the
    // containers of every level), with the owner's templates.
    static void PrepareHeaderedContainer(ItemsControl* owner, UIElement* container, N::Property* item);

    // Called when the container of the item is removed or reset away from its owner. Nothing
    // here; a tree's items drop the item from their tree.
    virtual void ForgetItem(N::Property* item);
};

N::PropertyType* GetItemsControlType(); // "ItemsControl", base "Control"
N::PropertyType* GetHeaderedItemsControlType(); // "HeaderedItemsControl", base "ItemsControl"

// The type objects of ItemsControl and the classes derived from it.
class ItemsControlTypeImpl : public ControlTypeImpl {
public:
    ItemsControlTypeImpl(const UString& name, const N::PropertyType* base) : ControlTypeImpl(name, base) { }
    N::Property* CreateInstance() const override { return new ItemsControl(this); }
};
