/*
 * Holds counted property pointers in one growing array, and inserting and removing shift raw
 * pointers without touching reference counts. The public methods do the counting around those
 * moves: they take a reference before an item enters the array and release it after listeners have
 * heard that it left. Changes then go through RaiseCollectionChanged, which builds an argument
 * object only if someone listens. With sort keys set, Add picks the place by comparing key values,
 * while Insert and Move go by the index given. Copying starts from a new instance of the same
 * type, then fills in properties and items.
 */
#include "ObjectModel/Elements/Collection.h"

#include "ObjectModel/Values/ValueCast.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>
#include <wx/string.h>

namespace N {

Property* CollectionTypeImpl::CreateInstance() const { return new Collection(this); }

// Copying does not come through here: Element::Clone recognises a collection first and calls
// Collection::Clone before it asks any type.
Property* CollectionTypeImpl::Clone(const Property*, const PropertyType*) const { return nullptr; }

UString CollectionTypeImpl::GetClassName() const { return UString("Collection"); }

PropertyType* GetCollectionType()
{
    static PropertyType* type = new CollectionTypeImpl("Collection", GetElementType());
    return type;
}

Collection* GetEmptyCollection()
{
    static Collection* empty = new Collection(GetCollectionType());
    return empty;
}

// Creates both shared objects during static initialisation. The type comes first because the empty
// collection is built with it.
static const bool s_collectionTypeRegistered = (GetCollectionType(), GetEmptyCollection(), true);

namespace {

Element* AsElement(Property* value) { return N::ValueCast<Element>(value); }

int Sign(long long difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

} // namespace

// The item goes into a list made for this event, and that list takes a reference of its own. The
// item therefore stays alive for the handlers even if one of them removes it from the sender.
// Adding to the fresh list raises nothing, since it has no handlers yet.
NotifyCollectionChangedEventArgs::NotifyCollectionChangedEventArgs(int action, long index, Property* item)
    : Property(nullptr, 0)
    , m_action(action)
{
    switch (action) {
    case kAdd:
        m_newIndex = int(index);
        m_newItems = new Collection(GetCollectionType());
        m_newItems->Add(item);
        break;
    // Both actions report the old index and the old items. For a move that is the index the item
    // came from; the target index is not part of the arguments.
    case kMove:
    case kRemove:
        m_oldIndex = int(index);
        m_oldItems = new Collection(GetCollectionType());
        m_oldItems->Add(item);
        break;
    case kReset:
        m_newIndex = int(index);
        m_newItems = new Collection(GetCollectionType());
        break;
    default:
        break;
    }
}

NotifyCollectionChangedEventArgs::~NotifyCollectionChangedEventArgs()
{
    if (m_newItems)
        m_newItems->Release();
    if (m_oldItems)
        m_oldItems->Release();
}

Collection::Collection(const PropertyType* type)
    : Element(type)
{
}

Collection::~Collection()
{
    CollectionChanged.Clear();
    // Taken out first: an item going away may still look for itself in its parent.
    Property** items = m_items;
    // The capacity is saved along with the pointer because ObjectArena::Free needs the size of the
    // block.
    const size_t count = m_count;
    const size_t capacity = m_capacity;
    m_items = nullptr;
    m_count = m_capacity = 0;
    for (size_t i = 0; i < count; ++i)
        if (items[i])
            items[i]->Release();
    ObjectArena::Free(items, capacity * sizeof(Property*));
    delete m_sortKeys;
}

// Makes room for at least the needed number of slots and never shrinks. Filled one item at a time,
// the capacity goes 4, 20, 40, 80: from 4 the step is the minimum of 16, and from 20 on the count
// itself, which doubles the array.
void Collection::Reserve(size_t needed)
{
    if (needed <= m_capacity)
        return;
    // Most lists of a document's tree hold one or two children: the first list is small.
    constexpr size_t kFirstCapacity = 4;
    const size_t step = m_capacity ? std::max<size_t>(16, m_count) : kFirstCapacity;
    const size_t capacity = std::max(needed, m_capacity + step);
    // The item list comes from the object arena while a reader has one open.
    m_items = static_cast<Property**>(
        ObjectArena::Reallocate(m_items, m_capacity * sizeof(Property*), capacity * sizeof(Property*)));
    m_capacity = capacity;
}

// Opens a gap by shifting the tail one slot up. The index may equal the count, in which case
// nothing is shifted and the item is appended. No reference is taken: the slot takes over the one
// the caller holds.
void Collection::InsertAt(size_t index, Property* item)
{
    Reserve(m_count + 1);
    std::memmove(m_items + index + 1, m_items + index, (m_count - index) * sizeof(Property*));
    m_items[index] = item;
    ++m_count;
}

// Closes the gap and hands the slot's reference to the caller, who must release it or store it
// again. The index must be below the count, otherwise the length of the tail would wrap around.
Property* Collection::TakeAt(size_t index)
{
    Property* item = m_items[index];
    std::memmove(m_items + index, m_items + index + 1, (m_count - index - 1) * sizeof(Property*));
    --m_count;
    return item;
}

// Before the first item whose first differing key compares greater than the new item's; after
// all items that compare equal, so equal keys keep the order of adding.
size_t Collection::FindSortedPlace(Property* item) const
{
    const size_t keyCount = m_sortKeys ? m_sortKeys->GetCount() : 0;
    if (keyCount == 0 || m_count == 0)
        return m_count;
    // The new item's key values are read once, before the scan, and compared with each existing
    // item in turn. With one key and items 1, 3, 3, 5, a new 3 passes 1 and both 3s and stops at
    // 5, so it goes to index 3.
    const Element* element = AsElement(item);
    std::vector<Property*> values(keyCount);
    for (size_t k = 0; k < keyCount; ++k)
        values[k] = Element::GetValue(element, (*m_sortKeys)[k]);
    for (size_t i = 0; i < m_count; ++i) {
        const Element* existing = AsElement(m_items[i]);
        for (size_t k = 0; k < keyCount; ++k) {
            int order = CompareValues(values[k], Element::GetValue(existing, (*m_sortKeys)[k]));
            if (order < 0)
                return i;
            // The new item belongs after this one, so its remaining keys no longer matter.
            if (order > 0)
                break;
        }
    }
    return m_count;
}

long Collection::Add(Property* item)
{
    if (item)
        item->AddRef();
    size_t index = FindSortedPlace(item);
    InsertAt(index, item);
    RaiseCollectionChanged(NotifyCollectionChangedEventArgs::kAdd, long(index), item);
    return long(index);
}

long Collection::Insert(Property* item, long index)
{
    if (!item)
        return 0;
    if (index < 0 || size_t(index) >= m_count)
        index = long(m_count);
    // The reference is taken before anyone hears of the item, so a handler may remove it again.
    item->AddRef();
    InsertAt(size_t(index), item);
    RaiseCollectionChanged(NotifyCollectionChangedEventArgs::kAdd, index, item);
    return index;
}

// The count is read up front, so adding a collection to itself ends: [A, B] without sort keys
// becomes [A, B, A, B]. The second test covers a handler that shortens the other list meanwhile.
// The result is this collection's last index, -1 when it is empty, and with sort keys not
// necessarily the place of the item added last.
long Collection::AddRange(const Collection* other)
{
    if (other) {
        const size_t count = other->m_count;
        for (size_t i = 0; i < count && i < other->m_count; ++i)
            Add(other->m_items[i]);
    }
    return long(m_count) - 1;
}

long Collection::Remove(Property* item, long index)
{
    // An item given takes precedence and the index is then ignored; the index counts only when the
    // item is null.
    long at = -1;
    if (item)
        at = IndexOf(item);
    else if (index >= 0 && size_t(index) < m_count)
        at = index;
    if (at < 0)
        return -1;
    RemoveSlot(size_t(at));
    return at;
}

Property* Collection::RemoveFirst()
{
    return m_count == 0 ? nullptr : RemoveSlot(0);
}

Property* Collection::RemoveLast()
{
    return m_count == 0 ? nullptr : RemoveSlot(m_count - 1);
}

Property* Collection::RemoveSlot(size_t index)
{
    Property* removed = TakeAt(index);
    // Listeners are told while the collection's former reference still keeps the item alive; it is
    // dropped only afterwards.
    RaiseCollectionChanged(NotifyCollectionChangedEventArgs::kRemove, long(index), removed);
    if (removed)
        removed->Release();
    return removed;
}

// A target outside the collection (as it is after taking the item out) is refused and changes
// nothing.
bool Collection::Move(long from, long to)
{
    if (from < 0 || size_t(from) >= m_count || to < 0 || size_t(to) >= m_count)
        return false;
    // The target index applies to the list after the item was taken out. Moving 0 to 2 in [A, B,
    // C] gives [B, C] first and then [B, C, A]. The item's reference travels with it, so no
    // counting is needed.
    Property* item = TakeAt(size_t(from));
    InsertAt(size_t(to), item);
    RaiseCollectionChanged(NotifyCollectionChangedEventArgs::kMove, from, item);
    return true;
}

void Collection::Clear()
{
    // The list is detached before any item is released, so code running in an item's destructor
    // already sees an empty collection and cannot reach a released slot.
    Property** items = m_items;
    const size_t count = m_count;
    const size_t capacity = m_capacity;
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
    for (size_t i = 0; i < count; ++i)
        if (items[i])
            items[i]->Release();
    ObjectArena::Free(items, capacity * sizeof(Property*));
    RaiseCollectionChanged(NotifyCollectionChangedEventArgs::kReset, -1, nullptr);
}

long Collection::IndexOf(const Property* item) const
{
    for (size_t i = 0; i < m_count; ++i)
        if (m_items[i] == item)
            return long(i);
    return -1;
}

int Collection::CompareOrder(const Property* a, const Property* b) const
{
    if (a == b)
        return 0;
    for (size_t i = 0; i < m_count; ++i) {
        if (m_items[i] == a)
            return -1;
        if (m_items[i] == b)
            return 1;
    }
    return 0;
}

Property* Collection::FindByValue(const UString& name, const Property* value) const
{
    for (size_t i = 0; i < m_count; ++i)
        if (const Element* element = AsElement(m_items[i]))
            if (Property::Equals(element->GetValue(name), value))
                return m_items[i];
    return nullptr;
}

Property* Collection::FindElement(const UString& name, const Property* value, bool deep) const
{
    // Compared by identity: only the shared Null object turns the search into a test for whether
    // the property is there.
    const bool anyValue = value == GetNull();
    for (size_t i = 0; i < m_count; ++i) {
        Property* item = m_items[i];
        if (!item || !item->GetType())
            continue;
        Element* element = AsElement(item);
        if (!element)
            continue;
        Property* shown = element->GetValue(name);
        if (shown && (anyValue || Property::Equals(shown, value)))
            return item;
        // The search goes depth first: an item is tested itself, then everything below it, before
        // its next sibling has its turn.
        if (!deep)
            continue;
        Property* found = nullptr;
        // A nested collection is searched through its items, any other element through its
        // property values.
        if (auto* collection = N::ValueCast<Collection>(element))
            found = collection->FindElement(name, value, true);
        else
            found = element->Element::FindElement(name, value, true);
        if (found)
            return found;
    }
    return nullptr;
}

void Collection::SetSortKeys(const UStringArray* keys)
{
    delete m_sortKeys;
    m_sortKeys = keys && !keys->IsEmpty() ? new UStringArray(*keys) : nullptr;
}

void Collection::AddSortKey(const UString& name)
{
    if (!m_sortKeys)
        m_sortKeys = new UStringArray();
    m_sortKeys->Add(name);
}

int Collection::CompareValues(const Property* a, const Property* b)
{
    if (a == b)
        return 0;
    // One Int32 is enough to compare by number: 9 comes before 10, whereas as texts "9" would come
    // after "10".
    PropertyType* int32 = GetInt32Type();
    if (a && PropertyType::IsKindOf(a->GetType(), int32)) {
        const int first = Property::ToInt(a);
        // A missing value sorts after negative numbers and before zero and positive ones.
        if (!b)
            return first < 0 ? -1 : 1;
        // Widened before subtracting, because a difference such as 2147483647 - (-1) does not fit
        // an int.
        return Sign((long long)first - Property::ToInt(b));
    }
    if (b && PropertyType::IsKindOf(b->GetType(), int32))
        return Sign((long long)Property::ToInt(a) - Property::ToInt(b));
    const wxString first = Property::ToString(a).ToWxString();
    const wxString second = Property::ToString(b).ToWxString();
    const size_t length = std::min(first.length(), second.length());
    for (size_t i = 0; i < length; ++i) {
        const wint_t x = towlower(wint_t(first[i].GetValue()));
        const wint_t y = towlower(wint_t(second[i].GetValue()));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With one text the beginning of the other, the shorter comes first: "ab" before "abc".
    return Sign((long long)first.length() - (long long)second.length());
}

Collection* Collection::NewInstance() const
{
    const PropertyType* type = GetType();
    Property* made = type ? type->CreateInstance() : nullptr;
    auto* copy = N::ValueCast<Collection>(made);
    // The type may make nothing, something that is no collection, or hand back this very object.
    // In each case a plain collection carrying the same type takes its place, so callers always
    // get a separate one to fill.
    if (!copy || copy == this) {
        if (made)
            made->Release();
        copy = new Collection(type ? type : GetCollectionType());
    }
    return copy;
}

Collection* Collection::CloneShallow() const
{
    Collection* copy = NewInstance();
    // Carries over the stored properties only; the sort keys are a member and are not copied here.
    CopyProperties(copy, this, false);
    for (size_t i = 0; i < m_count; ++i)
        copy->Add(m_items[i]);
    return copy;
}

Collection* Collection::Clone() const
{
    Collection* copy = NewInstance();
    CopyProperties(copy, this, true);
    for (size_t i = 0; i < m_count; ++i) {
        Property* item = m_items[i];
        Ref<Property> itemCopy;
        // A null slot becomes an empty element, so the items after it keep their indexes in the
        // copy.
        if (!item)
            itemCopy.Reset(new Element(GetElementType()));
        else if (auto* collection = N::ValueCast<Collection>(item))
            itemCopy.Reset(collection->Clone());
        else if (AsElement(item))
            itemCopy.Reset(Element::Clone(item));
        else
            itemCopy = Ref<Property>::Share(item);
        // Add takes its own reference; the one in itemCopy ends with this pass of the loop.
        copy->Add(itemCopy.get());
    }
    return copy;
}

void Collection::RaiseCollectionChanged(int action, long index, Property* item)
{
    // Without handlers no argument object is built. This also ends the recursion, as the
    // argument's own lists are filled through Add.
    if (!CollectionChanged.HasHandlers())
        return;
    Ref<NotifyCollectionChangedEventArgs> arguments(
        new NotifyCollectionChangedEventArgs(action, index, item));
    CollectionChanged.Invoke(this, arguments.get());
}

} // namespace N
