// N::PropertyType: the type object of a class of values, and the process-wide registry in which
// markup readers, the element XML form and creation by name find classes. A type object is a
// value itself (its type is "x:Type"); it carries the behaviour that varies by class (text form,
// creation, cloning, conversion, equality, style lookup), its base type, its flags and the chain
// of its declared properties.
//
// Registering a class: derive <Class>TypeImpl from PropertyType, construct its one object from an
// accessor function (so a base type is always constructed before the types derived from it,
// whatever the order of static initialisers), and call the accessor from a static initialiser
// in the class's source file so the type is registered before start-up code runs:
//
//     PropertyType* GetWidgetType()
//     {
//         static PropertyType* type = new WidgetTypeImpl("Widget", N::GetElementType());
//         return type;
//     }
//     static const bool s_widgetTypeRegistered = (GetWidgetType(), true);
//
// The libraries are linked whole into every program and test, so such initialisers are kept.
// Declared properties are created by a once-only block in the class's constructor (a
// function-local static), so they exist only after the first instance was constructed.
#pragma once

#include "ObjectModel/Values/Property.h"

#include <vector>

namespace N {

class Element;
class PropertyDescriptor;

class PropertyType : public Property {
public:
    // Flag bits of a type.
    enum : uint32_t {
        kInherited = 1, // set by GetFlags when the flags were taken from the base type
        kSimple = 2, // copied when stored, compared by text, written as text
        kCloneThroughType = 4, // Element::Clone copies through the type's Clone
        kInstantiateForTarget = 8, // a deep property copy asks the type's InstantiateFor
        kWrittenAsText = 16, // the XML forms write the value as an attribute
        kStyleFromBase = 32, // the base GetStyleValue asks the base type
        kTransient = 64, // never copied, enumerated or written
    };

    // A built-in simple type: flags 2, no base.
    explicit PropertyType(const UString& name);
    // A type with a name and a base (may be null); flags 0 until set or inherited.
    PropertyType(const UString& name, const PropertyType* base);
    ~PropertyType() override;

    // The flags word; when it is still 0, the base type's flags with bit 1 added (1 without a
    // base) are stored and returned.
    virtual uint32_t GetFlags() const;
    // The text form of a value of this type (base: the name and the value's address).
    virtual UString ToString(const Property* value) const;
    // A new value of this type with the count 1, or null (base: null).
    virtual Property* CreateInstance() const;
    // A counted copy of a value, or null (base: the base type's Clone, null without a base).
    virtual Property* Clone(const Property* value, const PropertyType* type) const;
    // The value a target element stores for a value copied from a template (base: null).
    virtual Property* InstantiateFor(
        const Property* value, Element* target, const UString& name, void* extra = nullptr) const;
    // A new value of this type made from a value (which may be null), or null when that is not
    // possible. The handed-in reference is consumed when a value comes back (the result may be
    // the value itself) and stays the caller's when null comes back.
    virtual Property* Convert(Property* value) const;
    // Equality when the two values are not simple (base: the same object).
    virtual bool Equals(const Property* a, const Property* b) const;
    // The value a style gives the element for a property, not counted, or null (base: the base
    // type's answer when flag 32 is set, else null).
    virtual Property* GetStyleValue(const Element* element, const UString& name) const;

    const UString& GetName() const { return m_name; }
    const PropertyType* GetBase() const { return m_base; }
    // The flags word as stored (0 while neither set nor inherited).
    uint32_t GetStoredFlags() const { return m_flags.load(std::memory_order_relaxed); }
    void SetFlags(uint32_t flags) { m_flags.store(flags, std::memory_order_relaxed); }
    void AddFlags(uint32_t flags) { m_flags.fetch_or(flags, std::memory_order_relaxed); }
    const PropertyDescriptor* GetDescriptors() const { return m_descriptors; }

    // The name, or "NULL" for a null type.
    static UString GetName(const PropertyType* type);
    // True when `type` is `base` or derives from it; a null type matches nothing.
    static bool IsKindOf(const PropertyType* type, const PropertyType* base);
    // The same test by the base's name.
    static bool IsKindOfName(const PropertyType* type, const char* baseName);
    // Flag 2 as stored; false for a null type.
    static bool IsSimple(const PropertyType* type) { return type && (type->GetStoredFlags() & kSimple); }
    // True when any of the bits is set in the flags word as stored; false for a null type.
    static bool HasFlags(const PropertyType* type, uint32_t bits)
    {
        return type && (type->GetStoredFlags() & bits);
    }

    // The first registered type of that exact name, or null.
    static PropertyType* FindType(const UString& name);
    // A new instance of the named type, or null when no type has the name or it creates none.
    static Property* CreateByName(const UString& name);
    // The declared property of that name on the type or the nearest base that declares it.
    static const PropertyDescriptor* FindPropertyDescriptor(const PropertyType* type, const UString& name);
    // Every registered type, in registration order.
    static const std::vector<PropertyType*>& GetList();
    // Forgets every remembered descriptor lookup; a new descriptor calls it.
    static void DescriptorsChanged();

private:
    friend class PropertyDescriptor;
    struct TypeOfTypesTag { };
    // The "x:Type" type object, whose own type is itself.
    explicit PropertyType(TypeOfTypesTag);
    void Register();

    mutable std::atomic<uint32_t> m_flags { 0 };
    const PropertyType* m_base = nullptr;
    UString m_name;
    PropertyDescriptor* m_descriptors = nullptr;
    PropertyDescriptor* m_lastDescriptor = nullptr;
    // This type's recent descriptor lookups, by the name's record; made and read only by the
    // thread that owns the lookup cache (FindPropertyDescriptor).
    mutable struct DescriptorLookups* m_lookups = nullptr;

    friend class TypeTypeImpl;
};

// The built-in types, registered before any other code runs.
PropertyType* GetNullType(); // "Null"
PropertyType* GetInt32Type(); // "Int32"
PropertyType* GetBooleanType(); // "Boolean"
PropertyType* GetStringType(); // "String"
PropertyType* GetDoubleType(); // "Double"
PropertyType* GetUInt64Type(); // "UInt64"
PropertyType* GetTypeType(); // "x:Type", the type of type objects

} // namespace N
