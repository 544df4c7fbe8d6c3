// FrameworkPropertyMetadata: property metadata of the markup user interface. Besides the
// callback it marks the element's layout or rendering invalid when the property changes and
// runs the style triggers that watch the property. UI elements and styles live in the UI
// libraries above this one; they reach it through FrameworkHooks, which they fill at start-up.
#pragma once

#include "ObjectModel/Values/PropertyMetadata.h"

#include <cstdint>

namespace N {

// What the object model needs of UI elements and styles. Until the UI libraries fill it in
// nothing is invalidated and no trigger runs.
struct FrameworkHooks {
    // Element state flags. An element carries kFlagConstructing from its construction until it
    // is set up; while it is set, property changes invalidate nothing.
    enum : uint32_t {
        kFlagConstructing = 1,
        kFlagMeasureInvalid = 2,
        kFlagRenderInvalid = 4,
        kFlagArrangeInvalid = 8,
        kFlagMeasureRequested = 128,
    };

    // The element's 32-bit state flags (UIElement).
    uint32_t (*GetFlags)(const Element* element) = nullptr;
    // Stores the state flags and passes the dirty bits up to the root (UIElement::SetFlags);
    // elements that are not UI elements are left alone.
    void (*SetFlags)(Element* element, uint32_t flags) = nullptr;
    // Told after SetFlags when the change requested kFlagMeasureRequested on the element itself
    // (not passed up from a descendant); may be null.
    void (*MarkOwnMeasureRequest)(Element* element) = nullptr;
    // Asks the root to repaint the element (UIElement::InvalidateVisual).
    void (*InvalidateVisual)(Element* element) = nullptr;
    // The style given to the element explicitly, and its default style; not counted, null when
    // it has none.
    Property* (*GetStyle)(const Element* element) = nullptr;
    Property* (*GetDefaultStyle)(const Element* element) = nullptr;
    // Runs the style's triggers on a property change (Style::InvokeTriggers); true when the
    // style handled the change.
    bool (*InvokeTriggers)(Property* style, Element* element, const UString& name, Property* newValue) = nullptr;
    // The value a style's setters give a property (Style::FindSetterValue), not counted, or
    // null; the flow-text elements read their style through it.
    Property* (*FindSetterValue)(Property* style, const UString& name) = nullptr;
};
FrameworkHooks& GetFrameworkHooks();

class FrameworkPropertyMetadata : public PropertyMetadata {
public:
    // Bits of the flags word.
    enum : int {
        kAffectsMeasure = 1,
        kAffectsArrange = 2,
        kAffectsRender = 16,
        kAffectsParentMeasure = 32, // taken by the layout pass as a request to measure
        kBindsTwoWayByDefault = 256, // read by the binding code
    };

    explicit FrameworkPropertyMetadata(int flags, PropertyChangedCallback callback = nullptr)
        : PropertyMetadata(flags, callback)
    {
    }

    // The callback, then the invalidation the flags ask for, then the style triggers.
    void OnPropertyChanged(Element* element, const UString& name, Property* newValue, Property* oldValue) override;
};

} // namespace N
