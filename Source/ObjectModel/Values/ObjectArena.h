// N::ObjectArena: memory for the many small objects a document reader makes (values, elements,
// property maps, item lists), handed out in the order they are made from 64 KiB chunks while
// an ObjectArena::Scope is open on the calling thread, and from the heap otherwise.
//
// A chunk counts the blocks it has given out and not yet had back; it is reused once its
// scope has moved on and the last of them is freed. An object outliving the document it was
// read with keeps its chunk alive, so no object ever loses its memory early. Blocks may be
// freed on any thread. Freeing a block costs one counter step and the tree of a document
// goes back chunk by chunk; a tree laid out in parse order is also walked in order when it is
// released.
//
//     {
//         N::ObjectArena::Scope arena; // the objects made here come from the arena
//         parser.ParseStream(stream);
//     }
//
// Every block, wherever it came from, goes back through Free (or Reallocate), with the size it
// was asked with.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QS_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QS_ARENA_ASAN 1
#endif
#endif

namespace N::ObjectArena {

// Blocks larger than this come from the heap even inside a scope.
constexpr size_t kLargest = 4096;

// A block of at least size bytes, aligned to 16; throws std::bad_alloc when there is none.
inline void* Allocate(size_t size);
// Gives a block back; null is ignored.
inline void Free(void* block, size_t size);
// Like realloc: the first newSize bytes kept at most the first oldSize bytes of the old block
// moved; the old block is freed. A null block allocates.
void* Reallocate(void* block, size_t oldSize, size_t newSize);
// True when the block came from an arena chunk.
bool Contains(const void* block);

// While a scope is open on a thread, that thread's small blocks come from chunks of this
// scope's own; scopes nest (the inner one's blocks take chunks of its own). Closing the scope
// gives up its hold on its last chunk.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The calling thread's place in its scope's current chunk.
    struct Cursor {
        char* next = nullptr;
        char* end = nullptr;
        uint32_t chunk = 0;
        uint32_t given = 0; // blocks given from the current chunk
        bool open = false;
        bool hasChunk = false;
    };

private:
    Cursor m_previous;
};

// For tests: the chunks holding blocks or a scope's hold, and the chunks waiting for reuse.
size_t GetChunksInUse();
size_t GetChunksFree();

// The common cases of Allocate and Free, inline: a block from the current chunk, a block given
// back to a chunk that still has others out. Under AddressSanitizer every call takes the full
// path, which poisons and unpoisons the blocks.
namespace Detail {
constexpr size_t kChunkShift = 16;
constexpr size_t kChunks = 16384;
constexpr size_t kRegionBytes = kChunks << kChunkShift;
extern std::atomic<uintptr_t> g_base;
extern std::atomic<uint32_t> g_live[kChunks];
extern constinit thread_local Scope::Cursor t_cursor;
void* AllocateSlow(size_t size);
void FreeSlow(void* block, size_t size);
void Recycle(uint32_t chunk);
} // namespace Detail

inline void* Allocate(size_t size)
{
#ifndef QS_ARENA_ASAN
    Scope::Cursor& cursor = Detail::t_cursor;
    const size_t need = (size + 15) & ~size_t(15);
    if (cursor.hasChunk && size - 1 < kLargest && size_t(cursor.end - cursor.next) >= need) {
        char* block = cursor.next;
        cursor.next += need;
        ++cursor.given;
        return block;
    }
#endif
    return Detail::AllocateSlow(size);
}

inline void Free(void* block, size_t size)
{
#ifndef QS_ARENA_ASAN
    const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - Detail::g_base.load(std::memory_order_relaxed);
    if (block && offset < Detail::kRegionBytes && Detail::g_base.load(std::memory_order_relaxed)) {
        const auto chunk = uint32_t(offset >> Detail::kChunkShift);
        if (Detail::g_live[chunk].fetch_sub(1, std::memory_order_acq_rel) == 1)
            Detail::Recycle(chunk);
        return;
    }
#endif
    Detail::FreeSlow(block, size);
}

} // namespace N::ObjectArena
