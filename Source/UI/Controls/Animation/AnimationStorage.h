// AnimationStorage: what the animations of one property of one element share. A record holds
// the value the property had before an animation (or its "From"), the end value, and the value
// an animation last wrote, so that a second animation of the same property starts where the
// first one is. Records live in one process-wide map from the element to a plain element whose
// properties, named by the text of a property path, hold the records.
//
// The map exists while some clock holds it (AddHold, ReleaseHold): when the last hold goes, the
// map and every record go with it. The map does not keep elements alive: it keys each entry by
// the element's weak reference, so an entry whose element died is dropped, and a new element at
// the same address starts with no records.
#pragma once

#include "ObjectModel/Elements/Element.h"

class AnimationStorage : public N::Property {
public:
    AnimationStorage();
    ~AnimationStorage() override;

    // The record of the element's property path (borrowed; the map holds it), made on demand.
    // Null for a null element.
    static AnimationStorage* Get(N::Element* element, const UString& path);

    // Replace the base or end value, counting the new one. An unset size (the number -65432.1,
    // or the unset length that "Width" and "Height" default to) is stored as 30.
    static void SetBaseValue(AnimationStorage* record, const N::Property* value);
    static void SetTargetValue(AnimationStorage* record, const N::Property* value);
    // Replaces the current value, taking over the caller's reference to the new one.
    static void SetCurrentValue(AnimationStorage* record, N::Property* value);

    static void AddHold();
    static void ReleaseHold();
    // The number of elements the map holds records for (0 when there is no map).
    static size_t GetElementCount();

    N::Property* GetBaseValue() const { return m_base.get(); }
    N::Property* GetTargetValue() const { return m_target.get(); }
    N::Property* GetCurrentValue() const { return m_current.get(); }

private:
    N::Ref<N::Property> m_base, m_target, m_current;
};

N::PropertyType* GetAnimationStorageType(); // "AnimationStorage", not an element
