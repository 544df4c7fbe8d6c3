// SelectorItem: the content control that contains a selectable item. A left press (unhandled)
// takes the mouse capture unless another element holds it and sets "IsPressed"; the release
// clears it, and the end of a press is a click on the owning selector wherever the pointer is
// then. "IsSelected" reports outside changes to the owner, and both properties choose the
// visual state ("Selected", "SelectedPressed", "Pressed", else the control's states). An item
// whose owner is no Selector only updates its visual state.
#pragma once

#include "UI/Controls/Content/ContentControl.h"

class SelectorItem : public ContentControl {
public:
    explicit SelectorItem(const N::PropertyType* type = nullptr);

    bool ChangeVisualState(bool useTransitions) override;

    virtual void OnIsPressedChanged(const N::PropertyChangeRecord* change);
    virtual void OnIsSelectedChanged(const N::PropertyChangeRecord* change);

    void OnClassMouseDown(N::Element* sender, RoutedEventArgs* args);
    void OnClassMouseUp(N::Element* sender, RoutedEventArgs* args);
};

N::PropertyType* GetSelectorItemType(); // "SelectorItem", base "ContentControl"
