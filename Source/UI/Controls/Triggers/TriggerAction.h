// TriggerAction: what a trigger runs after entering ("EnterActions") or leaving ("ExitActions"),
// such as beginning a storyboard. StateTriggerBase: the base of state triggers, which visual
// state groups attach to their element and whose "IsActive" they read.
#pragma once

#include "ObjectModel/Elements/Element.h"

class TriggerAction : public N::Element {
public:
    explicit TriggerAction(const N::PropertyType* type);
    // Runs the action for the element the trigger was entered or left for.
    virtual void Invoke(N::Element* element) = 0;
};

class StateTriggerBase : public N::Element {
public:
    explicit StateTriggerBase(const N::PropertyType* type);
    // Attaches the trigger to the element whose visual states it drives.
    virtual void Attach(N::Element* element) = 0;
};

N::PropertyType* GetTriggerActionType(); // "TriggerAction", creates nothing
N::PropertyType* GetStateTriggerBaseType(); // "StateTriggerBase", creates nothing
