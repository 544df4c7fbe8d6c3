// N::Property: the counted, typed value cell of the object model. A value is a type (may be
// null), a reference count, one 8-byte value word whose meaning the type decides (a 32-bit
// integer, a double, a 64-bit integer or a text) and a second word copied with it. Elements,
// type objects, metadata and collections derive from it.
//
// Counting: a new value has the count 1 and belongs to whoever made it. Whoever keeps a pointer
// raises the count (AddRef) and lowers it when done (Release); the last Release deletes the
// value. Counts are atomic because worker threads hold references too; everything else about a
// value belongs to the thread that owns it (the UI thread for elements).
#pragma once

#include "Foundation/Text/UString.h"
#include "ObjectModel/Values/ObjectArena.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace N {

class PropertyType;
class Element;

class Property {
public:
    // A value of a type with a raw value word. For the String type the word must be 0 (empty).
    Property(const PropertyType* type, uint64_t value);
    explicit Property(int value); // Int32
    explicit Property(const UString& text); // String, sharing the text
    explicit Property(const char* text); // String; a value of the Null type for a null pointer
    explicit Property(double value); // Double
    explicit Property(uint64_t value); // UInt64
    // Booleans are the shared constants GetTrue() and GetFalse(); this keeps a bool from
    // silently becoming an Int32.
    explicit Property(bool) = delete;
    // Same type, value and extra word; a String copy shares the text.
    Property(const Property& other);
    Property& operator=(const Property&) = delete;
    virtual ~Property();

    // Values, elements and everything else made from this class take their memory from the
    // thread's object arena while a reader has one open, else from the heap.
    static void* operator new(size_t size) { return ObjectArena::Allocate(size); }
    static void operator delete(void* block, size_t size) { ObjectArena::Free(block, size); }

    void AddRef() const { m_count.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the value when this was the last reference. The holder of the only reference
    // deletes without the atomic step: no other thread can hold one to raise the count, and the
    // acquiring load orders the deletion after every other holder's release.
    void Release() const
    {
        if (m_count.load(std::memory_order_acquire) == 1 || m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    uint32_t GetCount() const { return m_count.load(std::memory_order_relaxed); }

    const PropertyType* GetType() const { return m_type; }
    // True only for a null pointer, not for the Null value.
    static bool IsNull(const Property* value) { return value == nullptr; }

    // Keeps this value's type: a String takes the other value's text form, any other type
    // copies the value and extra words.
    void Assign(const Property& other);

    // The reference a container stores for a value handed to it. Values of simple types are
    // copied; a value that lives on the calling thread's stack is copied through its type's
    // Clone when the type makes one; otherwise the count is raised and the value itself comes
    // back. Either way the result is one reference that the container releases once.
    static Property* Acquire(const Property* value);

    // Reading a value (or null) as a plain type.
    static UString ToString(const Property* value);
    static int ToInt(const Property* value);
    static uint64_t ToUInt64(const Property* value);
    static bool ToBool(const Property* value);
    static double ToDouble(const Property* value);
    static bool Equals(const Property* a, const Property* b);

    // The raw words, for type objects and derived classes. GetText is meaningful only for a
    // value of the String type.
    uint64_t GetWord() const { return m_value.word; }
    int32_t GetInt32() const { return m_value.i32; }
    double GetDouble() const { return m_value.d; }
    const UString& GetText() const { return m_value.text; }
    uint64_t GetExtra() const { return m_extra; }

protected:
    // Words of a value whose type is not String.
    void SetWord(uint64_t word) { m_value.word = word; }
    void SetInt32(int32_t value)
    {
        m_value.word = 0;
        m_value.i32 = value;
    }
    void SetDouble(double value) { m_value.d = value; }
    void SetExtra(uint64_t extra) { m_extra = extra; }

private:
    bool HasText() const;

    union Value {
        Value()
            : word(0)
        {
        }
        ~Value() { }
        uint64_t word;
        int32_t i32;
        double d;
        UString text; // String values only
    };
    static_assert(sizeof(UString) == 8, "a text must fit the value word");

    const PropertyType* m_type;
    mutable std::atomic<uint32_t> m_count { 1 };
    Value m_value;
    uint64_t m_extra = 0;
};

// The process-wide constants: the Null value (type "Null") and the Boolean values. They exist
// before any other code runs and are never deleted.
const Property* GetNull();
const Property* GetTrue();
const Property* GetFalse();
inline const Property* GetBoolean(bool value) { return value ? GetTrue() : GetFalse(); }

// Holds one reference to a value and releases it when it goes. Made from a pointer it takes
// over that reference (for new values and counted results); Share raises the count instead.
template <typename T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* value)
        : m_value(value)
    {
    }
    static Ref Share(T* value)
    {
        if (value)
            value->AddRef();
        return Ref(value);
    }
    Ref(const Ref& other)
        : m_value(other.m_value)
    {
        if (m_value)
            m_value->AddRef();
    }
    Ref(Ref&& other) noexcept
        : m_value(std::exchange(other.m_value, nullptr))
    {
    }
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_value, other.m_value);
        return *this;
    }
    ~Ref()
    {
        if (m_value)
            m_value->Release();
    }

    T* get() const { return m_value; }
    T* operator->() const { return m_value; }
    T& operator*() const { return *m_value; }
    explicit operator bool() const { return m_value != nullptr; }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(m_value, nullptr); }
    void Reset(T* value = nullptr) { Ref(value).swap(*this); }
    void swap(Ref& other) noexcept { std::swap(m_value, other.m_value); }

private:
    T* m_value = nullptr;
};

// Takes a value just made (by a type or a type name, with its one reference) as a T; a value of
// another kind is released and the result is null.
template <typename T> T* TakeAs(Property* made)
{
    T* value = dynamic_cast<T*>(made);
    if (made && !value)
        made->Release();
    return value;
}

} // namespace N
