// Weak references to elements. An element that is asked for a weak reference stores a holder
// under "WeakRef"; the holder owns one reference of the weak reference, and when the element
// dies with its properties the holder clears the weak reference, whose Get then gives null.
// The holder's type is transient, so "WeakRef" is never copied, enumerated or written.
#pragma once

#include "ObjectModel/Elements/Element.h"

namespace N {

class ReferenceHolder;

// An untyped value; counted like any other.
class WeakReference : public Property {
public:
    // A weak reference to the element (count 1), which keeps a new holder under "WeakRef".
    // Most callers want GetWeakReference, which reuses the element's holder.
    explicit WeakReference(Element* element);
    ~WeakReference() override;

    // The element, or null once it is gone.
    Element* Get() const { return m_target; }

    // The element's weak reference with its count raised: the one its holder points to, or a
    // new one when the element has no holder yet. Null for a null element, or when the holder
    // no longer has a weak reference.
    static WeakReference* GetWeakReference(Element* element);

private:
    friend class ReferenceHolder;
    Element* m_target; // not counted
    ReferenceHolder* m_holder = nullptr; // not counted
};

// The value stored under "WeakRef" (type "ReferenceHolder": base "x:Type", transient, never
// cloned).
class ReferenceHolder : public Property {
public:
    // Takes a reference of the weak reference.
    explicit ReferenceHolder(WeakReference* reference);
    // Clears the weak reference's target and holder and releases it.
    ~ReferenceHolder() override;

    WeakReference* GetReference() const { return m_reference; }

private:
    WeakReference* m_reference;
};

PropertyType* GetReferenceHolderType();

} // namespace N
