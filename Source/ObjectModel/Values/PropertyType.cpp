#include "ObjectModel/Values/PropertyType.h"

#include "ObjectModel/Values/BuiltInTypes.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <atomic>
#include <cinttypes>
#include <deque>
#include <string_view>
#include <strings.h>
#include <thread>
#include <unordered_map>

namespace N {

namespace BuiltIn {
PropertyType* g_typeType = nullptr;
PropertyType* g_nullType = nullptr;
PropertyType* g_int32Type = nullptr;
PropertyType* g_booleanType = nullptr;
PropertyType* g_stringType = nullptr;
PropertyType* g_doubleType = nullptr;
PropertyType* g_uint64Type = nullptr;
} // namespace BuiltIn

namespace {

// The registry: every type object in registration order. Made on the first registration.
// Type objects live to the end of the process, so the list does too.
std::vector<PropertyType*>& Registry()
{
    static auto* types = new std::vector<PropertyType*>();
    return *types;
}

// The registry by name: the first type registered under each name (the one a walk of the list
// in order finds). The keys view the names of the type objects, which never change.
std::unordered_map<std::string_view, PropertyType*>& RegistryIndex()
{
    static auto* index = new std::unordered_map<std::string_view, PropertyType*>();
    return *index;
}

// Descriptor lookups by name are answered from a cache of earlier answers (misses included).
// It serves the first thread that looks a descriptor up (the UI thread), so that no lock is
// needed; other threads walk the chains. Any new descriptor or type object gone moves the
// generation on, which empties the cache at its next use.
std::atomic<uint64_t> g_descriptorGeneration { 0 };

struct DescriptorKey {
    const PropertyType* type;
    std::string_view name; // the key's own copy of the name in a stored entry
};

struct DescriptorKeyHash {
    size_t operator()(const DescriptorKey& key) const
    {
        return std::hash<std::string_view>()(key.name) ^ (std::hash<const void*>()(key.type) * 0x9E3779B97F4A7C15ull);
    }
};

struct DescriptorKeyEqual {
    bool operator()(const DescriptorKey& a, const DescriptorKey& b) const { return a.type == b.type && a.name == b.name; }
};

class DescriptorCache {
public:
    // The cached answer, or false when the pair was never looked up since the last change.
    bool Find(const PropertyType* type, const UString& name, const PropertyDescriptor*& found)
    {
        const uint64_t generation = g_descriptorGeneration.load(std::memory_order_acquire);
        if (generation != m_generation) {
            Clear();
            m_generation = generation;
        }
        // Most names are the same shared records every time (the named constants), so a slot
        // found by the record's address answers without reading the text. The slot holds a
        // reference to its record, so the address cannot come back for another text meanwhile.
        Recent& recent = m_recent[RecentSlot(type, name)];
        if (recent.type == type && recent.name.GetData() == name.GetData() && name.GetData()) {
            found = recent.found;
            return true;
        }
        const auto it = m_entries.find(DescriptorKey { type, std::string_view(name.c_str(), name.Length()) });
        if (it == m_entries.end())
            return false;
        found = it->second;
        Remember(recent, type, name, found);
        return true;
    }

    void Store(const PropertyType* type, const UString& name, const PropertyDescriptor* found)
    {
        // Names come from markup too; a cache grown past any real set of lookups starts again.
        if (m_entries.size() >= kMaxEntries)
            Clear();
        const UString& key = m_names.emplace_back(name);
        m_entries.emplace(DescriptorKey { type, std::string_view(key.c_str(), key.Length()) }, found);
        Remember(m_recent[RecentSlot(type, name)], type, name, found);
    }

private:
    static constexpr size_t kMaxEntries = 8192;
    static constexpr size_t kRecentSlots = 1024;

    struct Recent {
        const PropertyType* type = nullptr;
        UString name;
        const PropertyDescriptor* found = nullptr;
    };

