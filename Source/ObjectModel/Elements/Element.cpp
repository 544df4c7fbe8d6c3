/*
 * Stores an element's properties by name in a map created on first use, and finds a value by
 * looking there first, then in the style, then in the declared default. SetValue is the path for
 * changes: it acquires the value, converts it to the declared type, stores it and then notifies
 * the property's metadata and the listeners. Markup extensions are stored as they are and
 * evaluated when read or reported. Copying goes back through SetValue on the new element, so
 * copied values are converted and reported like others. Listener lists may change during a
 * notification, since removals then only clear slots.
 */
#include "ObjectModel/Elements/Element.h"

#include "Foundation/Text/ShortBytes.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/PropertyMetadata.h"
#include "ObjectModel/Values/ValueCast.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace N {

namespace {

struct SharedNames {
    UString tag { "Tag" }, children { "Children" }, child { "Child" }, name { "Name" }, id { "Id" },
        uid { "UID" }, content { "Content" }, contentProperty { "ContentProperty" },
        defaultProperty { "DefaultProperty" }, cdata { "cdata" }, xName { "x:Name" }, run { "Run" },
        text { "Text" }, value { "Value" }, weakRef { "WeakRef" }, all { "*" };
};

// Made once and never destroyed: static destructors elsewhere may still use the names.
const SharedNames& GetSharedNames()
{
    static const SharedNames* names = new SharedNames();
    return *names;
}

bool IsMarkupExtension(const Property* value)
{
    // Until both the type and the function are installed, no value counts as an extension and all
    // are passed on unchanged.
    const MarkupExtensionHooks& hooks = GetMarkupExtensionHooks();
    return value && hooks.type && hooks.ProvideValue && PropertyType::IsKindOf(value->GetType(), hooks.type);
}

// The value a stored or reported value stands for.
Property* Evaluate(Property* value, Element* element, const UString& name)
{
    if (IsMarkupExtension(value))
        return GetMarkupExtensionHooks().ProvideValue(value, element, name);
    return value;
}

const PropertyDescriptor* FindDescriptor(const Element* element, const UString& name)
{
    const PropertyType* type = element->GetType();
    return type ? PropertyType::FindPropertyDescriptor(type, name) : nullptr;
}

// The type a declared property converts to: its default value's type, or the declared type
// when the descriptor has no default value.
const PropertyType* GetTargetType(const PropertyDescriptor* descriptor)
{
    Property* defaultValue = descriptor->GetDefaultValue();
    if (!defaultValue)
        return nullptr;
    // A default that is itself a type object names the type wanted; it is not a sample value of
    // that type.
    if (defaultValue->GetType() == GetTypeType())
        if (auto* declared = N::ValueCast<PropertyType>(defaultValue))
            return declared;
    return defaultValue->GetType();
}

// Converts an acquired value for storing under a declared property. `value` holds one
// reference; on failure it has been released and false comes back. `checked` tells whether
// the declared property applied at all.
bool ConvertForStore(const PropertyDescriptor* descriptor, Property*& value, bool& checked)
{
    checked = false;
    // An extension is stored unconverted, because what it provides is known only when it is
    // evaluated.
    if (!descriptor || IsMarkupExtension(value))
        return true;
    checked = true;
    const PropertyType* target = GetTargetType(descriptor);
    if (!target || target == GetNullType() || (value && PropertyType::IsKindOf(value->GetType(), target)))
        return true;
    // Convert takes over the reference when it succeeds and leaves it with the caller when it
    // returns null, which is why it is released only in the failure branch.
    Property* converted = target->Convert(value);
    if (!converted) {
        if (value)
            value->Release();
        value = nullptr;
        return false;
    }
    value = converted;
    return true;
}

// Takes a freshly made object as a copy of `source`: null unless it is an element other than
// the source itself.
Element* AsCopy(Property* made, const Element* source)
{
    if (!made)
        return nullptr;
    auto* element = N::ValueCast<Element>(made);
    if (!element || element == source) {
        // Gives back the reference that came with the object, also when the type returned the
        // source itself.
        made->Release();
        return nullptr;
    }
    return element;
}

} // namespace

