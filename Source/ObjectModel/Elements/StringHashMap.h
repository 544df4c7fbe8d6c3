// StringHashMap: the chained hash table behind element property maps and element maps.
// The order in which it enumerates its entries is the order in which documents written from
// elements list their attributes, so the hash, the table sizes, the growth point and the place
// of new entries are fixed: the one-at-a-time hash over the key bytes (each taken as a signed
// char, 64-bit unsigned arithmetic), bucket = hash % buckets, sizes from the prime list below,
// growth to the next size once items / buckets reach 0.85 after an insertion, new entries at the
// head of their bucket, enumeration bucket by bucket and each chain from its head. When the
// table grows, the old buckets are walked in that same order and every entry is pushed onto the
// head of its new bucket. The table never shrinks.
//
// Most maps (an element's properties) hold a few entries: the first few nodes live inside the
// map object, so such a map is one allocation. While the table has its smallest size and every
// node is one of those, the map keeps no bucket table: its nodes form one chain, the newest
// first, and a byte for each bucket marks the nodes in it, so that a lookup compares only the
// nodes of its bucket and the map lists its entries as the buckets would. The table is made
// when a node has to live outside the map.
#pragma once

#include "Foundation/Text/UString.h"
#include "ObjectModel/Values/ObjectArena.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace N {

namespace HashTable {
// The table sizes, smallest first.
extern const uint64_t kPrimes[];
extern const size_t kPrimeCount;
// The first size above n (the largest size when n is beyond the list).
size_t GetNextPrime(size_t n);
uint64_t Hash(const char* bytes, size_t length);
// The same hash of a string's bytes, made once for each record and kept in it: property names
// are mostly the same named constants and document names, looked up time after time.
uint64_t HashAndKeep(const UString::Data* data);
inline uint64_t Hash(const UString& key)
{
    const UString::Data* data = key.GetData();
    if (!data)
        return 0; // the hash of no bytes
    const uint64_t hash = data->hash.load(std::memory_order_relaxed);
    return hash ? hash : HashAndKeep(data);
}
} // namespace HashTable

