// The built-in type objects as plain pointers, for the few places that must not create them
// (value constructors and destructors run while the type objects themselves are being built).
// Everything else goes through the accessors of PropertyType.h, which create them on first use.
#pragma once

namespace N {
class PropertyType;
namespace BuiltIn {
extern PropertyType* g_typeType;
extern PropertyType* g_nullType;
extern PropertyType* g_int32Type;
extern PropertyType* g_booleanType;
extern PropertyType* g_stringType;
extern PropertyType* g_doubleType;
extern PropertyType* g_uint64Type;
} // namespace BuiltIn
} // namespace N