namespace Names {
const UString& Tag() { return GetSharedNames().tag; }
const UString& Children() { return GetSharedNames().children; }
const UString& Child() { return GetSharedNames().child; }
const UString& Name() { return GetSharedNames().name; }
const UString& Id() { return GetSharedNames().id; }
const UString& UID() { return GetSharedNames().uid; }
const UString& Content() { return GetSharedNames().content; }
const UString& ContentProperty() { return GetSharedNames().contentProperty; }
const UString& DefaultProperty() { return GetSharedNames().defaultProperty; }
const UString& cdata() { return GetSharedNames().cdata; }
const UString& xName() { return GetSharedNames().xName; }
const UString& Run() { return GetSharedNames().run; }
const UString& Text() { return GetSharedNames().text; }
const UString& Value() { return GetSharedNames().value; }
const UString& WeakRef() { return GetSharedNames().weakRef; }

// Returns the text as a string, reusing one built earlier on the same thread where possible. The
// table has 512 slots and a text has exactly one slot it can be in, so a lookup costs one hash and
// one comparison. The table is thread-local and needs no lock.
UString Intern(const char* bytes, size_t length)
{
    constexpr size_t kLongest = 64, kSlots = 512;
    // Empty texts and those over 64 bytes bypass the table, so long strings cannot push names out
    // or stay held by a slot.
    if (length == 0 || length > kLongest)
        return UString(bytes, length);
    // The slot's number mixes the text eight bytes at a time: only this table uses it.
    uint64_t hash = length * 0x9E3779B97F4A7C15ull;
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, since the text may start at any address.
        memcpy(&word, bytes + at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    if (at < length) {
        // The last bytes in fixed-size loads (a copy of a variable length is a call): the word
        // that ends the text, or for a text of fewer than eight bytes its first and last four or
        // its first, middle and last byte.
        uint64_t word;
        const size_t rest = length - at;
        // For 13 bytes the loop has taken bytes 0 to 7, and this load takes bytes 5 to 12. The
        // overlap does no harm, and the load never reaches outside the text.
        if (length >= 8) {
            memcpy(&word, bytes + length - 8, 8);
        } else if (rest >= 4) {
            // For 6 bytes these are bytes 0 to 3 and 2 to 5, which together cover the text.
            uint32_t first, last;
            memcpy(&first, bytes, 4);
            memcpy(&last, bytes + length - 4, 4);
            word = first | uint64_t(last) << 32;
        } else {
            // Covers one to three bytes: with a single byte all three reads give that byte, with
            // two the second is read twice.
            word = uint64_t(uint8_t(bytes[0])) | uint64_t(uint8_t(bytes[length / 2])) << 8
                | uint64_t(uint8_t(bytes[length - 1])) << 16;
        }
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    // Only the low nine bits choose the slot, so higher bits are folded into them first.
    hash ^= hash >> 17;
    // One name a slot; a name meeting another in its slot takes the slot over.
    static thread_local UString slots[kSlots];
    UString& slot = slots[hash & (kSlots - 1)];
    // Different texts can share a slot, so length and bytes are compared; a clash costs a new
    // string but never returns the wrong name.
    if (slot.Length() != length || !SameShortBytes(slot.c_str(), bytes, length))
        slot = UString(bytes, length);
    return slot;
}
} // namespace Names

MarkupExtensionHooks& GetMarkupExtensionHooks()
{
    static MarkupExtensionHooks hooks;
    return hooks;
}

// The listener entries in order of creation. While a notification walks them, removals only
// clear slots; the list is tidied (and deleted when empty) once the outermost walk is over.
struct Element::EntryList {
    // Held by pointer so that an entry stays where it is when the vector grows during a walk.
    std::vector<std::unique_ptr<ListenerEntry>> entries;
    // A count rather than a flag, because a listener may change a property of the same element and
    // start a walk inside the walk.
    int walking = 0;
    bool untidy = false;
};

Property* ElementTypeImpl::CreateInstance() const { return new Element(this); }

PropertyType* GetElementType()
{
    static PropertyType* type = new ElementTypeImpl("Element", GetTypeType());
    return type;
}

// Makes the type and the shared names during static initialisation instead of at some later first
// use.
static const bool s_elementTypeRegistered = (GetElementType(), GetSharedNames(), true);

Element::Element(const PropertyType* type)
    : Property(type, 0)
{
}

Element::Element(const UString& tag)
    : Element(GetElementType())
{
    Property text(tag);
    SetValue(Names::Tag(), &text);
}

Element::~Element()
{
    if (m_map) {
        for (auto& node : *m_map)
            if (node.second)
                node.second->Release();
        // The map was built by placement new in storage from the object arena, so its destructor
        // is called by hand and the storage returned with the same size. The values must be
        // released before this.
        m_map->~PropertyMap();
        ObjectArena::Free(m_map, sizeof(PropertyMap));
    }
    delete m_listeners;
}

UString Element::GetTypeName() const { return GetType() ? GetType()->GetName() : UString("Element"); }

Property* Element::GetValue(const UString& name) const
{
    Property* candidate = nullptr;
    if (m_map)
        if (Property** slot = m_map->Find(name)) {
            // A slot that exists but holds null counts as set: neither style nor default shows
            // through.
            if (!*slot)
                return nullptr;
            candidate = *slot;
        }
    if (!candidate) {
        const PropertyType* type = GetType();
        if (!type)
            return nullptr;
        candidate = type->GetStyleValue(this, name);
        if (!candidate) {
            const PropertyDescriptor* descriptor = PropertyType::FindPropertyDescriptor(type, name);
            // The declared default is returned as it is, without evaluation; only local and style
            // values pass through Evaluate.
            return descriptor ? descriptor->GetDefaultValue() : nullptr;
        }
    }
    return Evaluate(candidate, const_cast<Element*>(this), name);
}

// Returns the property as the given type, or null, and replaces a local value of another type by
// its converted form so that later calls find it ready. Style and default values are never
// converted, only returned if they already fit.
Property* Element::GetTypedValue(const PropertyType* type, const UString& name)
{
    Property* local = GetLocalValue(nullptr, name);
    if (!local) {
        Property* shown = GetValue(name);
        return shown && PropertyType::IsKindOf(shown->GetType(), type) ? shown : nullptr;
    }
    if (!type || PropertyType::IsKindOf(local->GetType(), type))
        return local;
    local->AddRef(); // the reference handed to Convert
    Ref<Property> converted(type->Convert(local));
    if (!converted) {
        local->Release();
        return nullptr;
    }
    // Goes through SetValue, so listeners may be called from what looks like a read.
    SetValue(name, converted.get());
    // Read again because SetValue may have converted the value to the declared type, or a listener
    // may have changed it. The map holds the reference to what is returned.
    Property* stored = GetLocalValue(type, name);
    return stored;
}

// Reports only what the element itself stores, without evaluation: a markup extension comes back
// as the extension object.
Property* Element::GetLocalValue(const PropertyType* type, const UString& name) const
{
    if (!m_map)
        return nullptr;
    Property** slot = m_map->Find(name);
    if (!slot || !*slot)
        return nullptr;
    if (type && !PropertyType::IsKindOf((*slot)->GetType(), type))
        return nullptr;
    return *slot;
}

const PropertyType* Element::GetPropertyType(const UString& name) const
{
    const PropertyDescriptor* descriptor = FindDescriptor(this, name);
    return descriptor ? descriptor->GetPropertyType() : nullptr;
}

// May return a collection from a style or the declared default, which other elements can share;
// use the overload with create to add children.
Collection* Element::GetChildren() const { return N::ValueCast<Collection>(GetValue(Names::Children())); }

Collection* Element::GetChildren(bool create)
{
    // Only a collection stored on this element counts, so a shared default is never handed out for
    // filling.
    if (auto* children = N::ValueCast<Collection>(GetLocalValue(nullptr, Names::Children())))
        return children;
    if (!create)
        return nullptr;
    Ref<Collection> children(new Collection(GetCollectionType()));
    SetValue(Names::Children(), children.get());
    // Fetched from the map, whose reference keeps the collection alive once the local one is gone.
    return N::ValueCast<Collection>(GetLocalValue(nullptr, Names::Children()));
}

Element::PropertyIterator* Element::GetProperties() const { return new PropertyIterator(this); }

bool Element::SetValue(const UString& name, const Property* value)
{
    // A null pointer is refused; removing a property takes the Null value.
    if (!value)
        return false;
    if (!m_map)
        m_map = new (ObjectArena::Allocate(sizeof(PropertyMap))) PropertyMap(0);
    const bool removes = Property::Equals(value, GetNull());
    // The key is hashed once for the lookup and the insertion, and the declared property found
    // once for the conversion and the notification.
    const uint64_t hash = HashTable::Hash(name);
    Property** slot = m_map->Find(name, hash);
    const PropertyDescriptor* descriptor = FindDescriptor(this, name);

    if (!slot) {
        if (removes)
            return false;
        Property* stored = Property::Acquire(value);
        bool checked;
        if (!ConvertForStore(descriptor, stored, checked))
            return false;
        bool created;
        m_map->GetOrCreateNode(name, hash, created)->second = stored;
        // A first value equal to the declared default is stored but not reported. With a default
        // of 0, setting 0 returns false, yet GetLocalValue finds it afterwards. The flag is tested
        // first because without a descriptor there is no default to ask for.
        const bool changed = !(checked && Property::Equals(stored, descriptor->GetDefaultValue()));
        if (changed) {
            // A listener may remove or replace this property, which releases the map's reference;
            // this one keeps the value alive until all have been told.
            Ref<Property> during = Ref<Property>::Share(stored);
            NotifyPropertyChanged(descriptor, name, stored, nullptr);
        }
        return changed;
    }

    Property* old = *slot;
    if (removes) {
        // Erased before the notification, so a listener that reads the property already gets the
        // style or default value. The old value lives until the call is over.
        m_map->erase(name);
        NotifyPropertyChanged(descriptor, name, nullptr, old);
        if (old)
            old->Release();
        return true;
    }
    const bool changed = !Property::Equals(value, old);
    // The new value is acquired before the old one is released, so storing the same object again
    // cannot destroy it in between.
    Property* stored = Property::Acquire(value);
    bool checked;
    // ConvertForStore has released the value by now. The slot stays with null in it, and GetValue
    // then reports null.
    if (!ConvertForStore(descriptor, stored, checked))
        stored = nullptr;
    *slot = stored;
    if (changed) {
        Ref<Property> during = Ref<Property>::Share(stored);
        NotifyPropertyChanged(descriptor, name, stored, old);
    }
    // Released last, because the metadata is handed the old value during the notification.
    if (old)
        old->Release();
    return changed;
}

void Element::NotifyPropertyChanged(const UString& name, Property* newValue, Property* oldValue)
{
    NotifyPropertyChanged(FindDescriptor(this, name), name, newValue, oldValue);
}

// Tells the metadata first, with new and old value, then the listeners, with the new value only.
// Evaluation happens once at most, and not at all if neither is there to hear of it.
void Element::NotifyPropertyChanged(
    const PropertyDescriptor* descriptor, const UString& name, Property* newValue, Property* oldValue)
{
    bool evaluated = false;
    if (descriptor) {
        // After a removal the declared default is reported as the new value.
        if (!newValue)
            newValue = descriptor->GetDefaultValue();
        if (PropertyMetadata* metadata = descriptor->GetMetadata()) {
            newValue = Evaluate(newValue, this, name);
            evaluated = true;
            metadata->OnPropertyChanged(this, name, newValue, oldValue);
        }
    }
    EntryList* list = m_listeners;
    if (!list || list->entries.empty())
        return;
    if (!evaluated)
        newValue = Evaluate(newValue, this, name);

    const UString& all = GetSharedNames().all;
    // While this is above zero, CompactListeners does not run, so the indexes and the list itself
    // stay valid even if a listener removes itself or others.
    ++list->walking;
    for (size_t i = 0; i < list->entries.size(); ++i) {
        ListenerEntry* entry = list->entries[i].get();
        // Entries created by the listeners of the last entry are not visited this time.
        const bool hasNext = i + 1 < list->entries.size();
        // The listener receives the entry's name: one registered under "*" is told "*", not the
        // property that changed. Both inner checks matter, as slots can be added or cleared during
        // the loop.
        if (entry->name == name || entry->name == all)
            for (size_t j = 0; j < entry->listeners.size(); ++j)
                if (PropertyListener* listener = entry->listeners[j])
                    listener->OnPropertyChanged(this, entry->name, newValue);
        if (!hasNext)
            break;
    }
    // The outermost walk does the tidying. It may delete the list, so nothing may use it after
    // this.
    if (--list->walking == 0 && list->untidy)
        CompactListeners();
}

// Keeps the pointer without owning it, so a listener must be removed before it is destroyed.
// Adding the same listener twice under one name has no further effect.
void Element::AddListener(const UString& name, PropertyListener* listener)
{
    if (!listener)
        return;
    if (!m_listeners)
        m_listeners = new EntryList();
    ListenerEntry* entry = nullptr;
    for (auto& candidate : m_listeners->entries)
        if (candidate->name == name) {
            entry = candidate.get();
            break;
        }
    if (!entry) {
        m_listeners->entries.push_back(std::make_unique<ListenerEntry>());
        entry = m_listeners->entries.back().get();
        entry->name = name;
    }
    auto& listeners = entry->listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

// An empty name or "*" removes the listener from every entry, not just the one called "*". The
// result tells whether an entry matched the name, even if the listener was not in it.
bool Element::RemoveListener(const UString& name, PropertyListener* listener)
{
    if (!m_listeners)
        return false;
    const bool everywhere = name.IsEmpty() || name == GetSharedNames().all;
    bool matched = false;
    for (auto& entry : m_listeners->entries) {
        if (!everywhere && entry->name != name)
            continue;
        matched = true;
        auto& listeners = entry->listeners;
        auto found = std::find(listeners.begin(), listeners.end(), listener);
        // A null listener could otherwise match a slot cleared earlier.
        if (found == listeners.end() || !listener)
            continue;
        *found = nullptr;
        m_listeners->untidy = true;
    }
    // Without a walk in progress the tidying happens at once; otherwise the end of the outermost
    // walk does it.
    if (m_listeners->untidy && m_listeners->walking == 0)
        CompactListeners();
    return matched;
}

// Drops cleared slots, entries without listeners, and the list when no entry is left.
void Element::CompactListeners()
{
    auto& entries = m_listeners->entries;
    for (auto& entry : entries) {
        auto& listeners = entry->listeners;
        listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                      [](const auto& entry) { return entry->listeners.empty(); }),
        entries.end());
    // Reset before the list may be deleted just below.
    m_listeners->untidy = false;
    if (entries.empty()) {
        delete m_listeners;
        m_listeners = nullptr;
    }
}

Element* Element::FindElement(const UString& name, const Property* value, bool deep) const
{
    // The shallow search looks at the direct children only and never returns this element; the
    // deep one starts with the element itself.
    if (!deep)
        return N::ValueCast<Element>(Collection::FindElement(GetChildren(), name, value, false));
    // An element that stores nothing is never a match here, even if a style or default would
    // supply the value.
    if (!m_map || m_map->empty())
        return nullptr;
    if (Property::Equals(GetValue(name), value))
        return const_cast<Element*>(this);
    // All stored property values are searched, not just the children, so an element held in any
    // other property is found too.
    for (auto& node : *m_map) {
        Property* property = node.second;
        // A property that refers back to its own element would otherwise recurse without end.
        if (!property || property == this)
            continue;
        Property* found = nullptr;
        if (auto* collection = N::ValueCast<Collection>(property))
            found = collection->FindElement(name, value, true);
        else if (auto* element = N::ValueCast<Element>(property))
            found = element->FindElement(name, value, true);
        if (found)
            return N::ValueCast<Element>(found);
    }
    return nullptr;
}

Element* Element::CloneShallow() const
{
    // A collection's copy shares its items too.
    if (auto* collection = N::ValueCast<Collection>(this))
        return collection->CloneShallow();
    const PropertyType* type = GetType();
    Element* copy = type ? AsCopy(type->CreateInstance(), this) : nullptr;
    // When the type makes no usable object, a plain element with the same type object stands in.
    if (!copy)
        copy = new Element(type ? type : GetElementType());
    CopyProperties(copy, this, false);
    return copy;
}

Element* Element::Clone(const Property* value)
{
    // A collection's copy takes its items along.
    if (auto* collection = N::ValueCast<Collection>(value))
        return collection->Clone();
    auto* source = N::ValueCast<Element>(value);
    if (!source)
        return nullptr;
    const PropertyType* type = source->GetType();
    Element* copy = nullptr;
    // Three ways to get the object, in order: the type's own Clone if flagged, its CreateInstance,
    // and a plain element of that type. Whichever succeeds, the properties are copied onto it
    // afterwards.
    if (PropertyType::HasFlags(type, PropertyType::kCloneThroughType))
        copy = AsCopy(type->Clone(source, type), source);
    if (!copy && type)
        copy = AsCopy(type->CreateInstance(), source);
    if (!copy)
        copy = new Element(type ? type : GetElementType());
    CopyProperties(copy, source, true);
    return copy;
}

// Copies the stored values without evaluating them, so a markup extension stays one in the target.
// Null slots and transient values are left out. The result is true if at least one SetValue
// reported a change.
bool Element::CopyProperties(Element* target, const Element* source, bool deep)
{
    if (!target || !source || !source->m_map)
        return false;
    bool changed = false;
    for (auto& node : *source->m_map) {
        Property* value = node.second;
        if (!value || PropertyType::HasFlags(value->GetType(), PropertyType::kTransient))
            continue;
        if (!deep) {
            changed |= target->SetValue(node.first, value);
            continue;
        }
        const PropertyType* type = value->GetType();
        Ref<Property> copy;
        // Tested before the element case, because a collection is an element too and its items
        // must be copied with it.
        if (auto* collection = N::ValueCast<Collection>(value))
            copy.Reset(collection->Clone());
        else if (PropertyType::IsKindOf(type, GetElementType()) && N::ValueCast<Element>(value)) {
            // Such a value is made anew for the target and the property name instead of being
            // cloned.
            if (PropertyType::HasFlags(type, PropertyType::kInstantiateForTarget))
                copy.Reset(type->InstantiateFor(value, target, node.first));
            else
                copy.Reset(Clone(value));
        } else
            copy = Ref<Property>::Share(value);
        // A value that could not be copied is left out; the target keeps what it had under that
        // name.
        if (copy)
            changed |= target->SetValue(node.first, copy.get());
    }
    return changed;
}

// Works on the element's own map, not on a copy, so the element must outlive the iterator.
Element::PropertyIterator::PropertyIterator(const Element* element)
    : m_map(element ? element->m_map : nullptr)
{
}

// Counts every slot, including transient ones, so it can exceed the number of values First and
// Next report.
size_t Element::PropertyIterator::GetCount() const { return m_map ? m_map->size() : 0; }

Property* Element::PropertyIterator::First(UString& name)
{
    if (!m_map) {
        name.Clear();
        return nullptr;
    }
    m_current = m_map->begin();
    return Settle(name);
}

Property* Element::PropertyIterator::Next(UString& name)
{
    if (AtEnd()) {
        name.Clear();
        return nullptr;
    }
    ++m_current;
    return Settle(name);
}

// Moves past transient values to the next entry to report.
Property* Element::PropertyIterator::Settle(UString& name)
{
    // Null slots are not skipped: they come back as null with their name. A null result therefore
    // means the end only when the name is empty as well.
    while (!AtEnd() && m_current->second
        && PropertyType::HasFlags(m_current->second->GetType(), PropertyType::kTransient))
        ++m_current;
    if (AtEnd()) {
        name.Clear();
        return nullptr;
    }
    name = m_current->first;
    return m_current->second;
}

// Writes the pointer straight into the slot: no reference is taken or released, nothing is
// converted and no listener is told. The caller has to settle the references of the old and the
// new value.
void Element::PropertyIterator::SetValue(Property* value)
{
    if (!AtEnd())
        m_current->second = value;
}

} // namespace N
