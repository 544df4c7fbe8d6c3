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

uint64_t HashAndKeep(const UString::Data* data)
{
    // Shared records are never written in place, and a change in place of a record of one owner
    // clears the kept hash; two threads hashing one record store the same value. A text whose
    // hash is 0 is hashed again each time.
    const uint64_t hash = Hash(data->text, size_t(data->length));
    data->hash.store(hash, std::memory_order_relaxed);
    return hash;
}

} // namespace N::HashTable