    static size_t RecentSlot(const PropertyType* type, const UString& name)
    {
        const auto t = reinterpret_cast<uintptr_t>(type), n = reinterpret_cast<uintptr_t>(name.GetData());
        return ((t >> 4) * 31 + (n >> 4)) & (kRecentSlots - 1);
    }

    static void Remember(Recent& recent, const PropertyType* type, const UString& name, const PropertyDescriptor* found)
    {
        recent.type = type;
        recent.name = name;
        recent.found = found;
    }

    void Clear()
    {
        m_entries.clear();
        m_names.clear();
        for (Recent& recent : m_recent)
            recent = Recent();
    }

    uint64_t m_generation = 0;
    std::unordered_map<DescriptorKey, const PropertyDescriptor*, DescriptorKeyHash, DescriptorKeyEqual> m_entries;
    // The keys' names, held so that the views in the keys stay valid (a deque keeps its
    // elements in place as it grows).
    std::deque<UString> m_names;
    Recent m_recent[kRecentSlots];
};

} // namespace

// A type's own remembered lookups, in front of the shared cache: a name's record found in its
// slot answers with one comparison. Each slot holds a reference to its record, so the address
// cannot come back for another text meanwhile; any change of descriptors empties the slots.
struct DescriptorLookups {
    static constexpr unsigned kSlotBits = 7;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    struct Slot {
        UString name;
        const PropertyDescriptor* found = nullptr;
    };
    uint64_t generation = 0;
    Slot slots[kSlots];

