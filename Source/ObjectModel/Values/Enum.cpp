/*
 * Turns numbers and names into enumeration and flags values and back, using the tables held by the
 * type object. Create builds a type with one value object per row, and the enumeration Convert
 * hands out these shared objects for known names, so that they can be compared by pointer. The
 * flags Convert gathers the bits of the listed names into a new value instead. Both take over the
 * caller's reference on success and leave it with the caller when they return null.
 */
#include "ObjectModel/Values/Enum.h"

#include <cstdlib>

namespace N {

namespace {

bool StartsWithDigit(const UString& text)
{
    return !text.IsEmpty() && text.GetChar(0) >= '0' && text.GetChar(0) <= '9';
}

Property* Shared(Property* value)
{
    value->AddRef();
    return value;
}

// Tables for a type made from rows; they live as long as the process. The value table's
// entries are filled once the type exists.
UStringArray* MakeNames(std::initializer_list<EnumTypeImpl::Row> rows)
{
    auto* names = new UStringArray;
    for (const auto& row : rows)
        names->Add(UString(row.first));
    return names;
}

} // namespace

Enum::Enum(int value, const PropertyType* type) : Property(type, 0)
{
    SetInt32(value);
}

Flags::Flags(int value, const PropertyType* type) : Enum(value, type) { }

bool Flags::HasFlags(const Property* other) const
{
    int bits = Property::ToInt(other);
    // All the asked bits must be present: 7 has 6, but 4 does not, as 4 & 6 is 4. An argument of 0
    // is always contained.
    return (Property::ToInt(this) & bits) == bits;
}

void Flags::SetFlags(const Property* other, bool on)
{
    int bits = Property::ToInt(other);
    int value = Property::ToInt(this);
    // This changes the object in place, so calling it on a shared table entry changes that entry
    // for everyone. From 5, turning 4 off gives 1 and turning 2 on gives 7.
    SetInt32(on ? value | bits : value & ~bits);
}

EnumTypeImpl::EnumTypeImpl(const UString& name, const UStringArray* names, Property* const* values,
    const PropertyType* base)
    : PropertyType(name, names ? base : GetInt32Type())
{
    SetTables(names, values);
    AddFlags(kSimple);
}

void EnumTypeImpl::SetTables(const UStringArray* names, Property* const* values)
{
    m_names = names;
    m_values = values;
    // The order of the values cannot be checked yet, because Create fills the table only after the
    // constructor has run. The 2 leaves the check to the first IsSequential call.
    m_sequence = names && values ? 2 : 0;
}

EnumTypeImpl* EnumTypeImpl::Create(const char* name, std::initializer_list<Row> rows)
{
    // The type takes this zeroed array first and is filled afterwards, since each value object
    // needs the finished type as its own.
    auto** values = new Property*[rows.size()]();
    auto* type = new EnumTypeImpl(UString(name), MakeNames(rows), values, GetEnumType());
    size_t i = 0;
    for (const auto& row : rows)
        values[i++] = new Enum(row.second, type);
    return type;
}

Property* EnumTypeImpl::Find(const char* name) const
{
    long at = m_names ? m_names->Index(UString(name)) : -1;
    return at < 0 ? nullptr : GetEntry(size_t(at));
}

int EnumTypeImpl::RowNumber(size_t i) const
{
    return m_values ? Property::ToInt(m_values[i]) : int(i);
}

Property* EnumTypeImpl::MakeValue(int number) const
{
    return new Enum(number, this);
}

Property* EnumTypeImpl::CreateInstance() const
{
    return MakeValue(0);
}

bool EnumTypeImpl::IsSequential() const
{
    // The table is scanned once and the answer kept, so the entries' numbers must not change
    // afterwards.
    if (m_sequence == 2) {
        int sequential = 1;
        for (size_t i = 0; i < GetCount(); ++i)
            if (Property::ToInt(m_values[i]) != int(i))
                sequential = 0;
        m_sequence = sequential;
    }
    return m_sequence == 1;
}

Property* EnumTypeImpl::Convert(Property* value) const
{
    if (!value)
        return nullptr;
    if (PropertyType::IsKindOf(value->GetType(), GetEnumType()))
        return value;
    int number = 0;
    if (value->GetType() == GetInt32Type()) {
        number = value->GetInt32();
    } else {
        UString text = Property::ToString(value).Trimmed(3);
        if (!StartsWithDigit(text)) {
            if (!m_names)
                return nullptr;
            // A known name gives the shared object of its row; without a value table the row's
            // index serves as the number.
            long at = m_names->Index(text);
            Property* result = nullptr;
            if (at >= 0)
                result = m_values ? Shared(m_values[at]) : MakeValue(int(at));
            else if (m_values && GetCount())
                result = Shared(m_values[0]); // an unknown name reads as the first entry
            else
                return nullptr;
            value->Release();
            return result;
        }
        // Reading stops at the first character that is not a digit, so "12abc" gives 12.
        number = int(atol(text.c_str()));
    }
    Property* result = nullptr;
    if (m_values && IsSequential()) {
        if (number >= 0 && size_t(number) < GetCount())
            result = m_values[number];
    }
    if (!result && m_values && m_sequence == 1) {
        for (size_t i = 0; i < GetCount() && !result; ++i)
            if (Property::ToInt(m_values[i]) == number)
                result = m_values[i];
    }
    // Either way the caller gets one reference of its own: a shared object is counted up, a new
    // value brings its own.
    if (result)
        result->AddRef();
    else
        result = MakeValue(number);
    value->Release();
    return result;
}

UString EnumTypeImpl::ToString(const Property* value) const
{
    int number = Property::ToInt(value);
    if (!m_names)
        return UString::Format("%d", number);
    size_t count = GetCount();
    if (m_values) {
        // Identity is tried first, so when two rows have the same number, each shared object still
        // gives its own name.
        for (size_t i = 0; i < count; ++i)
            if (m_values[i] == value)
                return (*m_names)[i];
    } else if (number >= 0 && size_t(number) < count) {
        return (*m_names)[size_t(number)];
    }
    // A value that is not itself a table entry is matched by number, and the first such row wins.
    for (size_t i = 0; i < count; ++i)
        if (RowNumber(i) == number)
            return (*m_names)[i];
    return UString::Format("%d", number);
}

// GetFlagsType makes its object through this constructor with null names. Taking "Int32" in that
// case keeps it from calling itself while its static is still being initialised.
FlagsTypeImpl::FlagsTypeImpl(const UString& name, const UStringArray* names, Property* const* values)
    : EnumTypeImpl(name, names, values, names ? static_cast<const PropertyType*>(GetFlagsType()) : GetInt32Type())
{
}

Property* FlagsTypeImpl::MakeValue(int number) const
{
    return new Flags(number, this);
}

Property* FlagsTypeImpl::Convert(Property* value) const
{
    if (!value)
        return nullptr;
    if (PropertyType::IsKindOf(value->GetType(), this))
        return value;
    int bits = 0;
    if (value->GetType() == GetInt32Type()) {
        bits = value->GetInt32();
    } else if (GetNames()) {
        UStringTokenizer tokens(Property::ToString(value).Trimmed(3), ',');
        // Unknown names are skipped and an empty item ends the list. With rows A = 1 and B = 4,
        // the text "A, X, B" gives 5.
        while (tokens.HasMoreTokens()) {
            UString token = tokens.GetNextToken().Trimmed(3);
            if (token.IsEmpty())
                break;
            long at = GetNames()->Index(token);
            if (at >= 0)
                bits |= RowNumber(size_t(at));
        }
    }
    value->Release();
    return MakeValue(bits);
}

UString FlagsTypeImpl::ToString(const Property* value) const
{
    int bits = Property::ToInt(value);
    if (!GetNames())
        return UString::Format("%d", bits);
    size_t count = GetCount();
    // Zero needs its own test, because the loop below passes over rows numbered 0. If the first
    // row is not 0, the text stays empty.
    if (bits == 0 && count && RowNumber(0) == 0)
        return (*GetNames())[0];
    UString text;
    // A row is listed when all its bits are set: with A = 1, B = 2 and AB = 3, the value 3 becomes
    // "A, B, AB", which reads back as 3. Bits that no row covers do not appear.
    for (size_t i = 0; i < count; ++i) {
        int entry = RowNumber(i);
        if (entry != 0 && (bits & entry) == entry) {
            if (!text.IsEmpty())
                text += ", ";
            text += (*GetNames())[i];
        }
    }
    return text;
}

FlagsTypeImpl* FlagsTypeImpl::Create(const char* name, std::initializer_list<Row> rows)
{
    auto** values = new Property*[rows.size()]();
    auto* type = new FlagsTypeImpl(UString(name), MakeNames(rows), values);
    size_t i = 0;
    for (const auto& row : rows)
        values[i++] = new Flags(row.second, type);
    return type;
}

EnumTypeImpl* GetEnumType()
{
    static EnumTypeImpl* type = new EnumTypeImpl(UString("Enum"), nullptr, nullptr, nullptr);
    return type;
}

FlagsTypeImpl* GetFlagsType()
{
    static FlagsTypeImpl* type = new FlagsTypeImpl(UString("Flags"), nullptr, nullptr);
    return type;
}

namespace {
const bool s_registered = (GetEnumType(), GetFlagsType(), true);
}

} // namespace N
