/*
 * Ties a weak reference's target pointer to the life of a holder value stored on the element. The
 * WeakReference constructor creates and stores the holder, and GetWeakReference looks it up so
 * that later callers share one weak reference. The holder's destructor ends the link.
 */
#include "ObjectModel/Elements/WeakReference.h"

namespace N {

namespace {

class ReferenceHolderTypeImpl : public PropertyType {
public:
    ReferenceHolderTypeImpl()
        : PropertyType("ReferenceHolder", GetTypeType())
    {
        SetFlags(kTransient | kCloneThroughType);
    }
    // A holder belongs to one element and is never copied.
    Property* Clone(const Property*, const PropertyType*) const override { return nullptr; }
};

} // namespace

PropertyType* GetReferenceHolderType()
{
    static PropertyType* type = new ReferenceHolderTypeImpl();
    return type;
}

static const bool s_referenceHolderTypeRegistered = (GetReferenceHolderType(), true);

WeakReference::WeakReference(Element* element)
    : Property(nullptr, 0)
    , m_target(element)
{
    // Without an element there is no holder, and Get gives null from the start.
    if (!element)
        return;
    Ref<ReferenceHolder> holder(new ReferenceHolder(this));
    m_holder = holder.get();
    element->SetValue(Names::WeakRef(), holder.get());
}

WeakReference::~WeakReference() = default;

WeakReference* WeakReference::GetWeakReference(Element* element)
{
    if (!element)
        return nullptr;
    if (auto* holder = dynamic_cast<ReferenceHolder*>(element->GetLocalValue(nullptr, Names::WeakRef()))) {
        WeakReference* reference = holder->GetReference();
        if (reference)
            reference->AddRef();
        return reference;
    }
    // The count ends at 2 here: 1 for the caller and 1 taken by the holder.
    return new WeakReference(element);
}

ReferenceHolder::ReferenceHolder(WeakReference* reference)
    : Property(GetReferenceHolderType(), 0)
    , m_reference(reference)
{
    if (m_reference)
        m_reference->AddRef();
}

ReferenceHolder::~ReferenceHolder()
{
    if (!m_reference)
        return;
    // Both pointers are cleared before the release, which may destroy the weak reference; callers
    // that still hold it then read null.
    m_reference->m_target = nullptr;
    m_reference->m_holder = nullptr;
    m_reference->Release();
}

} // namespace N