template <typename V> class StringHashMap {
public:
    struct Node {
        Node* next;
        UString first; // the key
        V second; // the value
    };

    class iterator {
    public:
        iterator() = default;
        Node& operator*() const { return *m_node; }
        Node* operator->() const { return m_node; }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const iterator& other) const { return m_node != other.m_node; }
        iterator& operator++()
        {
            if (!m_map->m_buckets) {
                const uint8_t slots = m_map->m_bucketSlots[m_bucket];
                for (Node* node = m_node->next; node; node = node->next)
                    if (slots & (1u << m_map->SlotOf(node))) {
                        m_node = node;
                        return *this;
                    }
                Advance(m_bucket + 1);
            } else if (m_node->next) {
                m_node = m_node->next;
            } else {
                Advance(m_bucket + 1);
            }
            return *this;
        }

    private:
        friend class StringHashMap;
        iterator(const StringHashMap* map, size_t bucket)
            : m_map(map)
        {
            Advance(bucket);
        }
        iterator(const StringHashMap* map, Node* node, size_t bucket)
            : m_map(map)
            , m_node(node)
            , m_bucket(bucket)
        {
        }
        void Advance(size_t bucket)
        {
            if (!m_map->m_buckets) {
                // The next bucket that holds a node, and its newest node.
                for (; bucket < kInlineBuckets; ++bucket)
                    if (const uint8_t slots = m_map->m_bucketSlots[bucket])
                        for (Node* node = m_map->m_chain; node; node = node->next)
                            if (slots & (1u << m_map->SlotOf(node))) {
                                m_node = node;
                                m_bucket = bucket;
                                return;
                            }
                m_node = nullptr;
                m_bucket = 0;
                return;
            }
            for (; bucket < m_map->m_bucketCount; ++bucket)
                if (m_map->m_buckets[bucket]) {
                    m_node = m_map->m_buckets[bucket];
                    m_bucket = bucket;
                    return;
                }
            m_node = nullptr;
            m_bucket = 0;
        }

        const StringHashMap* m_map = nullptr;
        Node* m_node = nullptr;
        size_t m_bucket = 0;
    };

    // The table starts with the first size above the hint.
    explicit StringHashMap(size_t hint)
        : m_buckets(nullptr)
        , m_bucketCount(uint32_t(HashTable::GetNextPrime(hint)))
    {
        if (m_bucketCount > kInlineBuckets)
            m_buckets = AllocateBuckets(m_bucketCount);
    }
    StringHashMap(const StringHashMap&) = delete;
    StringHashMap& operator=(const StringHashMap&) = delete;
    ~StringHashMap()
    {
        clear();
        FreeBuckets(m_buckets, m_bucketCount);
    }

    size_t size() const { return m_itemCount; }
    bool empty() const { return m_itemCount == 0; }
    size_t GetBucketCount() const { return m_bucketCount; }

    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(); }

    iterator find(const UString& key) const
    {
        const uint64_t hash = HashTable::Hash(key);
        if (!m_buckets) {
            Node* node = FindInline(key, hash);
            return node ? iterator(this, node, BucketOf(node)) : end();
        }
        size_t bucket = hash % m_bucketCount;
        for (Node* node = m_buckets[bucket]; node; node = node->next)
            if (node->first == key)
                return iterator(this, node, bucket);
        return end();
    }

    // The value slot of a key, or null when the key is absent.
    V* Find(const UString& key) const { return Find(key, HashTable::Hash(key)); }
    // The same with the key's hash already known (a lookup followed by an insertion).
    V* Find(const UString& key, uint64_t hash) const
    {
        if (!m_buckets) {
            Node* node = FindInline(key, hash);
            return node ? &node->second : nullptr;
        }
        for (Node* node = m_buckets[hash % m_bucketCount]; node; node = node->next)
            if (node->first == key)
                return &node->second;
        return nullptr;
    }

    // Finds the node of a key, or creates one holding a value-initialised V. Nodes stay where
    // they are while the table grows, so a slot stays valid until its key is erased.
    Node* GetOrCreateNode(const UString& key, bool& created)
    {
        return GetOrCreateNode(key, HashTable::Hash(key), created);
    }
    Node* GetOrCreateNode(const UString& key, uint64_t hash, bool& created)
    {
        if (!m_buckets) {
            if (Node* node = FindInline(key, hash)) {
                created = false;
                return node;
            }
            created = true;
            if (m_nodesUsed != kAllInline) {
                Node* node = NewNode(m_chain, key);
                m_bucketSlots[hash % kInlineBuckets] |= uint8_t(1u << SlotOf(node));
                m_chain = node;
                ++m_itemCount;
                return node;
            }
            MakeTable();
        }
        size_t bucket = hash % m_bucketCount;
        for (Node* node = m_buckets[bucket]; node; node = node->next)
            if (node->first == key) {
                created = false;
                return node;
            }
        created = true;
        Node* node = NewNode(m_buckets[bucket], key);
        m_buckets[bucket] = node;
        ++m_itemCount;
        // items / buckets >= 0.85, in integers.
        if (size_t(m_itemCount) * 20 >= size_t(m_bucketCount) * 17)
            Resize(HashTable::GetNextPrime(m_bucketCount));
        return node;
    }

    V& operator[](const UString& key)
    {
        bool created;
        return GetOrCreateNode(key, created)->second;
    }

    // Removes the entry of a key; returns the number of entries removed (0 or 1).
    size_t erase(const UString& key)
    {
        Node** link = m_buckets ? &m_buckets[HashTable::Hash(key) % m_bucketCount] : &m_chain;
        for (; *link; link = &(*link)->next)
            if ((*link)->first == key) {
                Node* node = *link;
                *link = node->next;
                if (!m_buckets)
                    for (uint8_t& slots : m_bucketSlots)
                        slots &= uint8_t(~(1u << SlotOf(node)));
                DeleteNode(node);
                --m_itemCount;
                return 1;
            }
        return 0;
    }

    // Deletes every node; the bucket count stays.
    void clear()
    {
        if (!m_buckets) {
            Node* node = m_chain;
            while (node) {
                Node* next = node->next;
                DeleteNode(node);
                node = next;
            }
            m_chain = nullptr;
            m_itemCount = 0;
            std::fill(std::begin(m_bucketSlots), std::end(m_bucketSlots), uint8_t(0));
            return;
        }
        for (size_t i = 0; i < m_bucketCount; ++i) {
            Node* node = m_buckets[i];
            while (node) {
                Node* next = node->next;
                DeleteNode(node);
                node = next;
            }
            m_buckets[i] = nullptr;
        }
        m_itemCount = 0;
    }

