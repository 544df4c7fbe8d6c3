// What the framework elements need of the controls library (styles, resources, templates,
// bindings, visual states, scroll viewers, animation), which sits above this one. The controls
// library fills the table at start-up; until then (and in programs that do not link it) every
// entry is null and the callers do nothing: no style is applied, no resource is found,
// SetBinding returns null and a panel arranges its children without animation.
#pragma once

#include "ObjectModel/Elements/Element.h"

class HRect;
class UIElement;

struct ControlHooks {
    // Styles (the trigger and setter-value entries are in N::FrameworkHooks).
    void (*ApplyStyle)(N::Element* style, N::Element* element) = nullptr; // Style::Apply
    // The style stopped being one of the element's styles (the slot already holds its
    // successor); called before the element releases it (Style::Unapply).
    void (*UnapplyStyle)(N::Element* style, N::Element* element) = nullptr;

    // Resource dictionaries. The shared empty dictionary is the default of "Resources".
    N::Element* emptyResources = nullptr;
    N::Property* (*FindResource)(N::Element* dictionary, const N::Property* key) = nullptr;
    // The dictionary of the current theme among a "Resources" value's theme dictionaries.
    N::Element* (*GetCurrentThemeDictionary)(N::Property* resources) = nullptr;

    // Templates and bindings.
    void (*AttachVisualStateGroup)(N::Property* group, UIElement* element) = nullptr;
    N::Element* (*GetCurrentTemplatedParent)() = nullptr;
    N::Element* (*GetTemplateRoot)(N::Element* control) = nullptr; // null when not a control
    // A new binding expression (one reference for the caller), or null.
    N::Property* (*CreateBindingExpression)(N::Property* binding, N::Element* element, const UString& name) = nullptr;
    void (*AttachTemplateBinding)(N::Element* element, const UString& source, N::Element* templatedParent,
        const UString& target) = nullptr;

    // Scrolling: shows the rectangle of the element in the viewer (the empty rectangle: all).
    void (*MakeVisible)(N::Element* viewer, UIElement* element, const HRect& rect) = nullptr;

    // Animation: adds to the storyboard an animation, lasting the storyboard's "Duration",
    // that arranges the target along the way from one rectangle to the other.
    void (*AddMoveAnimation)(N::Element* storyboard, UIElement* target, const HRect& from, const HRect& to) = nullptr;
    // Starts the storyboard's animations on the root element (Storyboard::Begin).
    void (*BeginStoryboard)(N::Element* storyboard, N::Element* root) = nullptr;
    // Adds to the storyboard an animation of the target's number to the value over the
    // milliseconds, eased by the shared quadratic ease-in.
    void (*AddDoubleAnimation)(N::Element* storyboard, N::Element* target, const UString& name, double to,
        int duration) = nullptr;

    // Flyouts: opens the flyout at the element that carries it.
    void (*ShowFlyout)(N::Element* flyout, UIElement* element) = nullptr;
};
ControlHooks& GetControlHooks();
