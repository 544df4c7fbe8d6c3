// Trigger: while a property of the styled element holds "Value", the trigger's setters (its
// children) give their values to the element, or to the template part their "TargetName" names;
// leaving puts back what they replaced. The style decides when a trigger is entered or left.
// DataTrigger compares a value of the element's data context ("Binding") instead, and uses the
// same entering and leaving. EventTrigger is accepted from markup and does nothing.
#pragma once

#include "UI/Controls/Triggers/TriggerBase.h"

class Setter;

class Trigger : public TriggerBase {
public:
    Trigger();
    // "Property" is the name as text, "Value" the value.
    Trigger(const UString& name, const N::Property* value);

    // Appends a setter for the name and a storable copy of the value; not counted for the caller.
    Setter* AddSetter(const UString& name, const N::Property* value);

    // Sets the setters' values on their targets, backing up the local values they replace, then
    // runs "EnterActions" when asked. Always true.
    bool Enter(N::Element* element, bool runActions);
    // Puts back the backed-up values where the target still holds the setter's value, then runs
    // "ExitActions" when asked. True when any value was put back.
    bool Exit(N::Element* element, bool runActions);

protected:
    explicit Trigger(const N::PropertyType* type);

private:
    void RunActions(N::Element* element, const UString& name);
};

class DataTrigger : public Trigger {
public:
    DataTrigger();
};

class EventTrigger : public TriggerBase {
public:
    EventTrigger();
};

N::PropertyType* GetTriggerType(); // "Trigger"
N::PropertyType* GetDataTriggerType(); // "DataTrigger", base "TriggerBase"
N::PropertyType* GetEventTriggerType(); // "EventTrigger", base "TriggerBase"
