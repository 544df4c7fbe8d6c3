// FlyoutBase: the base of light-weight overlays that open from an element, a button's "Flyout"
// or any element's "ContextFlyout". It fixes the type, its placement enumeration and the two
// operations callers invoke; ShowAt and Hide do nothing here, so a concrete flyout class brings
// its own content, placement and closing. Escape on a flyout hides it once and marks the key
// handled. Flyout property names ("Placement", "HorizontalOffset", ...) are taken from markup
// without declaration and read by nothing.
#pragma once

#include "UI/Visuals/Tree/FrameworkElement.h"

class FlyoutBase : public FrameworkElement {
public:
    // The type is the requesting type object of a derived class; null means "FlyoutBase".
    explicit FlyoutBase(const N::PropertyType* type = nullptr);

    // Opens the flyout for the placement target.
    virtual void ShowAt(UIElement* placementTarget);
    // Closes it.
    virtual void Hide();

    // The "KeyDown" class handler: an unhandled Escape is marked handled and hides the flyout.
    void OnClassKeyDown(N::Element* sender, RoutedEventArgs* args);
};

N::PropertyType* GetFlyoutBaseType(); // "FlyoutBase", base "FrameworkElement", no instance by name

namespace FlyoutPlacementMode {
// "FlyoutPlacementMode": "Bottom" 0, "Full" 1, "Left" 2, "Right" 3, "Top" 4
N::EnumTypeImpl* GetType();
} // namespace FlyoutPlacementMode
