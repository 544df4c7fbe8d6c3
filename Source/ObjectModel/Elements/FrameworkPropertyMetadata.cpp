#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"

namespace N {

FrameworkHooks& GetFrameworkHooks()
{
    static FrameworkHooks hooks;
    return hooks;
}

void FrameworkPropertyMetadata::OnPropertyChanged(
    Element* element, const UString& name, Property* newValue, Property* oldValue)
{
    PropertyMetadata::OnPropertyChanged(element, name, newValue, oldValue);
    if (!element)
        return;
    const FrameworkHooks& hooks = GetFrameworkHooks();

    const int flags = GetFlags(this);
    if (flags != 0 && hooks.GetFlags) {
        const uint32_t current = hooks.GetFlags(element);
        if (!(current & FrameworkHooks::kFlagConstructing)) {
            uint32_t gathered = 0;
            if (flags & kAffectsMeasure)
                gathered |= FrameworkHooks::kFlagMeasureInvalid;
            if (flags & kAffectsArrange)
                gathered |= FrameworkHooks::kFlagArrangeInvalid;
            if (flags & kAffectsRender) {
                gathered |= FrameworkHooks::kFlagRenderInvalid;
                if (hooks.InvalidateVisual)
                    hooks.InvalidateVisual(element);
            }
            if (flags & kAffectsParentMeasure)
                gathered |= FrameworkHooks::kFlagMeasureRequested;
            if (gathered && hooks.SetFlags)
                hooks.SetFlags(element, current | gathered);
            if ((gathered & FrameworkHooks::kFlagMeasureRequested) && hooks.MarkOwnMeasureRequest)
                hooks.MarkOwnMeasureRequest(element);
        }
    }

    if (!hooks.InvokeTriggers)
        return;
    if (hooks.GetStyle)
        if (Property* style = hooks.GetStyle(element))
            if (hooks.InvokeTriggers(style, element, name, newValue))
                return;
    if (hooks.GetDefaultStyle)
        if (Property* style = hooks.GetDefaultStyle(element))
            hooks.InvokeTriggers(style, element, name, newValue);
}

} // namespace N
