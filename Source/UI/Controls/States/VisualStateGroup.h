// VisualStateGroup: mutually exclusive visual states ("States") of one element. Its current state
// is the unregistered "CurrentState", absent until the first change. Attached to the element whose
// first measure found it, the group listens to its states' triggers and enters the state of the
// first active one. "Transitions" loads from markup and is never read.
// VisualStateGroups: the collection of groups an element carries as "VisualStateGroups".
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Events/RoutedEvent.h"

class VisualState;

class VisualStateGroup : public N::Element, public N::PropertyListener {
public:
    // A non-empty name becomes the group's "x:Name".
    explicit VisualStateGroup(const UString& name = UString());
    // Stops listening to its states' triggers, which may outlive it.
    ~VisualStateGroup() override;

    // Appends a new state of that name and returns it (held by "States").
    VisualState* AddState(const UString& name);
    // The first state of that "x:Name", or null.
    VisualState* FindState(const UString& name) const;
    VisualState* GetCurrentState() const;
    void SetCurrentState(VisualState* state);

    // Attaches the group to the element (not counted): its state triggers get the element and
    // are watched for "IsActive".
    void Attach(N::Element* element);
    // Enters the state of the first active trigger; false when none is active.
    bool EvaluateStateTriggers();
    N::Element* GetAttachedElement() const { return m_attached; }

    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

    // Registered for markup; no state change raises it.
    static const RoutedEvent CurrentStateChangedEvent;

private:
    N::Element* m_attached = nullptr;
};

N::PropertyType* GetVisualStateGroupType(); // "VisualStateGroup"
N::PropertyType* GetVisualStateGroupsType(); // "VisualStateGroups", a collection
