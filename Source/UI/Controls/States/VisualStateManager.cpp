#include "UI/Controls/States/VisualStateManager.h"

#include "UI/Controls/Templates/Control.h"

bool VisualStateManager::GoToState(N::Element* element, const UString& state, bool useTransitions)
{
    auto* control = dynamic_cast<Control*>(element);
    if (!control)
        return false;
    control->ApplyTemplate();
    control->RecordStateRequest(state, useTransitions);
    return false;
}
