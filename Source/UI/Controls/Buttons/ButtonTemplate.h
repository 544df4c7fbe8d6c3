// ButtonTemplate: the pieces of the built-in button styles, made in code: theme-brush setters and
// the control template of a "RootGrid" (background bound to the control's) holding one
// "ContentPresenter", whose visual state groups set brushes of the theme on those two parts.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <initializer_list>

class ControlTemplate;
class Style;

namespace ButtonTemplate {

// One state of a group: its name and the theme keys it sets on "RootGrid" "Background",
// "ContentPresenter" "BorderBrush" and "ContentPresenter" "Foreground" (null: no setter).
struct State {
    const char* name;
    const char* background = nullptr;
    const char* borderBrush = nullptr;
    const char* foreground = nullptr;
};
struct Group {
    const char* name;
    std::initializer_list<State> states;
};

// The setters both button styles make, in order: the theme's background, foreground and border
// brushes, a border of 1, the margin when one is given, padding 8,4, centred content, left and
// centre alignment, and the template. A missing theme key stores the Null value.
Style* MakeStyle(const N::Property* margin, ControlTemplate* tmpl);
// The template for the target type: the presenter binds each named property to the control's
// property of the same name, and the grid carries the groups in order.
N::Ref<ControlTemplate> Make(const N::PropertyType* targetType, std::initializer_list<const char*> presenterBindings,
    std::initializer_list<Group> groups);

} // namespace ButtonTemplate
