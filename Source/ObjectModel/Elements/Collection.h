// N::Collection: the ordered list of the object model. A collection is an element (it can
// carry properties of its own) holding an array of counted values; it can keep itself sorted by
// named properties of its items and raises CollectionChanged after every change. Elements keep
// their children in a collection stored under "Children". N::TCollection<T> is the same list
// under a class of its own per item class.
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/EventHandler.h"

#include <algorithm>

namespace N {

class Collection;

// The type object "Collection" (base "Element").
class CollectionTypeImpl : public ElementTypeImpl {
public:
    Property* CreateInstance() const override; // an empty collection
    Property* Clone(const Property* value, const PropertyType* type) const override; // null
    virtual UString GetClassName() const;

protected:
    CollectionTypeImpl(const UString& name, const PropertyType* base)
        : ElementTypeImpl(name, base)
    {
    }
    friend PropertyType* GetCollectionType();
};

PropertyType* GetCollectionType();
// The process-wide empty collection: the default of declared collection properties, and what
// code compares a value with to tell that an element has no collection of its own. Never add
// to it.
Collection* GetEmptyCollection();

// The argument of CollectionChanged. Its lists hold the item concerned; the arguments own them.
class NotifyCollectionChangedEventArgs : public Property {
public:
    enum Action {
        kAdd = 0, // new index, new items
        kMove = 1, // old index, old items
        kRemove = 2, // old index, old items
        kReset = 4, // new index -1, new items empty
    };

    NotifyCollectionChangedEventArgs(int action, long index, Property* item);
    ~NotifyCollectionChangedEventArgs() override;

    int GetAction() const { return m_action; }
    int GetNewIndex() const { return m_newIndex; }
    int GetOldIndex() const { return m_oldIndex; }
    Collection* GetNewItems() const { return m_newItems; }
    Collection* GetOldItems() const { return m_oldItems; }

private:
    int m_action;
    int m_newIndex = -1;
    int m_oldIndex = -1;
    Collection* m_newItems = nullptr;
    Collection* m_oldItems = nullptr;
};

class Collection : public Element {
public:
    explicit Collection(const PropertyType* type = GetCollectionType());
    // Empties the event first, so releasing the items reaches no one.
    ~Collection() override;

    // Raised after every change, with the collection as sender and the change as argument.
    EventHandler CollectionChanged;

    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // The item at an index below GetCount (may be null), not counted.
    Property* Item(size_t index) const { return m_items[index]; }
    Property* operator[](size_t index) const { return m_items[index]; }

    // Takes a reference and inserts the item at its sorted place (sort keys set) or at the end;
    // returns its index.
    long Add(Property* item);
    // Inserts at an index inside the collection, else appends; a null item is refused (0).
    long Insert(Property* item, long index);
    // Adds every item of the other collection; returns the last index.
    long AddRange(const Collection* other);
    // Removes the first slot holding the item, or, without an item, the slot at the index;
    // returns the index, -1 when nothing matched.
    long Remove(Property* item, long index = -1);
    // Remove the first or last item and return it, null when empty. The pointer is valid only
    // while someone else holds a reference.
    Property* RemoveFirst();
    Property* RemoveLast();
    // Moves an item from one index to another (both inside the collection); false otherwise.
    bool Move(long from, long to);
    // Releases every item and raises a reset.
    void Clear();
    long IndexOf(const Property* item) const;
    bool Contains(const Property* item) const { return IndexOf(item) >= 0; }
    // -1 when a comes first, 1 when b comes first, 0 when neither is present or a is b.
    int CompareOrder(const Property* a, const Property* b) const;
    // The first element item whose property equals the value.
    Property* FindByValue(const UString& name, const Property* value) const;
    // The first element item whose property is set and equals the value (the Null value finds
    // the first item that shows the property at all); with deep, items are searched as well.
    Property* FindElement(const UString& name, const Property* value, bool deep) const;
    static Property* FindElement(
        const Collection* collection, const UString& name, const Property* value, bool deep)
    {
        return collection ? collection->FindElement(name, value, deep) : nullptr;
    }

    // Replaces the sort keys by a copy (null or empty: unsorted); items added later go to their
    // sorted place.
    void SetSortKeys(const UStringArray* keys);
    void AddSortKey(const UString& name);
    const UStringArray* GetSortKeys() const { return m_sortKeys; }
    // Sorts in place by a test whether one item comes before another; items that compare equal
    // may change places. Raises no event.
    template <class Before> void Sort(Before before)
    {
        if (m_count > 1)
            std::sort(m_items, m_items + m_count, before);
    }
    // The order of two sort-key values: numbers by number, anything else by its text without
    // regard to case.
    static int CompareValues(const Property* a, const Property* b);

    // A new collection of the same type with the properties and the items shared.
    Collection* CloneShallow() const;
    // The deep copy: properties and items copied (plain values shared).
    Collection* Clone() const;
    using Element::Clone;

    void RaiseCollectionChanged(int action, long index, Property* item);

private:
    Collection* NewInstance() const;
    void InsertAt(size_t index, Property* item);
    Property* TakeAt(size_t index);
    // Takes the item at the index out, tells the listeners and drops the collection's reference;
    // the item returned is valid only while someone else holds one.
    Property* RemoveSlot(size_t index);
    size_t FindSortedPlace(Property* item) const;
    void Reserve(size_t needed);

    size_t m_count = 0;
    size_t m_capacity = 0;
    Property** m_items = nullptr;
    UStringArray* m_sortKeys = nullptr;
};

// A collection with a class of its own per item class.
template <class T> class TCollection : public Collection {
public:
    TCollection()
        : Collection(GetCollectionType())
    {
    }
    explicit TCollection(const PropertyType* type)
        : Collection(type)
    {
    }
    ~TCollection() override = default;

    T* GetItem(size_t index) const { return static_cast<T*>(Item(index)); }
};

} // namespace N
