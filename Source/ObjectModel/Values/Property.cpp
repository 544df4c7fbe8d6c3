#include "ObjectModel/Values/Property.h"

#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Values/BuiltInTypes.h"
#include "ObjectModel/Values/PropertyType.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <strings.h>
#include <typeinfo>

#if defined(__SANITIZE_ADDRESS__)
#define QS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QS_ASAN 1
#endif
#endif
#ifdef QS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace N {

namespace {

const UString& TrueText()
{
    static const UString* text = new UString("True");
    return *text;
}

const UString& FalseText()
{
    static const UString* text = new UString("False");
    return *text;
}

Property* g_null = nullptr;
Property* g_true = nullptr;
Property* g_false = nullptr;

// The calling thread's stack, found once per thread.
struct StackBounds {
    bool known = false;
    uintptr_t low = 0;
    uintptr_t high = 0;
};
thread_local StackBounds t_stack;

bool LiesOnThreadStack(const void* address)
{
    StackBounds& stack = t_stack;
    if (!stack.known) {
        stack.known = true;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* base = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
                stack.low = reinterpret_cast<uintptr_t>(base);
                stack.high = stack.low + size;
            }
            pthread_attr_destroy(&attributes);
        }
    }
    auto at = reinterpret_cast<uintptr_t>(address);
    if (at >= stack.low && at < stack.high)
        return true;
#ifdef QS_ASAN
    // With use-after-return detection, locals live in frames the sanitizer allocates elsewhere.
    if (void* fakeStack = __asan_get_current_fake_stack())
        if (__asan_addr_is_in_fake_stack(fakeStack, const_cast<void*>(address), nullptr, nullptr))
            return true;
#endif
    return false;
}

// "true" or "yes" in any letter case, and nothing more.
bool IsTrueOrYes(const char* text)
{
    return strncasecmp(text, "true", 5) == 0 || strncasecmp(text, "yes", 5) == 0;
}

// Half away from zero, held within the int range (a NaN gives 0).
int RoundToInt(double value)
{
    double rounded = value > 0 ? value + 0.5 : value - 0.5;
    if (std::isnan(rounded))
        return 0;
    if (rounded >= 2147483648.0)
        return INT_MAX;
    if (rounded <= -2147483649.0)
        return INT_MIN;
    return int(rounded);
}

// Truncates toward zero the way the processor does for 64-bit results, without the undefined
// behaviour of an out-of-range conversion: negative values wrap, NaN gives 0.
uint64_t TruncateToUInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 18446744073709551616.0)
        return UINT64_MAX;
    if (value >= 0)
        return uint64_t(value);
    if (value > -9223372036854775808.0)
        return uint64_t(int64_t(value));
    return uint64_t(1) << 63;
}

int TextToInt(const UString& text)
{
    if (text.IsEmpty())
        return 0;
    const char* bytes = text.c_str();
    if (bytes[0] >= '0' && bytes[0] <= '9')
        return int(strtol(bytes, nullptr, 10));
    if (IsTrueOrYes(bytes))
        return 1;
    return int(strtol(bytes, nullptr, 10));
}

} // namespace

const Property* GetNull()
{
    if (!g_null)
        g_null = new Property(GetNullType(), 0);
    return g_null;
}

const Property* GetTrue()
{
    if (!g_true)
        g_true = new Property(GetBooleanType(), 1);
    return g_true;
}

const Property* GetFalse()
{
    if (!g_false)
        g_false = new Property(GetBooleanType(), 0);
    return g_false;
}

// The constants and their texts exist before the program's own start-up code runs.
static const bool s_constantsCreated = (GetNull(), GetTrue(), GetFalse(), TrueText(), FalseText(), true);

bool Property::HasText() const { return m_type && m_type == BuiltIn::g_stringType; }

Property::Property(const PropertyType* type, uint64_t value)
    : m_type(type)
{
    if (HasText())
        new (&m_value.text) UString();
    else
        m_value.word = value;
}

Property::Property(int value)
    : m_type(BuiltIn::Int32Type())
{
    m_value.i32 = value;
}

Property::Property(const UString& text)
    : m_type(BuiltIn::StringType())
{
    new (&m_value.text) UString(text);
}

Property::Property(const char* text)
    : m_type(text ? BuiltIn::StringType() : BuiltIn::NullType())
{
    if (text)
        new (&m_value.text) UString(text);
}

Property::Property(double value)
    : m_type(BuiltIn::DoubleType())
{
    m_value.d = value;
}

Property::Property(uint64_t value)
    : m_type(BuiltIn::UInt64Type())
{
    m_value.word = value;
}

Property::Property(const Property& other)
    : m_type(other.m_type)
    , m_extra(other.m_extra)
{
    if (HasText())
        new (&m_value.text) UString(other.m_value.text);
    else
        m_value.word = other.m_value.word;
}

Property::~Property()
{
    if (HasText())
        m_value.text.~UString();
}

void Property::Assign(const Property& other)
{
    if (HasText()) {
        m_value.text = ToString(&other);
        return;
    }
    m_value.word = other.m_value.word;
    m_extra = other.m_extra;
}