    Slot& For(const UString::Data* record)
    {
        const auto address = reinterpret_cast<uintptr_t>(record);
        return slots[((address >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    }
};

namespace {

// The cache when the calling thread owns it, else null. Made once and never destroyed, so that
// lookups from destructors at exit still find it.
DescriptorCache* OwnDescriptorCache()
{
    static const std::thread::id owner = std::this_thread::get_id();
    static auto* cache = new DescriptorCache;
    return std::this_thread::get_id() == owner ? cache : nullptr;
}

bool StartsAsNumber(const UString& trimmed, bool allowDot)
{
    if (trimmed.IsEmpty())
        return false;
    char first = trimmed.GetChar(0);
    return (first >= '0' && first <= '9') || first == '-' || (allowDot && first == '.');
}

class NullTypeImpl : public PropertyType {
public:
    NullTypeImpl()
        : PropertyType("Null")
    {
    }
};

class Int32TypeImpl : public PropertyType {
public:
    Int32TypeImpl()
        : PropertyType("Int32")
    {
    }
    Property* CreateInstance() const override { return new Property(0); }
};

class BooleanTypeImpl : public PropertyType {
public:
    BooleanTypeImpl()
        : PropertyType("Boolean")
    {
    }
    Property* CreateInstance() const override { return Shared(false); }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return Shared(Property::ToBool(value));
    }
    // "true" in any letter case, or anything whose integer reading is not 0, is True.
    Property* Convert(Property* value) const override
    {
        bool truth = false;
        if (value && PropertyType::IsKindOf(value->GetType(), GetStringType()))
            truth = strcasecmp(Property::ToString(value).c_str(), "true") == 0;
        if (!truth)
            truth = Property::ToInt(value) != 0;
        if (value)
            value->Release();
        return Shared(truth);
    }

private:
    static Property* Shared(bool truth)
    {
        const Property* constant = GetBoolean(truth);
        constant->AddRef();
        return const_cast<Property*>(constant);
    }
};

class StringTypeImpl : public PropertyType {
public:
    StringTypeImpl()
        : PropertyType("String")
    {
    }
    Property* CreateInstance() const override { return new Property(UString()); }
};

class DoubleTypeImpl : public PropertyType {
public:
    DoubleTypeImpl()
        : PropertyType("Double")
    {
    }
    Property* CreateInstance() const override { return new Property(0.0); }
};

class UInt64TypeImpl : public PropertyType {
public:
    UInt64TypeImpl()
        : PropertyType("UInt64")
    {
    }
};

} // namespace

// The type of type objects. Its values are type objects; it writes them in the markup form
// "{x:Type Name}" and finds them from their names.
class TypeTypeImpl : public PropertyType {
public:
    TypeTypeImpl()
        : PropertyType(TypeOfTypesTag())
    {
    }

    UString ToString(const Property* value) const override
    {
        return UString("{x:Type ") + PropertyType::GetName(dynamic_cast<const PropertyType*>(value)) + "}";
    }

    Property* Clone(const Property* value, const PropertyType*) const override
    {
        if (!value)
            return nullptr;
        value->AddRef();
        return const_cast<Property*>(value);
    }

    // A text naming a registered type gives that type. The handed-in reference is consumed only
    // when a type comes back, as for every conversion.
    Property* Convert(Property* value) const override
    {
        if (!value || !PropertyType::IsKindOf(value->GetType(), GetStringType()))
            return nullptr;
        PropertyType* type = FindType(Property::ToString(value));
        if (!type)
            return nullptr;
        type->AddRef();
        value->Release();
        return type;
    }
};

PropertyType* GetTypeType()
{
    if (!BuiltIn::g_typeType)
        new TypeTypeImpl(); // stores itself, before anything else can ask for it
    return BuiltIn::g_typeType;
}

PropertyType* GetNullType()
{
    if (!BuiltIn::g_nullType)
        BuiltIn::g_nullType = new NullTypeImpl();
    return BuiltIn::g_nullType;
}

PropertyType* GetInt32Type()
{
    if (!BuiltIn::g_int32Type)
        BuiltIn::g_int32Type = new Int32TypeImpl();
    return BuiltIn::g_int32Type;
}

PropertyType* GetBooleanType()
{
    if (!BuiltIn::g_booleanType)
        BuiltIn::g_booleanType = new BooleanTypeImpl();
    return BuiltIn::g_booleanType;
}

PropertyType* GetStringType()
{
    if (!BuiltIn::g_stringType)
        BuiltIn::g_stringType = new StringTypeImpl();
    return BuiltIn::g_stringType;
}

PropertyType* GetDoubleType()
{
    if (!BuiltIn::g_doubleType)
        BuiltIn::g_doubleType = new DoubleTypeImpl();
    return BuiltIn::g_doubleType;
}

PropertyType* GetUInt64Type()
{
    if (!BuiltIn::g_uint64Type)
        BuiltIn::g_uint64Type = new UInt64TypeImpl();
    return BuiltIn::g_uint64Type;
}

// The built-in types are registered in this order before the program's own start-up code runs.
static const bool s_builtInTypesRegistered = (GetTypeType(), GetNullType(), GetInt32Type(), GetBooleanType(),
    GetStringType(), GetDoubleType(), GetUInt64Type(), true);

PropertyType::PropertyType(TypeOfTypesTag)
    : Property(this, 0)
    , m_flags(kCloneThroughType | kWrittenAsText)
    , m_name("x:Type")
{
    BuiltIn::g_typeType = this;
    Register();
}

PropertyType::PropertyType(const UString& name)
    : Property(GetTypeType(), 0)
    , m_flags(kSimple)
    , m_name(name)
{
    Register();
}

PropertyType::PropertyType(const UString& name, const PropertyType* base)
    : Property(GetTypeType(), 0)
    , m_base(base)
    , m_name(name)
{
    Register();
}

PropertyType::~PropertyType()
{
    delete m_lookups;
    PropertyType::DescriptorsChanged();
}

void PropertyType::DescriptorsChanged() { g_descriptorGeneration.fetch_add(1, std::memory_order_acq_rel); }

void PropertyType::Register()
{
    Registry().push_back(this);
    RegistryIndex().emplace(std::string_view(m_name.c_str(), m_name.Length()), this);
}

const std::vector<PropertyType*>& PropertyType::GetList() { return Registry(); }

uint32_t PropertyType::GetFlags() const
{
    uint32_t flags = m_flags.load(std::memory_order_relaxed);
    if (flags == 0) {
        // The type of types' own flags describe type values (cloned through it, written as
        // their text form); a class registered with it as base ("Element" and its kinds) takes
        // none of them, or every element would be written as its address once anything asked
        // an element type for its flags.
        const bool inherits = m_base && m_base != BuiltIn::g_typeType;
        flags = inherits ? (m_base->GetFlags() | kInherited) : kInherited;
        m_flags.store(flags, std::memory_order_relaxed);
    }
    return flags;
}

UString PropertyType::ToString(const Property* value) const
{
    return UString::Format("%s:0x%" PRIxPTR, m_name.c_str(), reinterpret_cast<uintptr_t>(value));
}

Property* PropertyType::CreateInstance() const { return nullptr; }

Property* PropertyType::Clone(const Property* value, const PropertyType* type) const
{
    return m_base ? m_base->Clone(value, type) : nullptr;
}

Property* PropertyType::InstantiateFor(const Property*, Element*, const UString&, void*) const
{
    return nullptr;
}

// The built-in number and text types read what they can from the value's text form; every
// other type converts nothing unless it says how.
Property* PropertyType::Convert(Property* value) const
{
    Property* result = nullptr;
    if (this == GetInt32Type()) {
        if (StartsAsNumber(Property::ToString(value).Trimmed(3), false))
            result = new Property(Property::ToInt(value));
    } else if (this == GetDoubleType()) {
        if (StartsAsNumber(Property::ToString(value).Trimmed(3), true))
            result = new Property(Property::ToDouble(value));
    } else if (this == GetStringType()) {
        result = new Property(Property::ToString(value));
    }
    if (result && value)
        value->Release();
    return result;
}

bool PropertyType::Equals(const Property* a, const Property* b) const { return a == b; }

Property* PropertyType::GetStyleValue(const Element* element, const UString& name) const
{
    if ((GetStoredFlags() & kStyleFromBase) && m_base)
        return m_base->GetStyleValue(element, name);
    return nullptr;
}

UString PropertyType::GetName(const PropertyType* type) { return type ? type->m_name : UString("NULL"); }

bool PropertyType::IsKindOf(const PropertyType* type, const PropertyType* base)
{
    for (; type; type = type->m_base)
        if (type == base)
            return true;
    return false;
}

bool PropertyType::IsKindOfName(const PropertyType* type, const char* baseName)
{
    for (; type; type = type->m_base)
        if (type->m_name == baseName)
            return true;
    return false;
}

PropertyType* PropertyType::FindType(const UString& name)
{
    const auto& index = RegistryIndex();
    const auto found = index.find(std::string_view(name.c_str(), name.Length()));
    return found != index.end() ? found->second : nullptr;
}

Property* PropertyType::CreateByName(const UString& name)
{
    const PropertyType* type = FindType(name);
    return type ? type->CreateInstance() : nullptr;
}

const PropertyDescriptor* PropertyType::FindPropertyDescriptor(const PropertyType* type, const UString& name)
{
    if (!type)
        return nullptr;
    DescriptorCache* cache = OwnDescriptorCache();
    const PropertyDescriptor* found = nullptr;
    DescriptorLookups::Slot* slot = nullptr;
    if (cache && name.GetData()) {
        if (!type->m_lookups)
            type->m_lookups = new DescriptorLookups;
        DescriptorLookups& lookups = *type->m_lookups;
        const uint64_t generation = g_descriptorGeneration.load(std::memory_order_acquire);
        if (lookups.generation != generation) {
            for (DescriptorLookups::Slot& each : lookups.slots)
                each = DescriptorLookups::Slot();
            lookups.generation = generation;
        }
        slot = &lookups.For(name.GetData());
        if (slot->name.GetData() == name.GetData())
            return slot->found;
    }
    if (!cache || !cache->Find(type, name, found)) {
        for (const PropertyType* t = type; t && !found; t = t->m_base)
            found = PropertyDescriptor::Find(t->m_descriptors, name);
        if (cache)
            cache->Store(type, name, found);
    }
    if (slot) {
        slot->name = name;
        slot->found = found;
    }
    return found;
}

} // namespace N
