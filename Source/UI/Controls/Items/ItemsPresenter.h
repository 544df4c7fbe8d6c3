// ItemsPresenter: the place in a control template where an items control's panel sits. On its
// first measure it makes the panel (the owner's "ItemsPanel", else a plain StackPanel), hands it
// to the owner, the items control whose template it belongs to, and shows it as its "Child".
// An owner that is no items control gets a plain StackPanel holding the values of the owner's
// content collection, unchanged.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class Panel;

class ItemsPresenter : public FrameworkElement {
public:
    ItemsPresenter();
    ~ItemsPresenter() override;

    // Makes the panel while the presenter is new, then the panel's measure; 8 x 8 without one.
    Size MeasureOverride(wxGraphicsContext* gc, const Size& available, bool incremental) override;
    Size ArrangeOverride(const HRect& rect) override;
    void OnRender(wxGraphicsContext* gc, const HRect& clip) override;
    // The panel, so that hit testing and tab navigation descend into the items.
    UIElement* GetSingleVisualChild() const override;

    Panel* GetPanel() const { return m_panel; }
    N::Element* GetOwner() const { return m_owner; }

private:
    void MakePanel();

    N::Element* m_owner = nullptr; // not counted
    Panel* m_panel = nullptr; // counted
};

N::PropertyType* GetItemsPresenterType(); // "ItemsPresenter", base "FrameworkElement"