Property* Property::Acquire(const Property* value)
{
    if (!value)
        return nullptr;
    auto* shared = const_cast<Property*>(value);
    const PropertyType* type = value->m_type;
    if (!type) {
        value->AddRef();
        return shared;
    }
    // Simple values are copied, except the Boolean and enumeration values, whose shared table
    // objects are compared by identity.
    // A value of a class of its own (a type that became simple by inheriting its base's flags)
    // is copied through its type: the plain copy would lose the class's own fields.
    if (PropertyType::IsSimple(type) && !PropertyType::IsKindOf(type, BuiltIn::BooleanType())
        && !PropertyType::IsKindOfName(type, "Enum")) {
        if (typeid(*value) != typeid(Property))
            if (Property* copy = type->Clone(value, type))
                return copy;
        return new Property(*value);
    }
    if (type->GetName().IsEmpty())
        return new Property(*value);
    // A value on the stack dies with its caller's frame: store a heap copy when the type makes
    // one.
    if (LiesOnThreadStack(value))
        if (Property* copy = type->Clone(value, type))
            return copy;
    value->AddRef();
    return shared;
}

UString Property::ToString(const Property* value)
{
    if (!value || !value->m_type)
        return UString();
    const PropertyType* type = value->m_type;
    if (type == BuiltIn::StringType())
        return value->m_value.text;
    if (type == BuiltIn::Int32Type())
        return UString::Format("%d", value->m_value.i32);
    if (type == BuiltIn::BooleanType())
        return value->m_value.word ? TrueText() : FalseText();
    if (type == BuiltIn::DoubleType()) {
        CLocaleScope scope;
        return UString::Format("%g", value->m_value.d);
    }
    if (type == BuiltIn::UInt64Type())
        return UString::Format("0x%llx", static_cast<unsigned long long>(value->m_value.word));
    if (type == BuiltIn::NullType())
        return UString("Null");
    return type->ToString(value);
}

int Property::ToInt(const Property* value)
{
    if (!value)
        return 0;
    const PropertyType* type = value->m_type;
    if (PropertyType::IsKindOf(type, BuiltIn::DoubleType()))
        return RoundToInt(value->m_value.d);
    if (PropertyType::IsKindOf(type, BuiltIn::Int32Type()))
        return value->m_value.i32;
    if (type == BuiltIn::BooleanType())
        return value->m_value.word ? 1 : 0;
    if (type == BuiltIn::StringType())
        return TextToInt(value->m_value.text);
    return 0;
}

uint64_t Property::ToUInt64(const Property* value)
{
    if (!value)
        return 0;
    const PropertyType* type = value->m_type;
    if (type == BuiltIn::UInt64Type())
        return value->m_value.word;
    if (type == BuiltIn::Int32Type())
        return uint64_t(int64_t(value->m_value.i32));
    if (type == BuiltIn::DoubleType())
        return TruncateToUInt64(value->m_value.d + 0.5);
    UString text = ToString(value);
    if (text.IsEmpty())
        return 0;
    const char* bytes = text.c_str();
    if ((bytes[0] >= '0' && bytes[0] <= '9') || bytes[0] == '-')
        return strtoull(bytes, nullptr, 10);
    if (IsTrueOrYes(bytes))
        return 1;
    return strtoull(bytes, nullptr, 10);
}

bool Property::ToBool(const Property* value)
{
    if (!value)
        return false;
    if (value->m_type != BuiltIn::StringType())
        return value->m_value.word != 0;
    const char* text = value->m_value.text.c_str();
    if (strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0)
        return true;
    return strtol(text, nullptr, 10) != 0;
}

double Property::ToDouble(const Property* value)
{
    if (!value)
        return 0;
    const PropertyType* type = value->m_type;
    if (PropertyType::IsKindOf(type, BuiltIn::DoubleType()))
        return value->m_value.d;
    if (type == BuiltIn::Int32Type())
        return double(value->m_value.i32);
    if (type != BuiltIn::StringType())
        return 0;
    CLocaleScope scope;
    const UString& text = value->m_value.text;
    if (text.Length() > 1 && strchr(text.c_str() + 1, ',')) {
        UString dotted = text;
        dotted.Replace(',', '.');
        return strtod(dotted.c_str(), nullptr);
    }
    return strtod(text.c_str(), nullptr);
}

bool Property::Equals(const Property* a, const Property* b)
{
    if (a == b)
        return true;
    const PropertyType* typeB = b ? b->m_type : nullptr;
    if (typeB == BuiltIn::Int32Type())
        return ToInt(a) == ToInt(b);
    if (typeB == BuiltIn::BooleanType())
        return ToBool(a) == ToBool(b);
    if (typeB == BuiltIn::DoubleType())
        return ToDouble(a) == ToDouble(b);
    if (typeB == BuiltIn::UInt64Type())
        return ToUInt64(a) == ToUInt64(b);
    if (!a || !a->m_type)
        return false;
    const PropertyType* typeA = a->m_type;
    const PropertyType* nullType = BuiltIn::NullType();
    if ((typeA == nullType) != (typeB == nullType))
        return false;
    if (PropertyType::IsSimple(typeA) && PropertyType::IsSimple(typeB))
        return ToString(a) == ToString(b);
    return typeA->Equals(a, b);
}

} // namespace N
