// ListTemplates: the shared items panel templates of the list controls.
#pragma once

class ItemsPanelTemplate;

namespace ListTemplates {
// A template whose factory makes a StackPanel, shared by the list controls' registered
// "ItemsPanel" defaults.
ItemsPanelTemplate* StackPanelTemplate();
// A template whose factory makes an "ItemsStackPanel", that of the list view's default style.
ItemsPanelTemplate* ItemsStackPanelTemplate();
} // namespace ListTemplates
