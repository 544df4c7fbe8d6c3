/*
 * Finds or makes the record for an element and a property path, and manages who owns the values in
 * it. Get goes from the element's address to its entry, checks through the weak reference that the
 * entry still belongs to that element, then looks up the path among the entry's records. Clocks
 * keep the map alive by counted holds, so a record pointer from Get must not be used after the
 * last hold is released.
 */
#include "UI/Controls/Animation/AnimationStorage.h"

#include "ObjectModel/Elements/WeakReference.h"
#include "ObjectModel/Values/QualifiedDouble.h"

#include <memory>
#include <unordered_map>

namespace {

class AnimationStorageTypeImpl : public N::PropertyType {
public:
    AnimationStorageTypeImpl() : PropertyType(UString("AnimationStorage"), nullptr) { }
};

// The map key is a bare address, so the weak reference is what tells a living element from a dead
// one.
struct Entry {
    N::Ref<N::WeakReference> reference;
    N::Ref<N::Element> records;
};

using StorageMap = std::unordered_map<const N::Element*, Entry>;

std::unique_ptr<StorageMap> g_map;
size_t g_sweepAt = 64;
int g_holds = 0;

// Drops the entries of elements that died. Run when the map has doubled since the last sweep,
// so that making and deleting many animated elements keeps it small at a constant cost per entry.
void SweepDeadEntries()
{
    for (auto it = g_map->begin(); it != g_map->end();)
        it = it->second.reference && it->second.reference->Get() ? std::next(it) : g_map->erase(it);
    // With 100 living entries left the next sweep comes at 200; with 10 it comes at 64, so small
    // maps are not swept over and over.
    g_sweepAt = std::max<size_t>(64, g_map->size() * 2);
}

} // namespace

AnimationStorage::AnimationStorage() : Property(GetAnimationStorageType(), 0) { }

AnimationStorage::~AnimationStorage() = default;

AnimationStorage* AnimationStorage::Get(N::Element* element, const UString& path)
{
    if (!element)
        return nullptr;
    if (!g_map)
        g_map = std::make_unique<StorageMap>();
    // Must come before the lookup below: a new entry has no reference yet, and a sweep would erase
    // it.
    if (g_map->size() >= g_sweepAt)
        SweepDeadEntries();
    Entry& entry = (*g_map)[element];
    if (!entry.reference || entry.reference->Get() != element) {
        // New, or left by an element that died at this address: start with no records.
        entry.reference = N::Ref<N::WeakReference>(N::WeakReference::GetWeakReference(element));
        entry.records = N::Ref<N::Element>(new N::Element(N::GetElementType()));
    }
    if (auto* record = dynamic_cast<AnimationStorage*>(entry.records->GetLocalValue(path)))
        return record;
    N::Ref<AnimationStorage> record(new AnimationStorage);
    entry.records->SetValue(path, record.get());
    // Reads the record back from the element that now holds it, since the local reference ends
    // with this function.
    return dynamic_cast<AnimationStorage*>(entry.records->GetLocalValue(path));
}

void AnimationStorage::SetBaseValue(AnimationStorage* record, const N::Property* value)
{
    if (!record)
        return;
    // An unset size gives no usable start, so 30 stands in: animated to 100, it is at 65 halfway.
    // The end value gets no such replacement.
    const bool unsetSize = value == QualifiedDouble::GetZero()
        || (value && value->GetType() == N::GetDoubleType() && value->GetDouble() == -65432.1);
    record->m_base = unsetSize ? N::Ref<N::Property>(new N::Property(30.0))
                               : N::Ref<N::Property>(N::Property::Acquire(value));
}

void AnimationStorage::SetTargetValue(AnimationStorage* record, const N::Property* value)
{
    if (record)
        record->m_target = N::Ref<N::Property>(N::Property::Acquire(value));
}

// The caller's reference is used up on each path, even without a record, so the caller must not
// release the value afterwards.
void AnimationStorage::SetCurrentValue(AnimationStorage* record, N::Property* value)
{
    if (!record) {
        if (value)
            value->Release();
        return;
    }
    if (record->m_current.get() == value) {
        // The record holds this value already: the caller's reference is not needed.
        if (value)
            value->Release();
        return;
    }
    record->m_current.Reset(value);
}

void AnimationStorage::AddHold() { ++g_holds; }

void AnimationStorage::ReleaseHold()
{
    // A release without a matching hold is ignored, so the count cannot go negative.
    if (g_holds <= 0)
        return;
    if (--g_holds == 0) {
        g_map.reset();
        g_sweepAt = 64;
    }
}

size_t AnimationStorage::GetElementCount()
{
    if (!g_map)
        return 0;
    size_t count = 0;
    // Entries of dead elements may wait for the next sweep, so they are skipped here.
    for (const auto& [element, entry] : *g_map)
        count += entry.reference && entry.reference->Get() ? 1 : 0;
    return count;
}

N::PropertyType* GetAnimationStorageType()
{
    static N::PropertyType* type = new AnimationStorageTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetAnimationStorageType(), true);
}
