// The built-in type objects as plain pointers, for the few places that must not create them
// (value constructors and destructors run while the type objects themselves are being built).
// Everything else goes through the accessors of PropertyType.h, which create them on first use,
// or through the inline forms below.
#pragma once

namespace N {
class PropertyType;
PropertyType* GetNullType();
PropertyType* GetInt32Type();
PropertyType* GetBooleanType();
PropertyType* GetStringType();
PropertyType* GetDoubleType();
PropertyType* GetUInt64Type();

namespace BuiltIn {
extern PropertyType* g_typeType;
extern PropertyType* g_nullType;
extern PropertyType* g_int32Type;
extern PropertyType* g_booleanType;
extern PropertyType* g_stringType;
extern PropertyType* g_doubleType;
extern PropertyType* g_uint64Type;

// The accessors as a load and a test once the type exists: the value functions (comparing,
// copying, reading as a plain type) ask for several built-in types on every call.
inline PropertyType* NullType() { return g_nullType ? g_nullType : GetNullType(); }
inline PropertyType* Int32Type() { return g_int32Type ? g_int32Type : GetInt32Type(); }
inline PropertyType* BooleanType() { return g_booleanType ? g_booleanType : GetBooleanType(); }
inline PropertyType* StringType() { return g_stringType ? g_stringType : GetStringType(); }
inline PropertyType* DoubleType() { return g_doubleType ? g_doubleType : GetDoubleType(); }
inline PropertyType* UInt64Type() { return g_uint64Type ? g_uint64Type : GetUInt64Type(); }
} // namespace BuiltIn
} // namespace N