private:
    static constexpr size_t kInlineBuckets = 7; // the smallest table size
    static constexpr unsigned kInlineNodes = 4;
    static constexpr uint8_t kAllInline = (1u << kInlineNodes) - 1;

    size_t SlotOf(const Node* node) const
    {
        return size_t(reinterpret_cast<const unsigned char*>(node) - m_nodeStore) / sizeof(Node);
    }
    // The bucket of a node of the chain (every one of them lives inside the map).
    size_t BucketOf(const Node* node) const
    {
        const unsigned bit = 1u << SlotOf(node);
        size_t bucket = 0;
        while (bucket + 1 < kInlineBuckets && !(m_bucketSlots[bucket] & bit))
            ++bucket;
        return bucket;
    }
    // Without a table: the node of a key, only the nodes of the key's bucket compared.
    Node* FindInline(const UString& key, uint64_t hash) const
    {
        for (unsigned slots = m_bucketSlots[hash % kInlineBuckets]; slots; slots &= slots - 1) {
            auto* node = reinterpret_cast<Node*>(
                const_cast<unsigned char*>(m_nodeStore) + size_t(std::countr_zero(slots)) * sizeof(Node));
            if (node->first == key)
                return node;
        }
        return nullptr;
    }

    // Leaves the chain for a bucket table of the smallest size, built as the insertions so far
    // would have built it: the oldest node pushed first.
    void MakeTable()
    {
        Node* nodes[kInlineNodes];
        size_t count = 0;
        for (Node* node = m_chain; node; node = node->next)
            nodes[count++] = node;
        Node** table = AllocateBuckets(kInlineBuckets);
        while (count > 0) {
            Node* node = nodes[--count];
            Node*& head = table[BucketOf(node)];
            node->next = head;
            head = node;
        }
        m_chain = nullptr;
        m_buckets = table;
    }
    // Buckets, nodes and the maps of elements come from the object arena while a reader has
    // one open.
    static Node** AllocateBuckets(size_t count)
    {
        auto* buckets = static_cast<Node**>(ObjectArena::Allocate(count * sizeof(Node*)));
        std::fill(buckets, buckets + count, nullptr);
        return buckets;
    }
    static void FreeBuckets(Node** buckets, size_t count)
    {
        if (buckets)
            ObjectArena::Free(buckets, count * sizeof(Node*));
    }

    Node* NewNode(Node* next, const UString& key)
    {
        for (unsigned i = 0; i < kInlineNodes; ++i)
            if (!(m_nodesUsed & (1u << i))) {
                Node* node = new (m_nodeStore + i * sizeof(Node)) Node { next, key, V() };
                m_nodesUsed |= uint8_t(1u << i);
                return node;
            }
        return new (ObjectArena::Allocate(sizeof(Node))) Node { next, key, V() };
    }
    void DeleteNode(Node* node)
    {
        auto* bytes = reinterpret_cast<unsigned char*>(node);
        if (bytes >= m_nodeStore && bytes < m_nodeStore + sizeof(m_nodeStore)) {
            node->~Node();
            m_nodesUsed &= uint8_t(~(1u << ((bytes - m_nodeStore) / sizeof(Node))));
        } else {
            node->~Node();
            ObjectArena::Free(node, sizeof(Node));
        }
    }

    void Resize(size_t newCount)
    {
        if (newCount <= m_bucketCount)
            return;
        Node** table = AllocateBuckets(newCount);
        for (size_t i = 0; i < m_bucketCount; ++i) {
            Node* node = m_buckets[i];
            while (node) {
                Node* next = node->next;
                size_t bucket = HashTable::Hash(node->first) % newCount;
                node->next = table[bucket];
                table[bucket] = node;
                node = next;
            }
        }
        FreeBuckets(m_buckets, m_bucketCount);
        m_buckets = table;
        m_bucketCount = uint32_t(newCount);
    }

    alignas(Node) unsigned char m_nodeStore[kInlineNodes * sizeof(Node)];
    Node** m_buckets; // null while the nodes form the chain
    Node* m_chain = nullptr; // without a table: every node, the newest first
    uint32_t m_bucketCount;
    uint32_t m_itemCount = 0;
    uint8_t m_nodesUsed = 0; // one bit for each node of m_nodeStore in use
    // Without a table: for each bucket, one bit for each node of m_nodeStore in it.
    uint8_t m_bucketSlots[kInlineBuckets] = {};
};

} // namespace N
