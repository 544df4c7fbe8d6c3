#include "ObjectModel/Elements/StringHashMap.h"

#include <cstring>

namespace N::HashTable {

const uint64_t kPrimes[] = {
    7ul,
    13ul,
    29ul,
    53ul,
    97ul,
    193ul,
    389ul,
    769ul,
    1543ul,
    3079ul,
    6151ul,
    12289ul,
    24593ul,
    49157ul,
    98317ul,
    196613ul,
    393241ul,
    786433ul,
    1572869ul,
    3145739ul,
    6291469ul,
    12582917ul,
    25165843ul,
    50331653ul,
    100663319ul,
    201326611ul,
    402653189ul,
    805306457ul,
    1610612741ul,
    3221225473ul,
    4294967291ul,
};
const size_t kPrimeCount = sizeof(kPrimes) / sizeof(kPrimes[0]);

size_t GetNextPrime(size_t n)
{
    for (size_t i = 0; i < kPrimeCount; ++i)
        if (n < kPrimes[i])
            return size_t(kPrimes[i]);
    return size_t(kPrimes[kPrimeCount - 1]);
}

uint64_t Hash(const char* bytes, size_t length)
{
    uint64_t hash = 0;
    for (size_t i = 0; i < length; ++i) {
        hash += uint64_t(int64_t(static_cast<signed char>(bytes[i])));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

namespace {

// A remembered hash: the record's address, a copy of its text to check it by, and the hash.
// Plain data, so the per-thread table needs no destructor and holds no references.
struct RecentHash {
    const UString::Data* data = nullptr;
    uint32_t length = 0;
    char text[40];
    uint64_t hash = 0;
};

constexpr size_t kRecentHashes = 256;

} // namespace

uint64_t Hash(const UString& key)
{
    const UString::Data* data = key.GetData();
    // Short texts hash about as fast as they are checked; long ones are not remembered.
    if (!data || data->length < 8 || data->length > sizeof(RecentHash::text))
        return Hash(key.c_str(), key.Length());
    static thread_local RecentHash recent[kRecentHashes];
    RecentHash& slot = recent[(reinterpret_cast<uintptr_t>(data) >> 4) & (kRecentHashes - 1)];
    const auto length = uint32_t(data->length);
    if (slot.data != data || slot.length != length || memcmp(slot.text, data->text, length) != 0) {
        slot.hash = Hash(data->text, length);
        slot.data = data;
        slot.length = length;
        memcpy(slot.text, data->text, length);
    }
    return slot.hash;
}

} // namespace N::HashTable
