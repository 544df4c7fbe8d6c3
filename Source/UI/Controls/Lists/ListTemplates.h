// ListTemplates: what the list controls' built-in styles share: the items panel templates and
// the style of the list view and the tree view.
#pragma once

namespace N {
class PropertyType;
}
class ItemsPanelTemplate;
class Style;

namespace ListTemplates {
// A template whose factory makes a StackPanel, shared by the list controls' registered
// "ItemsPanel" defaults.
ItemsPanelTemplate* StackPanelTemplate();
// A template whose factory makes a VirtualizingStackPanel, the items panel of a tree's rows.
ItemsPanelTemplate* VirtualizingStackPanelTemplate();
// A template whose factory makes an "ItemsStackPanel", that of the list view's default style.
ItemsPanelTemplate* ItemsStackPanelTemplate();

// The parts of the scrolling style's template that differ between the controls.
struct ScrollerParts {
    bool viewerPadding; // the ScrollViewer's "Padding" template-bound
    bool canContentScroll; // the ScrollViewer's "CanContentScroll" True
};
// A new style for the target type: a vertically scrolling viewer without visible bars, items in
// an "ItemsStackPanel", and a template of a Border (its brushes and thickness template-bound)
// around a ScrollViewer "ScrollViewer" (its scroll modes template-bound) holding an
// ItemsPresenter whose "Padding" is template-bound.
Style* ScrollingListStyle(const N::PropertyType* targetType, const ScrollerParts& parts);
} // namespace ListTemplates
