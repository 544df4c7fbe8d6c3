// Enumerated values. An enumeration type carries a table of names and a table of shared value
// objects; markup and files hold the names, the program compares values with the shared
// objects. Flags types do the same for bit sets written as names joined by ", ".
#pragma once

#include "ObjectModel/Values/PropertyType.h"

#include <initializer_list>
#include <utility>

namespace N {

class Enum : public Property {
public:
    Enum(int value, const PropertyType* type);
};

class Flags : public Enum {
public:
    Flags(int value, const PropertyType* type);
    // True when every bit of the other value is set in this one.
    bool HasFlags(const Property* other) const;
    // Sets (on) or clears (off) the bits of the other value in this one.
    void SetFlags(const Property* other, bool on);
};

class EnumTypeImpl : public PropertyType {
public:
    // One row of a table: a name and its number.
    using Row = std::pair<const char*, int>;

    // An enumeration type over the given tables (both may be null; the type keeps the
    // pointers). Its base is `base` when there are names, else "Int32".
    EnumTypeImpl(const UString& name, const UStringArray* names, Property* const* values, const PropertyType* base);

    // Registers an enumeration type named `name` with one shared value object per row, under
    // the "Enum" base type. The tables live as long as the process.
    static EnumTypeImpl* Create(const char* name, std::initializer_list<Row> rows);

    UString ToString(const Property* value) const override;
    Property* CreateInstance() const override;
    Property* Convert(Property* value) const override;

    const UStringArray* GetNames() const { return m_names; }
    size_t GetCount() const { return m_names ? m_names->GetCount() : 0; }
    // The shared value object of row i (not counted), or null.
    Property* GetEntry(size_t i) const { return m_values && i < GetCount() ? m_values[i] : nullptr; }
    // The shared value object of a name (not counted), or null.
    Property* Find(const char* name) const;

protected:
    // The number of row i: its value object's number, or i without a value table.
    int RowNumber(size_t i) const;
    // A new value of this type holding a number.
    virtual Property* MakeValue(int number) const;
    void SetTables(const UStringArray* names, Property* const* values);

private:
    bool IsSequential() const;

    const UStringArray* m_names = nullptr;
    Property* const* m_values = nullptr;
    // 2: not yet known; 1: the values are 0, 1, 2 ... in table order; 0: they are not.
    mutable int m_sequence = 0;
};

class FlagsTypeImpl : public EnumTypeImpl {
public:
    // A flags type over the given tables; base "Flags" when there are names, else "Int32".
    FlagsTypeImpl(const UString& name, const UStringArray* names, Property* const* values);

    // Registers a flags type with one shared value object per row.
    static FlagsTypeImpl* Create(const char* name, std::initializer_list<Row> rows);

    UString ToString(const Property* value) const override;
    Property* Convert(Property* value) const override;

protected:
    Property* MakeValue(int number) const override;
};

// The base types "Enum" and "Flags".
EnumTypeImpl* GetEnumType();
FlagsTypeImpl* GetFlagsType();

// Enumeration values are compared by identity with the table's shared objects.
inline bool IsSameObject(const Property* a, const Property* b)
{
    return a == b;
}

} // namespace N
