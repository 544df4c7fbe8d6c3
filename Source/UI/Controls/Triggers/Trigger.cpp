#include "UI/Controls/Triggers/Trigger.h"

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Triggers/TriggerAction.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

using N::Property;

namespace {

QS_NAME(PropertyName, "Property")
QS_NAME(EnterActionsName, "EnterActions")
QS_NAME(ExitActionsName, "ExitActions")

template <typename T> class TriggerTypeImpl : public N::ElementTypeImpl {
public:
    explicit TriggerTypeImpl(const char* name) : ElementTypeImpl(UString(name), GetTriggerBaseType()) { }
    Property* CreateInstance() const override { return new T; }
};

// The element a setter addresses: the element itself, or the part its "TargetName" names (in
// the element's tree or its applied template); null when the name is not found.
N::Element* TargetOf(N::Element* element, Setter* setter)
{
    const UString target = setter->GetTargetName();
    if (target.IsEmpty())
        return element;
    auto* framework = dynamic_cast<FrameworkElement*>(element);
    return framework ? framework->FindName(target) : nullptr;
}

// Whether the target's local value is still what the setter gave it.
bool HoldsSetterValue(const Property* local, const Property* value, const PropertyValue* record)
{
    if (!local)
        return false;
    return local == value || (record && local == record->written) || Property::Equals(local, value);
}

// The setters of a trigger, kept alive while their values are set (a change may run code that
// replaces the trigger's children).
N::Ref<N::Collection> SettersOf(const N::Element* trigger)
{
    return N::Ref<N::Collection>::Share(dynamic_cast<N::Collection*>(trigger->GetLocalValue(nullptr, N::Names::Children())));
}

// Calls apply(target, name, value) for each setter of the trigger that addresses a target it
// can reach with a named property and a value; the setter is kept alive during the call.
template <typename Apply> void ForEachSetter(const N::Element* trigger, N::Element* element, Apply apply)
{
    N::Ref<N::Collection> setters = SettersOf(trigger);
    for (size_t i = 0; element && setters && i < setters->GetCount(); ++i) {
        N::Ref<Setter> setter = N::Ref<Setter>::Share(dynamic_cast<Setter*>(setters->Item(i)));
        if (!setter)
            continue;
        N::Element* target = TargetOf(element, setter.get());
        const UString name = setter->GetPropertyName();
        Property* value = setter->GetValue();
        if (target && !name.IsEmpty() && value)
            apply(target, name, value);
    }
}

} // namespace

Trigger::Trigger() : Trigger(GetTriggerType()) { }

Trigger::Trigger(const N::PropertyType* type) : TriggerBase(type) { }

Trigger::Trigger(const UString& name, const Property* value) : Trigger()
{
    const Property text(name);
    SetValue(PropertyName(), &text);
    if (value)
        SetValue(N::Names::Value(), value);
}

Setter* Trigger::AddSetter(const UString& name, const Property* value)
{
    N::Ref<Setter> setter(new Setter(name, value));
    GetChildren(true)->Add(setter.get());
    return setter.get();
}

bool Trigger::Enter(N::Element* element, bool runActions)
{
    ForEachSetter(this, element, [this](N::Element* target, const UString& name, Property* value) {
        PropertyValue* record = FindBackup(target, name, true);
        Property* local = target->GetLocalValue(nullptr, name);
        // Entered again without leaving, the target shows the setter's own value: the first
        // backup stays, so that leaving puts back the value from before the trigger.
        const bool again = record->entered && HoldsSetterValue(local, value, record);
        if (local && !again)
            record->SetValue(local);
        record->entered = true;
        N::Ref<N::Element> keep = N::Ref<N::Element>::Share(target);
        target->SetValue(name, value);
        record->SetWritten(target->GetLocalValue(nullptr, name));
    });
    if (runActions)
        RunActions(element, EnterActionsName());
    return true;
}

bool Trigger::Exit(N::Element* element, bool runActions)
{
    bool restored = false;
    ForEachSetter(this, element, [this, &restored](N::Element* target, const UString& name, Property* value) {
        PropertyValue* record = FindBackup(target, name, false);
        if (record)
            record->entered = false;
        // Something else changed the property meanwhile: that value stays.
        if (!HoldsSetterValue(target->GetLocalValue(nullptr, name), value, record))
            return;
        N::Ref<Property> earlier = N::Ref<Property>::Share(
            record && record->value ? record->value : const_cast<Property*>(N::GetNull()));
        N::Ref<N::Element> keep = N::Ref<N::Element>::Share(target);
        target->SetValue(name, earlier.get());
        restored = true;
    });
    if (runActions)
        RunActions(element, ExitActionsName());
    return restored;
}

void Trigger::RunActions(N::Element* element, const UString& name)
{
    N::Ref<N::Collection> actions
        = N::Ref<N::Collection>::Share(dynamic_cast<N::Collection*>(GetValue(name)));
    for (size_t i = 0; actions && i < actions->GetCount(); ++i)
        if (N::Ref<TriggerAction> action = N::Ref<TriggerAction>::Share(dynamic_cast<TriggerAction*>(actions->Item(i))))
            action->Invoke(element);
}

DataTrigger::DataTrigger() : Trigger(GetDataTriggerType()) { }

EventTrigger::EventTrigger() : TriggerBase(GetEventTriggerType()) { }

N::PropertyType* GetTriggerType()
{
    static N::PropertyType* type = new TriggerTypeImpl<Trigger>("Trigger");
    return type;
}

N::PropertyType* GetDataTriggerType()
{
    static N::PropertyType* type = new TriggerTypeImpl<DataTrigger>("DataTrigger");
    return type;
}

N::PropertyType* GetEventTriggerType()
{
    static N::PropertyType* type = new TriggerTypeImpl<EventTrigger>("EventTrigger");
    return type;
}

namespace {
const bool s_registered = (GetTriggerBaseType(), GetTriggerType(), GetDataTriggerType(), GetEventTriggerType(), true);
}
