// ValueCast: dynamic_cast of a value to a class derived from Property, with the answer remembered
// per most-derived class. The readers and the tree code ask the same few questions ("is this a
// collection?", "a framework element?") of thousands of objects of a handful of classes, and a
// failing dynamic_cast walks the class hierarchy comparing type names.
//
// The answer depends only on the object's most-derived class (its type_info, also while it is
// being built or destroyed): no class of the object model inherits virtually and Property is an
// unambiguous base, so the distance from the Property part to the target part is fixed per class.
#pragma once

#include "ObjectModel/Values/Property.h"

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace N {

namespace CastCache {
struct Slot {
    const std::type_info* from = nullptr; // the most-derived class asked about
    bool ok = false; // the cast succeeds
    std::ptrdiff_t delta = 0; // target address minus value address
};
constexpr size_t kSlots = 64;
inline size_t SlotOf(const std::type_info* from)
{
    return (reinterpret_cast<uintptr_t>(from) >> 4) & (kSlots - 1);
}
} // namespace CastCache

template <typename T> T* ValueCast(Property* value)
{
    if (!value)
        return nullptr;
    // One table per target class and thread.
    static thread_local CastCache::Slot slots[CastCache::kSlots];
    const std::type_info* from = &typeid(*value);
    CastCache::Slot& slot = slots[CastCache::SlotOf(from)];
    if (slot.from == from)
        return slot.ok ? reinterpret_cast<T*>(reinterpret_cast<char*>(value) + slot.delta) : nullptr;
    T* result = dynamic_cast<T*>(value);
    slot.from = from;
    slot.ok = result != nullptr;
    slot.delta = result ? reinterpret_cast<char*>(result) - reinterpret_cast<char*>(value) : 0;
    return result;
}

template <typename T> const T* ValueCast(const Property* value)
{
    return ValueCast<T>(const_cast<Property*>(value));
}

} // namespace N
