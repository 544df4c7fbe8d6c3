#include "ObjectModel/Values/PropertyType.h"

#include "ObjectModel/Values/BuiltInTypes.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <cinttypes>
#include <strings.h>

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

PropertyType::~PropertyType() = default;

void PropertyType::Register() { Registry().push_back(this); }

const std::vector<PropertyType*>& PropertyType::GetList() { return Registry(); }

uint32_t PropertyType::GetFlags() const
{
    uint32_t flags = m_flags.load(std::memory_order_relaxed);
    if (flags == 0) {
        flags = m_base ? (m_base->GetFlags() | kInherited) : kInherited;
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
    for (PropertyType* type : Registry())
        if (type->m_name == name)
            return type;
    return nullptr;
}

Property* PropertyType::CreateByName(const UString& name)
{
    const PropertyType* type = FindType(name);
    return type ? type->CreateInstance() : nullptr;
}

const PropertyDescriptor* PropertyType::FindPropertyDescriptor(const PropertyType* type, const UString& name)
{
    for (; type; type = type->m_base)
        if (const PropertyDescriptor* descriptor = PropertyDescriptor::Find(type->m_descriptors, name))
            return descriptor;
    return nullptr;
}

} // namespace N
