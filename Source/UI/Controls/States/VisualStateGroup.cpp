#include "UI/Controls/States/VisualStateGroup.h"

#include "ObjectModel/Events/EventManager.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateManager.h"
#include "UI/Controls/Triggers/TriggerAction.h"

namespace {

QS_NAME(StatesName, "States")
QS_NAME(StateTriggersName, "StateTriggers")
QS_NAME(CurrentStateName, "CurrentState")
QS_NAME(IsActiveName, "IsActive")

class VisualStateGroupTypeImpl : public N::ElementTypeImpl {
public:
    VisualStateGroupTypeImpl() : ElementTypeImpl(UString("VisualStateGroup"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new VisualStateGroup; }
};

class VisualStateGroupsTypeImpl : public N::CollectionTypeImpl {
public:
    VisualStateGroupsTypeImpl() : CollectionTypeImpl(UString("VisualStateGroups"), N::GetCollectionType()) { }
    N::Property* CreateInstance() const override { return new N::Collection(GetVisualStateGroupsType()); }
};

N::Collection* Items(const N::Element* element, const UString& name)
{
    auto* items = dynamic_cast<N::Collection*>(element->GetValue(name));
    return items && !items->IsEmpty() ? items : nullptr;
}

} // namespace

const RoutedEvent VisualStateGroup::CurrentStateChangedEvent = EventManager::RegisterRoutedEvent(
    UString("CurrentStateChanged"), RoutingStrategy::Bubble(), GetVisualStateGroupType());

VisualStateGroup::VisualStateGroup(const UString& name) : Element(GetVisualStateGroupType())
{
    static const bool declared = [] {
        N::PropertyType* owner = GetVisualStateGroupType();
        const N::Property content("States");
        new N::PropertyDescriptor(owner, "DefaultProperty", &content);
        new N::PropertyDescriptor(owner, "States", N::GetEmptyCollection());
        new N::PropertyDescriptor(owner, "Transitions", N::GetEmptyCollection());
        return true;
    }();
    (void)declared;
    if (!name.IsEmpty())
        SetValue(N::Names::xName(), N::Ref<N::Property>(new N::Property(name)).get());
}

VisualStateGroup::~VisualStateGroup()
{
    N::Collection* states = Items(this, StatesName());
    for (size_t i = 0; states && i < states->GetCount(); ++i) {
        auto* state = dynamic_cast<N::Element*>(states->Item(i));
        N::Collection* list = state ? Items(state, StateTriggersName()) : nullptr;
        for (size_t j = 0; list && j < list->GetCount(); ++j)
            N::Element::RemoveListener(dynamic_cast<N::Element*>(list->Item(j)), IsActiveName(), this);
    }
}

VisualState* VisualStateGroup::AddState(const UString& name)
{
    auto* states = dynamic_cast<N::Collection*>(GetValue(StatesName()));
    if (!states || states == N::GetEmptyCollection()) {
        N::Ref<N::Collection> own(new N::Collection);
        SetValue(StatesName(), own.get());
        states = own.get();
    }
    N::Ref<VisualState> state(new VisualState(name));
    states->Add(state.get());
    return state.get();
}

VisualState* VisualStateGroup::FindState(const UString& name) const
{
    const N::Property key(name);
    return dynamic_cast<VisualState*>(N::Collection::FindElement(Items(this, StatesName()), N::Names::xName(), &key, false));
}

VisualState* VisualStateGroup::GetCurrentState() const
{
    return dynamic_cast<VisualState*>(GetValue(CurrentStateName()));
}

void VisualStateGroup::SetCurrentState(VisualState* state) { SetValue(CurrentStateName(), state); }

void VisualStateGroup::Attach(N::Element* element)
{
    if (m_attached == element)
        return;
    m_attached = element;
    bool triggers = false;
    N::Collection* states = Items(this, StatesName());
    for (size_t i = 0; states && i < states->GetCount(); ++i) {
        auto* state = dynamic_cast<N::Element*>(states->Item(i));
        N::Collection* list = state ? Items(state, StateTriggersName()) : nullptr;
        for (size_t j = 0; list && j < list->GetCount(); ++j) {
            triggers = true;
            if (auto* trigger = dynamic_cast<StateTriggerBase*>(list->Item(j)))
                trigger->Attach(element);
            if (auto* watched = dynamic_cast<N::Element*>(list->Item(j)))
                watched->AddListener(IsActiveName(), this);
        }
    }
    if (triggers)
        EvaluateStateTriggers();
}

bool VisualStateGroup::EvaluateStateTriggers()
{
    N::Collection* states = Items(this, StatesName());
    for (size_t i = 0; states && i < states->GetCount(); ++i) {
        auto* state = dynamic_cast<VisualState*>(states->Item(i));
        N::Collection* list = state ? Items(state, StateTriggersName()) : nullptr;
        for (size_t j = 0; list && j < list->GetCount(); ++j) {
            auto* trigger = dynamic_cast<N::Element*>(list->Item(j));
            if (trigger && N::Property::ToBool(trigger->GetValue(IsActiveName()))) {
                VisualStateManager::GoToStateInternal(m_attached, this, state);
                return true;
            }
        }
    }
    return false;
}

void VisualStateGroup::OnPropertyChanged(N::Element*, const UString& name, N::Property*)
{
    if (name == IsActiveName())
        EvaluateStateTriggers();
}

N::PropertyType* GetVisualStateGroupType()
{
    static N::PropertyType* type = new VisualStateGroupTypeImpl;
    return type;
}

N::PropertyType* GetVisualStateGroupsType()
{
    static N::PropertyType* type = new VisualStateGroupsTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetVisualStateGroupType(), GetVisualStateGroupsType(), true);
}
